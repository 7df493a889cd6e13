// MainMenuHandler: the controller of the "Main_Menu" scene. It moves the player through the
// panels (main menu, mode selection, level page, garage, loading screen), keeps the level page's
// buttons in step with the stored unlocks, paints the garage vehicles, counts the coin labels up
// and keeps the player's profile (avatar, name, badge, profile panel).
//
// Rules of use:
//  - Fields are set up with the scene, named after the field (lists add "_<index>"); every
//    control is bound to the operation it is named after.
//  - Reach it through MainMenuHandler::instance, set when it is enabled; it reads empty once the
//    scene is gone.
//  - Level buttons: child 0 play control (Button + Spinner), 2 open marker, 3 done marker, 5 lock
//    overlay (the video-unlock control of a locked level sits under it). Colour buttons: child 0
//    is the video badge. A missing child or a list index past the scene's set-up skips that step
//    with one error line; stored indices out of range read as their reader's default.
//  - The page fill, glide and end jump are tied to the mode they were started for and end when the
//    page is left or refreshed. The coin labels end on the real coin count.
//  - Ad calls go through adFacadeLink() and are skipped while no facade fills it. One video
//    unlock waits at a time (a level of a mode, or a colour of a vehicle) and the next request
//    replaces it; with no video ready the no-video panel shows and nothing waits. A reward that
//    arrives after the scene is gone still stores the unlock it was asked for. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/menu/vehicle_customization.h"
#include "platform/engine/engine.h"
#include "platform/engine/tween.h"

namespace sw {
class Image;
class Text;
class ScrollView;
class InputField;
class Store;
}  // namespace sw

namespace sw::game {

class DailyBonus;

class MainMenuHandler : public Component {
    SW_COMPONENT(MainMenuHandler)
public:
    static inline Ref<MainMenuHandler> instance;

    // The page fill runs from kPageFillFrom to kPageFillTo over 3 s of real time.
    static constexpr float kPageFillFrom = 32.0f;
    static constexpr float kPageFillTo = 2094.0f;
    static constexpr float kPageFillSeconds = 3.0f;
    static constexpr float kGlideSeconds = 3.0f;
    static constexpr float kEndJumpDelay = 2.0f;
    static constexpr int kPlayControl = 0, kOpenMarker = 2, kDoneMarker = 3, kLockOverlay = 5, kBestTime = 6;
    static constexpr int kCoinStep = 50;

    Ref<GameObject> mainmenu;
    Ref<GameObject> modeselection;
    Ref<GameObject> levelselection;
    Ref<GameObject> vehicleselection;
    Ref<GameObject> loadingscreen;
    std::string select_sprite;
    std::vector<Ref<Image>> modeselect;
    std::vector<Ref<GameObject>> Content_LevelsSelectionOfMode;
    std::vector<Ref<ScrollView>> scrollRect;
    Ref<Image> level_pagebg;
    std::vector<Ref<Text>> coinText;
    Ref<GameObject> vehiclesObject;
    std::vector<Ref<GameObject>> vehiclespecs;
    std::vector<Ref<GameObject>> customizationpanel;
    std::vector<Vehicle_Customization> vC;
    Ref<Image> loadingfillerimg;
    Ref<GameObject> eventsystem;
    Ref<GameObject> colorcongratulation_dialogue;
    Ref<GameObject> levelcongratulation_dialogue;
    Ref<GameObject> Confetti_particle;
    Ref<GameObject> avatarPanel;
    Ref<GameObject> selectedAvatarPanel;
    std::vector<std::string> Avators;
    Ref<Image> selectedAvatar;
    Ref<InputField> avatarnameField;
    Ref<GameObject> userDp;
    Ref<Text> userDpName;
    Ref<GameObject> profileuserDp;
    Ref<Text> profileuserDpName;
    Ref<Text> companyname;
    Ref<GameObject> profile_panel;
    std::vector<Ref<Image>> profileFiller;
    std::vector<Ref<Text>> remainingTimeText;
    Ref<GameObject> bonusparticles;
    Ref<GameObject> dailyrewardbtn;
    Ref<DailyBonus> dbonus;
    Ref<GameObject> no_reward_Panel;

