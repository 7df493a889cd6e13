#include "platform/engine/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sw {

namespace {

// EWOULDBLOCK: another game holds it; another error number: it cannot be locked this way.
int tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

}  // namespace

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::string& dir, Outcome* outcome, std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto heldElsewhere = [&] {
        *outcome = Outcome::HeldElsewhere;
        *why = "Site Works is already running with the data folder " + dir;
        return nullptr;
    };
    // The folder itself: whatever lies in it, every game on it opens the same folder.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string failure;
    if (fd >= 0) {
        const int err = tryLock(fd);
        if (err == 0) {
            *outcome = Outcome::Held;
            return std::unique_ptr<DataDirLock>(new DataDirLock(fd));
        }
        ::close(fd);
        if (err == EWOULDBLOCK) return heldElsewhere();
        failure = "cannot lock the folder (" + std::string(std::strerror(err)) + ")";
    } else {
        failure = "cannot open the folder (" + std::string(std::strerror(errno)) + ")";
    }
    if (::access(dir.c_str(), X_OK) != 0 && errno == EACCES) {
        // Not searchable: no file in it can be opened by this game, so there is nothing to share.
        *outcome = Outcome::Held;
        return std::unique_ptr<DataDirLock>(new DataDirLock(-1));
    }
    // A folder we may search but not read (mode 300, say): a lock file of our own, never through a
    // link and never a folder. Made without read access for others it would still exclude.
    const std::string file = (std::filesystem::path(dir) / "siteworks.lock").string();
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        const int err = tryLock(fd);
        if (err == 0) {
            *outcome = Outcome::Held;
            return std::unique_ptr<DataDirLock>(new DataDirLock(fd));
        }
        ::close(fd);
        if (err == EWOULDBLOCK) return heldElsewhere();
        failure += "; cannot lock " + file + " (" + std::strerror(err) + ")";
    } else {
        failure += "; cannot open " + file + " (" + std::strerror(errno) + ")";
    }
    *outcome = Outcome::NotLockable;
    *why = "the data folder " + dir + " cannot be locked against a second game (" + failure +
           "); not starting, so two games never share one save";
    return nullptr;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor ends the lock
}

}  // namespace sw
