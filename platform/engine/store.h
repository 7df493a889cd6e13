// Persistent key-value store of the game's settings and progress: 32-bit integers and strings under
// text keys, in one SQLite file (dir/prefs.db).
// Rules:
//  - Every write reports whether it reached the disk. A write that could not be stored is kept in
//    memory (reads see it) and written with everything else kept at the next write or at the next
//    retry (retryKept(), which the engine calls once a frame and which tries once a second).
//    No write waits longer than a few milliseconds for a lock held elsewhere.
//  - Writes made while a Transaction is open are kept and committed together, as one synced commit,
//    when the outermost Transaction commits or ends: an action's writes land all or not at all.
//  - saveProblem() is the player-facing reason progress cannot be saved now ("the disk is full"),
//    empty while everything is stored; problemCount() rises each time a new spell of trouble starts,
//    so a notice can be shown once per spell.
//  - A read of a missing key, or of a key that holds the other type, returns the default given. Keys
//    and values are opaque bytes; they never become SQL text. A key or value holding a NUL byte is
//    refused (ok false, nothing kept).
//  - A kept write that lands after another program changed the same key is joined by the key's
//    merge rule (setMergeRule: coins added, unlocks raised), never written over what was stored.
//  - Every commit is also moved into the main file at once (the log is emptied), so damage to the
//    log later costs nothing; a log found damaged at open is kept aside as a copy, one error line
//    is written and lossNotice() tells the player the last progress may be lost.
//  - Opening: errors that pass (a lock held by another process) are retried for a few seconds. Only a
//    file that SQLite itself reports as damaged, or that holds a table of a foreign shape, is moved
//    aside to prefs.db.corrupt-<n> (kept), with one error line, and the store starts empty. A
//    companion file (-wal, -shm) that cannot be used is moved aside instead, never the database;
//    one of another owner stays in place (a permission problem: read-only, said once). Another
//    program's database, or a link in the file's place, is set aside untouched (.foreign-<n>).
//    A store that can be read but not written opens read-only, seeing every commit in its log
//    (progress shows; writes report the reason). Only a folder that cannot hold a store at all
//    leaves the store in memory. No filesystem error throws.
//  - A Transaction may instead be handed to the store's writer thread (commitInBackground()), so
//    that a frame does not wait for the disk: reads see its writes at once, and settled(ticket)
//    turns true once they are on disk or have failed and are kept (saveProblem() tells which).
//    Whatever tells the player the writes are saved waits for that (waitSettled()). Without
//    threads (the browser build) the commit happens in the call.
//  - Calls are serialised by a mutex, but the game uses the store from the main thread. While the
//    writer commits, the calls a frame makes every frame (retryKept, problemCount) do not wait.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sw {

using StoredValue = std::variant<int32_t, std::string>;

// How a kept integer joins a value another program stored meanwhile: Replace writes the kept value,
// Add adds what was earned since the write first failed, Raise keeps the larger.
enum class Merge { Replace, Add, Raise };

// The outcome of a write: ok, or the reason it is not stored yet (it is kept and retried).
struct StoreResult {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
};

class Store {
public:
    // The store file dir/prefs.db; `dir` is created when missing.
    static std::unique_ptr<Store> open(const std::string& dir);
    // The same store on an in-memory database (unit tests; nothing reaches the disk).
    static std::unique_ptr<Store> inMemory();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int32_t getInt(const std::string& key, int32_t def) const;
    std::string getString(const std::string& key, const std::string& def) const;
    // Empty when missing or of the other type.
    std::optional<int32_t> getInt(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    // Whatever the key holds (the driver); empty when missing.
    std::optional<StoredValue> get(const std::string& key) const;
    bool has(const std::string& key) const;

    StoreResult setInt(const std::string& key, int32_t value);
    StoreResult setString(const std::string& key, const std::string& value);
    StoreResult deleteKey(const std::string& key);
    StoreResult deleteAll();

    // Writes what is kept now (ok when nothing is kept).
    StoreResult flush();
    // flush() when something is kept and the last retry is at least a second old on the caller's
    // clock (the engine passes its real time, so runs stay deterministic).
    void retryKept(double nowSeconds);
    bool hasKept() const;
    std::string saveProblem() const;
    uint64_t problemCount() const;
    bool readOnly() const;
    // Keys written but not yet on disk, in order (the exit asks which progress is at stake).
    std::vector<std::string> keptKeys() const;
    // Drops what is kept: the player was told what is lost and chose to quit without it.
    void abandonKept();
    // Integer keys starting with `prefix` merge by `rule` (the longest prefix decides); `def` is
    // the value a missing key counts as.
    void setMergeRule(const std::string& prefix, Merge rule, int32_t def = 0);
    // A player-facing line about progress lost before this run ("the last progress before the game
    // stopped may be lost ..."), empty when nothing was.
    std::string lossNotice() const;
    // Commits that reached the disk so far (each one synced): an action's cost in commits.
    uint64_t commits() const;

    // A commit handed to the writer thread (Transaction::commitInBackground) is settled once it is
    // on disk or has failed and its writes are kept. Ticket 0 is always settled.
    bool settled(uint64_t ticket) const;
    void waitSettled(uint64_t ticket) const;

    // Groups writes into one commit. Nested scopes join the outermost one; the commit happens at
    // commit() of the outermost scope or when it ends.
    class Transaction {
    public:
        explicit Transaction(Store& s);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        StoreResult commit();
        // Ends the scope as commit() does, but the outermost scope's commit is done by the writer
        // thread: returns its ticket (0 for a nested scope, whose writes the outermost commits).
        uint64_t commitInBackground();

    private:
        Store& store_;
        bool open_ = true;
    };

    // The file in use; empty when the store runs in memory.
    const std::string& path() const;

    struct Impl;

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The player-facing reason for a SQLite result code of a failed write ("the disk is full").
std::string storeProblemFor(int sqliteCode);

// $XDG_DATA_HOME/siteworks, else $HOME/.local/share/siteworks (else ./siteworks-data).
std::string defaultDataDir();

}  // namespace sw
