#!/usr/bin/env bash
# The ads as a player meets them, on the simulated network through the driver: the double-coins
# countdown after a level (5..1, the rewarded interstitial, 200 more coins counted from 0 again);
# no fill: nothing shown, nothing paid; a locked level and a colour opened by a rewarded video and
# still open after a relaunch; pause: the medium rectangle, then the interstitial 0.8 s later; the
# app-open ad on the first return from the background and the 30 s rule; consent refused: every
# request non-personalised.
# Usage: ads.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: ads.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, finish

bin_path, data_root = sys.argv[1], sys.argv[2]

def Driver(name, fill=None):
    d = _Driver(bin_path, os.path.join(data_root, name), "--clock", "2024-05-10T12:00:00", "--tz", "UTC")
    if fill:
        d.cmd("ads fill " + fill)
    return d

def state(d):
    return d.cmd("ads state")

def showing(d):
    return state(d).get("showing")

def answer_gate(d, button="Yes"):
    d.cmd("pref set-int Avatar 1")  # no avatar and name entry over the menu
    d.cmd("until ConsentScript/consentDailouge active 2")
    d.cmd(f"click ConsentScript/consentDailouge/{button}")
    d.cmd("seconds 2")  # the menu 1 s later; the start-up loads answer meanwhile
    check(d.cmd("scene")["scene"] == "Main_Menu", f"menu after {button}")

def close_popups(d):
    d.cmd("seconds 1")  # the daily bonus comes up a moment after the menu
    if d.active("dailyBonusUIObject"):
        d.cmd("click CloseBonus")

def play_level(d, mode=0, level=0):
    """Loads the level as the menu would and plays it until it starts completing."""
    d.cmd(f"pref set-int modeId {mode}")
    d.cmd(f"pref set-int levelNo{mode} {level}")
    d.cmd("load Game_Play")
    d.cmd("until ok_dialogue_btn active 30")
    d.cmd("click ok_dialogue_btn")
    r = d.cmd("autoplay")
    check(r.get("result") == "completed", f"level played: {r}")

def countdown_lines(d, limit=30):
    """The panel's lines, in order, until the panel closes (or `limit` s pass)."""
    seen = []
    d.cmd(f"until RewardPanel active {limit}")
    for _ in range(int(8 / 0.1)):
        if not d.active("RewardPanel"):
            break
        t = d.text("RewardPanel/Card/msg/Label")
        if not seen or seen[-1] != t:
            seen.append(t)
        d.cmd("seconds 0.1")
    return seen

def coin_figures(d, seconds):
    seen = []
    for _ in range(int(seconds * 20)):
        t = d.text("coinstext")
        if not seen or seen[-1] != t:
            seen.append(t)
        d.cmd("seconds 0.05")
    return seen

# --- consent accepted: the double-coins offer ----------------------------------------------------
d = Driver("accepted")
answer_gate(d)
check(all(r["personalized"] for r in state(d)["requests"]), "accepted: personalised requests")
play_level(d)
coins = d.pref("Coin")
lines = countdown_lines(d)
want = [f"Ads Starting in {n} sec" for n in (5, 4, 3, 2, 1)]
check(lines == want, f"countdown {want}, saw {lines}")
check(d.text("RewardPanel/Card/RewardMsg/Label") == "GET 2X COINS", "the offer line")
check(showing(d) == "rewarded_interstitial", f"the rewarded interstitial after the count: {state(d)}")
d.cmd("seconds 12")  # the first count-up of the figure is over by now
check(d.text("coinstext") == "0 2 0 0 ", "the figure shows 200 after the level")
d.cmd("ads finish")
d.cmd("frames 2")
check(d.pref("Coin") == coins + 200, f"the reward pays 200 more: {coins} -> {d.pref('Coin')}")
figs = coin_figures(d, 3.5)
check(figs[:1] == ["0 0 0 0 "] and figs[-1] == "0 2 0 0 " and len(figs) > 10,
      f"the figure counts 0 to 200 again: {figs[:3]} .. {figs[-1:]} ({len(figs)} steps)")
d.cmd("seconds 1")
banners = state(d)["banners"]
check({"position": 4, "size": "medium_rectangle"} in banners, f"medium rectangle bottom left after the reward: {banners}")

# Pause: the medium rectangle at once (once loaded), the interstitial 0.8 s later.
d.cmd("click levelcomplete_panel/Game_Restart")
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
d.cmd("seconds 1")
check({"position": 0, "size": "smart"} in state(d)["banners"], f"top banner in the level: {state(d)['banners']}")
d.cmd("click Game_Pause")
d.cmd("seconds 0.6")
s = state(d)
check(s["banners"] == [{"position": 5, "size": "medium_rectangle"}] and s["showing"] is None,
      f"paused: only the medium rectangle, no interstitial yet: {s}")
d.cmd("seconds 0.25")
check(showing(d) == "interstitial", f"the interstitial 0.8 s after pausing: {state(d)}")
check(d.active("blckscreen"), "the black screen under the interstitial")
d.cmd("ads close")
check(not d.active("blckscreen"), "the black screen goes with the interstitial")
check(showing(d) is None, "no app-open ad on the return from the game's own interstitial")

