// Sections: opening the file (its checks, the one table shape, damage set aside); the store (kept
//   writes, retries, transactions); reading and writing; the data folder.
#include "platform/engine/store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/engine/file_sync.h"
#include "platform/engine/log.h"
#include "platform/engine/store_files.h"
#include "platform/engine/threads.h"

namespace sw {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A write waits at most this long for a lock another process holds, so it never costs a frame; what
// it could not write is kept and retried.
constexpr int kWriteWaitMs = 4;
// Opening waits longer: it happens once, before the first frame.
constexpr int kOpenWaitMs = 200;
constexpr auto kOpenRetryFor = std::chrono::seconds(3);
constexpr double kRetryEverySeconds = 1.0;

using storefiles::damaged;
using storefiles::kForeignSchema;
using storefiles::kNotOurs;
using storefiles::kQuickCheckFailed;
using storefiles::moveAside;
using storefiles::moveUnusableCompanions;
using storefiles::transient;

// The one shape of the table this store writes. SQLite keeps the text of the statement (without
// "IF NOT EXISTS"), which is what the check at open compares against.
constexpr const char* kTableSql = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Snapshot: a private copy of the file and its log, for a store that cannot be opened where it
// is (another program holding it exclusively, a read-only folder without a usable -shm). Unlike
// SQLite's immutable open it sees every commit still in the log.
enum class OpenMode { ReadWrite, ReadOnly, Snapshot };

struct Opened {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    bool readOnly = false;
    bool empty = false;  // read-only and the table is not there: nothing stored yet
    int code = SQLITE_OK;
    std::string error;
    std::string snapshotDir;  // the private copy's folder, removed at close
    bool ownSync = false;     // WAL: the store syncs each commit's log and a checkpointer runs

    void close() {
        for (sqlite3_stmt* s : {get, put, del, delAll}) sqlite3_finalize(s);
        get = put = del = delAll = nullptr;
        // The last connection moves the log into the main file as it closes, and removes the log:
        // with its own syncs, so the main file is on disk first.
        if (db && ownSync) sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        if (!snapshotDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(snapshotDir, ec);
            snapshotDir.clear();
        }
    }
};

// Copies what of `from` can be read to `to`; false when nothing could.
bool copyFileBytes(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = std::fwrite(buf, 1, n, out) == n;
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}

// SQLite reports a full disk met while growing its shared-memory or log files as an I/O error;
// the system's error number tells the player's real problem.
// A full inode table fails the creation of a companion the same way, as a file that cannot be opened.
int withSystemCause(sqlite3* db, int code) {
    if (!db || ((code & 0xff) != SQLITE_IOERR && (code & 0xff) != SQLITE_CANTOPEN)) return code;
    const int err = sqlite3_system_errno(db);
    if (err == ENOSPC || err == EDQUOT) return SQLITE_FULL;
    if (err == EROFS) return SQLITE_READONLY;
    return code;
}

// A file that cannot be made or opened in a folder whose disk has no free block or no free inode
// is a full disk: SQLite's own error number is often that of a later try (read-only: "no such
// file"), so the folder's disk is asked.
int withFullFolder(const std::string& file, int code) {
    const int primary = code & 0xff;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY && primary != SQLITE_IOERR) return code;
    struct statvfs fs {};
    const std::string dir = std::filesystem::path(file).parent_path().string();
    if (::statvfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return code;
    if (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0)) return SQLITE_FULL;
    return code;
}

bool fail(Opened& o, int code) {
    o.code = withSystemCause(o.db, code);
    o.error = o.db ? sqlite3_errmsg(o.db) : sqlite3_errstr(code);
    o.close();
    return false;
}

bool failWith(Opened& o, int code, std::string why) {
    o.code = code;
    o.error = std::move(why);
    o.close();
    return false;
}

// Moves the log's commits into the main file soon after each one, off the writer's path: a
// connection of its own on a worker thread (inline where the build has no threads) runs a passive
// checkpoint, which never blocks the game's writes and syncs the main file before it counts the
// frames as moved, so the writer restarts the log only over frames the main file holds on disk.
// A log damaged later then holds nothing the main file lacks but the last commit or so.
class Checkpointer {
public:
    ~Checkpointer() { stop(); }

    void start(const std::string& file) {
        stop();
        file_ = file;
        stopping_ = false;
        pending_ = false;
        if (kThreadsAvailable) worker_ = std::thread([this] { loop(); });
    }

