#!/usr/bin/env bash
# Every level, driven as a new player would after OK: 3 s of gas and a release and the machine
# comes to rest by itself (it moves less than 0.05 m over the last second of the next 5 s); the
# brake held from rest backs it up; and once the level is played to its end, from the first frame
# of completion pause, reset and the arm pads can no longer be pressed. And the camera's wheel zoom
# through the driver.
# Usage: driving_feel.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: driving_feel.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import math, os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver, check, finish

bin_path, data_root = sys.argv[1], sys.argv[2]

def pos(d, path):
    return d.get(path)["position"]

def moved(a, b):
    return math.dist(a, b)

d = Driver(bin_path, os.path.join(data_root, "levels"))
d.cmd("load Game_Play")
counts = [len(d.get(f"Levels/Modes_{m}")["children"]) for m in range(3)]
d.close()
check(sum(counts) >= 6, f"levels found: {counts}")

def drive_checks(d, v, tag):
    """Gas, release, and it comes to rest on its own; the brake held from rest backs it up."""

    d.cmd("press driving_controls/gas")
    d.cmd("seconds 3")
    d.cmd("release driving_controls/gas")
    d.cmd("seconds 4")
    before = pos(d, v)
    d.cmd("seconds 1")
    drift = moved(before, pos(d, v))
    check(drift < 0.05, f"{tag}: still rolling {drift:.3f} m in the last second after letting go")
    # The brake held from rest: backwards, along the machine's own forward.
    yaw = math.radians(d.get(v)["euler"][1])
    fwd = (math.sin(yaw), math.cos(yaw))
    start = pos(d, v)
    d.cmd("press driving_controls/brake")
    d.cmd("seconds 3")
    d.cmd("release driving_controls/brake")
    end = pos(d, v)
    along = (end[0] - start[0]) * fwd[0] + (end[2] - start[2]) * fwd[1]
    check(along < -0.5, f"{tag}: the brake held from rest backs the machine up ({along:.2f} m)")

for mode in range(3):
    for level in range(counts[mode]):
        tag = f"mode {mode} level {level}"
        d = Driver(bin_path, os.path.join(data_root, f"m{mode}l{level}"))
        d.cmd(f"pref set-int modeId {mode}")
        d.cmd(f"pref set-int levelNo{mode} {level}")
        d.cmd(f"pref set-int unlockLevelPref{mode} {level}")
        d.cmd("load Game_Play")
        d.cmd("until ok_dialogue_btn active 30")
        d.cmd("click ok_dialogue_btn")
        v = d.gpc()["current_vehicle"]
        d.cmd("seconds 1")
        # A machine that works standing (an excavator loading a dumper) has no pedals to try.
        drives = d.active("driving_controls")
        if drives:
            drive_checks(d, v, tag)
        # Played to the end: nothing of play is left to press from the first frame of completion.
        r = d.cmd("autoplay 600")
        if check(r.get("result") == "completed", f"{tag}: autoplay completes it: {r.get('result')}"):
            for line in ["click Game_Pause", "click ResetVehicle"] + [
                    f"click {p}" for p in d.cmd("find VerticalPressed_1")["paths"]]:
                a = d.cmd(line, want_ok=False)
                check(a.get("ok") is False, f"{tag}: at completion {line} was accepted")
        d.close()

# The camera through the driver: the wheel zooms within its limits.
d = Driver(bin_path, os.path.join(data_root, "camera"))
d.cmd("pref set-int modeId 0")
d.cmd("pref set-int levelNo0 0")
d.cmd("load Game_Play")
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
rig = lambda: d.comp("driving_camera_rig", "CameraRig")
d.cmd("wheel 3")
d.cmd("frames 1")
check(abs(rig()["zoom"] - 0.88 ** 3) < 1e-3, f"three notches in: zoom {rig()['zoom']}")
d.cmd("wheel -40")
d.cmd("frames 1")
check(abs(rig()["zoom"] - 1.8) < 1e-3, f"far out, held at the limit: zoom {rig()['zoom']}")
check(d.cmd("wheel x", want_ok=False).get("ok") is False, "wheel wants a number")
d.close()

finish("driving_feel")
PY
