#!/usr/bin/env bash
# The whole road after the menu, as a player takes it from an empty data dir: consent, profile,
# a road level reached through the menu and played to the end; next from the results; home from
# the pause panel and from the results (each opens the menu with only the menu music playing);
# restart from the results; the last level of a mode leads back to that mode's level page (a
# stored level index past the levels the scene has plays the mode's last level); a relaunch keeps
# the coins, the unlocks, the profile and an opened colour.
# Usage: full_road.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: full_road.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, finish

bin_path, data = sys.argv[1], sys.argv[2]

def Driver():
    d = _Driver(bin_path, data, "--clock", "2024-05-10T12:00:00", "--tz", "UTC")
    d.cmd("ads fill none")  # the ads have their own script (ads.sh); here they would cover the screens
    return d

MENU_MUSIC, GAME_MUSIC = "SoundManager_Script/#0", "SoundManager_Script/#1"

def playing(d, path):
    return d.get(path).get("playing") is True

def menu_music_only(d, what):
    check(d.cmd("scene").get("scene") == "Main_Menu", f"{what}: the menu opens")
    check(playing(d, MENU_MUSIC), f"{what}: menu music playing")
    check(not playing(d, GAME_MUSIC), f"{what}: gameplay music stopped")
    check(d.cmd("frames 0").get("timeScale") == 1, f"{what}: time scale back at 1")

def play_from_menu(d, mode, level):
    """Main menu -> mode -> level page -> level -> garage -> play -> Game_Play with its OK pressed."""
    d.cmd("click PlayButton")
    d.cmd(f"click ModeSelection_{mode}")
    d.cmd("seconds 6.2")  # the page fill, the glide to the newest level and back
    d.cmd(f"click Content_LevelsSelectionOfMode_{mode}/#{level}/LevelSelected_{level}")
    check(d.active("vehiclesObject"), f"level {level}: garage shown")
    d.cmd("click VehicleSelectionPlay")
    d.cmd("seconds 3")
    check(d.cmd("scene").get("scene") == "Game_Play", f"level {level}: Game_Play loaded from the menu")

def complete(d, what):
    a = d.cmd("autoplay 300")
    check(a.get("result") == "completed", f"{what}: autoplay result {a.get('result')}")
    r = d.cmd("until levelcomplete_panel active 20")
    check(r.get("ok") is True, f"{what}: results panel opens")

# --- first run: consent and profile --------------------------------------------------------------
d = Driver()
d.cmd("until ConsentScript/consentDailouge active 2")
d.cmd("click ConsentScript/consentDailouge/Yes")
d.cmd("seconds 1.5")
check(d.cmd("scene").get("scene") == "Main_Menu", "menu after consent")
menu_music_only(d, "first menu")
d.cmd("click ChooseAvatar_2")
d.cmd("type avatarnameField Road Ruth")
d.cmd("click UserDPShow")
d.cmd("seconds 1")
bonus = int(d.text("GiveBonus_0/Amount/Text"))
d.cmd("click GiveBonus_0")
d.cmd("seconds 1")

# --- level 0 of road through the menu, completed; next from the results ----------------------
coins = d.pref("Coin")
play_from_menu(d, 0, 0)
check(playing(d, GAME_MUSIC) and not playing(d, MENU_MUSIC), "Game_Play: gameplay music only")
check("Road_Construction_Level_Started_1" in d.cmd("events").get("events", []), "level 0 start event")
complete(d, "road level 0")
check(d.pref("unlockLevelPref0") == 1, "level 1 of road unlocked")
check(d.pref("Coin") == coins + 200, f"200 coins paid: {coins} -> {d.pref('Coin')}")
d.cmd("click levelcomplete_panel/Game_Next")
d.cmd("frames 3")
check(d.cmd("scene").get("scene") == "Game_Play", "next: Game_Play again")
check(d.pref("levelNo0") == 1, "next: level 1 stored")
check(d.gpc().get("current_level") == 1, "next: level 1 in play")
check(playing(d, GAME_MUSIC) and not playing(d, MENU_MUSIC), "next: gameplay music only")