    // A commit reached the log.
    void kick() {
        if (file_.empty()) return;
        if (!kThreadsAvailable) {
            checkpoint();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }

    void stop() {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            worker_.join();
        }
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        file_.clear();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || pending_; });
            if (stopping_) return;
            pending_ = false;
            lock.unlock();
            checkpoint();
            lock.lock();
        }
    }

    void checkpoint() {
        if (!db_) {
            if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
                SQLITE_OK) {
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return;
            }
            sqlite3_busy_timeout(db_, 50);
            // Its checkpoints sync the log and then the main file.
            sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    std::string file_;
    sqlite3* db_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
};

// Syncs the connection's log through SQLite's own file (which also syncs the folder the first time
// after the log was made): the commit is on disk. One sync of a file that keeps its size, where
// SQLite's own full sync would also sync the log's header each time the log starts again.
bool syncLog(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return false;
    return f->pMethods->xSync(f, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

// Runs a fixed statement and hands back the text of its first row's first column, if any.
bool run(Opened& o, const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(o.db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(o, rc);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && firstValue) {
        const auto* text = sqlite3_column_text(st, 0);
        *firstValue = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(o, rc);
    return true;
}

// Everything that names the prefs table must be the table this store made: another shape (no key,
// a CHECK, a trigger or view on it) would take writes and read them back wrong.
bool checkSchema(Opened& o, bool* missing) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(o.db, "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'prefs' COLLATE NOCASE", -1,
                                &st, nullptr);
    if (rc != SQLITE_OK) return fail(o, rc);
    int tables = 0, others = 0;
    bool same = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (type && std::string_view(type) == "table") {
            ++tables;
            same = sql && std::string_view(sql) == kTableSql;
        } else {
            ++others;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(o, rc);
    *missing = tables == 0 && others == 0;
    if (*missing || (tables == 1 && others == 0 && same)) return true;
    return failWith(o, kForeignSchema, "the prefs table is not of this game's shape");
}

// waitMs: how long the open itself may wait for a lock held elsewhere.
Opened openDatabase(const std::string& file, OpenMode mode, int waitMs = kOpenWaitMs) {
    Opened o;
    const bool memory = file == ":memory:";
    std::string name = file;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == OpenMode::Snapshot) {
        // The copy is ours alone, so it opens for writing (its log is replayed into its own
        // companions); the store treats it as read-only.
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec || tmp.empty()) tmp = "/tmp";
        std::string tmpl = (tmp / "siteworks-snapshot-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            failWith(o, SQLITE_CANTOPEN, "no room for a private copy");
            return o;
        }
        o.snapshotDir = tmpl;
        name = tmpl + "/prefs.db";
        if (!copyFileBytes(file, name)) {
            failWith(o, SQLITE_CANTOPEN, "the file cannot be read");
            return o;
        }
        copyFileBytes(file + "-wal", name + "-wal");  // what of the log can be read
    }
    if (!memory) flags |= SQLITE_OPEN_NOFOLLOW;  // a link in the file's place is set aside, never written through
    int rc = sqlite3_open_v2(name.c_str(), &o.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        fail(o, rc);
        return o;
    }
    sqlite3_extended_result_codes(o.db, 1);
    sqlite3_busy_timeout(o.db, waitMs);
    o.readOnly = mode != OpenMode::ReadWrite || sqlite3_db_readonly(o.db, "main") == 1;
    const bool snapshot = mode == OpenMode::Snapshot;
    std::string journal, check;
    // The checks come before anything is written, so a file set aside as damaged keeps the bytes
    // it had.
    if (!memory) {
        // The full check, not the quick one: keys out of order in the table's tree pass the quick
        // check, and there a replaced key goes in beside its old row, which is the one read back.
        // A prefs file is a few pages, so the full check costs next to nothing.
        if (!run(o, "PRAGMA integrity_check", &check)) {
            // A plain error this early is a header SQLite cannot read at all ("unsupported file
            // format"): as damaged as a bad page.
            if ((o.code & 0xff) == SQLITE_ERROR) o.code = kQuickCheckFailed;
            return o;
        }
        if (check != "ok") {
            failWith(o, kQuickCheckFailed, "integrity check failed: " + check.substr(0, 200));
            return o;
        }
    }
    bool missing = false;
    if (!memory) {
        bool empty = false;
        if (std::string why = storefiles::foreignReason(o.db, "prefs", &empty); !why.empty()) {
            failWith(o, kNotOurs, why);
            return o;
        }
    }
    if (!checkSchema(o, &missing)) return o;
    if (!memory && !o.readOnly) {
        // WAL; the store syncs each commit's log itself (syncLog) before the write is
        // acknowledged, and the checkpointer moves it on into the main file. Where SQLite has no
        // WAL (the browser build's files), it syncs each commit itself.
        if (!run(o, "PRAGMA journal_mode=WAL", &journal)) return o;
        o.ownSync = journal == "wal";
        if (!run(o, o.ownSync ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL")) return o;
    }
    if (missing) {
        if (o.readOnly) {
            o.empty = true;
            return o;
        }
        // No declared type on value: SQLite keeps each row's integer or text as it was bound. The
        // id marks the file as ours, so another program's database is never taken for it.
        const std::string make =
            "BEGIN; CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; "
            "PRAGMA application_id = " +
            std::to_string(storefiles::kApplicationId) + "; COMMIT";
        if (!memory) {
            rc = sqlite3_exec(o.db, make.c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (!sqlite3_get_autocommit(o.db)) sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
                fail(o, rc);
                return o;
            }
        } else if (!run(o, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")) {
            return o;
        }
    }
    struct {
        sqlite3_stmt** st;
        const char* sql;
    } stmts[] = {
        {&o.get, "SELECT value FROM prefs WHERE key = ?1"},
        {&o.put, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)"},
        {&o.del, "DELETE FROM prefs WHERE key = ?1"},
        {&o.delAll, "DELETE FROM prefs"},
    };
    for (auto& s : stmts) {
        rc = sqlite3_prepare_v3(o.db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr);
        if (rc != SQLITE_OK) {
            fail(o, rc);
            return o;
        }
    }
    if (snapshot) o.readOnly = true;
    if (!o.readOnly && !memory) {
        // A write, rolled back, proves the file and its companions take writes: a read-only
        // shared-memory file, or a header naming a format SQLite may only read, shows only then
        // (the write lock alone is granted). Rewriting the user version to itself touches a page
        // and nothing reaches the log.
        std::string version = "0";
        if (!run(o, "PRAGMA user_version", &version)) return o;
        const std::string probe = "BEGIN IMMEDIATE; PRAGMA user_version = " +
                                  std::to_string(std::atol(version.c_str())) + "; ROLLBACK";
        rc = sqlite3_exec(o.db, probe.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(o.db)) sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = rc & 0xff;
        if (primary == SQLITE_READONLY) o.readOnly = true;
        else if (rc != SQLITE_OK && primary != SQLITE_BUSY) {
            fail(o, rc);
            return o;
        }
    }
    sqlite3_busy_timeout(o.db, kWriteWaitMs);
    return o;
}

// True when this process may write the file and its folder on a writable mount: a store that
// still opens read-only there refuses writes because of its own header.
bool writableHere(const std::string& file) {
    const std::string dir = std::filesystem::path(file).parent_path().string();
    struct statvfs fsInfo {};
    if (::statvfs(dir.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY)) return false;
    for (const char* companion : {"-wal", "-shm"}) {
        struct stat st {};
        const std::string c = file + companion;
        if (::lstat(c.c_str(), &st) == 0 && ::access(c.c_str(), R_OK | W_OK) != 0) return false;
    }
    return ::access(file.c_str(), R_OK | W_OK) == 0 && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Every row of a store that passed its checks, as this store reads them.
std::map<std::string, std::optional<StoredValue>, std::less<>> readAll(Opened& o) {
    std::map<std::string, std::optional<StoredValue>, std::less<>> rows;
    if (o.empty) return rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(o.db, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, 1);
            if (v >= INT32_MIN && v <= INT32_MAX) rows[key] = StoredValue(static_cast<int32_t>(v));
        } else if (sqlite3_column_type(st, 1) == SQLITE_TEXT) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            rows[key] = StoredValue(std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 1))));
        }
    }
    sqlite3_finalize(st);
    return rows;
}

}  // namespace

