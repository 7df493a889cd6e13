// Sections: stepping rules; lifecycle; level start; part controls; completion; helpers.
#include "game/play/game_play_controller.h"
#include "game/play/thumb_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "game/analytics/analytics_events.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_constants.h"
#include "game/kit/work_spot.h"
#include "game/play/drill_speed.h"
#include "game/settings/player_settings.h"
#include "platform/driving/camera_rig.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/device.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"
#include "platform/engine/utf8.h"
#include "platform/minimap/minimap.h"

namespace sw::game {
namespace {

// The two-thumb layout the player's settings ask for.
ThumbLayout settingsLayout(Engine& e) {
    // Hand and scale are read together, so a layout comes from one state of the settings. The
    // caller notes revision() beside it to know when this has to be asked again.
    const PlayerSettings& s = playerSettings(e);
    return ThumbLayout{s.on(SettingId::LeftHanded), s.controlScale()};
}

// Null when no sound manager is present; each caller tests the result, so a scene without sound
// still plays.
SoundManager_Script* soundBoard() { return SoundManager_Script::instance.get(); }

// A reference that resolves to nothing is skipped without a log, so optional scene objects can be
// passed in without a test at the call.
void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// Length of the character that starts at s[i]: a broken sequence is typed byte by byte.
size_t codePointLength(std::string_view s, size_t i) { return std::max<size_t>(1, utf8Sequence(s, i)); }

// Compares a whole character, so an empty view gives false. TypeText uses it both for the line
// break and for deciding whether the OK button appears; a question mark does not count.
bool endsSentence(std::string_view cp) { return cp == "." || cp == "!"; }

// Reads the three load flags of a trigger zone through its described fields, so level start does
// not depend on the work-site module's headers.
class ZoneLoadReader : public FieldVisitor {
public:
    // A flag the zone does not describe keeps the default it has in ZoneLoad.
    GamePlayController::ZoneLoad load;
    void value(const char* name, bool& v) override {
        // A string_view cannot be built from a null pointer, so an unnamed value is dropped before
        // the comparison.
        if (!name) return;
        std::string_view n(name);
        if (n == "isbricks") load.isbricks = v;
        else if (n == "issand") load.issand = v;
        else if (n == "isconcrete_blocks") load.isconcrete_blocks = v;
    }
    // A zone's fields() hands over everything it describes; whatever is not a bool ends in these
    // empty overrides.
    void value(const char*, int&) override {}
    void value(const char*, int64_t&) override {}
    void value(const char*, float&) override {}
    void value(const char*, double&) override {}
    void value(const char*, std::string&) override {}
    void value(const char*, Vec3&) override {}
    void value(const char*, RefBase&) override {}
    void beginList(const char*) override {}
    void endList() override {}
};

// Depth first, the object itself before its children, and the first match wins. Inactive objects
// are searched too, so a hidden part with the same name earlier in the tree would be returned.
GameObject* findNamed(GameObject& o, std::string_view name) {
    if (o.name == name) return &o;
    for (int i = 0; i < o.childCount(); ++i)
        if (GameObject* f = findNamed(*o.child(i), name)) return f;
    return nullptr;
}

// An inactive object cuts off its whole subtree, so a result is active all the way down from the
// starting object. Matching on typeName() is what lets the caller do without the component's
// header. An object's own components come before those of its children, and one already marked for
// removal is passed over.
Component* findActiveComponentNamed(const GameObject& o, std::string_view type) {
    if (!o.activeSelf()) return nullptr;
    for (auto& c : o.components())
        if (!c->removalPending() && type == c->typeName()) return c.get();
    for (int i = 0; i < o.childCount(); ++i)
        if (Component* c = findActiveComponentNamed(*o.child(i), type)) return c;
    return nullptr;
}

}  // namespace

// ---- stepping rules -------------------------------------------------------------------------------

float stepPitchedPart(float a, float s, float dir, float upper, float lower) {
    // Angles count from 0 to 360: below 180 is one side of level, above 180 the other. A positive
    // dir lowers the number. With upper 88 and lower 330, a step of 2 up from 87 gives 89 and is
    // held at 88; a step of 2 down from 331 gives 329 and is held at 330.
    const bool down = dir > 0;
    float t = down ? a - s : a + s;
    // The upper limit holds in both directions, the lower one only while moving down, so a part
    // that starts at 325 with a lower limit of 330 can climb back in steps without being snapped
    // to the limit. Passing level gives values such as -1 or 361, which neither limit touches.
    if (t < 180) t = std::min(t, upper);
    if (down && t > 180 && t < lower) t = lower;
    return t;
}

// The bed travels between 340 and level (0, the same as 360). A dir of 0 would take the second
// branch and move the bed, so the caller must not call this while the control is released.
float stepDumperBed(float a, float s, float dir) {
    float t;
    if (dir > 0) {
        // From 341 a step of 2 gives 339, which is held at 340. From level the same step gives -2,
        // which both tests let through, so the bed can leave its rest position.
        t = a - s;
        if (t < 180) t = std::min(t, 88.0f);
        if (t > 180 && t < 340) t = 340;
    } else {
        // On the way back any result between 0 and 180 has passed level and becomes 0: from 0 a
        // step of 2 gives 2 and returns 0.
        t = a + s;
        if (t > 0 && t < 180) t = 0;
    }
    return t;
}

// Takes one step of s, pulls the result slightly towards pullTarget, then clamps. s is the
// distance per call; only the pull depends on the frame time. From y = 0 with s = 0.1 upward, a
// frame of 0.02 s and a target of 2, t is 0.1, the pull factor is 0.0004 and the result is
// 0.10076.
float stepLiftedPart(float y, float s, float dir, float frameTime, float pullTarget, float lo, float hi,
                     float& lastComputed) {
    const float t = dir > 0 ? y + s : y - s;
    // Stored before the clamp, so lastComputed can lie outside lo..hi while the returned height
    // cannot. The cap at 1 keeps a very long frame from carrying the part beyond the target.
    lastComputed = t + (pullTarget - t) * std::min(1.0f, frameTime * 0.02f);
    return clampf(lastComputed, lo, hi);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void GamePlayController::awake() {
    Engine& e = engine();
    if (GameObject* env = Envirnment.get(); env && EnvSpownPosition) {
        // The copy is switched on explicitly, so the template itself may sit inactive in the
        // scene.
        GameObject* copy = e.instantiate(*env, EnvSpownPosition->position(), Quat::identity());
        copy->setActive(true);
    }
    // Other code reaches the controller through this reference; onDestroy() clears it again.
    instance = Ref<GamePlayController>(this);
    levelcompletecheck = false;
    drill_on = false;
    part_on = false;
    // The speed is a static and outlives the scene: without this, a level left with the drill
    // running would hand its speed to the next one.
    DrillSpeed::_rotarSpeed = 0;

    // In debug the mode and level stay as the scene sets them, and no start event is logged; the
    // memory set-up applies in both cases, so it stands outside the test.
    setupForMemory();

    if (!debug) {
        if (auto* sb = soundBoard()) {
            sb->MM_sound_Stop();
            sb->gp_Sound_Resume();
        }
        Store& store = e.store();
        modeindex = GameConstants::storedModeId(store);
        const int m = modeindex;
        // The level is stored per mode, so the mode has to be read first. A mode with no stored
        // level starts at 1.
        current_level = store.getInt(GameConstants::compositeKey(GameConstants::levelNo, m), 1);
    }
    // Checked before the start event, so that the event names the level that is played.
    readLevelChoice();
    if (!debug) {
        // By now modeindex may have been replaced by a fallback, so the event and the test for
        // mode 1 both use the corrected value.
        logStartEvent();
        if (modeindex == 1)
            for (auto& o : modecarsobj) setActive(o, false);
    }
    // TypeText() only appends, so placeholder text left in the scene would otherwise stay in front
    // of the objective.
    if (Text* t = objectives.get()) t->text.clear();
    // Start (the first frame of play) enables the level and the tunnel; their triangle meshes'
    // search trees are built here, in the load, instead.
    e.module<Physics>().prepareMeshes({lh ? &lh->gameObject() : nullptr, tunnelShown() ? tunnel.get() : nullptr});
}

void GamePlayController::onEnable() {
    once = false;
    hideBanner();
    showBanner();
}

void GamePlayController::start() {
    // The player's hand and control size; update() lays out again whenever a setting changes.
    layOutThumbControls(*this, settingsLayout(engine()));
    // Noted together with the first layout, so that update() lays out again only when the revision
    // differs.
    laidOutFor_ = playerSettings(engine()).revision();
    // The callback holds a Ref and looks the controller up when the notice arrives, so a notice
    // that finds it gone does nothing.
    Ref<GamePlayController> self(this);
    leaving_.v = engine().device().subscribe(DeviceNotice::Background, [self] {
        if (GamePlayController* c = self.get()) c->pauseForLeaving();
    });
    // Comes last, since it spawns the vehicle and may start the cutscene routine, which relies on
    // the level record chosen in awake().
    Levelinitialization();
}

void GamePlayController::update() {
    // Parts move before keepWorkView() runs, so the camera is given the tool in this frame's pose.
    VehicleControlsInUse();
    // The player's control size and hand act at once, also when changed over the pause panel.
    if (const uint64_t r = playerSettings(engine()).revision(); r != laidOutFor_) {
        laidOutFor_ = r;
        layOutThumbControls(*this, settingsLayout(engine()));
    }
    keepWorkView();
    // A pad pulled out mid-level stops the machine where it is, as a phone call would.
    if (Gamepad* pad = engine().moduleIfPresent<Gamepad>(); pad && pad->removedThisFrame()) {
        // Pauses only while the driving controls are really on screen, so pulling the pad out
        // during a cutscene that hides them, over an open pause panel or after completion opens
        // nothing.
        GameObject* p = pause_panel.get();
        GameObject* d = driving_controls.get();
        if (p && !p->activeSelf() && d && d->activeInHierarchy() && !levelcompletecheck) Game_Pause();
    }
}

void GamePlayController::onDestroy() {
    // Cleared only if it still names this controller: when the next scene's controller has already
    // registered itself in awake(), its entry must stay.
    if (instance.get() == this) instance.reset();
    // However the level is left (a scene load included), its work sounds end with it: the arm
    // pads go away after this controller and their release would no longer reach it.
    if (auto* sb = soundBoard()) {
        sb->DrillerSoundStop();
        sb->LifterSound(false);
    }
}

void GamePlayController::setupForMemory() {
    // A device with exactly kLowMemoryMB counts as low. It then loses the workers and draws to 250
    // units instead of 400.
    const bool low = engine().device().systemMemoryMB() <= kLowMemoryMB;
    setActive(workers, !low);
    if (Camera* cam = playerCamera()) cam->farClipPlane = low ? 250.0f : 400.0f;
}

void GamePlayController::logStartEvent() {
    // Both the logger and the event name are optional; where levelStarted() gives no name for this
    // mode and level, nothing is sent.
    AnalyticsLogger* logger = AnalyticsLogger::Instance.get();
    if (!logger) return;
    if (auto name = AnalyticsEvents::levelStarted(modeindex, current_level)) logger->LogEvent(*name);
}

// The stored choice (or the scene's, in debug) picks the level record; an index the scene cannot
// serve falls back to the readers' default level 1 of mode 1, else 0.
void GamePlayController::readLevelChoice() {
    const int modes = static_cast<int>(Modes.size());
    // An empty slot in Modes fails just like an index out of range. With three filled modes a
    // stored 5 becomes 1; with a single mode it becomes 0.
    if (modeindex < 0 || modeindex >= modes || !Modes[modeindex]) {
        const int fallback = (modes > 1 && Modes[1]) ? 1 : 0;
        Log::error("GamePlayController: mode index " + std::to_string(modeindex) + " has no level container; using " +
                   std::to_string(fallback));
        modeindex = fallback;
    }
    // The fallback itself is unchecked: with an empty Modes index 0 is still out of range, and
    // Modes[0] may be unset, so the container is tested again here.
    GameObject* container = modeindex < modes ? Modes[modeindex].get() : nullptr;
    if (!container) {
        Log::error("GamePlayController: no level container in Modes");
        // An empty lh is the sign of failure the other methods test for; Levelinitialization()
        // then logs and stops before spawning anything.
        lh.reset();
        return;
    }
    const int levels = container->childCount();
    // Valid indices run from 0 to levels - 1: in a mode of 12 levels a stored 12 falls back to 1.
    if (current_level < 0 || current_level >= levels) {
        const int fallback = levels > 1 ? 1 : 0;
        Log::error("GamePlayController: level index " + std::to_string(current_level) + " outside the " +
                   std::to_string(levels) + " levels of mode " + std::to_string(modeindex) + "; using " +
                   std::to_string(fallback));
        current_level = fallback;
    }
    GameObject* level = container->child(current_level);
    LevelHandler* rec = level ? level->getComponent<LevelHandler>() : nullptr;
    if (!rec) Log::error("GamePlayController: level " + std::to_string(current_level) + " has no LevelHandler");
    // A level object without a record also leaves lh empty, so a found container alone does not
    // mean that the level can start.
    lh = Ref<LevelHandler>(rec);
}

// ---- level start --------------------------------------------------------------------------------

bool GamePlayController::tunnelShown() const { return modeindex == 1 && current_level >= 4; }

void GamePlayController::Levelinitialization() {
    // Set before the record is tested and in both directions, so a tunnel left active in the scene
    // is hidden in levels that do not use it.
    setActive(tunnel, tunnelShown());
    LevelHandler* level = lh.get();
    if (!level) {
        Log::error("GamePlayController: no level record; the level cannot start");
        return;
    }
    // firstZoneLoad() skips inactive objects, so a zone inside this level can only be found once
    // the level is on.
    level->gameObject().setActive(true);
    if (Slider* bar = progress_bar.get()) bar->setMaxValue(static_cast<float>(level->max_progressvalue));

    // A failed spawn has already logged its reason; the level then goes on without a vehicle and
    // the dressing below is skipped unless a control was set in the scene.
    if (GameObject* v = SpawnVehicle(level->vehicleindex)) {
        // Must come before freezeVehicle(), which finds the body through current_vehicle. The
        // vehicle stays frozen until the OK press releases it.
        current_vehicle = Ref<GameObject>(v);
        freezeVehicle(true);
        currentPlayerControl = Ref<PlayerControls>(v->getComponent<PlayerControls>());
        if (!currentPlayerControl) Log::error("GamePlayController: vehicle " + v->name + " has no PlayerControls");
    }

    // Dress the load from the first zone; each test looks the zone up again, as the zone's own
    // set-up may change what is active.
    if (PlayerControls* pc = currentPlayerControl.get()) {
        // Without an active zone the result is empty and the load stays as the vehicle's template
        // has it; this holds for the dumper tests below too.
        if (level->IsTrailer)
            if (auto z = firstZoneLoad(); z && z->isbricks) setActive(pc->bricksblock, true);
        if (level->IsDumper)
            if (auto z = firstZoneLoad(); z && !z->issand) Sand_Stone_OnOff();
        if (level->IsDumper)
            if (auto z = firstZoneLoad(); z && z->isconcrete_blocks) {
                // Runs after Sand_Stone_OnOff(), which may just have switched sand or stones on;
                // concrete blocks replace either of them.
                setActive(pc->stones, false);
                setActive(pc->sands, false);
                setActive(pc->concrete_blocks, true);
            }
    }

    setActive(level->custom_road, true);
    if (level->cutscene) {
        // With a cutscene the objective panel waits: the routine opens it at the end, after it has
        // taken the vehicle's parts.
        startRoutine(DisableStartCutscene(level->cutscene_time));
    } else {
        setActive(Objective_Panel, true);
    }
}

Routine GamePlayController::DisableStartCutscene(float time) {
    // A reference of the routine's own, tested again after the waits because the level may be gone
    // by then.
    Ref<LevelHandler> level = lh;
    if (!level) co_return;
    setActive(level->cutscene, true);
    if (Text* t = objectives.get()) t->text = " ";
    // A level played before may be skipped into after a moment; otherwise the cutscene runs its
    // time, on the real clock.
    const double from = engine().time().realtime;
    // Read once before the loop, so the store is not asked every frame.
    const bool replay = completedBefore();
    skip_ = false;
    auto elapsed = [this, from] { return engine().time().realtime - from; };
    while (elapsed() < time && !skip_) {
        // The button needs both a replay and a cutscene longer than kSkipAfter; a shorter one ends
        // before the button is offered. Switching it on again each frame changes nothing.
        if (replay && elapsed() >= kSkipAfter) setActive(skip_button, true);
        co_await Wait::frame();
    }
    // A skip and a full run both leave the loop here, so the steps below are the single way into
    // play after a cutscene.
    setActive(skip_button, false);
    InitializeVehicleValues();
    setActive(Objective_Panel, true);
    setActive(Minimap, true);
    if (level) TypeTextDelay(level->objective);
    // No await stands between this and the next step, so the player's camera and the cutscene
    // change over within one frame.
    if (Camera* cam = playerCamera()) cam->setEnabled(true);
    if (level) setActive(level->cutscene, false);
}

void GamePlayController::SkipCutscene() {
    if (auto* sb = soundBoard()) sb->buttonClickSound();
    // Only raises the flag; the routine sees it when it next resumes and does the change-over
    // itself.
    skip_ = true;
    setActive(skip_button, false);
}

bool GamePlayController::completedBefore() const {
    Store& store = engine().store();
    // The unlocked count must be above the level's index: with a count of 5, level 4 counts as
    // played and level 5 needs a stored best time. Missing keys read as 0, so a fresh store gives
    // false.
    return store.getInt(GameConstants::unlockedCountKey(modeindex), 0) > current_level ||
           store.getInt(GameConstants::bestTimeKey(modeindex, current_level), 0) > 0;
}

void GamePlayController::TypeTextDelay(std::string text) {
    // An empty objective types nothing and shows no OK button: no routine is needed for it.
    if (text.empty()) return;
    RoutineHandle h = startRoutine(TypeText(std::move(text)));
    // The handles are kept so that an OK press can stop typing that is still under way.
    if (h) typing_.push_back(h);
}

// The text is taken by value and lives in the routine, so the views cp and last, which point into
// it, stay valid across the waits.
Routine GamePlayController::TypeText(std::string obj) {
    std::string_view last;
    for (size_t i = 0; i < obj.size();) {
        // At least 1, so the loop moves on even at a broken byte and is certain to end. Adding
        // whole characters keeps a multi-byte one from being shown half typed.
        const size_t n = codePointLength(obj, i);
        const std::string_view cp(obj.data() + i, n);
        i += n;
        last = cp;
        if (Text* t = objectives.get()) t->text.append(cp);
        co_await Wait::frame();
        if (endsSentence(cp))
            if (Text* t = objectives.get()) t->text.append("\n");
        co_await Wait::seconds(0.02);
    }
    // An objective has to end in a full stop or an exclamation mark for the OK button to appear;
    // even a space after it keeps the button hidden.
    if (endsSentence(last)) setActive(ok_dialogue_btn, true);
}

void GamePlayController::Ok_Dialogue_Btn() {
    if (auto* sb = soundBoard()) sb->buttonClickSound();
    // Typing is stopped before the text is cleared, since a running routine would go on appending
    // to it and could show the OK button again.
    for (RoutineHandle& h : typing_) stopRoutine(h);
    typing_.clear();
    if (Text* t = objectives.get()) t->text = " ";
    setActive(Objective_Panel, false);

    LevelHandler* level = lh.get();
    if (!level) {
        Log::error("GamePlayController: no level record for the OK press");
        return;
    }
    setActive(level->checkpoint, true);
    // A negative value means play has not begun. Later OK presses in the same level leave the
    // first start time alone. Game time is used here, unlike the cutscene's real clock.
    if (playStartedAt_ < 0) playStartedAt_ = engine().time().time;
    if (level->isTwovehicles) EnableProgressBar();
    if (level->isTwovehicles || level->iscollector) {
        // Comes after EnableProgressBar(), which may have switched the driving controls on for a
        // fork lifter: in these levels the vehicle stays frozen and the controls and checkpoint
        // stay off for now.
        freezeVehicle(true);
        setDrivingControls(false);
        setActive(level->checkpoint, false);
        return;
    }
    freezeVehicle(false);
    setDrivingControls(true);
    if (level->vehicleindex == 8) {
        Log::info("New vehicle...");
        setPanel(6, false);
    }
    if (level->IsForkLifter) setProgressBarActive(true);
}

std::optional<bool> GamePlayController::progressBarRule() const {
    const LevelHandler* level = lh.get();
    // An empty result means "leave the bar as it is", which differs from false, "hide it".
    if (!level) return std::nullopt;
    // The order decides for levels with several flags: one marked both isEscavator and IsDumper
    // shows the bar, because the excavator is tested first.
    if (level->isEscavator) return true;
    if (level->IsDumper) return false;
    if (level->IsForkLifter) return true;
    // The hook excavator and the truck set only their own kind flag: left out of this list,
    // their levels never showed how much was left.
    if (level->IsRoller || level->IsDriller || level->IsCrane || level->IsPaverMachine || level->IsPaintMachine ||
        level->IswaterTruck || level->IsEsacvatorHook || level->IsTrailer)
        return true;
    return std::nullopt;
}

void GamePlayController::EnableProgressBar() {
    const std::optional<bool> show = progressBarRule();
    if (!show) return;
    setProgressBarActive(*show);
    // lh can be used without a test, as progressBarRule() gives a value only when there is a
    // record.
    if (*show && !lh->isEscavator && lh->IsForkLifter) setDrivingControls(true);
}

void GamePlayController::Sand_Stone_OnOff() {
    LevelHandler* level = lh.get();
    PlayerControls* pc = currentPlayerControl.get();
    if (!level || !level->IsDumper || !pc || (!pc->sands && !pc->stones)) return;
    // In a dumper level the isEscavator flag picks the load: sand with it, stones without. Exactly
    // one of the two is switched on.
    const bool sand = level->isEscavator;
    setActive(pc->sands, sand);
    setActive(pc->stones, !sand);
}

// ---- part controls ------------------------------------------------------------------------------

void GamePlayController::InitializeVehicleValues() {
    LevelHandler* level = lh.get();
    PlayerControls* pc = currentPlayerControl.get();
    if (!level || !pc) {
        Log::error("GamePlayController: no level record or vehicle parts to take");
        return;
    }
    // The first kind in this order whose flag is set is the machine in play; a hook excavator's
    // hook is taken after it.
    static constexpr MachineKind kOrder[] = {MachineKind::Excavator, MachineKind::ForkLifter, MachineKind::Dumper,
                                             MachineKind::Driller,   MachineKind::Crane,      MachineKind::Roller};
    // Tells the drive-only case below that no kind in kOrder matched. A level flagged as both
    // excavator and dumper takes the excavator's parts only; the dumper's come with HandOver().
    bool taken = false;
    for (MachineKind k : kOrder)
        if (level->kindFlag(k)) {
            takeParts(k);
            taken = true;
            break;
        }
    // Must follow the loop: with both excavator flags set, the hook then replaces the hand that
    // the loop has just taken.
    if (level->IsEsacvatorHook) takeParts(MachineKind::ExcavatorHook);
    // A level of machines with no moving part (a paver, a truck) still shows their switch.
    if (!taken && !level->IsEsacvatorHook)
        if (const std::optional<MachineKind> kind = currentKind()) takeParts(*kind);
}

void GamePlayController::takeParts(MachineKind kind) {
    PlayerControls* pc = currentPlayerControl.get();
    if (!pc) return;
    const MachineInfo& info = machineInfo(kind);
    // A negative panel means the kind has none; setPanel() would log an error for it.
    if (info.panel >= 0) setPanel(info.panel, true);
    if (GameObject* rig = driving_camera_rig.get())
        if (auto* follow = rig->getComponent<CameraRig>()) {
            // Set for drive-only machines too, so the view does not keep the side and elevation of
            // the machine before.
            follow->workSide = info.view.side;
            follow->workElevation = info.view.elevation;
        }
    auto takeExcavator = [&] {
        Escavator_Base = pc->Escavator_Base;
        Escavator_Arm = pc->Escavator_Arm;
        Escavator_ForeArm = pc->Escavator_ForeArm;
        baseRotationalValue = pc->baseRotationalValue;
        handRotationalValue = pc->handRotationalValue;
    };
    switch (kind) {
    case MachineKind::Excavator:
        takeExcavator();
        Escavator_Hand = pc->Escavator_Hand;
        setActive(pc->Escavator_Hand, true);
        setActive(pc->escavator_hook, false);
        break;
    case MachineKind::ExcavatorHook:
        takeExcavator();
        setActive(pc->Escavator_Hand, false);
        setActive(pc->escavator_hook, true);
        // The hook takes the hand's place in the same field, so VehicleControlsInUse() moves
        // whichever is fitted without knowing the difference.
        Escavator_Hand = pc->escavator_hook;
        break;
    case MachineKind::ForkLifter:
        lifter = pc->lifter;
        lifterValue = pc->lifterValue;
        // Only a starting value: each frame of lifting writes the unclamped height back into this
        // field.
        clamp_lifterValue = pc->clamp_lifterValue;
        break;
    case MachineKind::Dumper:
        dumper = pc->dumper;
        dumperValue = pc->dumperValue;
        break;
    case MachineKind::Driller:
        driller_Escavator_Base = pc->driller_Escavator_Base;
        driller_Escavator_ForeArm = pc->driller_Escavator_ForeArm;
        driller_RotationalValue = pc->driller_RotationalValue;
        driller_baseRotationalValue = pc->driller_baseRotationalValue;
        break;
    case MachineKind::Crane:
        CraneLifter = pc->CraneLifter;
        cranelifterValue = pc->cranelifterValue;
        craneclamp_lifterValue = pc->craneclamp_lifterValue;
        break;
    default: break;  // a drive-only machine has no parts to move
    }
}

void GamePlayController::dropParts() {
    // HandOver() switches the old vehicle off but does not destroy it, so its parts would still
    // resolve and the pads would go on moving them. The step sizes may stay, as an empty part is
    // skipped.
    Escavator_Base = Escavator_Arm = Escavator_ForeArm = Escavator_Hand = Ref<GameObject>();
    lifter = dumper = driller_Escavator_Base = driller_Escavator_ForeArm = CraneLifter = Ref<GameObject>();
}

void GamePlayController::stopTools() {
    // The held pads first: their release would otherwise reach the next machine.
    releaseHeldPads();
    // Cleared after the pads report their release, which also catches an axis whose panel is no
    // longer on screen.
    vertical = horizontal = mouseY = mouseX = 0;
    auto* sb = soundBoard();
    if (sb) sb->LifterSound(false);
    // Also true after the drill was switched off but is still slowing down.
    if (drill_on || drillRunDown_.isActive()) {
        drill_on = false;
        // Killed before the speed is set to 0, or the run-down would write its own value again on
        // a later frame.
        drillRunDown_.kill();
        DrillSpeed::_rotarSpeed = 0;
        if (sb) sb->DrillerSoundStop();
        if (GameObject* button = drill_button.get()) {
            if (auto* image = button->getComponent<Image>()) image->color = Color::white();
            // The run-down hides the button until it completes; as it has just been cut off, the
            // button is brought back here.
            button->setActive(true);
        }
    }
    setActive(tutorial_img, false);
    setPartSwitch(false);
}

void GamePlayController::releaseHeldPads() {
    for (const Ref<GameObject>& panel : vehicle_Controls) {
        GameObject* p = panel.get();
        // Pads on a hidden panel are passed over, so this has to run before the panels are
        // switched off.
        if (!p || !p->activeInHierarchy()) continue;
        for (HoldControl* pad : p->getComponentsInChildren<HoldControl>())
            if (pad->pressed() && pad->enabled()) {
                // Switching a held control off reports its release, as a finger lifted would.
                pad->setEnabled(false);
                // Switched on again at once so that the pad works when its panel is next shown.
                // The enabled() test above keeps a pad that was already off from being turned on
                // here.
                pad->setEnabled(true);
            }
    }
}

GameObject* GamePlayController::HandOver(int index) {
    const std::optional<MachineKind> kind = machineKindOf(index);
    // Tested before anything is changed, so a wrong index leaves the present machine in play.
    if (!kind || !lh) {
        Log::error("GamePlayController: no machine kind " + std::to_string(index) + " to hand over to");
        return nullptr;
    }
    // Goes first, while the old panels are still on screen and their held pads can be released.
    stopTools();
    setActive(current_vehicle, false);
    for (const Ref<GameObject>& panel : vehicle_Controls) setActive(panel, false);
    GameObject* v = SpawnVehicle(index);
    current_vehicle = Ref<GameObject>(v);
    // currentKind() reads this index, so the tool, the camera view and the part switch follow the
    // new machine from here on. It is written even if the spawn failed.
    lh->vehicleindex = index;
    currentPlayerControl = Ref<PlayerControls>(v ? v->getComponent<PlayerControls>() : nullptr);
    // takeParts() fills only the fields of its own kind, so the old machine's have to be emptied
    // first.
    dropParts();
    if (v) takeParts(*kind);
    return v;
}

std::optional<MachineKind> GamePlayController::currentKind() const {
    return lh ? machineKindOf(lh->vehicleindex) : std::nullopt;
}

void GamePlayController::VerticalPressed(int value) {
    // The value stays until the next call, so a pressed pad moves its part every frame until its
    // release passes 0. The sign gives the direction.
    vertical = static_cast<float>(value);
    if (auto* sb = soundBoard()) sb->LifterSound(value != 0);
}

void GamePlayController::HorizontalPressed(int value) {
    horizontal = static_cast<float>(value);
    if (auto* sb = soundBoard()) sb->LifterSound(value != 0);
}

void GamePlayController::MouseYPressed(int value) {
    mouseY = static_cast<float>(value);
    if (auto* sb = soundBoard()) sb->LifterSound(value != 0);
}

void GamePlayController::MouseXPressed(int value) {
    mouseX = static_cast<float>(value);
    if (auto* sb = soundBoard()) sb->LifterSound(value != 0);
}

void GamePlayController::VehicleControlsInUse() {
    LevelHandler* level = lh.get();
    // The level's flags, not the machine in play, choose the blocks below. In a level with two
    // machines several may run; the parts emptied by HandOver() are null and are skipped.
    if (!level) return;
    const float frameTime = engine().time().deltaTime;
    auto pitch = [](GameObject* part, float s, float dir, float upper, float lower) {
        if (!part || dir == 0) return;
        const float t = stepPitchedPart(part->localEulerAngles().x, s, dir, upper, lower);
        // Writes all three angles, so a tilt about y or z set in the scene is lost on the first
        // move.
        part->setLocalEulerAngles({t, 0, 0});
    };
    auto turn = [](GameObject* part, float s, float dir) {
        if (!part || dir == 0) return;
        // Turning has no limit: the base can go round as often as the player likes.
        const float y = part->localEulerAngles().y + (dir > 0 ? s : -s);
        part->setLocalEulerAngles({0, y, 0});
    };
    auto lift = [frameTime](GameObject* part, float s, float dir, float target, float lo, float hi, float& last) {
        if (!part || dir == 0) return;
        Vec3 p = part->localPosition();
        p.y = stepLiftedPart(p.y, s, dir, frameTime, target, lo, hi, last);
        part->setLocalPosition(p);
    };

    if (level->isEscavator || level->IsEsacvatorHook) {
        pitch(Escavator_Hand.get(), handRotationalValue, vertical, 88, 330);
        turn(Escavator_Base.get(), baseRotationalValue, horizontal);
    }
    // The pull target is the top of the range, so it acts upward in both directions, yet is far
    // smaller than a usual step. From -2.3 down by 0.1 in a 0.02 s frame the result is about
    // -2.398, held at -2.35.
    if (level->IsForkLifter) lift(lifter.get(), lifterValue, vertical, 2.0f, -2.35f, 2.0f, clamp_lifterValue);
    // The bed listens to mouseY while the other parts use vertical and horizontal, so in a mixed
    // level the excavator's pads do not tip it.
    if (level->IsDumper)
        if (GameObject* bed = dumper.get(); bed && mouseY != 0)
            bed->setLocalEulerAngles({stepDumperBed(bed->localEulerAngles().x, dumperValue, mouseY), 0, 0});
    if (level->IsDriller) {
        // The arm travels 120 degrees: from 10 down through level to 250.
        pitch(driller_Escavator_ForeArm.get(), driller_RotationalValue, vertical, 10, 250);
        turn(driller_Escavator_Base.get(), driller_baseRotationalValue, horizontal);
    }
    if (level->IsCrane)
        lift(CraneLifter.get(), cranelifterValue, vertical, -0.61f, -1.48f, -0.61f, craneclamp_lifterValue);
}

GameObject* GamePlayController::workingPart() const {
    GameObject* v = current_vehicle.get();
    const std::optional<MachineKind> kind = currentKind();
    if (!v || !kind) return nullptr;
    // Searched by the tool name of the kind, so renaming that object in the vehicle's template
    // ends the work view for it.
    return findNamed(*v, machineInfo(*kind).tool);
}

void GamePlayController::keepWorkView() {
    GameObject* v = current_vehicle.get();
    const std::optional<MachineKind> kind = currentKind();
    GameObject* rig = driving_camera_rig.get();
    auto* follow = rig ? rig->getComponent<CameraRig>() : nullptr;
    if (!v || !kind || !follow) return;
    GameObject* part = workingPart();
    if (!part) return;
    // Any axis counts. With no control held and no spot near, showWork() is not called at all in
    // this frame.
    const bool held = vertical != 0 || horizontal != 0 || mouseY != 0 || mouseX != 0;
    // The distance is taken from the vehicle's position, not from its tool.
    const std::optional<Vec3> spot = WorkSpot::nearest(engine(), v->position(), machineInfo(*kind).nearZone);
    // Near a task spot the view frames the tool and the spot; a held control frames the tool.
    if (spot) follow->showWork(part, *spot);
    else if (held) follow->showWork(part);
}

void GamePlayController::DrillOn() {
    // The same button handler serves machines with an on/off part; those never touch the drill's
    // state or speed.
    if (const std::optional<MachineKind> kind = currentKind(); kind && machineInfo(*kind).pads.partSwitch) {
        PartSwitch();
        return;
    }
    GameObject* button = drill_button.get();
    Image* image = button ? button->getComponent<Image>() : nullptr;
    if (!drill_on) {
        if (auto* sb = soundBoard()) sb->DrillerSoundPlay();
        setActive(tutorial_img, false);
        drill_on = true;
        if (image) image->color = Color(kDrillOnColor[0], kDrillOnColor[1], kDrillOnColor[2], kDrillOnColor[3]);
        DrillSpeed::_rotarSpeed = kDrillOnSpeed;
        // In mode 1, switching the drill on while tutorialtrigger is set is what completes the
        // level; the last test keeps it from completing twice.
        if (modeindex == 1 && tutorialtrigger && !levelcompletecheck) LevelComplete(lh ? lh->levelend_cutscenetime : 0);
        return;
    }
    // Hidden until the run-down has finished, so the drill cannot be switched on while the speed
    // is still being written.
    setActive(drill_button, false);
    if (image) image->color = Color::white();
    drill_on = false;
    if (auto* sb = soundBoard()) sb->DrillerSoundStop();
    // Two run-downs at once would both write the one shared speed.
    drillRunDown_.kill();
    Ref<GameObject> buttonRef = drill_button;
    // Runs from kDrillRunDownFrom whatever the present speed is, and in real time, so it finishes
    // and brings the button back even while the game is paused.
    drillRunDown_ = engine()
                        .module<Tweens>()
                        .animate<int>(this, kDrillRunDownFrom, 0, kDrillRunDownSeconds,
                                      [](int v) { DrillSpeed::_rotarSpeed = static_cast<float>(v); })
                        .setRealTime()
                        .onComplete([buttonRef] { setActive(buttonRef, true); });
}

void GamePlayController::PartSwitch() {
    const std::optional<MachineKind> kind = currentKind();
    // Tested here as well as in DrillOn(), so a direct call does nothing for a machine without a
    // switch or after completion.
    if (!kind || !machineInfo(*kind).pads.partSwitch || levelcompletecheck) return;
    setPartSwitch(!part_on);
    if (auto* sb = soundBoard()) sb->WhooshSound();
}

bool GamePlayController::partWorking() const {
    const std::optional<MachineKind> kind = currentKind();
    // The flag alone is not enough: the machine in play must also be of a kind that has a switch.
    return part_on && kind && machineInfo(*kind).pads.partSwitch;
}

void GamePlayController::setPartSwitch(bool on) {
    // Flag and button faces change together here; setting part_on elsewhere would leave the faces
    // showing the old state.
    part_on = on;
    // Every panel's switch shows the state: only the machine in play's panel is on screen.
    const Color face = on ? Color(kDrillOnColor[0], kDrillOnColor[1], kDrillOnColor[2], kDrillOnColor[3])
                          : Color::white();
    for (const Ref<GameObject>& panel : vehicle_Controls)
        if (GameObject* p = panel.get())
            if (GameObject* button = p->findChild("part_switch"))
                if (auto* image = button->getComponent<Image>()) image->color = face;
}

// ---- completion ---------------------------------------------------------------------------------
// LevelComplete and the results sequence: level_complete.cpp; the level commands: level_commands.cpp.

// ---- helpers ------------------------------------------------------------------------------------

GameObject* GamePlayController::SpawnVehicle(int index) {
    GameObject* tmpl = (index >= 0 && index < static_cast<int>(Vehicles.size())) ? Vehicles[index].get() : nullptr;
    GameObject* start = lh ? lh->starting_point.get() : nullptr;
    // Template and starting point are both checked before anything is created, so a failure leaves
    // no half-placed vehicle behind.
    if (!tmpl) {
        Log::error("GamePlayController: vehicle index " + std::to_string(index) + " has no template in Vehicles");
        return nullptr;
    }
    if (!start) {
        Log::error("GamePlayController: the level has no starting_point");
        return nullptr;
    }
    GameObject* v = engine().instantiate(*tmpl, start->position(), start->rotation(), vehicle_parent.get());
    v->setActive(true);
    // Done here so that the first spawn and a hand-over both move the camera, the driving controls
    // and the map to the new vehicle.
    FollowVehicle(v);
    return v;
}

void GamePlayController::FollowVehicle(GameObject* vehicle) {
    // Each follower is optional and handled by itself. A null vehicle, or one without a
    // CarController, passes an empty reference on, which detaches the controls from the old car.
    if (GameObject* rig = driving_camera_rig.get())
        if (auto* follow = rig->getComponent<CameraRig>()) follow->setTarget(Ref<GameObject>(vehicle), true);
    if (GameObject* dc = driving_controls.get())
        if (auto* controls = dc->getComponent<DrivingControls>())
            controls->setCar(Ref<CarController>(vehicle ? vehicle->getComponent<CarController>() : nullptr));
    if (auto* map = minimap.as<sw::Minimap>().get()) map->setTarget(Ref<GameObject>(vehicle));
}

Camera* GamePlayController::playerCamera() const {
    // Found by position: the first child of the rig's first child. Putting another object in front
    // of either in the scene makes this return null or a different camera.
    GameObject* rig = driving_camera_rig.get();
    GameObject* pivot = rig ? rig->child(0) : nullptr;
    GameObject* camObj = pivot ? pivot->child(0) : nullptr;
    return camObj ? camObj->getComponent<Camera>() : nullptr;
}

Rigidbody* GamePlayController::vehicleBody() const {
    // Looked up on each call, so it follows current_vehicle across a hand-over.
    GameObject* v = current_vehicle.get();
    return v ? v->getComponent<Rigidbody>() : nullptr;
}

std::optional<GamePlayController::ZoneLoad> GamePlayController::firstZoneLoad() const {
    // The first active zone in root order decides. An empty result means no active zone, which
    // callers treat differently from a zone whose three flags are all false.
    for (GameObject* root : engine().roots()) {
        if (Component* zone = findActiveComponentNamed(*root, "CollisionDetector")) {
            ZoneLoadReader reader;
            zone->fields(reader);
            return reader.load;
        }
    }
    return std::nullopt;
}

void GamePlayController::freezeVehicle(bool frozen) {
    // A kinematic body is not moved by forces, so the vehicle holds its place until it is
    // released.
    if (Rigidbody* rb = vehicleBody()) rb->setKinematic(frozen);
}

void GamePlayController::setDrivingControls(bool on) { setActive(driving_controls, on); }

void GamePlayController::setPanel(int index, bool on) {
    // The index comes from the machine table or a literal, while the list is filled in the scene,
    // so a short list logs an error instead of being read past its end.
    if (index < 0 || index >= static_cast<int>(vehicle_Controls.size())) {
        Log::error("GamePlayController: no control panel " + std::to_string(index) + " in vehicle_Controls");
        return;
    }
    setActive(vehicle_Controls[index], on);
}

void GamePlayController::setProgressBarActive(bool on) {
    // Switches the slider's whole object, so its value and maximum are kept while it is hidden.
    if (Slider* bar = progress_bar.get()) bar->gameObject().setActive(on);
}

// Visitors may match on these strings, as ZoneLoadReader does, so a changed string is a changed
// field to them. Run-time state such as the typing handles, the skip flag and the start time is
// left out.
void GamePlayController::fields(FieldVisitor& f) {
    f("Envirnment", Envirnment);
    f("EnvSpownPosition", EnvSpownPosition);
    f("debug", debug);
    f("Vehicles", Vehicles);
    f("current_vehicle", current_vehicle);
    f("currentPlayerControl", currentPlayerControl);
    f("lh", lh);
    f("mouseX", mouseX);
    f("mouseY", mouseY);
    f("horizontal", horizontal);
    f("vertical", vertical);
    f("Escavator_Base", Escavator_Base);
    f("Escavator_Arm", Escavator_Arm);
    f("Escavator_ForeArm", Escavator_ForeArm);
    f("Escavator_Hand", Escavator_Hand);
    f("baseRotationalValue", baseRotationalValue);
    f("handRotationalValue", handRotationalValue);
    f("lifter", lifter);
    f("lifterValue", lifterValue);
    f("clamp_lifterValue", clamp_lifterValue);
    f("dumper", dumper);
    f("dumperValue", dumperValue);
    f("driller_Escavator_Base", driller_Escavator_Base);
    f("driller_Escavator_ForeArm", driller_Escavator_ForeArm);
    f("driller_RotationalValue", driller_RotationalValue);
    f("driller_baseRotationalValue", driller_baseRotationalValue);
    f("CraneLifter", CraneLifter);
    f("cranelifterValue", cranelifterValue);
    f("craneclamp_lifterValue", craneclamp_lifterValue);
    f("drill_button", drill_button);
    f("drill_on", drill_on);
    f("part_on", part_on);
    f("vehicle_Controls", vehicle_Controls);
    f("Objective_Panel", Objective_Panel);
    f("objectives", objectives);
    f("ok_dialogue_btn", ok_dialogue_btn);
    f("driving_controls", driving_controls);
    f("pause_panel", pause_panel);
    f("levelcomplete_panel", levelcomplete_panel);
    f("jobDone_panel", jobDone_panel);
    f("innerleft_line", innerleft_line);
    f("innerright_line", innerright_line);
    f("innerbadge", innerbadge);
    f("outerbadge", outerbadge);
    f("Modes", Modes);
    f("modeindex", modeindex);
    f("current_level", current_level);
    f("vehicleIndex", vehicleIndex);
    f("destroyed_road", destroyed_road);
    f("progress_bar", progress_bar);
    // Differs only in case from the "minimap" entry below; they are separate fields, this one
    // switched on after the cutscene and the other given the vehicle to follow.
    f("Minimap", Minimap);
    f("modecarsobj", modecarsobj);
    f("driving_camera_rig", driving_camera_rig);
    f("coinstext", coinstext);
    f("tutorial_img", tutorial_img);
    f("tunnel", tunnel);
    f("minimap", minimap);
    f("loadingscreen", loadingscreen);
    f("reward", reward);
    f("levelcompletecheck", levelcompletecheck);
    f("tutorialtrigger", tutorialtrigger);
    f("workers", workers);
    f("vehicle_parent", vehicle_parent);
    f("once", once);
    f("skip_button", skip_button);
    f("besttime_text", besttime_text);
}

}  // namespace sw::game
