/*
 * Keeps the player's settings in memory, mirrors changes to the engine's store, and pushes some of
 * them into the audio, device and camera. The constructor loads and range-checks the values, set()
 * changes them, and run() hands them on in each frame's Input phase. A revision counter ties these
 * together: changes to values and to stored keys both raise it, and run() looks at the quality
 * level only when it has moved.
 */
#include "game/settings/player_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/driving/camera_rig.h"
#include "platform/engine/audio.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"

namespace sw::game {

namespace {
constexpr const char* kKeysPrefix = "settings.keys.";
// Indexes the table by the enum's value, so kSettings must list its rows in the order of
// SettingId.
const SettingInfo& info(SettingId id) { return kSettings[static_cast<size_t>(id)]; }
}  // namespace

// Matches the short name, such as "music", not the store key "settings.music_volume". Null for an
// unknown name.
const SettingInfo* findSetting(std::string_view name) {
    for (const SettingInfo& s : kSettings)
        if (name == s.name) return &s;
    return nullptr;
}

// Both ends of the middle band are inclusive: 2047 gives 0, 2048 and 3072 give 1, 3073 gives 2.
int autoQualityForMemory(int mb) {
    if (mb < 2048) return 0;
    if (mb <= 3072) return 1;
    return 2;
}

// An out-of-range entry is replaced only in memory; nothing is written to the store here.
PlayerSettings::PlayerSettings(Engine& engine) : engine_(engine) {
    const Store& st = engine.store();
    for (const SettingInfo& s : kSettings) {
        int v = s.def;
        if (std::optional<int32_t> stored = st.getInt(s.key)) {
            if (*stored >= s.min && *stored <= s.max) {
                v = *stored;
            } else {
                Log::error(std::string("settings: stored ") + s.name + " " + std::to_string(*stored) + " is outside " +
                           std::to_string(s.min) + ".." + std::to_string(s.max) + "; read as " + std::to_string(s.def));
            }
        }
        values_[static_cast<size_t>(s.id)] = v;
    }
    // The gains hold before any sound can start: music at 0 must not be heard for a frame.
    applyGains();
}

void PlayerSettings::applyGains() {
    Audio& a = engine_.module<Audio>();
    a.setGroupGain(AudioGroup::Music, static_cast<float>(get(SettingId::MusicVolume)) / 100.0f);
    a.setGroupGain(AudioGroup::Effects, static_cast<float>(get(SettingId::EffectsVolume)) / 100.0f);
}

// Returns true even when the write failed, because the new value is already in force for this run.
// In set(), false therefore means only that the value was out of range.
bool PlayerSettings::report(const std::string& what, const StoreResult& r) {
    if (!r) Log::error("settings: " + what + " is not stored yet (" + r.error + "); it holds for this run");
    return true;
}

bool PlayerSettings::set(SettingId id, int value) {
    const SettingInfo& s = info(id);
    if (value < s.min || value > s.max) return false;
    int& slot = values_[static_cast<size_t>(id)];
    // An equal value is still written when the store has no entry for it, so picking the default
    // explicitly records it as the player's choice.
    if (slot == value && engine_.store().has(s.key)) return true;
    slot = value;
    ++revision_;
    applyGains();
    return report(s.name, engine_.store().setInt(s.key, value));
}

void PlayerSettings::restoreDefaults() {
    for (const SettingInfo& s : kSettings) set(s.id, s.def);
}

// Auto is -1, so any level from 0 up is the player's own and overrides the rule.
int PlayerSettings::qualityFor(int memoryRule) const {
    const int q = get(SettingId::Quality);
    return q >= 0 ? q : memoryRule;
}

// Answers an empty string both for no entry and for an empty one; hasStoredKeys tells the two
// apart.
std::string PlayerSettings::storedKeys(std::string_view action) const {
    return engine_.store().getString(kKeysPrefix + std::string(action), "");
}
bool PlayerSettings::hasStoredKeys(std::string_view action) const {
    return engine_.store().getString(kKeysPrefix + std::string(action)).has_value();
}
bool PlayerSettings::storeKeys(std::string_view action, const std::string& keys) {
    const std::string key = kKeysPrefix + std::string(action);
    // A missing entry does not equal any string, so a first store goes through even when `keys` is
    // empty.
    if (engine_.store().getString(key) == keys) return true;
    ++revision_;
    return report("keys of " + std::string(action), engine_.store().setString(key, keys));
}
bool PlayerSettings::forgetKeys(std::string_view action) {
    const std::string key = kKeysPrefix + std::string(action);
    if (!engine_.store().has(key)) return true;
    ++revision_;
    return report("keys of " + std::string(action), engine_.store().deleteKey(key));
}

void PlayerSettings::run(Phase p, const Time&) {
    if (p != Phase::Input) return;
    applyGains();
    // The quality level moves only when the player changes it: Auto leaves it to the memory rule,
    // which the menu applies when it starts, as it always has.
    if (appliedQualityRevision_ != revision_) {
        // revision_ starts at 1 and the applied one at 0, so the first frame gets here; with Auto
        // stored, -1 equals appliedQuality_ and the device is left alone. Going from 2 back to
        // Auto on a 2500 MB device does set a level, 1.
        const int q = get(SettingId::Quality);
        if (q != appliedQuality_) {
            Device& d = engine_.device();
            d.setQualityLevel(qualityFor(autoQualityForMemory(d.systemMemoryMB())));
            appliedQuality_ = q;
        }
        appliedQualityRevision_ = revision_;
    }
    const int back = get(SettingId::ReturnBehind);
    // The rigs are looked up again every frame, so one created later gets the settings without
    // registering. A sensitivity of 25 to 200 percent becomes a factor of 0.25 to 2.
    for (CameraRig* rig : engine_.componentsOfType<CameraRig>()) {
        rig->orbitSensitivity = static_cast<float>(get(SettingId::OrbitSensitivity)) / 100.0f;
        rig->orbitReturnAfter = back > 0 ? static_cast<float>(back) : -1.0f;
        rig->invertVertical = on(SettingId::InvertVertical);
    }
}

void PlayerSettings::pulse(int milliseconds) {
    if (on(SettingId::Vibration)) engine_.device().vibrate(milliseconds);
}

PlayerSettings& playerSettings(Engine& e) { return e.module<PlayerSettings>(); }

}  // namespace sw::game