    // What the garage says about the level just chosen: the garage vehicle it is played with
    // (-1 when the level's machine has no garage model) and the line to show for it. Set up with
    // the scene, which knows the level tables; empty leaves the garage as it was.
    struct LevelMachine {
        int garageVehicle = -1;
        std::string line;
    };
    std::function<LevelMachine(int mode, int level)> machineForLevel;
    Ref<Text> levelMachineText;

    // 4.1 flow
    void PlayButton();
    void ModeSelection(int mode);
    void ModeBackButton();
    void RateUs();
    // 4.2 level page
    void refreshLevel();
    void PageFillerDelay(int index);
    void LevelSelected(int level);
    void LevelbackButton();
    void WatcVideoToUnlock(int level);
    void RewardedVideoComplete();
    void OK_Congraltuation_Reward();
    // 4.3 garage
    void EnableVehicle(int index);
    void ChangeVehicleShader(int index);
    void WatchVideoForColorChanger(int index);
    void CheckColorChangeShaders();
    void VehicleBackButton();
    void VehicleSelectionPlay();
    // 4.4 coins and profile
    void UpdateCoin();
    void ChooseAvatar(int index);
    void AvatarNameField();
    void UserDPShow();
    void UserProfile();
    void ProfileStats();
    void UserProfileBack();

    // The quality level for a system memory size in MB.
    static int qualityForMemory(int megabytes);
    // The five fixed fills of the profile bars.
    static constexpr float kProfileFills[5] = {0.549f, 0.327f, 0.654f, 0.419f, 0.777f};

    bool colorUnlockPending() const { return colorUnlock; }
    bool levelUnlockPending() const { return levelUnlockVideo; }
    bool pageFillRunning() const { return pageFill_.isActive(); }

    void onEnable() override;
    void start() override;
    void fields(FieldVisitor& f) override;

    // What the badge calls a player who left the name blank.
    static constexpr const char* kDefaultName = "Player";
    // About how wide a name is at a font size of 1, by its letters (wide capitals, narrow strokes).
    static float nameWidth(std::string_view name);
    // The smallest a name is drawn, as a share of its label's size; a longer name is cut short.
    static constexpr float kSmallestNameShare = 0.6f;

private:
    float nameSizes_[3] = {0, 0, 0};  // the scene's font sizes of the three name labels
    int storedMode(int def) const;
    int unlockedCount(int mode) const;
    GameObject* levelList(int mode) const;
    ScrollView* scrollOf(int mode) const;
    GameObject* levelPart(int mode, int level, int child) const;
    void CheckRewardLevels(int mode);
    void LevelSelectionScroller(int mode);
    Routine levelScrollAtEndPositionDelay(int mode);
    void killPageAnimations(bool endJumpToo);
    Routine Filler();
    Routine UpdateCoinsAddEffect();
    void DisableParticleConfetti();
    void NoRewardedVideoAvailable();
    Vehicle_Customization* frontRecord();
    void resetPaint();
    std::string avatarSprite(int index) const;
    int storedAvatarIndex() const;
    // The stored name as the badge shows it; a blank one shows as kDefaultName.
    std::string storedName() const;
    // Shows the name on the badge, the profile and the company labels, each at a size that fits
    // its box (the scene's size for a short name, smaller for a long one, and cut short with an
    // ellipsis past kSmallestNameShare of it).
    void showName(const std::string& name);
    void showProfile();
    // The best-time line of a finished level's card.
    void showBestTime(int mode, int level);
    void hideBanner();
    void showBanner();
    void showLargeBanner();
    void showIntersitial();

    // What a video unlock opens: level `index` of mode `owner`, or colour `index` of vehicle `owner`.
    struct PendingUnlock {
        bool level = true;
        int owner = 0;
        int index = 0;
    };
    bool rewardedVideoReady();
    void askForUnlockVideo(const PendingUnlock& want);
    void completeUnlock(const PendingUnlock& u);
    static void storeUnlock(Store& store, const PendingUnlock& u);

    PendingUnlock pending_;
    bool colorUnlock = false;
    int colorindex = 0;
    bool levelUnlockVideo = false;
    int leveltounlock = 0;

    Tween pageFill_;
    Tween glide_;
    RoutineHandle endJump_;
    RoutineHandle coinChain_;
    RoutineHandle filler_;
};

}  // namespace sw::game
