#!/usr/bin/env bash
# Leaving a level cleanly, through the driver as a player would: from the first frame of
# completion pause, reset, the arm pads and the minimap are gone; a level completed with the
# drill on leaves no drill sound behind; an arm held while pausing and then going Home, restarting
# or loading another scene leaves no lifter sound behind, nor the engine and reverse beeper of a
# machine that was backing up.
# Usage: leaving_level.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: leaving_level.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, failures, finish

bin_path, data_root = sys.argv[1], sys.argv[2]

def start(d, mode, level):
    d.cmd(f"pref set-int modeId {mode}")
    d.cmd(f"pref set-int levelNo{mode} {level}")
    d.cmd(f"pref set-int unlockLevelPref{mode} {level}")
    d.cmd("load Game_Play")
    d.cmd("frames 1")
    d.cmd("until ok_dialogue_btn active 30")
    d.cmd("click ok_dialogue_btn")
    d.cmd("frames 3")

def playing(d, channel):
    return d.get("SoundManager_Script/" + channel).get("playing")

def machine_playing(d, name):
    paths = d.cmd("find " + name).get("paths") or []
    return [p for p in paths if d.get(p).get("playing")]

def refused(d, line):
    return d.cmd(line, want_ok=False).get("ok") is False

# Completion with the drill on: the autoplay player switches the drill on and drives the bit to
# the marked rock of the tunnel tutorial.
d = _Driver(bin_path, os.path.join(data_root, "drill"))
start(d, 1, 0)
d.cmd("autoplay 120")
g = d.gpc()
if check(g.get("levelcompletecheck") is True, "the drill completes the tunnel level"):
    # The first frame of completion: nothing of play can be pressed any more.
    for line in ("click Game_Pause", "click ResetVehicle", "click vehicle_Controls_6/drill_button"):
        check(refused(d, line), f"at completion, refused: {line}")
    check(d.active("Minimap") is False, "the minimap is hidden at completion")
    check(d.gpc().get("drill_on") is False, "completion switches the drill off")
    check(playing(d, "Driller") is False, "completion stops the drill sound")
    d.cmd("key escape down")
    d.cmd("frames 2")
    d.cmd("key escape up")
    check(d.cmd("frames 1").get("timeScale") == 1, "escape pauses nothing during the closing cutscene")
    d.cmd("until levelcomplete_panel active 20")
    check(playing(d, "Driller") is False, "no drill sound on the results")
    d.cmd("click levelcomplete_panel/Home_Button")
    d.cmd("frames 5")
    check(d.cmd("scene").get("scene") == "Main_Menu", "Home goes to the menu")
    check(playing(d, "Driller") is False, "no drill sound in the menu")
d.close()

# An arm held while pausing, then each way out of the level.
ways = [
    ("Home", lambda d: d.cmd("click pause_panel/Home_Button"), "Main_Menu"),
    ("Restart", lambda d: d.cmd("click pause_panel/Game_Restart"), "Game_Play"),
    ("a scene load", lambda d: d.cmd("load Main_Menu"), "Main_Menu"),
]
for n, (way, leave, scene) in enumerate(ways):
    d = _Driver(bin_path, os.path.join(data_root, f"arm{n}"))
    start(d, 0, 0)
    d.cmd("press driving_controls/brake")  # backing up: engine and reverse beeper run
    d.cmd("seconds 1")
    d.cmd("press vehicle_Controls_0/VerticalPressed_-1")
    d.cmd("frames 5")
    check(playing(d, "Lifter") is True, f"{way}: the lifter sound plays while the arm moves")
    check(machine_playing(d, "ReverseBeeper") == ["vehicle_parent/Excavator/ReverseBeeper"],
          f"{way}: the beeper sounds while backing up")
    if way != "a scene load":
        d.cmd("click Game_Pause")
        d.cmd("frames 2")
    leave(d)
    d.cmd("frames 5")
    check(d.cmd("scene").get("scene") == scene, f"{way}: in {scene}")
    check(playing(d, "Lifter") is False, f"{way}: no lifter sound after leaving the level")
    check(playing(d, "Driller") is False, f"{way}: no drill sound after leaving the level")
    check(machine_playing(d, "ReverseBeeper") == [], f"{way}: no reverse beeper after leaving the level")
    if scene == "Main_Menu":
        check(machine_playing(d, "EngineSound") == [], f"{way}: no engine sound in the menu")
    d.cmd("release driving_controls/brake", want_ok=False)
    d.cmd("release vehicle_Controls_0/VerticalPressed_-1", want_ok=False)
    d.cmd("frames 2")
    check(playing(d, "Lifter") is False, f"{way}: still none once the finger lifts")
    d.close()

finish("leaving_level")
PY
