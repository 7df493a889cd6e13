// GamePlayController: the single controller of the level being played in "Game_Play".
//
// At creation it reads the chosen mode and level from the stored settings (or, with `debug`, keeps
// the scene's own), sets up for the device's memory and takes the level record `lh`; before its
// first frame it opens the level, spawns the level's vehicle frozen at the start point and plays
// the opening cutscene; then it types the objective, and the OK press hands the vehicle to the
// driving controls. Every frame it turns or lifts the vehicle's working parts while an arrow
// control is held. Trigger zones and tools reach it through `instance` and its public fields.
//
// Rules of use:
//  - Reach it through GamePlayController::instance (a handle; empty once the controller's object
//    is removed).
//  - "Complete the level" is: if `levelcompletecheck` is false, call LevelComplete(time); after
//    LevelComplete returns, `levelcompletecheck` is true.
//  - Indices read from the store or the scene (`Modes`, the level child, `Vehicles`,
//    `vehicle_Controls`) are checked: a stored index out of range reads as its default (else 0)
//    with one error line; a scene list index out of range skips its step with one error line.
//  - Part steps are per frame and do not follow the game time scale; objective typing waits in
//    game time (it holds while paused); cutscenes and the drill run-down count real time.
//  - Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/play/level_handler.h"
#include "game/play/player_controls.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace sw {
class Text;
class Image;
class Slider;
class Camera;
class Rigidbody;
class Store;
struct SceneLoadOperation;
}  // namespace sw

namespace sw::game {

class GamePlayController : public Component {
    SW_COMPONENT(GamePlayController)
public:
    static inline Ref<GamePlayController> instance;

    // The load a level's first trigger zone carries, read to dress the spawned vehicle.
    struct ZoneLoad {
        bool isbricks = false;
        bool issand = false;
        bool isconcrete_blocks = false;
    };

    Ref<GameObject> Envirnment;             // optional template spawned at creation
    Ref<GameObject> EnvSpownPosition;       // optional
    bool debug = false;                     // keep the scene's modeindex and current_level
    std::vector<Ref<GameObject>> Vehicles;  // vehicle templates, by vehicle index
    Ref<GameObject> current_vehicle;
    Ref<PlayerControls> currentPlayerControl;
    Ref<LevelHandler> lh;
    float mouseX = 0, mouseY = 0, horizontal = 0, vertical = 0;

    Ref<GameObject> drill_button;
    bool drill_on = false;
    bool part_on = false;  // the switch of the machine's working part (MachinePads::partSwitch) is on
    std::vector<Ref<GameObject>> vehicle_Controls;  // control panels by vehicle kind
    Ref<GameObject> Objective_Panel;
    Ref<Text> objectives;
    Ref<GameObject> ok_dialogue_btn;
    Ref<GameObject> driving_controls;  // on-screen driving controls of the driving package
    Ref<GameObject> pause_panel;
    Ref<GameObject> levelcomplete_panel;
    Ref<GameObject> jobDone_panel;
    Ref<Image> innerleft_line, innerright_line;
    Ref<GameObject> innerbadge, outerbadge;
    std::vector<Ref<GameObject>> Modes;  // level container per mode; child l is level l
    int modeindex = 0;
    int current_level = 0;
    int vehicleIndex = 0;            // not used
    Ref<GameObject> destroyed_road;  // template of a broken road piece
    Ref<Slider> progress_bar;
    Ref<GameObject> Minimap;                   // the minimap display
    std::vector<Ref<GameObject>> modecarsobj;  // switched off in tunnel mode
    Ref<GameObject> driving_camera_rig;        // child 0 of child 0 carries the player camera
    Ref<Text> coinstext;
    Ref<GameObject> tutorial_img;
    Ref<GameObject> tunnel;
    Ref<Component> minimap;  // the minimap component
    Ref<GameObject> loadingscreen;
    bool levelcompletecheck = false;
    bool tutorialtrigger = false;
    Ref<GameObject> workers;
    // Replays: the SKIP control of the opening cutscene (shown after kSkipAfter s of a level already
    // completed) and the results' line with this run's time and the best one.
    Ref<GameObject> skip_button;
    Ref<Text> besttime_text;
    static constexpr float kSkipAfter = 1.0f;
    // Where spawned vehicles are placed: a root declared before the templates, so a vehicle's
    // name resolves to the vehicle in play rather than its template. Empty: spawned as roots.
    Ref<GameObject> vehicle_parent;

