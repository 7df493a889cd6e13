#!/usr/bin/env bash
# The machine in play through the driver: its engine idles at rest and rises in pitch with speed,
# the reverse beeper sounds exactly while it backs up, and pause holds both.
# Usage: machine_sound.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: machine_sound.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver, check, finish

d = Driver(sys.argv[1], sys.argv[2])
d.cmd("pref set-int modeId 0")
d.cmd("pref set-int levelNo0 0")
d.cmd("load Game_Play")
d.cmd("frames 1")
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
d.cmd("frames 3")
engine, beeper, car = ("vehicle_parent/Excavator/" + n for n in ("EngineSound", "ReverseBeeper", ""))

def state():
    e = d.comp(engine, "AudioSource")
    b = d.comp(beeper, "AudioSource")
    return e, b, d.comp(car.rstrip("/"), "CarController").get("throttle")

e, b, _ = state()
check(e.get("playing") is True and abs(e.get("pitch") - 1.0) < 0.05, f"the engine idles at rest: {e}")
check(b.get("playing") is False, "no beeper at rest")

d.cmd("press driving_controls/gas")
last = e.get("pitch")
for i in range(3):
    d.cmd("seconds 0.3")
    e, b, _ = state()
    check(e.get("pitch") > last, f"the engine's pitch rises with speed ({last} -> {e.get('pitch')})")
    check(b.get("playing") is False, "no beeper driving forwards")
    last = e.get("pitch")
d.cmd("release driving_controls/gas")

# Braking to a stand and on into reverse, then letting go: the beeper follows the reverse gear
# frame by frame, and goes quiet once the machine stops rolling back.
d.cmd("press driving_controls/brake")
reversed_frames = 0
for _ in range(150):
    d.cmd("frames 1")
    e, b, throttle = state()
    if throttle < 0:
        reversed_frames += 1
        check(b.get("playing") is True, "the beeper sounds while reversing")
    else:
        check(b.get("playing") is False or throttle == 0, "no beeper under forward power")
check(reversed_frames > 60, f"the brake held engages reverse ({reversed_frames} frames)")

d.cmd("click Game_Pause")
d.cmd("frames 2")
e, b, _ = state()
check(e.get("paused") is True and b.get("paused") is True, "pause holds the engine and the beeper")
d.cmd("click pause_panel/Game_Resume")
d.cmd("release driving_controls/brake")
d.cmd("seconds 3")
e, b, _ = state()
check(b.get("playing") is False, "the beeper stops once the machine stands")
check(e.get("playing") is True, "the engine idles on")
d.close()
finish("machine_sound")
PY
