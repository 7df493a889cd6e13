#include "platform/engine/store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/engine/file_sync.h"
#include "platform/engine/log.h"

namespace sw {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kQuickCheckFailed = -1;  // our own code: the file opened but failed its check

struct Opened {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    int code = SQLITE_OK;
    std::string error;

    void close() {
        for (sqlite3_stmt* s : {get, put, del, delAll}) sqlite3_finalize(s);
        get = put = del = delAll = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
};

bool fail(Opened& o, int code) {
    o.code = code;
    o.error = o.db ? sqlite3_errmsg(o.db) : sqlite3_errstr(code);
    o.close();
    return false;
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

Opened openDatabase(const std::string& file) {
    Opened o;
    const bool memory = file == ":memory:";
    int rc = sqlite3_open_v2(file.c_str(), &o.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        fail(o, rc);
        return o;
    }
    sqlite3_extended_result_codes(o.db, 1);
    sqlite3_busy_timeout(o.db, kBusyTimeoutMs);
    std::string mode, check;
    if (!memory) {
        // WAL with full sync: a write acknowledged to the game survives a crash or power cut.
        if (!run(o, "PRAGMA journal_mode=WAL", &mode)) return o;
        if (!run(o, "PRAGMA synchronous=FULL")) return o;
        if (!run(o, "PRAGMA quick_check", &check)) return o;
        if (check != "ok") {
            o.code = kQuickCheckFailed;
            o.error = "integrity check failed: " + check.substr(0, 200);
            o.close();
            return o;
        }
    }
    // No declared type on value: SQLite keeps each row's integer or text as it was bound.
    if (!run(o, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")) return o;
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
    return o;
}

// Errors that say nothing about the file itself; a file that fails only with these is left alone.
bool transient(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_FULL || primary == SQLITE_INTERRUPT;
}

// Renames file (and its WAL and shared-memory companions) to file.corrupt-<n> with the first n that
// overwrites nothing. Empty on failure.
std::string moveAside(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        const std::string target = file + ".corrupt-" + std::to_string(n);
        if (fs::exists(target, ec) || fs::exists(target + "-wal", ec) || fs::exists(target + "-shm", ec)) continue;
        fs::rename(file, target, ec);
        if (ec) return "";
        for (const char* companion : {"-wal", "-shm"}) {
            if (fs::exists(file + companion, ec)) fs::rename(file + companion, target + companion, ec);
        }
        return target;
    }
    return "";
}

}  // namespace

struct Store::Impl {
    Opened o;
    std::string path;
    mutable std::mutex mutex;

    ~Impl() { o.close(); }

    static void bindKey(sqlite3_stmt* st, const std::string& key) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }

    static void finish(sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    std::optional<StoredValue> get(const std::string& key, bool* present = nullptr) const {
        std::lock_guard lock(mutex);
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
                default:
                    break;  // not written by this store: reads as neither type
            }
        } else if (rc != SQLITE_DONE) {
            Log::error(std::string("store: read failed (") + sqlite3_errmsg(o.db) + "); using the default");
        }
        finish(o.get);
        return out;
    }

    void write(sqlite3_stmt* st, const char* what) {
        // An autocommit statement is its own transaction: committed and synced when step returns.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) Log::error(std::string("store: ") + what + " failed (" + sqlite3_errmsg(o.db) + ")");
        finish(st);
        if (rc == SQLITE_DONE) filesCommitted();
    }
};

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::inMemory() {
    auto impl = std::make_unique<Impl>();
    impl->o = openDatabase(":memory:");
    if (!impl->o.db) {
        // Only when SQLite cannot allocate; every call then fails with a line and reads defaults.
        Log::error("store: cannot open an in-memory database (" + impl->o.error + ")");
    }
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

std::unique_ptr<Store> Store::open(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::error("store: cannot create the data folder " + dir + " (" + ec.message() +
                   "); settings are kept in memory for this run only");
        return inMemory();
    }
    const std::string file = (fs::path(dir) / "prefs.db").string();
    const bool existed = fs::exists(file, ec);
    Opened o = openDatabase(file);
    if (!o.db && existed && !transient(o.code)) {
        const std::string aside = moveAside(file);
        if (aside.empty()) {
            Log::error("store: " + file + " is unreadable (" + o.error +
                       ") and could not be moved aside; settings are kept in memory for this run only");
            return inMemory();
        }
        Log::error("store: " + file + " is unreadable (" + o.error + "); moved aside to " + aside +
                   ", starting on defaults");
        o = openDatabase(file);
    }
    if (!o.db) {
        Log::error("store: cannot open " + file + " (" + o.error + "); settings are kept in memory for this run only");
        return inMemory();
    }
    auto impl = std::make_unique<Impl>();
    impl->o = o;
    impl->path = file;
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

void Store::setInt(const std::string& key, int32_t value) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->o.put;
    Impl::bindKey(st, key);
    sqlite3_bind_int(st, 2, value);
    impl_->write(st, "write");
}

void Store::setString(const std::string& key, const std::string& value) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* st = impl_->o.put;
    Impl::bindKey(st, key);
    sqlite3_bind_text64(st, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    impl_->write(st, "write");
}

void Store::deleteKey(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    Impl::bindKey(impl_->o.del, key);
    impl_->write(impl_->o.del, "delete");
}

void Store::deleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->write(impl_->o.delAll, "delete of every key");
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
