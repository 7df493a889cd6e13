// GameConstants: the static state the menu and gameplay scenes hand to each other, the names of
// every stored-settings key, and the daily-bonus accessors.
//
// Rules of use:
// - Static members only; there is no instance. The state lives as long as the process and is never
//   stored. Key fields are fixed at start-up.
// - Composite keys are built with compositeKey(): the key text followed directly by the decimal text
//   of each number, no separator ("levelNo" + 2 -> "levelNo2", "unlockLevelPref" + 4 + 1 ->
//   "unlockLevelPref41").
// - The accessors use the current engine's store (Engine::current().store()); main thread only.
// - "DAILY_BONUS_LAST_TIME_" holds a date value: the decimal text of a signed 64-bit number with
//   bit 63 set, bit 62 clear and bits 0..61 the instant as 100 ns ticks since 0001-01-01 UTC. A
//   stored text that is not such a number is deleted with one error line and then reads as missing.
// - Coins and stored counts are added with saturatingAdd(): 64-bit sum clamped to 32 bits.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace sw {
class Clock;
class Store;
}  // namespace sw

namespace sw::game {

// Every key of the stored settings that is not a GameConstants field, character for character.
namespace StoredKeys {
inline constexpr std::string_view Coin = "Coin";
inline constexpr std::string_view ConsentAccepted = "ConsentAccepted";
inline constexpr std::string_view userConsent = "userConsent";
inline constexpr std::string_view ScreenResolutionWidth = "ScreenResolutionWidth";
inline constexpr std::string_view ScreenResolutionHeight = "ScreenResolutionHeight";
inline constexpr std::string_view OriginalResolutionWidth = "OriginalResolutionWidth";
inline constexpr std::string_view OriginalResolutionHeight = "OriginalResolutionHeight";
inline constexpr std::string_view GotOriginals = "GotOriginals";
inline constexpr std::string_view ScreenResolutionCounter = "ScreenResolutionCounter";
}  // namespace StoredKeys

// Defaults the readers pass, named where several Parts share them.
namespace StoredDefaults {
inline constexpr int Coin = 100;
}  // namespace StoredDefaults

class GameConstants {
public:
    GameConstants() = delete;

    // --- run-time state handed between scenes (never stored) ----------------------------------
    static inline int32_t coin = 0;
    static inline int32_t oldCoinValue = 0;
    static inline const std::string modeId = "modeId";
    static inline const std::string levelNo = "levelNo";
    static inline const std::string UnlockLevelPrefs = "unlockLevelPref";
    static inline bool islevelselection = false;
    static inline int32_t selectedvehicle1Tex = 0;
    static inline const std::string watchvideoforColorchange = "WatchVideoforColorchange";
    static inline int32_t selectedVehicle = 0;
    static inline int32_t selectedvehicleTex = 0;
    static inline const std::string AvatarSet = "Avatar";
    static inline const std::string avatarname = "name";
    static inline const std::string avatarindex = "avatarindex";

private:
    static inline const std::string DAILY_BONUS_DONT_SHOW_AGAIN = "DAILY_BONUS_DONT_SHOW_AGAIN";
    static inline const std::string DAILY_BONUS_NUMBER = "DAILY_BONUS_NUMBER_";

public:
    static inline const std::string DAILY_BONUS_LAST_TIME = "DAILY_BONUS_LAST_TIME_";

    // --- daily-bonus accessors ---------------------------------------------------------------
    static void SetDailyBonusDontShowAgain(int value);
    static int GetDailyBonusDontShowAgain();  // default 1
    static void SetDailyBonusNumber(int value);
    static int GetDailyBonusNumber();  // default 0
    static void SetDailyBonusLastTime(const std::string& value);
    // The stored date value, or the current time as a date value when the key is missing (or held
    // a bad value, which is deleted with one error line).
    static std::string GetDailyBonusLastTime();

    // The last claim as local ticks, or empty when the key is missing (a bad value is deleted
    // with one error line and reads as missing). Part of the bonus clock's time difference.
    static std::optional<int64_t> ReadDailyBonusLastTimeLocal();

    // --- composite keys ------------------------------------------------------------------------
    static std::string compositeKey(std::string_view base, std::initializer_list<int64_t> numbers);
    static std::string compositeKey(std::string_view base, int64_t n) { return compositeKey(base, {n}); }
    static std::string compositeKey(std::string_view base, int64_t a, int64_t b) { return compositeKey(base, {a, b}); }
    // The catalogue's composite keys, numbers in the catalogue's order.
    static std::string levelNoKey(int mode) { return compositeKey(levelNo, mode); }  // "levelNo" + m
    static std::string unlockedCountKey(int mode) {
        return compositeKey(UnlockLevelPrefs, mode);
    }                                                         // "unlockLevelPref" + m
    static std::string videoUnlockKey(int level, int mode) {  // + l + m
        return compositeKey(UnlockLevelPrefs, level, mode);
    }
    static std::string colourUnlockKey(int colour, int vehicle) {  // + c + v
        return compositeKey(watchvideoforColorchange, colour, vehicle);
    }
    // The game's own key beside the catalogue's: the player's best time on level l of mode m, in
    // tenths of a second of game time from the objective's OK to completion ("bestLevelTime" + m +
    // l; missing or not above 0: no time yet).
    static constexpr std::string_view bestLevelTime = "bestLevelTime";
    static std::string bestTimeKey(int mode, int level) { return compositeKey(bestLevelTime, mode, level); }
    // A time in tenths of a second as the cards and the results show it: "1:05.3" (minutes run on
    // past 59).
    static std::string levelTimeText(int tenths);

    // --- the date value ------------------------------------------------------------------------
    // Packs an instant (universal ticks since 0001-01-01) into the stored text.
    static std::string encodeDateValue(int64_t utcTicks);
    // The universal ticks of a stored text, or empty when it is not a date value (not a whole
    // decimal number, out of 64 bits, or without the local-time mark).
    static std::optional<int64_t> decodeDateValue(std::string_view text);
    // The current time as a date value, from the given clock.
    static std::string nowDateValue(Clock& clock);
    // A date value read back as local ticks, using the clock's offset for that instant.
    static std::optional<int64_t> dateValueToLocalTicks(std::string_view text, Clock& clock);

    // --- the stored choice of mode ------------------------------------------------------------
    // "modeId" as every reader takes it: 0 road, 1 tunnel, 2 house; missing or anything else
    // reads as 1 (with one error line for a stored value out of range), so the level started, the
    // level unlocked and the level stored by Next all name the same mode.
    static constexpr int kModeCount = 3;
    // `report` false reads without the error line (for a second look at the same value).
    static int storedModeId(const Store& store, bool report = true);
    // The mode's stored count of unlocked levels as every reader and writer must use it: a
    // negative value (a damaged or edited store) reads as 0, with one error line when `report`,
    // so completing level 0 unlocks level 1 again instead of never matching the stored count.
    static int storedUnlockedCount(const Store& store, int mode, bool report = true);
    // How progress the store kept (it could not be written) joins what another program stored
    // meanwhile: coins are added, unlocks raised.
    static void setStoreMergeRules(Store& store);

    // --- counts --------------------------------------------------------------------------------
    // a + b in 64 bits, clamped to the 32-bit range.
    static int32_t saturatingAdd(int64_t a, int64_t b);
};

}  // namespace sw::game
