// One game per data folder. Two games on one folder each read the coins, add to them and write
// them back, and one of the additions is lost; so a game holds this lock for as long as it runs
// and a second start on the same folder is told that the game is already running.
// Rules:
//  - An advisory lock (flock) on the data folder itself, held for the life of the object. The
//    system frees it when the process ends, however it ends: a crash or a kill leaves no stale
//    lock. Nothing in the folder can take its place (a folder, a read-only file or a link named
//    like a lock file), and no file is made for it, inside the folder or out.
//  - A folder that cannot be opened for reading but whose files could still be reached is locked
//    through dir/siteworks.lock, opened without following a link; when neither works the start is
//    refused (NotLockable): two games must never share one save. A folder that cannot be searched
//    at all holds nothing either game could read or write, and is Held without a lock.
//  - The lock is per process: take it once, before the engine opens the store.
#pragma once
#include <memory>
#include <string>

namespace sw {

class DataDirLock {
public:
    enum class Outcome { Held, HeldElsewhere, NotLockable };
    // dir is created when missing. `why` gets a line for HeldElsewhere and NotLockable.
    static std::unique_ptr<DataDirLock> acquire(const std::string& dir, Outcome* outcome, std::string* why);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace sw