std::string storeProblemFor(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return "the save file is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program is using the save file";
    default: return "the save file cannot be written";
    }
}

struct Store::Impl {
    Opened o;
    std::string path;
    std::string file;  // the file the store should use (empty for the in-memory twin)
    // Writes not yet on disk: a value, or nullopt for a deletion. deleteAllKept: a deletion of every
    // key comes before them.
    std::map<std::string, std::optional<StoredValue>, std::less<>> kept;
    // What the file held for a kept key when its write first failed: at the write that lands,
    // a value someone else stored meanwhile is joined by the key's merge rule, not overwritten.
    std::map<std::string, std::optional<StoredValue>, std::less<>> base;
    struct Rule {
        std::string prefix;
        Merge merge;
        int32_t def;
    };
    std::vector<Rule> rules;
    std::string lossNotice;
    bool deleteAllKept = false;
    int depth = 0;              // open transactions
    bool inMemoryOnly = false;  // a fallback: the folder cannot hold a store
    // Why a store opened read-only could not be opened for writing (a full disk is not a
    // read-only file, and the player is told which).
    int readOnlyCode = SQLITE_READONLY;
    std::string problem;
    std::string fallbackProblem;
    std::atomic<uint64_t> problems{0};  // read every frame, without the lock
    uint64_t commits = 0;
    double lastRetry = -1e300;
    Checkpointer checkpointer;  // started with a writable file
    mutable std::mutex mutex;

