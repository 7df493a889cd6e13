#include "platform/engine/store_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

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
    return code == kQuickCheckFailed || code == kForeignSchema || code == kNotAFile || code == kNotOurs ||
           primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool notAFile(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    return !ec && fs::exists(st) && !fs::is_regular_file(st);
}

bool isLink(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool mayExist(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 || errno != ENOENT;
}

std::string moveAside(const std::string& file, const char* tag) {
    std::error_code ec;
    const std::string target = freeName(file, tag, true);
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
std::string moveUnusableCompanions(const std::string& file, std::string* othersKept) {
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
        } else if (struct stat dbst{}; st.st_uid == geteuid() && ::stat(file.c_str(), &dbst) == 0 &&
                                       ::access(file.c_str(), R_OK | W_OK) == 0) {
            // Ours, and made read-only after the database (SQLite gives companions the database's
            // mode): give it the database's mode again rather than set its contents aside.
            if (::chmod(path.c_str(), (dbst.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 && opens()) continue;
        } else if (st.st_uid != geteuid()) {
            // Another user's: nothing says it is damaged, and it may hold the only copy of recent
            // progress. The database is read as far as the file lets us.
            if (othersKept) *othersKept += (othersKept->empty() ? "" : ", ") + path;
            continue;
        }
        const std::string target = freeName(path, ".unusable-", false);
        std::error_code ec;
        if (target.empty()) continue;
        fs::rename(path, target, ec);
        if (!ec) moved += (moved.empty() ? "" : ", ") + target;
    }
    return moved;
}

std::string foreignReason(sqlite3* db, const char* table, bool* empty) {
    *empty = false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT tbl_name FROM sqlite_master WHERE tbl_name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                           -1, &st, nullptr) != SQLITE_OK)
        return "";
    int ours = 0, others = 0;
    std::string other;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (n && sqlite3_stricmp(n, table) == 0) {
            ++ours;
        } else {
            ++others;
            if (other.empty() && n) other = n;
        }
    }
    sqlite3_finalize(st);
    auto pragma = [&](const char* sql) {
        sqlite3_int64 v = 0;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            v = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return v;
    };
    const sqlite3_int64 app = pragma("PRAGMA application_id");
    const sqlite3_int64 version = pragma("PRAGMA user_version");
    // Files made before the id was stamped carry 0 and 0, and only our table.
    if (app != 0 && app != kApplicationId)
        return "another program's database (application id " + std::to_string(app) + ")";
    if (app == 0 && version != 0) return "another program's database (user version " + std::to_string(version) + ")";
    // Our table beside others is still ours (a tool may have added one); others alone are not.
    if (others > 0 && ours == 0) return "another program's database (it holds " + other + ")";
    *empty = ours == 0;
    return "";
}

namespace {
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

// The log's layout: a 32-byte header (magic, version, page size, checkpoint, two salts, checksum),
// then frames of a 24-byte header (page, the database size for a commit frame else 0, the salts,
// checksum) and a page each. The checksum runs on from the header's through every frame (SQLite's
// sum of 32-bit words, big-endian words when the magic's low bit is set).
WalTail inspectWal(const std::string& walFile) {
    WalTail t;
    std::FILE* f = std::fopen(walFile.c_str(), "rb");
    if (!f) return t;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (64u << 20);)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (bytes.size() <= 32) return t;  // empty, or a header alone: nothing was in it
    const uint32_t magic = be32(bytes.data());
    const uint32_t page = be32(bytes.data() + 8);
    const bool pageOk = page >= 512 && page <= 65536 && (page & (page - 1)) == 0;
    if ((magic != 0x377f0682 && magic != 0x377f0683) || !pageOk) {
        t.damaged = true;  // nothing of it can be read, so whatever it held is gone
        return t;
    }
    const bool big = magic & 1;
    uint32_t s0 = 0, s1 = 0;
    auto sum = [&](const unsigned char* p, size_t n) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            auto word = [&](const unsigned char* w) {
                return big ? be32(w) : (uint32_t(w[3]) << 24) | (uint32_t(w[2]) << 16) | (uint32_t(w[1]) << 8) | w[0];
            };
            s0 += word(p + i) + s1;
            s1 += word(p + i + 4) + s0;
        }
    };
    sum(bytes.data(), 24);
    const size_t frame = 24 + page;
    // Whole frames only: a last frame cut short is a write a kill interrupted between its header
    // and its page, never one that was acknowledged (that waits for the sync).
    const long frames = static_cast<long>((bytes.size() - 32) / frame);
    const bool headerOk = s0 == be32(bytes.data() + 24) && s1 == be32(bytes.data() + 28);
    long valid = 0;  // frames up to the last commit SQLite will take
    bool chain = headerOk;
    for (long i = 0; i < frames; ++i) {
        const unsigned char* h = bytes.data() + 32 + static_cast<size_t>(i) * frame;
        const bool thisLog = be32(h + 8) == be32(bytes.data() + 16) && be32(h + 12) == be32(bytes.data() + 20);
        const bool commit = be32(h + 4) != 0;
        if (chain) {
            sum(h, 8);
            sum(h + 24, page);
            chain = thisLog && s0 == be32(h + 16) && s1 == be32(h + 20);
            if (chain) {
                if (commit) valid = i + 1;
                continue;
            }
        }
        // Past the chain: a frame of this log that ends a commit is a commit SQLite would drop.
        if ((thisLog || !headerOk) && commit) t.damaged = true;
        if (thisLog || !headerOk) ++t.droppedFrames;
    }
    t.validFrames = valid;
    return t;
}

std::string setAside(const std::string& file, const char* tag) {
    const std::string target = freeName(file, tag, false);
    if (target.empty()) return "";
    std::error_code ec;
    fs::rename(file, target, ec);
    return ec ? "" : target;
}

}  // namespace sw::storefiles
