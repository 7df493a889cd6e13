// Persistent key-value store of the game's settings and progress: 32-bit integers and strings under
// text keys, in one SQLite file (dir/prefs.db).
// Rules: every write is committed (and synced) before the call returns. A read of a missing key, or of
// a key that holds the other type, returns the default given. Keys and values are opaque bytes (no
// NUL); they never become SQL text. A store file that cannot be read is moved aside to
// prefs.db.corrupt-<n> (kept), one error line is logged and the store starts empty; if no file can be
// used at all the store runs in memory, so the game always starts. Calls are serialised by a mutex,
// but the game uses the store from the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace sw {

using StoredValue = std::variant<int32_t, std::string>;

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

    void setInt(const std::string& key, int32_t value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();

    // The file in use; empty when the store runs in memory.
    const std::string& path() const;

    struct Impl;

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// $XDG_DATA_HOME/siteworks, else $HOME/.local/share/siteworks (else ./siteworks-data).
std::string defaultDataDir();

}  // namespace sw