    // The writer thread, started by the first background commit. Tickets are numbered from 1;
    // `settledTo` is the last one it has committed (or failed and kept).
    std::thread writer;
    std::condition_variable writerWake;
    mutable std::condition_variable writerDone;
    uint64_t asked = 0, settledTo = 0;
    bool writerStop = false;

    // Under the lock: the writer commits each ask as it comes; asks made while it writes are
    // committed together by its next round.
    uint64_t commitLater(std::unique_lock<std::mutex>& lock) {
        const uint64_t ticket = ++asked;
        if (!kThreadsAvailable) {
            flushLocked();
            settledTo = ticket;
            return ticket;
        }
        if (!writer.joinable()) writer = std::thread([this] { writerLoop(); });
        lock.unlock();
        writerWake.notify_one();
        return ticket;
    }
    void writerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            writerWake.wait(lock, [&] { return writerStop || asked > settledTo; });
            if (asked > settledTo) {
                const uint64_t upTo = asked;
                flushLocked();  // no scope is open: a new one waits for this (Transaction's constructor)
                settledTo = upTo;
                writerDone.notify_all();
                continue;
            }
            if (writerStop) return;
        }
    }
    void stopWriter() {
        if (!writer.joinable()) return;
        {
            std::lock_guard lock(mutex);
            writerStop = true;
        }
        writerWake.notify_one();
        writer.join();
    }

    ~Impl() {
        stopWriter();
        if (!kept.empty() || deleteAllKept) {
            flushLocked();
            if (!kept.empty() || deleteAllKept)
                Log::error("store: " + std::to_string(kept.size()) + " unsaved setting(s) lost at exit (" + problem +
                           ")");
        }
        checkpointer.stop();
        o.close();
    }

    static void bindKey(sqlite3_stmt* st, const std::string& key) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }

    static void finish(sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    std::optional<StoredValue> get(const std::string& key, bool* present = nullptr) const {
        std::lock_guard lock(mutex);
        if (auto it = kept.find(key); it != kept.end()) {
            if (present) *present = it->second.has_value();
            return it->second;
        }
        if (deleteAllKept) return std::nullopt;
        return stored(key, present);
    }

    // The file's value, past what is kept.
    std::optional<StoredValue> stored(const std::string& key, bool* present = nullptr) const {
        if (!o.db || o.empty || !o.get) return std::nullopt;
        bindKey(o.get, key);
        std::optional<StoredValue> out;
        const int rc = sqlite3_step(o.get);
        if (rc == SQLITE_ROW) {
            if (present) *present = true;
            switch (sqlite3_column_type(o.get, 0)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(o.get, 0);
                if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int32_t>(v);
                break;
            }
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(o.get, 0));
                const int n = sqlite3_column_bytes(o.get, 0);
                out = std::string(text ? text : "", text ? static_cast<size_t>(n) : 0);
                break;
            }
            default: break;  // not written by this store: reads as neither type
            }
        } else if (rc != SQLITE_DONE) {
            Log::error(std::string("store: read failed (") + sqlite3_errmsg(o.db) + "); using the default");
        }
        finish(o.get);
        return out;
    }

    StoreResult write(const std::string& key, std::optional<StoredValue> v) {
        // The file would take them, but a NUL cuts a key short where C strings meet it.
        const auto* text = v ? std::get_if<std::string>(&*v) : nullptr;
        if (key.find('\0') != std::string::npos || (text && text->find('\0') != std::string::npos))
            return {false, "a stored key or value cannot hold a NUL byte"};
        std::lock_guard lock(mutex);
        kept[key] = std::move(v);
        return depth > 0 ? StoreResult{} : flushLocked();
    }

    StoreResult writeAll() {
        std::lock_guard lock(mutex);
        kept.clear();
        deleteAllKept = true;
        return depth > 0 ? StoreResult{} : flushLocked();
    }

    const Rule* ruleFor(const std::string& key) const {
        const Rule* best = nullptr;
        for (const Rule& r : rules)
            if (key.compare(0, r.prefix.size(), r.prefix) == 0 && (!best || r.prefix.size() > best->prefix.size()))
                best = &r;
        return best;
    }

    // The value to write for a kept key, given what the file holds now.
    std::optional<StoredValue> merged(const std::string& key, const std::optional<StoredValue>& want) const {
        auto b = base.find(key);
        const Rule* rule = ruleFor(key);
        const auto* k = want ? std::get_if<int32_t>(&*want) : nullptr;
        if (b == base.end() || !rule || !k) return want;
        const std::optional<StoredValue> now = stored(key);
        if (now == b->second) return want;  // nobody else wrote it: the kept value stands
        const auto asInt = [&](const std::optional<StoredValue>& v) {
            const auto* i = v ? std::get_if<int32_t>(&*v) : nullptr;
            return i ? *i : rule->def;
        };
        if (rule->merge == Merge::Add)
            return StoredValue(saturate(int64_t(asInt(now)) + (int64_t(*k) - asInt(b->second))));
        if (rule->merge == Merge::Raise) return StoredValue(std::max(asInt(now), *k));
        return want;
    }

    static int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

    StoreResult failed(int code, std::string why) {
        // The file's values under what stays kept, for the merge at the write that lands.
        for (const auto& [key, value] : kept)
            if (!base.count(key)) base.emplace(key, deleteAllKept ? std::nullopt : stored(key));
        const std::string reason = code == 0 ? fallbackProblem : storeProblemFor(code);
        if (problem.empty()) {
            ++problems;
            Log::error("store: progress cannot be saved: " + why + "; keeping " + std::to_string(kept.size()) +
                       " setting(s) to write later");
        }
        problem = reason;
        return {false, reason + " (" + why + ")"};
    }

    // A read-only store, or one left in memory, may become writable (the mount is made writable,
    // space is freed): try the file again, keeping what is kept.
    void reopenIfWritable() {
        if (file.empty()) return;
        // Never write over a file we did not read (nor one we cannot even tell is there).
        if (inMemoryOnly && storefiles::mayExist(file)) return;
        if (!inMemoryOnly && !o.readOnly) return;
        if (::access(file.c_str(), W_OK) != 0 && storefiles::mayExist(file)) return;
        // A read-only connection made its companions with the file's read-only mode; it has to go
        // before they can be mended.
        const bool hadReader = o.db != nullptr;
        checkpointer.stop();
        o.close();
        moveUnusableCompanions(file);
        // A retry during play: it may not cost a frame waiting for a lock.
        Opened fresh = openDatabase(file, OpenMode::ReadWrite, kWriteWaitMs);
        if (!fresh.db || fresh.readOnly) {
            fresh.close();
            if (hadReader) {
                o = openDatabase(file, OpenMode::ReadOnly, kWriteWaitMs);
                if (!o.db) o = openDatabase(file, OpenMode::Snapshot, kWriteWaitMs);
                o.readOnly = true;
            }
            return;
        }
        o = fresh;
        path = file;
        inMemoryOnly = false;
        if (o.ownSync) checkpointer.start(file);
    }

    StoreResult flushLocked() {
        if (kept.empty() && !deleteAllKept) return {};
        reopenIfWritable();
        if (inMemoryOnly) return failed(0, "no usable data folder");
        if (!o.db) return failed(SQLITE_CANTOPEN, "no database");
        if (o.readOnly) return failed(readOnlyCode, "the store is open read-only");
        // A merge reads the file inside the transaction that writes it.
        const bool single = !deleteAllKept && kept.size() == 1 && base.empty();
        // One row: an autocommit statement is its own synced transaction. More: one explicit one.
        int rc = single ? SQLITE_OK : sqlite3_exec(o.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && deleteAllKept) {
            rc = sqlite3_step(o.delAll);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            finish(o.delAll);
        }
        for (auto it = kept.begin(); rc == SQLITE_OK && it != kept.end(); ++it) {
            const std::optional<StoredValue> value = base.empty() ? it->second : merged(it->first, it->second);
            sqlite3_stmt* st = value ? o.put : o.del;
            bindKey(st, it->first);
            if (value) {
                if (const auto* i = std::get_if<int32_t>(&*value)) sqlite3_bind_int(st, 2, *i);
                else {
                    const auto& s = std::get<std::string>(*value);
                    sqlite3_bind_text64(st, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
                }
            }
            rc = sqlite3_step(st);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            finish(st);
        }
        if (rc == SQLITE_OK && !single) rc = sqlite3_exec(o.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = sqlite3_errmsg(o.db);
            rc = withFullFolder(file, withSystemCause(o.db, rc));
            if (!sqlite3_get_autocommit(o.db)) sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed(rc, why);
        }
        if (o.ownSync) {
            // Kept and written again at the next try if the sync fails: the same values, so no harm.
            if (!syncLog(o.db)) return failed(SQLITE_IOERR, "the commit could not be synced");
            checkpointer.kick();
        }
        if (!problem.empty()) Log::info("store: the kept settings are saved again");
        kept.clear();
        base.clear();
        deleteAllKept = false;
        problem.clear();
        ++commits;
        filesCommitted();
        return {};
    }
};

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::inMemory() {
    auto impl = std::make_unique<Impl>();
    impl->o = openDatabase(":memory:", OpenMode::ReadWrite);
    if (!impl->o.db) {
        // Only when SQLite cannot allocate; writes are then kept in memory and reported as unsaved.
        Log::error("store: cannot open an in-memory database (" + impl->o.error + ")");
        impl->inMemoryOnly = true;
        impl->fallbackProblem = "the game is out of memory";
    }
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

std::unique_ptr<Store> Store::open(const std::string& dir) {
    namespace fs = std::filesystem;
    auto impl = std::make_unique<Impl>();
    auto memoryOnly = [&](const std::string& why) {
        Log::error("store: " + why + "; settings are kept in memory for this run only");
        impl->inMemoryOnly = true;
        impl->fallbackProblem = "the save folder cannot be used";
        impl->problem = impl->fallbackProblem;
        impl->problems = 1;
        return std::unique_ptr<Store>(new Store(std::move(impl)));
    };
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return memoryOnly("cannot create the data folder " + dir + " (" + ec.message() + ")");
    const std::string file = (fs::path(dir) / "prefs.db").string();
    impl->file = file;

    if (storefiles::isLink(file)) {
        // A link could lead anywhere (another program's database, out of the data folder, round
        // in a loop): the link itself goes aside, and what it leads to is never opened.
        const std::string aside = moveAside(file, ".foreign-");
        if (!aside.empty())
            Log::error("store: " + file + " is a link, not the game's own file; the link is set aside as " + aside +
                       " (what it leads to is left untouched), starting on defaults");
    } else if (storefiles::notAFile(file)) {
        // Something else took the database's name (a folder, say): it is kept, under another one.
        const std::string aside = moveAside(file);
        if (!aside.empty())
            Log::error("store: " + file + " is not a file; moved aside to " + aside + ", starting on defaults");
    }
    std::string othersKept;
    const std::string moved = moveUnusableCompanions(file, &othersKept);
    if (!moved.empty())
        Log::error("store: companion file(s) of " + file + " could not be used; moved aside to " + moved);
    // A damaged log goes aside before SQLite reads it: SQLite would stop at the damage and take
    // the frames before it, which may be older than what the main file holds.
    if (const storefiles::WalTail tail = storefiles::inspectWal(file + "-wal"); tail.damaged) {
        const std::string aside = storefiles::setAside(file + "-wal");
        Log::error(
            "store: " + file + "-wal is damaged (" + std::to_string(tail.droppedFrames) +
            " frame(s) past its last usable commit); the last progress saved before the game stopped may be lost" +
            (aside.empty() ? std::string() : "; the log is kept as " + aside));
        impl->lossNotice = "the last progress before the game stopped may be lost (its save was damaged)";
    }

    Opened o;
    const auto until = SteadyClock::now() + kOpenRetryFor;
    for (;;) {
        const bool existed = fs::exists(file, ec);
        o = openDatabase(file, OpenMode::ReadWrite);
        if (o.db) break;
        if (transient(o.code) && SteadyClock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            continue;
        }
        if (existed && o.code == kNotOurs) {
            const std::string aside = moveAside(file, ".foreign-");
            if (aside.empty()) {
                Log::error("store: " + file + " is " + o.error + " and could not be set aside");
                break;
            }
            Log::error("store: " + file + " is " + o.error + ", not the game's save; set aside untouched as " + aside +
                       ", starting on defaults");
            o = openDatabase(file, OpenMode::ReadWrite);
            break;
        }
        if (existed && damaged(o.code)) {
            const std::string aside = moveAside(file);
            if (aside.empty()) {
                Log::error("store: " + file + " is damaged (" + o.error + ") and could not be moved aside");
                break;
            }
            Log::error("store: " + file + " is damaged (" + o.error + "); moved aside to " + aside +
                       ", starting on defaults");
            o = openDatabase(file, OpenMode::ReadWrite);
        }
        break;
    }
    std::string readOnlyLine;  // logged once it is known that the store stays read-only
    // SQLite itself refused the write (not the disk, not a lock): a read-only file, folder or
    // mount, or a header naming a format it may only read.
    const bool refused = (o.db && o.readOnly) || (!o.db && (o.code & 0xff) == SQLITE_READONLY);
    if (!o.db && fs::exists(file, ec)) {
        // The file is sound but cannot be written here (a read-only file, folder or mount): show the
        // progress and say it cannot be saved.
        const std::string why = o.error;
        const int code = withFullFolder(file, o.code);
        o = openDatabase(file, OpenMode::ReadOnly);
        if (!o.db && !damaged(o.code)) o = openDatabase(file, OpenMode::Snapshot);
        if (o.db) {
            readOnlyLine = "store: " + file + " cannot be written (" + why + "); opened read-only";
            o.readOnly = true;
            impl->readOnlyCode = code < 0 ? SQLITE_READONLY : code;
            impl->problem = storeProblemFor(impl->readOnlyCode);
            impl->problems = 1;
        }
    }
    if (o.db && o.readOnly && refused && writableHere(file)) {
        // The file and folder take writes but SQLite will not write this file: its header names a
        // format it may only read. Its rows passed the checks, so they move to a new file and the
        // old one is kept aside.
        auto rows = readAll(o);
        o.close();
        const std::string aside = moveAside(file);
        o = aside.empty() ? Opened{} : openDatabase(file, OpenMode::ReadWrite);
        if (o.db && !o.readOnly) {
            Log::error("store: " + file + " refuses writes (its header); its " + std::to_string(rows.size()) +
                       " setting(s) carried to a new file, the old one moved aside to " + aside);
            impl->kept = std::move(rows);
            impl->problem.clear();
            impl->problems = 0;
            readOnlyLine.clear();
        } else {
            o.close();
            if (!aside.empty()) {
                std::error_code back;
                fs::rename(aside, file, back);
            }
            o = openDatabase(file, OpenMode::ReadOnly);
            if (o.db) o.readOnly = true;
        }
    }
    if (!othersKept.empty() && o.db && o.readOnly) {
        // One line and one notice for the permission problem; the files stay as they are.
        readOnlyLine = "store: " + othersKept + " belong(s) to another user and cannot be written; progress is read " +
                       "from what can be read, kept in place, and cannot be saved";
        impl->problem = "the save files belong to another user";
        impl->problems = 1;
    }
    if (!readOnlyLine.empty()) Log::error(readOnlyLine);
    if (!o.db) return memoryOnly("cannot open " + file + " (" + o.error + ")");
    if (o.readOnly && impl->problem.empty()) {
        Log::error("store: " + file + " is read-only; progress shows but cannot be saved");
        impl->problem = storeProblemFor(SQLITE_READONLY);
        impl->problems = 1;
    }
    impl->o = o;
    impl->path = file;
    if (o.ownSync) impl->checkpointer.start(file);
    if (!impl->kept.empty()) impl->flushLocked();
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

int32_t Store::getInt(const std::string& key, int32_t def) const { return getInt(key).value_or(def); }

std::string Store::getString(const std::string& key, const std::string& def) const {
    auto v = getString(key);
    return v ? std::move(*v) : def;
}

std::optional<int32_t> Store::getInt(const std::string& key) const {
    auto v = impl_->get(key);
    if (v && std::holds_alternative<int32_t>(*v)) return std::get<int32_t>(*v);
    return std::nullopt;
}

std::optional<std::string> Store::getString(const std::string& key) const {
    auto v = impl_->get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(std::move(*v));
    return std::nullopt;
}

std::optional<StoredValue> Store::get(const std::string& key) const { return impl_->get(key); }

bool Store::has(const std::string& key) const {
    bool present = false;
    impl_->get(key, &present);
    return present;
}

StoreResult Store::setInt(const std::string& key, int32_t value) { return impl_->write(key, StoredValue(value)); }

StoreResult Store::setString(const std::string& key, const std::string& value) {
    return impl_->write(key, StoredValue(value));
}

StoreResult Store::deleteKey(const std::string& key) { return impl_->write(key, std::nullopt); }

StoreResult Store::deleteAll() { return impl_->writeAll(); }

StoreResult Store::flush() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->depth > 0) return {};
    return impl_->flushLocked();
}

