#!/usr/bin/env bash
# The road from an empty data dir through the driver, as a player takes it: the consent dialog
# holds the menu back until an answer; the menu opens with 100 coins and the avatar panel; an
# avatar and a name bring the daily bonus entry 0, whose claim counts the coin labels up; play,
# a mode, the level page (level 0 current after the fill), level 0, the garage with a paint,
# play, the loading bar and "Game_Play" with its level-started event. A relaunch with the same
# data dir skips the dialog and keeps the coins, the profile and a colour opened earlier.
# Usage: menu_flow.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: menu_flow.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, failures, finish

bin_path, data = sys.argv[1], sys.argv[2]

def Driver():
    d = _Driver(bin_path, data, "--clock", "2024-05-10T12:00:00", "--tz", "UTC")
    d.cmd("ads fill none")  # the ads have their own script (ads.sh); here they would cover the screens
    return d

# --- first run -------------------------------------------------------------------------------
d = Driver()
check(d.cmd("scene")["scene"] == "First", "starts in the first scene")
d.cmd("until ConsentScript/consentDailouge active 2")
d.cmd("seconds 3")
check(d.cmd("scene")["scene"] == "First", "no menu before an answer")
d.cmd("click ConsentScript/consentDailouge/openPrivacyPolicy")
lines = d.cmd("log")["lines"]
check(any(l.startswith("open address: https://") for l in lines), f"privacy link opened: {lines}")
d.cmd("click ConsentScript/consentDailouge/Yes")
check(d.active("ConsentScript/consentDailouge") is False, "dialog closes on the answer")
d.cmd("seconds 1.5")
check(d.cmd("scene")["scene"] == "Main_Menu", "menu after the answer")
check(d.cmd("pref get ConsentAccepted")["value"] == 1, "consent stored")
d.cmd("frames 2")
check(d.text("coinText_0") == "100", "100 coins shown")
check(d.active("avatarPanel"), "avatar panel on a first start")
d.cmd("seconds 2")
check(not d.active("dailyBonusUIObject"), "no bonus before the avatar is chosen")

d.cmd("click ChooseAvatar_3")
check(d.active("selectedAvatar"), "avatar preview")
name = d.cmd("type avatarnameField Digger Dana")
check(name.get("text") == "Digger Dana", f"name typed: {name}")
d.cmd("click UserDPShow")
d.cmd("frames 3")
check(d.text("userDpName") == "Digger Dana", "badge shows the name")
check(d.get("userDp").get("components", {}).get("Image", {}).get("sprite") == "avatar_3", "badge shows avatar 3")
check(d.active("dailyBonusUIObject"), "daily bonus offered after the avatar")
check(d.get("GiveBonus_0").get("interactable") is True, "entry 0 on offer")
check(d.get("GiveBonus_1").get("interactable") is False, "entry 1 not on offer")
amount = int(d.text("GiveBonus_0/Amount/Text"))
d.cmd("click GiveBonus_0")
seen = []
for _ in range(30):
    t = d.text("coinText_0")
    if not seen or seen[-1] != t:
        seen.append(t)
    d.cmd("frames 1")
want = [str(v) for v in range(100, 100 + amount + 1, 50)]
check(seen == want, f"coin labels count up {want}, saw {seen}")
check(d.cmd("pref get Coin")["value"] == 100 + amount, "coins stored")
check(not d.active("dailyBonusUIObject"), "bonus panel closes on the claim")

d.cmd("click PlayButton")
d.cmd("click ModeSelection_1")
check(d.active("levelselection"), "level page open")
d.cmd("seconds 3.1")
lvl0 = "Content_LevelsSelectionOfMode_1/#0"
check(d.get(lvl0 + "/#0").get("interactable") is True, "level 0 playable after the fill")
check(d.active(lvl0 + "/#2"), "level 0 open marker")
check(d.get(lvl0 + "/#0")["components"].get("Spinner") is not None, "level 0 play control spins")
check(d.get("Content_LevelsSelectionOfMode_1/#1/#0").get("interactable") is False, "level 1 locked")
d.cmd("seconds 3.1")  # the list glides back to level 0
d.cmd("click " + lvl0 + "/LevelSelected_0")
check(d.active("vehiclesObject"), "garage stage shown")
check(d.cmd("pref get levelNo1")["value"] == 0, "level 0 stored for play")
check(d.active("customizationpanel_5") and not d.active("customizationpanel_0"), "garage opens on the driller")
check(d.text("levelMachineText/Text") == "Driller is the machine for this level!", "garage names the level's machine")
d.cmd("click customizationpanel_5/ChangeVehicleShader_1")
d.cmd("drag vehiclesObject 120 40 20")
check(abs(d.get("GaragePivot")["euler"][1] - 90) < 1e-3, "camera back at the front after the swing")
d.cmd("click EnableVehicle_2")
check(d.active("customizationpanel_2") and not d.active("customizationpanel_5"), "vehicle 2 in front")
locked = d.cmd("click customizationpanel_2/ChangeVehicleShader_4", want_ok=False)
check(locked.get("ok") is False, "a video colour is locked")
d.cmd("click customizationpanel_2/ChangeVehicleShader_2")
d.cmd("click VehicleSelectionPlay")
check(d.active("loadingscreen"), "loading screen")
refused = d.cmd("click VehicleBackButton", want_ok=False)
check(refused.get("ok") is False, "input off while loading")
d.cmd("frames 30")
fill = d.get("loadingfillerimg")["fill"]
check(0.1 < fill < 1.0, f"loading bar filling: {fill}")
d.cmd("seconds 2.5")
check(d.cmd("scene")["scene"] == "Game_Play", "Game_Play loaded")
events = d.cmd("events")["events"]
check(events == ["Tunnel_Consturction_Mode_Selected", "Tunnel_Contruction_Level_Selected_1",
                 "Tunnel_Construction_Level_Started_1"], f"events: {events}")
# A colour opened by an earlier reward, to be found open after the relaunch.
d.cmd("pref set-int WatchVideoforColorchange42 1")
d.close()

# --- relaunch --------------------------------------------------------------------------------
d = Driver()
d.cmd("frames 3")
check(not d.active("ConsentScript/consentDailouge"), "no dialog once accepted")
d.cmd("seconds 1.5")
check(d.cmd("scene")["scene"] == "Main_Menu", "menu straight after the gate")
d.cmd("frames 2")
check(d.text("coinText_0") == str(100 + amount), "coins kept")
check(not d.active("avatarPanel"), "no avatar panel with a profile")
check(d.text("userDpName") == "Digger Dana", "name kept")
d.cmd("seconds 2")
check(not d.active("dailyBonusUIObject"), "no second bonus the same day")
check(d.get("dailyrewardbtn").get("interactable") is False, "daily-reward button disabled")
d.cmd("click PlayButton")
d.cmd("click ModeSelection_1")
d.cmd("seconds 6.2")
d.cmd("click Content_LevelsSelectionOfMode_1/#0/LevelSelected_0")
d.cmd("click EnableVehicle_2")
check(d.get("customizationpanel_2/ChangeVehicleShader_4").get("interactable") is True, "colour unlock kept")
check(not d.active("customizationpanel_2/ChangeVehicleShader_4/#0"), "its video badge hidden")
d.close()

finish("menu_flow")
PY
