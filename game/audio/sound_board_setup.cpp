/*
 * Generates the clips of the sound board and assembles its object tree. makeClips() obtains each
 * clip through a shared store, buildSoundBoard() lays them out in a table with one row per
 * channel, and a loop turns each row into a child object with an AudioSource. Row order is the
 * contract: the row index picks the child's name and is the channel number other code asks for, as
 * MachineSound does with channel 5 for the lifter.
 */
#include "game/audio/sound_board_setup.h"

#include <string>

#include "game/audio/machine_clips.h"
#include "game/audio/sound_manager.h"
#include "game/audio/tunes.h"
#include "platform/engine/assets.h"
#include "platform/engine/audio.h"

namespace sw::game {
namespace {

using ClipPtr = std::shared_ptr<AudioClip>;

template <class Make>
ClipPtr clip(Engine& e, const std::string& name, Make make) {
    // Synthesis sits inside a lambda so that getOrMake can skip it when the key is already held.
    // The key doubles as the clip's own name, for example "sound/driller". The maker receives that
    // name alone, so generators needing more arguments are wrapped in lambdas by the caller.
    return e.module<Assets>().getOrMake<AudioClip>("sound/" + name, [&] { return make("sound/" + name); });
}

struct Clips {
    // fail, sliding, starComplete and lift2 have no row in the channel table; they reach the board
    // only through its clip fields. badge and ambience are the reverse: only their channels hold
    // them.
    ClipPtr mm, gp, click, fail, complete, sliding, whoosh, star, starComplete, typing, lift1, lift2, coin, drill,
        applause, badge, ambience;
};

// Names given to clip() share the "sound/" prefix with the vehicle clips "engine", "reverseBeeper"
// and "trackClatter". A new name must differ from those as well, or whichever is asked for second
// would get the other's clip.
Clips makeClips(Engine& e) {
    Clips c;
    c.mm = musicClip(e, "mmSound", menuTune());
    c.gp = musicClip(e, "gpSound", gameplayTune());
    c.click = clip(e, "buttonClick", [](std::string n) { return AudioClip::click(std::move(n), 0.03f, 1800.0f); });
    c.fail = clip(e, "levelFail", [](std::string n) { return AudioClip::chirp(std::move(n), 440.0f, 180.0f, 0.8f); });
    c.complete = clip(e, "levelComplete", [](std::string n) {
        return AudioClip::musicLoop(std::move(n), {0, 4, 7, 12}, 0.15f, Wave::Square, 0.3f);
    });
    c.sliding = clip(e, "slidingsound",
                     [](std::string n) { return AudioClip::noiseBurst(std::move(n), 0.4f, 7, 0.25f); });
    c.whoosh = clip(e, "whooshAudioClip",
                    [](std::string n) { return AudioClip::noiseBurst(std::move(n), 0.35f, 3, 0.35f); });
    c.star = clip(e, "starsound", [](std::string n) {
        return AudioClip::tone(std::move(n), 1318.5f, 0.25f, Envelope{0.005f, 0.1f, 0.5f, 0.1f});
    });
    c.starComplete = clip(e, "starcompletesound",
                          [](std::string n) { return AudioClip::chirp(std::move(n), 880.0f, 1760.0f, 0.5f, 0.4f); });
    c.typing = clip(e, "typingsound", [](std::string n) {
        return AudioClip::musicLoop(std::move(n), {24, 27}, 0.06f, Wave::Square, 0.15f);
    });
    // The first clip sweeps from 220 Hz up to 660 Hz and the second holds a whine around 660 Hz,
    // so the note carries on when one follows the other. Retune them together.
    c.lift1 = clip(e, "first_liftersound", machineclips::hydraulicStart);
    c.lift2 = clip(e, "second_liftersound", machineclips::hydraulicWhine);
    c.coin = clip(e, "coinAddUp", [](std::string n) {
        return AudioClip::musicLoop(std::move(n), {15, 19, 22}, 0.05f, Wave::Square, 0.25f);
    });
    c.drill = clip(e, "driller", machineclips::drillRoar);
    c.applause = clip(e, "applause", [](std::string n) { return AudioClip::noiseBurst(std::move(n), 4.0f, 11, 0.3f); });
    c.badge = clip(e, "badge", [](std::string n) {
        return AudioClip::musicLoop(std::move(n), {3, 7, 10, 15}, 0.1f, Wave::Sine, 0.4f);
    });
    c.ambience = clip(e, "ambience", [](std::string n) { return AudioClip::noiseBurst(std::move(n), 2.0f, 5, 0.1f); });
    return c;
}

struct ChannelSetUp {
    ClipPtr clip;  // the channel's own clip; the board puts clips on the others
    bool loop;
    float volume;
    AudioGroup group;  // which of the player's two volume settings scales it
};
constexpr AudioGroup kMusic = AudioGroup::Music;
constexpr AudioGroup kFx = AudioGroup::Effects;

}  // namespace

GameObject* buildSoundBoard(Engine& engine) {
    const Clips c = makeClips(engine);
    // Channels the code sets a clip on start with that clip too, so each channel is playable as set up.
    const std::array<ChannelSetUp, SoundManager_Script::kChannelCount> setUp = {{
        {c.mm, true, 0.6f, kMusic},      // 0 main-menu music
        {c.gp, true, 0.5f, kMusic},      // 1 gameplay music
        {c.click, false, 1.0f, kFx},     // 2 button click
        {c.complete, false, 1.0f, kFx},  // 3 level fail or complete
        {c.typing, true, 0.7f, kFx},     // 4 typing: muted, not stopped, between lines
        {c.lift1, true, 0.8f, kFx},      // 5 lifter: the second clip hums while the control is held
        {c.coin, false, 0.8f, kFx},      // 6 coin count-up
        {c.whoosh, false, 0.8f, kFx},    // 7 whoosh
        {c.drill, true, 0.8f, kFx},      // 8 drill: runs until switched off
        {c.ambience, true, 0.3f, kFx},   // 9 not used by code
        {c.badge, false, 1.0f, kFx},     // 10 badge
        {c.star, false, 1.0f, kFx},      // 11 star
        {c.applause, false, 0.9f, kFx},  // 12 applause
    }};

    GameObject* board = engine.createObject("SoundManager_Script");
    // One index walks both the table and kSoundChannelNames, so a new channel needs a row, a name
    // and a higher kChannelCount together. A row left out would still compile, leaving a channel
    // with a null clip and volume 0.
    for (size_t i = 0; i < setUp.size(); ++i) {
        GameObject* ch = engine.createObject(std::string(kSoundChannelNames[i]), board);
        auto* src = ch->addComponent<AudioSource>(setUp[i].clip);
        src->loop = setUp[i].loop;
        src->group = setUp[i].group;
        src->setVolume(setUp[i].volume);
    }
    // Added after the loop, so the channel children already exist whenever the component first
    // runs.
    auto* sm = board->addComponent<SoundManager_Script>();
    // These fields share ownership of the clips with the channels, so putting another clip on a
    // channel does not lose the one it started with.
    sm->mmSound = c.mm;
    sm->gpSound = c.gp;
    sm->buttonClick = c.click;
    sm->levelFail = c.fail;
    sm->levelComplete = c.complete;
    sm->slidingsound = c.sliding;
    sm->whooshAudioClip = c.whoosh;
    sm->starsound = c.star;
    sm->starcompletesound = c.starComplete;
    sm->typingsound = c.typing;
    sm->first_liftersound = c.lift1;
    sm->second_liftersound = c.lift2;
    sm->coinAddUp = c.coin;
    sm->driller = c.drill;
    sm->applause = c.applause;
    return board;
}

}  // namespace sw::game
