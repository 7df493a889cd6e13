#include "platform/engine/store_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace sw::storefiles {

namespace fs = std::filesystem;

namespace {

// The first `base + tag + n` name that overwrites nothing.
std::string freeName(const std::string& base, const char* tag, bool withCompanions) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        const std::string target = base + tag + std::to_string(n);
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) continue;
        if (withCompanions && (fs::exists(target + "-wal", ec) || fs::exists(target + "-shm", ec))) continue;
        return target;
    }
    return "";
}

}  // namespace

bool transient(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_INTERRUPT || primary == SQLITE_PROTOCOL;
}

bool damaged(int code) {
    const int primary = code & 0xff;
    return code == kQuickCheckFailed || code == kForeignSchema || code == kNotAFile || primary == SQLITE_CORRUPT ||
           primary == SQLITE_NOTADB;
}

bool notAFile(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    return fs::exists(st) && !fs::is_regular_file(st);
}

std::string moveAside(const std::string& file) {
    std::error_code ec;
    const std::string target = freeName(file, ".corrupt-", true);
    if (target.empty()) return "";
    fs::rename(file, target, ec);
    if (ec) return "";
    for (const char* companion : {"-wal", "-shm"}) {
        if (fs::symlink_status(file + companion, ec).type() != fs::file_type::not_found)
            fs::rename(file + companion, target + companion, ec);
    }
    return target;
}

// A companion that is not a plain file we can read and write (a directory, a file of mode 000)
// makes a healthy database unusable. The shared-memory file is rebuilt from the log, and a log we
// cannot read holds nothing we could use, so they go aside (kept) instead of the database.
std::string moveUnusableCompanions(const std::string& file) {
    std::string moved;
    for (const char* companion : {"-wal", "-shm"}) {
        const std::string path = file + companion;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        auto opens = [&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        };
        if (!S_ISREG(st.st_mode)) {
        } else if (opens()) {
            continue;
        } else if (struct stat dbst {}; st.st_uid == geteuid() && ::stat(file.c_str(), &dbst) == 0 &&
                                        ::access(file.c_str(), R_OK | W_OK) == 0) {
            // Ours, and made read-only after the database (SQLite gives companions the database's
            // mode): give it the database's mode again rather than set its contents aside.
            if (::chmod(path.c_str(), (dbst.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 && opens()) continue;
        }
        const std::string target = freeName(path, ".unusable-", false);
        std::error_code ec;
        if (target.empty()) continue;
        fs::rename(path, target, ec);
        if (!ec) moved += (moved.empty() ? "" : ", ") + target;
    }
    return moved;
}

}  // namespace sw::storefiles
