#!/usr/bin/env bash
# Level start through the driver, as a player sees it: the stored choice opens its level, the
# opening cutscene runs its time, the objective is typed behind " " with the OK button appearing
# when it is complete, OK hands the vehicle to the driving controls, gas drives it forward and the
# arrow controls move its parts within their limits with the lifter sound; the memory set-up at
# 3072 and 3073 MB.
# Usage: level_start.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: level_start.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, failures, finish

bin_path, data = sys.argv[1], sys.argv[2]

def Driver():
    return _Driver(bin_path, data)

def angle_near(a, b, tol=0.01):
    d = (a - b) % 360.0
    return min(d, 360.0 - d) <= tol

def start_level(d, mode, level, memory=4096):
    d.cmd(f"device memory {memory}")
    d.cmd(f"pref set-int modeId {mode}")
    d.cmd(f"pref set-int levelNo{mode} {level}")
    d.cmd("load Game_Play")
    d.cmd("frames 1")  # the level starts before the controller's first frame
    gpc = d.comp("GamePlayController", "GamePlayController")
    lh = d.comp(gpc["lh"], "LevelHandler")
    return gpc, lh

def through_objective(d, gpc, lh, tag):
    """Waits out the cutscene, follows the typing frame by frame, presses OK."""
    cut = lh["cutscene_time"]
    d.cmd(f"seconds {cut - 0.2}")
    check(d.get(gpc["Objective_Panel"])["active"] is False, f"{tag}: the cutscene runs its whole time")
    check(d.get(lh["cutscene"])["active"] is True, f"{tag}: cutscene shown")
    d.cmd("seconds 0.3")
    check(d.get(lh["cutscene"])["active"] is False, f"{tag}: cutscene over")
    check(d.get(gpc["Objective_Panel"])["active"] is True, f"{tag}: objective panel open")
    objective = lh["objective"]
    expected = " " + "".join(ch + ("\n" if ch in ".!" else "") for ch in objective)
    last, grew, prefix_ok, early_ok = "", 0, True, False
    for _ in range(900):
        text = d.get(gpc["objectives"])["text"]
        prefix_ok = prefix_ok and expected.startswith(text)
        if len(text) > len(last):
            grew += 1
        last = text
        ok_active = d.get(gpc["ok_dialogue_btn"])["active"]
        if ok_active:
            break
        if text == expected:
            early_ok = True  # text complete, OK may appear on the next frame only
        d.cmd("frames 1")
    check(prefix_ok, f"{tag}: typed text always a prefix of {expected!r}")
    check(last == expected, f"{tag}: typed {last!r}, expected {expected!r}")
    check(grew >= len(objective) // 2, f"{tag}: typed character by character ({grew} steps)")
    check(d.get(gpc["ok_dialogue_btn"])["active"] is True, f"{tag}: OK button shown")
    d.cmd("click " + gpc["ok_dialogue_btn"])
    d.cmd("frames 3")
    check(d.get(gpc["driving_controls"])["active"] is True, f"{tag}: driving controls active")
    vehicle = d.comp("GamePlayController", "GamePlayController")["current_vehicle"]
    check(d.comp(vehicle, "Rigidbody").get("isKinematic") is False, f"{tag}: vehicle dynamic")
    return vehicle

def drive_forward(d, gpc, vehicle, tag):
    d.cmd("seconds 1")  # settle on the suspension
    before = d.get(vehicle)["position"]
    d.cmd(f"press {gpc['driving_controls']}/gas")
    d.cmd("seconds 2")
    d.cmd(f"release {gpc['driving_controls']}/gas")
    after = d.get(vehicle)["position"]
    check(after[2] - before[2] > 1.0, f"{tag}: gas drives forward (z {before[2]:.2f} -> {after[2]:.2f})")

def hold(d, control, frames):
    d.cmd("press " + control)
    d.cmd(f"frames {frames}")

def lifter_playing(d):
    return d.get("SoundManager_Script/Lifter").get("playing")

d = Driver()

# Road level 0: excavator, memory 3072 is the light set-up.
gpc, lh = start_level(d, 0, 0, memory=3072)
check(d.get(gpc["workers"])["active"] is False, "3072 MB: workers inactive")
cam = d.get(gpc["driving_camera_rig"] + "/#0/#0")
check(cam.get("far") == 250, f"3072 MB: far clipping 250, got {cam.get('far')}")
check(d.get(gpc["current_vehicle"])["name"] == "Excavator", "road 0 spawns the excavator")
vehicle = through_objective(d, gpc, lh, "road 0")
drive_forward(d, gpc, vehicle, "road 0")
panel = gpc["vehicle_Controls"][0]
hand = vehicle + "/Escavator_Base/Escavator_Arm/Escavator_ForeArm/Escavator_Hand"
hold(d, panel + "/VerticalPressed_-1", 10)
check(lifter_playing(d) is True, "lifter sound while an arrow is held")
d.cmd("frames 150")
x = d.get(hand)["localEuler"][0]
check(angle_near(x, 88), f"down arrow: hand lowered to 88, got {x}")
d.cmd("release " + panel + "/VerticalPressed_-1")
d.cmd("frames 2")
check(lifter_playing(d) is False, "lifter sound stops on release")
hold(d, panel + "/VerticalPressed_1", 200)
x = d.get(hand)["localEuler"][0]
check(angle_near(x, 330), f"up arrow: hand lifted to 330, got {x}")
d.cmd("release " + panel + "/VerticalPressed_1")
base = vehicle + "/Escavator_Base"
hold(d, panel + "/HorizontalPressed_1", 30)
d.cmd("release " + panel + "/HorizontalPressed_1")
d.cmd("frames 2")
y = d.get(base)["localEuler"][1]
check(angle_near(y, 30 * 0.6, 0.7), f"turret turns by its step per frame, got {y}")

# Memory above 3072: workers and the long view.
gpc, lh = start_level(d, 0, 0, memory=3073)
check(d.get(gpc["workers"])["active"] is True, "3073 MB: workers active")
check(d.get(gpc["driving_camera_rig"] + "/#0/#0").get("far") == 400, "3073 MB: far clipping 400")

# Tunnel level 0: driller arm within 10 and 250.
gpc, lh = start_level(d, 1, 0)
vehicle = through_objective(d, gpc, lh, "tunnel 0")
drive_forward(d, gpc, vehicle, "tunnel 0")
panel = gpc["vehicle_Controls"][6]
arm = vehicle + "/driller_Escavator_Base/driller_Escavator_ForeArm"
hold(d, panel + "/VerticalPressed_-1", 60)
d.cmd("release " + panel + "/VerticalPressed_-1")
check(angle_near(d.get(arm)["localEuler"][0], 10), "down arrow: drill arm lowered to 10")
hold(d, panel + "/VerticalPressed_1", 300)
d.cmd("release " + panel + "/VerticalPressed_1")
check(angle_near(d.get(arm)["localEuler"][0], 250), "up arrow: drill arm raised to 250")

# House level 0: fork within -2.35 and 2.
gpc, lh = start_level(d, 2, 0)
vehicle = through_objective(d, gpc, lh, "house 0")
check(d.get(gpc["progress_bar"])["active"] is True, "fork lifter level shows the progress bar on OK")
drive_forward(d, gpc, vehicle, "house 0")
panel = gpc["vehicle_Controls"][1]
fork = vehicle + "/Mast/lifter"
hold(d, panel + "/VerticalPressed_1", 300)
d.cmd("release " + panel + "/VerticalPressed_1")
check(abs(d.get(fork)["localPosition"][1] - 2.0) < 1e-4, "fork up clamped at 2")
hold(d, panel + "/VerticalPressed_-1", 300)
d.cmd("release " + panel + "/VerticalPressed_-1")
check(abs(d.get(fork)["localPosition"][1] + 2.35) < 1e-4, "fork down clamped at -2.35")

d.close()
finish("level_start")
PY
