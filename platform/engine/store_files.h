// The files around a SQLite database the game owns (the preferences store, the analytics event
// log): how damage is told apart from trouble that passes, and how a damaged file or an unusable
// companion is set aside so the game can start over without losing what was there.
// Rules:
//  - Only what SQLite reports about a file's contents (or our own checks of its shape) is damage;
//    a lock, a full disk or a read-only file never is.
//  - Nothing is ever deleted: files go aside under the first free name <file>.corrupt-<n> (the
//    database with its -wal and -shm), <file>.foreign-<n> (a database or link that is not ours) or
//    <companion>.unusable-<n>.
//  - A file that is not ours (another program's database, a link leading out of the data folder
//    or nowhere) is set aside untouched: the game never writes through a link.
//  - A companion of another owner that we cannot write is a permission problem, not damage: it
//    stays where it is and the database is read as far as it can be.
//  - None of these calls throws: every filesystem call takes an error code.
#pragma once
#include <string>

struct sqlite3;

namespace sw::storefiles {

// Our own result codes for damage found by our checks, beside SQLite's.
inline constexpr int kQuickCheckFailed = -1;
inline constexpr int kForeignSchema = -2;
inline constexpr int kNotAFile = -3;  // a directory (or another non-file) where the database goes
inline constexpr int kNotOurs = -4;   // another program's database (its tables, its application id)

// Our files' application id ("SWks"), stamped when the game makes one.
inline constexpr int kApplicationId = 0x53576b73;

bool damaged(int code);
// Errors that pass by themselves (a lock held elsewhere): worth another try at open.
bool transient(int code);

// True when `file` exists but is not a regular file (following links).
bool notAFile(const std::string& file);
// True when `file` is a symbolic link (wherever it leads, if anywhere).
bool isLink(const std::string& file);
// False only when `file` is surely absent; an error (a folder we cannot search) counts as maybe.
bool mayExist(const std::string& file);
// Renames file and its companions to file<tag><n> (tag ".corrupt-" or ".foreign-"); the new name,
// empty on failure. A link is renamed itself: what it leads to is never touched.
std::string moveAside(const std::string& file, const char* tag = ".corrupt-");
// Companions (-wal, -shm) that are not plain files we can read and write go aside (ours, made
// read-only, get their mode back instead). The names they went to, comma separated. A plain
// companion of another owner stays: its name goes to *othersKept (comma separated) when given.
std::string moveUnusableCompanions(const std::string& file, std::string* othersKept = nullptr);

// Why the open database is not ours, or empty: tables but not `table`, or an application id or
// user version another program set. *empty: nothing in it at all.
std::string foreignReason(sqlite3* db, const char* table, bool* empty);

// What a log file holds, read before SQLite opens it. Damage: a commit past the frames SQLite would
// take (their checksums), or a log whose header cannot be read; a write cut short before its
// commit is not damage. SQLite would read such a log only up to the damage, and frames there may
// be older than the main file, so a damaged log goes aside before the database opens.
struct WalTail {
    bool damaged = false;
    long validFrames = 0;    // up to the last commit SQLite would take
    long droppedFrames = 0;  // frames of the log past them
};
WalTail inspectWal(const std::string& walFile);
// Renames `file` to the first free file<tag><n>; the new name, empty on failure.
std::string setAside(const std::string& file, const char* tag = ".corrupt-");

}  // namespace sw::storefiles
