// The files around a SQLite database the game owns (the preferences store, the analytics event
// log): how damage is told apart from trouble that passes, and how a damaged file or an unusable
// companion is set aside so the game can start over without losing what was there.
// Rules:
//  - Only what SQLite reports about a file's contents (or our own checks of its shape) is damage;
//    a lock, a full disk or a read-only file never is.
//  - Nothing is ever deleted: files go aside under the first free name <file>.corrupt-<n> (the
//    database with its -wal and -shm) or <companion>.unusable-<n>.
#pragma once
#include <string>

namespace sw::storefiles {

// Our own result codes for damage found by our checks, beside SQLite's.
inline constexpr int kQuickCheckFailed = -1;
inline constexpr int kForeignSchema = -2;
inline constexpr int kNotAFile = -3;  // a directory (or another non-file) where the database goes

bool damaged(int code);
// Errors that pass by themselves (a lock held elsewhere): worth another try at open.
bool transient(int code);

// True when `file` exists but is not a regular file (following links).
bool notAFile(const std::string& file);
// Renames file and its companions to file.corrupt-<n>; the new name, empty on failure.
std::string moveAside(const std::string& file);
// Companions (-wal, -shm) that are not plain files we can read and write go aside (ours, made
// read-only, get their mode back instead). The names they went to, comma separated.
std::string moveUnusableCompanions(const std::string& file);

}  // namespace sw::storefiles