    // Memory at or below which the device gets the light set-up (MB).
    static constexpr int kLowMemoryMB = 3072;
    static constexpr int kLevelCompletePulseMs = 200;  // the buzz on completing a level (vibration on)
    // Drill speed while on, and the run-down when switched off.
    static constexpr float kDrillOnSpeed = 300000;
    static constexpr int kDrillRunDownFrom = 3000;
    static constexpr float kDrillRunDownSeconds = 3.0f;
    // The drill button's colour while the drill is on (105, 195, 98).
    static constexpr float kDrillOnColor[4] = {0.4117647f, 0.7647059f, 0.38431373f, 1.0f};

    // --- level start ---------------------------------------------------------------------------
    void TypeTextDelay(std::string text);
    // Ends the opening cutscene now, as its time running out does (the SKIP control).
    void SkipCutscene();
    // Whether this level was completed before (in order, or with a best time stored).
    bool completedBefore() const;
    void Ok_Dialogue_Btn();
    void EnableProgressBar();
    // What EnableProgressBar does with the bar for this level's kind flags: shows it (true), hides
    // it (false, a dumper's level), or leaves it (no flag it names).
    std::optional<bool> progressBarRule() const;
    void Sand_Stone_OnOff();

    // --- part controls -------------------------------------------------------------------------
    void VehicleControlsInUse();
    void VerticalPressed(int value);
    void HorizontalPressed(int value);
    void MouseYPressed(int value);
    void MouseXPressed(int value);
    // The drill's switch; on a machine with a part switch instead, that switch (one control for
    // the pad, a key or a gamepad button).
    void DrillOn();
    // Turns the working part of the machine in play on or off (its `part_switch` pad).
    void PartSwitch();
    // Whether the machine in play has a part switch and it is on: what its work needs.
    bool partWorking() const;
    // The part that does the work of the machine in play (the bucket or hook, the fork, the bed,
    // the drill bit, the crane's hook, a road tool), which the camera shows at work.
    GameObject* workingPart() const;
    // The kind of the machine in play (the level record's vehicle index), or nothing.
    std::optional<MachineKind> currentKind() const;
    // Hands the level to a new machine of vehicle index `index`: the first one's tools stop (held
    // pads released, the lifter loop off, the drill off at once with its sound), it is put away,
    // and the new one is spawned at the level's start with exactly its own panel and parts.
    // Returns the new machine, or nullptr (with one error line) when it cannot be spawned.
    GameObject* HandOver(int index);
    // Stops whatever the machine's tools are doing: held pads released, inputs cleared, the lifter
    // loop off, the drill off (sound, speed, button) and its hint hidden.
    void stopTools();

    // --- completion ----------------------------------------------------------------------------
    // Sets levelcompletecheck; the results sequence plugs in here.
    void LevelComplete(float time);
    // The unlock and the pay are committed by the store's writer thread, while play goes on; the
    // results wait for it before they show, and so must anything else that reports the level done.
    void waitCompletionSaved() const;

    // ==== completion, results and level commands (level_complete.cpp, level_commands.cpp) =====
    // LevelComplete: unlock, coins, completion event, then the results on real time (closing
    // cutscene, job-done panel, results panel with star sounds, the coin figure from 10.5 s on and
    // the double-coins offer). A second call pays and logs again: callers test levelcompletecheck.
    static constexpr int kLevelReward = 200;
    static constexpr float kCoinCountStartDelay = 10.5f;
    static constexpr float kCoinCountStep = 0.04f;
    static constexpr int kCoinCountIncrement = 4;
    static constexpr float kJobDoneSeconds = 4.5f;
    static constexpr float kAdOfferDelay = 1.0f;
    static constexpr float kAdWait = 0.8f;
    static constexpr float kStarInterval = 0.5f;
    static constexpr float kLineFillFrom = 32, kLineFillTo = 2094, kLineFillSeconds = 1.5f;
    static constexpr int kLastLevelBeforeMenu = 7;  // Game_Next from a higher index goes to the menu
    void InnerLinesFiller();
    static constexpr const char* kDoubleCoinsOffer = "GET 2X COINS";
    // The ad facade's reward action for the double-coins offer.
    void RewardedInterstialComplete();
    // The coins of that reward, stored even when the level has been left since.
    static void payDoubleCoins(Store& store);
    // A space before each capital that follows no space; "" for an empty or blank text.
    static std::string AddSpacesToSentence(const std::string& text);
    // The coin figure: four digits with leading zeros, each followed by one space ("0 0 4 8 ").
    static std::string CoinFigureText(int value);
    // Commands bound to the pause, results and reset buttons.
    void Game_Pause();
    void Game_Resume();
    // The player left the screen (the device's background notice): while the player drives, the
    // level pauses as by the pause button, without its click and its ad, unless it is paused,
    // completing or held still by something else already.
    void pauseForLeaving();
    void Game_Next();
    void Game_Restart();
    void Home_Button();
    void ResetVehicle();

private:
    void pauseLevel();
    detail::Fresh<Subscription> leaving_;  // a copy of the controller starts without one
    Routine LevelCompleteIEnum(float time);
    // Stores this run's time when it beats the level's best, and writes the results' time line.
    void recordTime(Store& store);
    // Pause, reset, the arm pads and the minimap, hidden when the level starts completing.
    void hidePlayControls();
    // The drill's and the lifter's loops (the sound board outlives the level).
    void stopWorkSounds();
    Routine PlayStarSound(int count);
    Routine UpdateCoinsCounterWithSpaces(float delay);
    Routine waitSomeTimeToShowAds(bool isRewardedInterstial);
    void showRewardedInterstital(bool value);
    void showLargeBanner();
    void showLargeBannerforcomplete();
    void showIntersitial();
    Tween innerLines_;

public:
    // ==== end of completion, results and level commands ========================================

