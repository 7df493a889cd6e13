#include "platform/telemetry/telemetry.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/store_files.h"
#include "platform/engine/threads.h"

namespace sw {

namespace {
// Runner real time is a sum of frame times; a due time computed as start + delay must not miss
// its frame by a rounding step.
constexpr double kTimeSlack = 1e-9;
}  // namespace

struct TelemetrySdk::State {
    struct Check {
        uint64_t id = 0;
        double due = 0;
        ReadyCallback callback;
    };

    std::mutex mutex;
    std::condition_variable wake;    // the worker waits for a due check or the stop
    std::condition_variable handed;  // the main thread waits for due checks to be posted
    double now = 0;                  // runner real time, as of the last Input phase
    bool stop = false;
    bool failNext = false;
    uint64_t nextId = 1;
    std::deque<Check> pending;  // due times never decrease, so the front is due first
    std::set<uint64_t> live;    // checks whose callback may still run

    bool frontDue() const { return !pending.empty() && pending.front().due <= now + kTimeSlack; }

    // Events logged and not yet in the file (the worker writes them; the frame does not wait).
    struct Event {
        double time;
        std::string name;
    };
    std::deque<Event> toLog;

    // Taken before `mutex` when both are held.
    std::mutex dbMutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    int64_t firstRowOfRun = 0;  // events() shows this run's rows only
    int sinceTrim = 0;          // events since the window was last trimmed
};

// ---- subscription ---------------------------------------------------------------------------
TelemetrySdk::Subscription& TelemetrySdk::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        reset();
        state_ = std::move(o.state_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void TelemetrySdk::Subscription::reset() {
    // Under the SDK's lock: the worker posts answers holding it, and the posted work checks
    // `live` under it, so once this returns the callback cannot run.
    if (auto s = state_.lock()) {
        std::lock_guard lock(s->mutex);
        s->live.erase(id_);
        for (auto it = s->pending.begin(); it != s->pending.end(); ++it)
            if (it->id == id_) {
                s->pending.erase(it);
                break;
            }
    }
    state_.reset();
    id_ = 0;
}

bool TelemetrySdk::Subscription::active() const {
    auto s = state_.lock();
    if (!s) return false;
    std::lock_guard lock(s->mutex);
    return s->live.count(id_) != 0;
}

// ---- database -------------------------------------------------------------------------------
namespace {
constexpr const char* kEventsSql = "CREATE TABLE events(time REAL, name TEXT)";
// The event log keeps the newest events only (about 2 MB at most).
constexpr int kKeptEvents = 10000;

// A bounded window: the newest kKeptEvents events stay; older ones go at each start and every
// kTrimEvery events of a session.
constexpr int kTrimEvery = 1000;
void trimEvents(sqlite3* db) {
    const std::string trim = "DELETE FROM events WHERE rowid <= (SELECT MAX(rowid) FROM events) - " +
                             std::to_string(kKeptEvents);
    sqlite3_exec(db, trim.c_str(), nullptr, nullptr, nullptr);
}

// One attempt at the file; the SQLite code of what failed (or one of storefiles' codes).
int tryOpen(const std::string& file, sqlite3** db, std::string* why) {
    if (storefiles::notAFile(file)) {
        *why = "not a file";
        return storefiles::kNotAFile;
    }
    const bool memory = file == ":memory:";
    int rc = sqlite3_open_v2(file.c_str(), db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (memory ? 0 : SQLITE_OPEN_NOFOLLOW), nullptr);
    auto failed = [&](int code, std::string reason) {
        *why = std::move(reason);
        sqlite3_close_v2(*db);
        *db = nullptr;
        return code;
    };
    if (rc != SQLITE_OK) return failed(rc, *db ? sqlite3_errmsg(*db) : "out of memory");
    sqlite3_extended_result_codes(*db, 1);
    sqlite3_busy_timeout(*db, 200);
    sqlite3_stmt* st = nullptr;
    std::string check = "ok";
    if (!memory) {
        rc = sqlite3_prepare_v2(*db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            check = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        // A plain error this early is a header SQLite cannot read at all: damage, as a bad page.
        if ((rc & 0xff) == SQLITE_ERROR) return failed(storefiles::kQuickCheckFailed, sqlite3_errmsg(*db));
        if (rc != SQLITE_OK) return failed(rc, sqlite3_errmsg(*db));
        if (check != "ok")
            return failed(storefiles::kQuickCheckFailed, "integrity check failed: " + check.substr(0, 200));
        bool empty = false;
        if (std::string foreign = storefiles::foreignReason(*db, "events", &empty); !foreign.empty())
            return failed(storefiles::kNotOurs, foreign);
    }
    // Only now, with the file known to be ours, is its journal switched. Events are only ever
    // appended: a small page cache keeps a long session's memory flat.
    const char* setup = memory ? "PRAGMA cache_size=-256" : "PRAGMA journal_mode=WAL; PRAGMA cache_size=-256";
    if ((rc = sqlite3_exec(*db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc, sqlite3_errmsg(*db));
    // The table must be the one we make: another shape would take events and read them back wrong.
    int tables = 0, same = 0;
    rc = sqlite3_prepare_v2(*db, "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'events' COLLATE NOCASE", -1,
                            &st, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        ++tables;
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (type && std::string(type) == "table" && sql && std::string(sql) == kEventsSql) ++same;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return failed(rc, sqlite3_errmsg(*db));
    if (tables > 1 || tables != same) return failed(storefiles::kForeignSchema, "the events table is of another shape");
    if (tables == 0 && !memory) {
        const std::string make = std::string("BEGIN; ") + kEventsSql +
                                 "; PRAGMA application_id = " + std::to_string(storefiles::kApplicationId) + "; COMMIT";
        if ((rc = sqlite3_exec(*db, make.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
            return failed(rc, sqlite3_errmsg(*db));
    } else if (tables == 0 && (rc = sqlite3_exec(*db, kEventsSql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        return failed(rc, sqlite3_errmsg(*db));
    }
    trimEvents(*db);
    return SQLITE_OK;
}

// The event log in dir/telemetry.db, recovered as the preferences are: a lock is waited out, a
// damaged file (or a folder in its place) goes aside and the log starts again, an unusable
// companion goes aside instead of the log. False (with the reason) when the folder cannot hold it.
bool openDb(const std::string& dir, sqlite3** db, std::string* why) {
    if (dir.empty()) return tryOpen(":memory:", db, why) == SQLITE_OK;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string file = (std::filesystem::path(dir) / "telemetry.db").string();
    if (storefiles::isLink(file)) {
        const std::string aside = storefiles::moveAside(file, ".foreign-");
        if (!aside.empty())
            Log::error("telemetry: " + file + " is a link, not the game's own file; the link is set aside as " + aside +
                       " (what it leads to is left untouched), starting a new event log");
    }
    const std::string moved = storefiles::moveUnusableCompanions(file);
    if (!moved.empty())
        Log::error("telemetry: companion file(s) of " + file + " could not be used; moved aside to " + moved);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (bool movedAside = false;;) {
        const int rc = tryOpen(file, db, why);
        if (rc == SQLITE_OK) return true;
        if (storefiles::transient(rc) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            continue;
        }
        if (movedAside || !storefiles::damaged(rc)) return false;
        const bool foreign = rc == storefiles::kNotOurs;
        const std::string aside = storefiles::moveAside(file, foreign ? ".foreign-" : ".corrupt-");
        if (aside.empty()) return false;
        if (foreign)
            Log::error("telemetry: " + file + " is " + *why + ", not the game's event log; set aside untouched as " +
                       aside + ", starting a new event log");
        else
            Log::error("telemetry: " + file + " is damaged (" + *why + "); moved aside to " + aside +
                       ", starting a new event log");
        movedAside = true;
    }
}
}  // namespace

namespace {
// Under the state's lock: posts the answer of every check now due, in order. (A template so it
// can take the SDK's private state.)
template <class State>
void handDueChecks(const std::shared_ptr<State>& st, Engine& engine) {
    while (st->frontDue()) {
        typename State::Check c = std::move(st->pending.front());
        st->pending.pop_front();
        bool ok = !st->failNext;
        st->failNext = false;
        std::weak_ptr<State> weak = st;
        engine.post([weak, id = c.id, cb = std::move(c.callback), ok] {
            auto s2 = weak.lock();
            if (!s2) return;
            {
                std::lock_guard l2(s2->mutex);
                if (!s2->live.erase(id)) return;  // unsubscribed meanwhile
            }
            if (cb) cb(ok, ok ? std::string() : std::string(TelemetrySdk::kUnavailable));
        });
    }
}
}  // namespace

// ---- SDK ------------------------------------------------------------------------------------
TelemetrySdk::TelemetrySdk(Engine& engine) : engine_(engine), state_(std::make_shared<State>()) {
    State& s = *state_;
    std::string why;
    if (!openDb(engine.config().dataDir, &s.db, &why)) {
        // The game goes on without a file: events are still kept for this run.
        Log::error("telemetry: cannot open the event database (" + why + "), keeping events in memory");
        openDb("", &s.db, &why);
    }
    if (s.db) {
        sqlite3_prepare_v2(s.db, "INSERT INTO events(time, name) VALUES(?1, ?2)", -1, &s.insert, nullptr);
        sqlite3_prepare_v2(s.db, "SELECT name FROM events WHERE rowid > ?1 ORDER BY rowid", -1, &s.select, nullptr);
        sqlite3_stmt* last = nullptr;
        if (sqlite3_prepare_v2(s.db, "SELECT IFNULL(MAX(rowid), 0) FROM events", -1, &last, nullptr) == SQLITE_OK &&
            sqlite3_step(last) == SQLITE_ROW)
            s.firstRowOfRun = sqlite3_column_int64(last, 0);
        sqlite3_finalize(last);
    }
    s.now = engine.time().realtime;

    if (!kThreadsAvailable) return;  // run() hands the answers over itself
    worker_ = std::thread([this, st = state_] {
        std::unique_lock lock(st->mutex);
        for (;;) {
            st->wake.wait(lock, [&] { return st->stop || st->frontDue() || !st->toLog.empty(); });
            if (st->stop) return;  // the destructor stores what is still queued
            if (st->frontDue()) {
                handDueChecks(st, engine_);
                st->handed.notify_all();
            }
            if (!st->toLog.empty()) {
                lock.unlock();
                storeQueued(*st);
                lock.lock();
            }
        }
    });
}

TelemetrySdk::~TelemetrySdk() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        state_->live.clear();
        state_->pending.clear();
    }
    state_->wake.notify_all();
    if (worker_.joinable()) worker_.join();
    storeQueued(*state_);
    std::lock_guard lock(state_->dbMutex);
    sqlite3_finalize(state_->insert);
    sqlite3_finalize(state_->select);
    sqlite3_close(state_->db);
    state_->insert = state_->select = nullptr;
    state_->db = nullptr;
}

TelemetrySdk::Subscription TelemetrySdk::initialize(ReadyCallback callback) {
    Subscription sub;
    std::lock_guard lock(state_->mutex);
    State::Check c;
    c.id = state_->nextId++;
    c.due = engine_.time().realtime + kReadinessDelay;
    c.callback = std::move(callback);
    state_->live.insert(c.id);
    sub.state_ = state_;
    sub.id_ = c.id;
    state_->pending.push_back(std::move(c));
    return sub;
}

void TelemetrySdk::failNextCheck() {
    std::lock_guard lock(state_->mutex);
    state_->failNext = true;
}

int TelemetrySdk::pendingChecks() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->pending.size());
}

void TelemetrySdk::run(Phase phase, const Time& time) {
    if (phase != Phase::Input) return;
    std::unique_lock lock(state_->mutex);
    state_->now = time.realtime;
    if (!state_->frontDue()) return;
    if (!worker_.joinable()) {
        handDueChecks(state_, engine_);
        return;
    }
    // Wait for the worker to post what is due, so the answer is drained in this very frame.
    state_->wake.notify_all();
    state_->handed.wait(lock, [&] { return state_->stop || !state_->frontDue(); });
}

// Under dbMutex.
void TelemetrySdk::insertEvent(State& s, double time, const std::string& name) {
    sqlite3_stmt* st = s.insert;
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_bind_double(st, 1, time);
    sqlite3_bind_text(st, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE)
        Log::error(std::string("telemetry: event not stored: ") + sqlite3_errmsg(s.db));
    sqlite3_clear_bindings(st);
    sqlite3_reset(st);
    if (++s.sinceTrim >= kTrimEvery) {
        s.sinceTrim = 0;
        trimEvents(s.db);
    }
}

// Taking the queue and writing it under one hold of dbMutex keeps the file in the order logged,
// whoever writes.
void TelemetrySdk::storeQueued(State& s) {
    std::lock_guard db(s.dbMutex);
    std::deque<State::Event> batch;
    {
        std::lock_guard lock(s.mutex);
        batch.swap(s.toLog);
    }
    for (const State::Event& e : batch) insertEvent(s, e.time, e.name);
}

void TelemetrySdk::logEvent(const std::string& name) {
    const double now = engine_.time().realtime;
    if (!worker_.joinable()) {
        std::lock_guard lock(state_->dbMutex);
        insertEvent(*state_, now, name);
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->toLog.push_back({now, name});
    }
    state_->wake.notify_all();
}

std::vector<std::string> TelemetrySdk::events() const {
    std::vector<std::string> out;
    storeQueued(*state_);
    std::lock_guard lock(state_->dbMutex);
    sqlite3_stmt* st = state_->select;
    if (!st) return out;
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, state_->firstRowOfRun);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        int n = sqlite3_column_bytes(st, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(n));
    }
    sqlite3_reset(st);
    return out;
}

}  // namespace sw