void Store::retryKept(double now) {
    // The writer holds the lock while it commits; a retry can wait for the next frame.
    std::unique_lock lock(impl_->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (impl_->asked > impl_->settledTo) return;  // the writer is about to commit what is kept
    if (impl_->depth > 0 || (impl_->kept.empty() && !impl_->deleteAllKept)) return;
    if (now - impl_->lastRetry < kRetryEverySeconds) return;
    impl_->lastRetry = now;
    impl_->flushLocked();
}

bool Store::hasKept() const {
    std::lock_guard lock(impl_->mutex);
    return !impl_->kept.empty() || impl_->deleteAllKept;
}

std::string Store::saveProblem() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->problem;
}

uint64_t Store::problemCount() const { return impl_->problems.load(); }

uint64_t Store::commits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->commits;
}

bool Store::readOnly() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->o.readOnly || impl_->inMemoryOnly;
}

std::vector<std::string> Store::keptKeys() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> keys;
    for (const auto& [key, value] : impl_->kept) keys.push_back(key);
    return keys;
}

void Store::abandonKept() {
    std::lock_guard lock(impl_->mutex);
    impl_->kept.clear();
    impl_->base.clear();
    impl_->deleteAllKept = false;
}

void Store::setMergeRule(const std::string& prefix, Merge rule, int32_t def) {
    std::lock_guard lock(impl_->mutex);
    impl_->rules.push_back({prefix, rule, def});
}

