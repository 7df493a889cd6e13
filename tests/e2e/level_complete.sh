#!/usr/bin/env bash
# Levels played to the end through the driver with a player's inputs (OK button, gas, brake, arrow
# controls, drill button, panel buttons): each completes once through its zones or tools; the
# unlock, the 200 coins (300 on a fresh install), the completion event, the job-done panel after
# levelend_cutscenetime, the results panel 4.5 s later and the coin figure ending on "0 2 0 0 ";
# then pause and resume, reset, next level and restart.
# Usage: level_complete.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: level_complete.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver as _Driver, check, failures, finish

bin_path, data_root = sys.argv[1], sys.argv[2]

def Driver(data):
    return _Driver(bin_path, data)

def start(d, mode, level):
    d.cmd(f"pref set-int modeId {mode}")
    d.cmd(f"pref set-int levelNo{mode} {level}")
    d.cmd(f"pref set-int unlockLevelPref{mode} {level}")  # the newest open level
    d.cmd("load Game_Play")
    d.cmd("frames 1")
    d.cmd("until ok_dialogue_btn active 30")
    d.cmd("click ok_dialogue_btn")
    d.cmd("frames 3")

def until_complete(d, limit_frames, each=None):
    """Runs single frames until the level starts completing; answers the real time it did."""
    for i in range(limit_frames):
        g = d.gpc()
        if g.get("levelcompletecheck"):
            return d.realtime()
        if each:
            each(g, i)
        d.cmd("frames 1")
    return None

def by_autoplay(d):
    """Plays the rest of the level with the autoplay player (a player's inputs only); answers the
    real time at which the level started completing."""
    a = d.cmd("autoplay 300")
    return a.get("realtime") if a.get("result") == "completed" else None

plans = [
    (0, 1, "dumper tips its load on the spoil spots", by_autoplay),
    (0, 0, "excavator carries three loads", by_autoplay),
    (1, 0, "driller reaches the marked rock and drills", by_autoplay),
    (1, 2, "roller levels the road pieces", by_autoplay),
    (2, 1, "crane sets three stones on the wall", by_autoplay),
]

for n, (mode, level, what, plan) in enumerate(plans):
    d = Driver(os.path.join(data_root, f"run{n}"))
    start(d, mode, level)
    t_done = plan(d)
    if not check(t_done is not None, f"mode {mode} level {level}: {what}: did not complete"):
        d.close()
        continue
    lh = d.gpc()["lh"]
    end_time = d.get(lh).get("components", {}).get("LevelHandler", {}).get("levelend_cutscenetime")
    check(d.pref(f"unlockLevelPref{mode}") == level + 1, f"{what}: unlock rises by one")
    check(d.pref("Coin") == 300, f"{what}: fresh install pays 300, got {d.pref('Coin')}")
    event = ["Road", "Tunnel", "House"][mode] + f"_Construction_Level_Completed_{level + 1}"
    events = d.cmd("events").get("events", [])
    check(events.count(event) == 1, f"{what}: one {event} in {events}")
    a = d.cmd("until jobDone_panel active 20")
    check(abs(a["realtime"] - t_done - end_time) <= 0.05, f"{what}: job-done after {end_time} s, got {a['realtime'] - t_done:.3f}")
    b = d.cmd("until levelcomplete_panel active 20")
    check(abs(b["realtime"] - a["realtime"] - 4.5) <= 0.05, f"{what}: results 4.5 s later, got {b['realtime'] - a['realtime']:.3f}")
    d.cmd("seconds 0.55")
    check(d.get("SoundManager_Script/Star").get("playing") is True, f"{what}: first star sound 0.5 s after the results")
    d.cmd("seconds 10")
    check(d.get("coinstext").get("text") == "0 2 0 0 ", f"{what}: coin figure {d.get('coinstext').get('text')!r}")
    check(d.pref("Coin") == 300, f"{what}: paid once")
    check(d.gpc().get("levelcompletecheck") is True, f"{what}: completion stays")
    if (mode, level) == (0, 0):
        # Next level from the results panel: the next index is stored and the scene reloads.
        loads = d.cmd("scene")
        d.cmd("click levelcomplete_panel/Game_Next")
        d.cmd("frames 3")
        check(d.pref("levelNo0") == 1, "Game_Next stores the next level index")
        check(d.cmd("scene").get("scene") == "Game_Play", "Game_Next reloads Game_Play")
        check(d.gpc().get("levelcompletecheck") is False, "the reloaded level starts afresh")
    d.close()

# Pause, resume, reset and restart on a level in play.
d = Driver(os.path.join(data_root, "commands"))
start(d, 0, 1)
d.cmd("press driving_controls/gas")
d.cmd("press driving_controls/right")
d.cmd("frames 60")
d.cmd("release driving_controls/right")
d.cmd("release driving_controls/gas")
d.cmd("click Game_Pause")
a = d.cmd("frames 2")
check(a.get("timeScale") == 0, "Game_Pause sets the time scale to 0")
check(d.get("pause_panel").get("active") is True, "Game_Pause shows pause_panel")
t0 = a["time"]
a = d.cmd("frames 30")
check(a["time"] == t0, "game time stands still while paused")
d.cmd("click pause_panel/Game_Resume")
a = d.cmd("frames 2")
check(a.get("timeScale") == 1, "Game_Resume sets the time scale back to 1")
check(d.get("pause_panel").get("active") is False, "Game_Resume hides pause_panel")
before = d.get("Dumper")
check(abs(before["euler"][1]) > 1.0, f"steering turned the dumper ({before['euler']})")
d.cmd("click ResetVehicle")
d.cmd("frames 0")
after = d.get("Dumper")
check(all(min(abs(x), abs(360 - x)) < 1.0 for x in after["euler"]), f"ResetVehicle: rotation {after['euler']}")
check(all(abs(p - q) < 0.3 for p, q in zip(before["position"], after["position"])), "ResetVehicle keeps the position")
d.cmd("click Game_Pause")
d.cmd("frames 2")
d.cmd("click pause_panel/Game_Restart")
a = d.cmd("frames 3")
check(a.get("timeScale") == 1, "Game_Restart sets the time scale back to 1")
check(d.gpc().get("current_level") == 1, "Game_Restart plays the same level")
d.close()

finish("level_complete")
PY