# Background and foreground: the app-open rule.
d.cmd("device background")
d.cmd("device foreground")
d.cmd("frames 2")
check(showing(d) == "app_open", f"the first return from the background shows an app-open ad: {state(d)}")
d.cmd("ads close")
d.cmd("seconds 1")
d.cmd("clock advance 25")
d.cmd("device background")
d.cmd("device foreground")
d.cmd("frames 2")
check(showing(d) is None, "within 30 s of the last ask: no app-open ad")
d.cmd("clock advance 5")  # exactly 30 s and a second of real time since the ask
d.cmd("device background")
d.cmd("device foreground")
d.cmd("frames 2")
check(showing(d) == "app_open", f"more than 30 s after the last ask: the app-open ad: {state(d)}")
d.cmd("ads close")
d.close()

# --- no fill: nothing shown, nothing paid --------------------------------------------------------
d = Driver("nofill", fill="none")
answer_gate(d)
play_level(d)
coins = d.pref("Coin")
d.cmd("seconds 10")
check(not d.active("RewardPanel"), "no fill: no countdown")
check(showing(d) is None, "no fill: nothing shown")
check(d.pref("Coin") == coins, "no fill: nothing more paid")
failures = [l for l in d.cmd("log")["lines"] if l.endswith("Failed to Load")]
check("RewardInterStitial Failed to Load" in failures, f"the waterfall ended in its failure line: {failures}")
d.close()

# --- rewarded videos in the menu: a level and a colour -------------------------------------------
d = Driver("videos")
answer_gate(d)
close_popups(d)
d.cmd("click PlayButton")
if showing(d):
    d.cmd("ads close")  # the menu's play control brings an interstitial
d.cmd("click ModeSelection_0")
d.cmd("seconds 3.2")
def in_mode0(name):
    paths = [p for p in d.cmd("find " + name)["paths"] if "/Content_LevelsSelectionOfMode_0/" in p]
    check(len(paths) == 1, f"one {name} on the road page: {paths}")
    return paths[0] if paths else "none"
d.cmd("click " + in_mode0("WatcVideoToUnlock_5"))
check(showing(d) == "rewarded", f"the video control shows a rewarded video: {state(d)}")
d.cmd("ads finish")
d.cmd("frames 2")
check(d.pref("unlockLevelPref50") == 1, "the level's video flag stored")
check(d.active("Confetti_particle") and d.active("levelcongratulation_dialogue"), "confetti and the dialog")
check(not d.active("Content_LevelsSelectionOfMode_0/#5/#5"), "the level opens at once")
d.cmd("click OK_Congraltuation_Reward")
check(not d.active("levelcongratulation_dialogue"), "the dialog closes")

# A video closed early pays nothing.
d.cmd("seconds 1")
d.cmd("click " + in_mode0("WatcVideoToUnlock_6"))
check(showing(d) == "rewarded", "a second video")
d.cmd("ads close")
d.cmd("frames 2")
check(d.pref("unlockLevelPref60") is None, "closed early: level 7 stays locked")

# A colour through the garage.
d.cmd("seconds 3.1")  # the list glides back to level 1
d.cmd("click Content_LevelsSelectionOfMode_0/#0/LevelSelected_0")
if showing(d):
    d.cmd("ads close")  # choosing a level brings an interstitial
colour = d.cmd("find WatchVideoForColorChanger_3")["paths"]
colour = [p for p in colour if "/customizationpanel_0/" in p]
check(len(colour) == 1, f"colour 3 of vehicle 0 offers a video: {colour}")
d.cmd("seconds 1")
d.cmd("click " + colour[0])
check(showing(d) == "rewarded", "the colour's video shows")
d.cmd("ads finish")
d.cmd("frames 2")
check(d.pref("WatchVideoforColorchange30") == 1, "the colour's flag stored")
check(d.active("Confetti_particle"), "confetti for the colour")
check(d.get("customizationpanel_0/ChangeVehicleShader_3").get("interactable") is True, "the colour opens")
d.close()

# Relaunch: both stay open.
d = Driver("videos")
d.cmd("seconds 2")
close_popups(d)
d.cmd("click PlayButton")
if showing(d):
    d.cmd("ads close")
d.cmd("click ModeSelection_0")
d.cmd("seconds 3.2")
check(not d.active("Content_LevelsSelectionOfMode_0/#5/#5"), "relaunch: level 6 still open")
check(d.get("Content_LevelsSelectionOfMode_0/#5/#0").get("interactable") is True, "relaunch: level 6 playable")
d.cmd("seconds 3.1")
d.cmd("click Content_LevelsSelectionOfMode_0/#0/LevelSelected_0")
if showing(d):
    d.cmd("ads close")
check(d.get("customizationpanel_0/ChangeVehicleShader_3").get("interactable") is True, "relaunch: colour 3 open")
d.close()

# --- consent refused: every request non-personalised ---------------------------------------------
d = Driver("refused")
answer_gate(d, "No")
# A pause in play asks for the interstitial (pause is gone once the level completes), the level
# played to its end for the rest.
d.cmd("pref set-int modeId 0")
d.cmd("pref set-int levelNo0 0")
d.cmd("load Game_Play")
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
d.cmd("click Game_Pause")
d.cmd("seconds 1")
if showing(d):
    d.cmd("ads close")
d.cmd("click pause_panel/Game_Resume")
r = d.cmd("autoplay")
check(r.get("result") == "completed", f"level played: {r}")
d.cmd("seconds 1")
reqs = state(d)["requests"]
formats = {r["format"] for r in reqs}
check({"interstitial", "rewarded", "rewarded_interstitial", "app_open", "banner"} <= formats,
      f"every format was asked for: {formats}")
check(reqs and not any(r["personalized"] for r in reqs), f"refused: no personalised request: {reqs}")
d.close()

finish("ads")
PY