std::string Store::lossNotice() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lossNotice;
}

Store::Transaction::Transaction(Store& s) : store_(s) {
    std::unique_lock lock(store_.impl_->mutex);
    // Writes handed to the writer are kept with those of any scope opened now: the scope waits
    // until they are committed, so that it cannot hold them back nor commit half of itself.
    Impl& i = *store_.impl_;
    i.writerDone.wait(lock, [&] { return i.settledTo >= i.asked; });
    ++i.depth;
}

Store::Transaction::~Transaction() {
    if (open_) commit();
}

StoreResult Store::Transaction::commit() {
    if (!open_) return {};
    open_ = false;
    std::lock_guard lock(store_.impl_->mutex);
    if (--store_.impl_->depth > 0) return {};
    return store_.impl_->flushLocked();
}

uint64_t Store::Transaction::commitInBackground() {
    if (!open_) return 0;
    open_ = false;
    std::unique_lock lock(store_.impl_->mutex);
    if (--store_.impl_->depth > 0) return 0;
    return store_.impl_->commitLater(lock);
}

bool Store::settled(uint64_t ticket) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->settledTo >= ticket;
}

void Store::waitSettled(uint64_t ticket) const {
    std::unique_lock lock(impl_->mutex);
    impl_->writerDone.wait(lock, [&] { return impl_->settledTo >= ticket; });
}

const std::string& Store::path() const { return impl_->path; }

std::string defaultDataDir() {
    // Relative values of XDG_DATA_HOME are to be ignored, as the desktop base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/siteworks";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/siteworks";
    return "siteworks-data";
}

}  // namespace sw