    // Spawns a copy of Vehicles[index] at the world pose of the level's starting_point (under
    // vehicle_parent) and points the camera rig and the driving controls at it. It does not become
    // current_vehicle by itself. nullptr, with one error line, when the index is outside Vehicles
    // or the level has no starting_point.
    GameObject* SpawnVehicle(int index);
    // Points the camera rig, the driving controls and the minimap (when set) at a vehicle.
    void FollowVehicle(GameObject* vehicle);

    // The camera of the driving rig's child 0 of child 0, or nullptr.
    Camera* playerCamera() const;
    // The rigid body of the current vehicle, or nullptr.
    Rigidbody* vehicleBody() const;
    // The load of the first trigger zone among the active objects, or empty when none is found.
    std::optional<ZoneLoad> firstZoneLoad() const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void fields(FieldVisitor& f) override;

private:
    uint64_t laidOutFor_ = 0;  // the settings' revision the thumb controls were last laid out for
    void Levelinitialization();
    // The tunnel's shell stands around the later tunnel levels only.
    bool tunnelShown() const;
    Routine DisableStartCutscene(float time);
    Routine TypeText(std::string obj);
    void InitializeVehicleValues();
    // Shows the kind's panel, sets its work view and takes its parts as working copies.
    void takeParts(MachineKind kind);
    void dropParts();
    void releaseHeldPads();
    void setPartSwitch(bool on);  // the switch and its pad's tint, no sound
    // Near a task spot, or while a part control is held, the camera shows the tool at work.
    void keepWorkView();
    void hideBanner();
    void showBanner();
    void setupForMemory();
    void readLevelChoice();
    void freezeVehicle(bool frozen);
    void setDrivingControls(bool on);
    void setPanel(int index, bool on);
    void setProgressBarActive(bool on);
    void logStartEvent();

    std::shared_ptr<SceneLoadOperation> operation;  // not used

    // Working copies of the current vehicle's parts, taken at the end of the opening cutscene.
    Ref<GameObject> Escavator_Base, Escavator_Arm, Escavator_ForeArm, Escavator_Hand;
    float baseRotationalValue = 0, handRotationalValue = 0;
    Ref<GameObject> lifter;
    float lifterValue = 0, clamp_lifterValue = 0;
    Ref<GameObject> dumper;
    float dumperValue = 0;
    Ref<GameObject> driller_Escavator_Base, driller_Escavator_ForeArm;
    float driller_RotationalValue = 0, driller_baseRotationalValue = 0;
    Ref<GameObject> CraneLifter;
    float cranelifterValue = 0, craneclamp_lifterValue = 0;

    int reward = 0;
    std::string rewardString;
    bool once = false;
    uint64_t completionSave_ = 0;  // the store's ticket for the completion's commit

    std::vector<RoutineHandle> typing_;  // every running TypeText, stopped by the OK press
    bool skip_ = false;                  // the SKIP control was pressed during the opening cutscene
    double playStartedAt_ = -1;          // game time of the first OK press: the run's clock
    Tween drillRunDown_;
};

// The next step of a turning part under an arrow held one way (dir > 0: t = a - s, dir < 0:
// t = a + s), with the upper limit applied in both directions and the lower one on the way down.
// Angles in [0, 360) as read back; the result may lie outside (the engine wraps it on writing).
float stepPitchedPart(float a, float s, float dir, float upper, float lower);
// The dumper bed's step.
float stepDumperBed(float a, float s, float dir);
// A lifted part's next height: one step, a slight pull towards `pullTarget`, clamped to [lo, hi].
// `lastComputed` receives the pulled value before the clamp.
float stepLiftedPart(float y, float s, float dir, float frameTime, float pullTarget, float lo, float hi,
                     float& lastComputed);

}  // namespace sw::game