# --- home from the pause panel ------------------------------------------------------------------
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
d.cmd("click Game_Pause")
check(d.cmd("frames 1").get("timeScale") == 0, "paused")
d.cmd("click pause_panel/Home_Button")
d.cmd("frames 3")
menu_music_only(d, "home from the pause panel")

# --- level 1 through the menu, completed; restart, then home from the results ------------------
play_from_menu(d, 0, 1)
complete(d, "road level 1")
check(d.pref("unlockLevelPref0") == 2, "level 2 of road unlocked")
paid = d.pref("Coin")
d.cmd("click levelcomplete_panel/Game_Restart")
d.cmd("frames 3")
check(d.cmd("scene").get("scene") == "Game_Play", "restart: Game_Play again")
check(d.gpc().get("current_level") == 1 and d.gpc().get("levelcompletecheck") is False, "restart: level 1 afresh")
check(d.pref("Coin") == paid and d.pref("unlockLevelPref0") == 2, "restart keeps coins and unlocks")
complete(d, "road level 1 again")
check(d.pref("unlockLevelPref0") == 2, "replaying an older level unlocks nothing")
d.cmd("click levelcomplete_panel/Home_Button")
d.cmd("frames 3")
menu_music_only(d, "home from the results")
check(not d.active("levelselection"), "home from the results opens the main menu, not the level page")

# --- the last level of a mode: back to its level page -----------------------------------------
d.cmd("pref set-int levelNo0 8")
d.cmd("pref set-int unlockLevelPref0 9")
d.cmd("load Game_Play")
levels = len(d.get("Levels/Modes_0").get("children", []))
last = min(levels, 9) - 1
check(d.gpc().get("current_level") == last, f"stored index 8 plays level {last} of {levels}: {d.gpc().get('current_level')}")
complete(d, "road level index 8")
check(d.pref("unlockLevelPref0") == 9, "index 8 below the unlocked count: nothing unlocked")
d.cmd("click levelcomplete_panel/Game_Next")
d.cmd("frames 3")
menu_music_only(d, "next after the last level")
check(d.active("levelselection"), "next after the last level: the level page is open")
check(d.active("Content_LevelsSelectionOfMode_0"), "the road level list is shown")
check(not d.active("mainmenu"), "main menu panel hidden")
check(d.pref("levelNo0") == 8, "next after the last level stores nothing")
d.cmd("seconds 6.2")
d.cmd("pref set-int unlockLevelPref0 2")  # back to what the player has earned
# A colour opened by a reward (the video needs the ad network; the stored flag is what it leaves).
d.cmd("pref set-int WatchVideoforColorchange42 1")
coins = d.pref("Coin")
d.close()

# --- relaunch --------------------------------------------------------------------------------
d = Driver()
d.cmd("seconds 1.5")
check(d.cmd("scene").get("scene") == "Main_Menu", "relaunch: menu straight after the gate")
d.cmd("frames 2")
check(d.text("coinText_0") == str(coins), f"relaunch: coins kept ({coins})")
check(not d.active("avatarPanel"), "relaunch: no avatar panel")
check(d.text("userDpName") == "Road Ruth", "relaunch: name kept")
check(d.pref("avatarindex") == 2, "relaunch: avatar kept")
d.cmd("click PlayButton")
d.cmd("click ModeSelection_0")
d.cmd("seconds 6.2")
check(d.get("Content_LevelsSelectionOfMode_0/#1/#0").get("interactable") is True, "relaunch: level 1 open")
check(d.get("Content_LevelsSelectionOfMode_0/#2/#0").get("interactable") is True, "relaunch: level 2 open")
check(d.get("Content_LevelsSelectionOfMode_0/#3/#0").get("interactable") is False, "relaunch: level 3 locked")
d.cmd("click Content_LevelsSelectionOfMode_0/#0/LevelSelected_0")
d.cmd("click EnableVehicle_2")
opened = d.cmd("click customizationpanel_2/ChangeVehicleShader_4", want_ok=False)
check(opened.get("ok") is True, f"relaunch: colour 4 of vehicle 2 open: {opened.get('error')}")
d.close()
finish("full_road")
PY
