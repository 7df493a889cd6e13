/*
 * Takes an exclusive flock on a file in the data folder without waiting, and hands the open
 * descriptor to a DataDirLock, whose destructor closes it and so frees the lock.
 */
#include "platform/engine/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sw {

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::string& dir, Outcome* outcome, std::string* why) {
    std::error_code ec;
    // The error is not looked at here: without the folder the open below fails and gives the
    // reason.
    std::filesystem::create_directories(dir, ec);
    const std::string file = (std::filesystem::path(dir) / "siteworks.lock").string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *outcome = Outcome::NotLockable;
        *why = "cannot make " + file + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close(), which may change errno; the test and the message below need flock's
        // own error.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            *outcome = Outcome::HeldElsewhere;
            *why = "Site Works is already running with the data folder " + dir;
        } else {
            *outcome = Outcome::NotLockable;
            *why = "cannot lock " + file + " (" + std::strerror(err) + ")";
        }
        return nullptr;
    }
    *outcome = Outcome::Held;
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd));
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor ends the lock
}

}  // namespace sw
