// The settings a player keeps: sound, vibration, controls, camera, picture and the desktop keys.
//
// One table (kSettings) lists every setting with its store key, range and default; the
// PlayerSettings module reads them all from the store once, when it is first used, and holds
// them for the run. Everything that a setting changes reads it from here, every frame it needs it
// (the sound groups' gains, the camera rig, the quality level, the frame-rate counter), so a
// change acts at once and a value read at start acts before the first frame.
//
// Rules of use:
//  - Each setting has a key of its own under "settings."; none of the game's progress keys is
//    reused. A stored value outside the setting's range reads as its default with one error line.
//  - set() refuses a value outside the range (false, nothing written), writes only when the value
//    changes, and reports a write the store could not make (one error line; the store keeps and
//    retries it, so the setting still holds for this run).
//  - Key bindings: an action's keys are one string "k1 k2" under "settings.keys.ACTION"; an
//    action without a stored entry has its default keys (game/settings/key_map.h).
//  - Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/store.h"

namespace sw::game {

enum class SettingId {
    MusicVolume,       // percent
    EffectsVolume,     // percent
    Vibration,         // 0 off, 1 on
    ControlSize,       // 0 small, 1 medium, 2 large
    LeftHanded,        // 0 off, 1 on: pedals left, steering right
    OrbitSensitivity,  // percent of the drag's usual turn
    ReturnBehind,      // seconds before the camera swings back behind the machine; 0 never
    InvertVertical,    // 0 off, 1 on: a drag up lowers the view
    Quality,           // -1 Auto (the memory rule), else the quality level 0..2
    FrameRateCounter,  // 0 off, 1 on
    Count
};

struct SettingInfo {
    SettingId id;
    const char* name;  // as the driver's `settings` answers it
    const char* key;   // in the store
    int min, max, def;
};

inline constexpr std::array<SettingInfo, static_cast<size_t>(SettingId::Count)> kSettings = {{
    {SettingId::MusicVolume, "music", "settings.music_volume", 0, 100, 100},
    {SettingId::EffectsVolume, "effects", "settings.effects_volume", 0, 100, 100},
    {SettingId::Vibration, "vibration", "settings.vibration", 0, 1, 1},
    {SettingId::ControlSize, "controlSize", "settings.control_size", 0, 2, 1},
    {SettingId::LeftHanded, "leftHanded", "settings.left_handed", 0, 1, 0},
    {SettingId::OrbitSensitivity, "orbitSensitivity", "settings.orbit_sensitivity", 25, 200, 100},
    {SettingId::ReturnBehind, "returnBehind", "settings.return_behind", 0, 5, 2},
    {SettingId::InvertVertical, "invertVertical", "settings.invert_vertical", 0, 1, 0},
    {SettingId::Quality, "quality", "settings.quality", -1, 2, -1},
    {SettingId::FrameRateCounter, "frameRateCounter", "settings.frame_rate_counter", 0, 1, 0},
}};

const SettingInfo* findSetting(std::string_view name);

// Auto's picture quality: what the device's memory allows (below 2 GB low, up to 3 GB medium).
int autoQualityForMemory(int megabytes);

// The control sizes a player picks from, as factors of the standard size.
inline constexpr float kControlScales[3] = {0.85f, 1.0f, 1.2f};

class PlayerSettings : public EngineModule {
public:
    explicit PlayerSettings(Engine& engine);

    int get(SettingId id) const { return values_[static_cast<size_t>(id)]; }
    bool on(SettingId id) const { return get(id) != 0; }
    bool set(SettingId id, int value);
    // Every setting back to its default (each write as set() makes it).
    void restoreDefaults();

    float controlScale() const { return kControlScales[get(SettingId::ControlSize)]; }
    // The quality level in force: the player's choice, or Auto's `memoryRule`.
    int qualityFor(int memoryRule) const;
    // Bumped on every change, so a screen showing the settings knows when to refresh.
    uint64_t revision() const { return revision_; }

    // Stored key overrides (key_map.h uses these).
    std::string storedKeys(std::string_view action) const;
    bool hasStoredKeys(std::string_view action) const;
    bool storeKeys(std::string_view action, const std::string& keys);
    bool forgetKeys(std::string_view action);

    // Pushes the settings that act through the engine (sound gains, quality while Auto is off,
    // camera rigs): once a frame, at its start.
    void run(Phase p, const Time& t) override;

    // Asks the device for a short pulse when vibration is on.
    void pulse(int milliseconds = 60);

private:
    bool report(const std::string& what, const StoreResult& r);
    void applyGains();
    Engine& engine_;
    std::array<int, static_cast<size_t>(SettingId::Count)> values_{};
    uint64_t revision_ = 1;
    uint64_t appliedQualityRevision_ = 0;
    int appliedQuality_ = -1;  // Auto: the level the device starts with stands until the menu applies the rule
};

// Engine-wide access for code that has no module handle at hand.
PlayerSettings& playerSettings(Engine& e);

}  // namespace sw::game
