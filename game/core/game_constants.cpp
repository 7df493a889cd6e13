#include "game/core/game_constants.h"

#include <charconv>
#include <limits>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {

constexpr uint64_t kLocalMark = uint64_t{1} << 63;  // the instant was taken as a local time
constexpr uint64_t kUtcMark = uint64_t{1} << 62;    // must be clear beside the local mark
constexpr uint64_t kTickMask = kUtcMark - 1;        // bits 0..61
constexpr int64_t kTwoTo62 = int64_t{1} << 62;
// A negative count (an instant just before 0001-01-01 UTC, from a zone east of UTC) is stored plus
// 2^62; no zone is more than a day away, so anything further below zero is not a date.

Store& store() { return Engine::current().store(); }
Clock& clock() { return Engine::current().clock(); }

// The stored last-claim text when it is a date value; a bad one is deleted (once, with one line)
// so that every later reader sees the key as missing, and the bonus is offered again as on a first
// start: left as it was, the claimed flag would keep it hidden for good.
std::optional<std::string> validLastTime() {
    const std::string& key = GameConstants::DAILY_BONUS_LAST_TIME;
    Store& s = store();
    if (!s.has(key)) return std::nullopt;
    std::string text = s.getString(key, "");
    if (GameConstants::decodeDateValue(text)) return text;
    Store::Transaction save(s);
    s.deleteKey(key);
    GameConstants::SetDailyBonusDontShowAgain(1);
    Log::error("GameConstants: stored " + key + " is not a date value; deleted");
    return std::nullopt;
}

}  // namespace

void GameConstants::SetDailyBonusDontShowAgain(int value) { store().setInt(DAILY_BONUS_DONT_SHOW_AGAIN, value); }
int GameConstants::GetDailyBonusDontShowAgain() { return store().getInt(DAILY_BONUS_DONT_SHOW_AGAIN, 1); }
void GameConstants::SetDailyBonusNumber(int value) { store().setInt(DAILY_BONUS_NUMBER, value); }
int GameConstants::GetDailyBonusNumber() { return store().getInt(DAILY_BONUS_NUMBER, 0); }
void GameConstants::SetDailyBonusLastTime(const std::string& value) { store().setString(DAILY_BONUS_LAST_TIME, value); }

std::string GameConstants::GetDailyBonusLastTime() {
    if (auto text = validLastTime()) return *text;
    return nowDateValue(clock());
}

std::optional<int64_t> GameConstants::ReadDailyBonusLastTimeLocal() {
    auto text = validLastTime();
    if (!text) return std::nullopt;
    return dateValueToLocalTicks(*text, clock());
}

std::string GameConstants::levelTimeText(int tenths) {
    if (tenths < 0) tenths = 0;
    const int minutes = tenths / 600, secs = (tenths / 10) % 60, tenth = tenths % 10;
    return std::to_string(minutes) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs) + "." + std::to_string(tenth);
}

std::string GameConstants::compositeKey(std::string_view base, std::initializer_list<int64_t> numbers) {
    std::string key(base);
    for (int64_t n : numbers) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        (void)ec;  // 24 characters hold every 64-bit number
        key.append(buf, end);
    }
    return key;
}

std::string GameConstants::encodeDateValue(int64_t utcTicks) {
    // Masking a negative count to 62 bits is the same as adding 2^62 to it.
    const uint64_t bits = kLocalMark | (static_cast<uint64_t>(utcTicks) & kTickMask);
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(bits));
    (void)ec;
    return std::string(buf, end);
}

std::optional<int64_t> GameConstants::decodeDateValue(std::string_view text) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    const auto bits = static_cast<uint64_t>(value);
    if ((bits & kLocalMark) == 0 || (bits & kUtcMark) != 0) return std::nullopt;
    const auto ticks = static_cast<int64_t>(bits & kTickMask);
    if (ticks <= kMaxDateTicks) return ticks;
    if (ticks >= kTwoTo62 - kTicksPerDay) return ticks - kTwoTo62;
    return std::nullopt;
}

std::string GameConstants::nowDateValue(Clock& c) { return encodeDateValue(c.utcNowTicks()); }

std::optional<int64_t> GameConstants::dateValueToLocalTicks(std::string_view text, Clock& c) {
    auto utc = decodeDateValue(text);
    if (!utc) return std::nullopt;
    int64_t local = *utc + c.localOffsetTicks(*utc);
    // Near the ends of the calendar a zone's offset could step outside it; the date stays inside.
    if (local < 0) local = 0;
    if (local > kMaxDateTicks) local = kMaxDateTicks;
    return local;
}

int GameConstants::storedModeId(const Store& store, bool report) {
    constexpr int kDefault = 1;
    const int m = store.getInt(modeId, kDefault);
    if (m >= 0 && m < kModeCount) return m;
    if (report)
        Log::error("stored mode " + std::to_string(m) + " is not 0, 1 or 2; read as " + std::to_string(kDefault));
    return kDefault;
}

int GameConstants::storedUnlockedCount(const Store& store, int mode, bool report) {
    const int u = store.getInt(unlockedCountKey(mode), 0);
    if (u >= 0) return u;
    if (report)
        Log::error("stored unlocked count " + std::to_string(u) + " of mode " + std::to_string(mode) +
                   " is negative; read as 0");
    return 0;
}

void GameConstants::setStoreMergeRules(Store& store) {
    store.setMergeRule(std::string(StoredKeys::Coin), Merge::Add, StoredDefaults::Coin);
    store.setMergeRule(UnlockLevelPrefs, Merge::Raise);
    store.setMergeRule(watchvideoforColorchange, Merge::Raise);
}

int32_t GameConstants::saturatingAdd(int64_t a, int64_t b) {
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? static_cast<int32_t>(hi) : static_cast<int32_t>(lo);
    if (sum > hi) return static_cast<int32_t>(hi);
    if (sum < lo) return static_cast<int32_t>(lo);
    return static_cast<int32_t>(sum);
}

}  // namespace sw::game
