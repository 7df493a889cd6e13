#!/usr/bin/env bash
# A player with a gamepad alone, through the driver's virtual pad: from the main menu to a
# level's OK by the d-pad and A only (the daily bonus closed, PLAY, a job, a level, the garage's
# PLAY, the objective's OK), the level driven to completion by the triggers and the left stick
# with A for the drill, the results panel worked by the ring; Start, Back and the shoulders on the
# dumper; then, in a level in play, the pad
# pulled out pauses it, the ring works the pause panel and the settings page (B goes back), and a
# volume moved by the d-pad is kept. The menu part and the pull-out run again in the offscreen
# window, where the pad is an SDL virtual joystick: the same script drives both.
# Usage: gamepad.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: gamepad.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import math, os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver, check, failures, finish

bin_path, data_root = sys.argv[1], sys.argv[2]


class Pad:
    def __init__(self, d, tag):
        self.d, self.tag = d, tag

    def focus(self):
        return self.d.comp("SettingsOverlay", "FocusRing").get("focused") or ""

    def press(self, button, wait=45):
        self.d.cmd(f"pad button {button} down")
        self.d.cmd("frames 2")
        self.d.cmd(f"pad button {button} up")
        self.d.cmd(f"frames {wait}")

    def move_to(self, name, direction, tries=8):
        """The d-pad pressed towards `name` until the ring is on it."""
        for _ in range(tries):
            if self.focus().endswith(name):
                return True
            self.press(direction)
        return check(self.focus().endswith(name), f"{self.tag}: ring reaches {name}, is on {self.focus()}")

    def choose(self, name, direction="dpright", wait=45):
        if self.move_to(name, direction):
            self.press("a", wait)


def fresh(name, windowed=False):
    d = Driver(bin_path, os.path.join(data_root, name), "--clock", "2024-05-10T12:00:00", "--tz", "UTC",
               windowed=windowed)
    for line in ["pref set-int ConsentAccepted 1", "pref set-int Avatar 1", "pref set-string name Dana",
                 "ads fill none", "load Main_Menu", "seconds 2", "pad attach", "frames 5"]:
        d.cmd(line)
    return d, Pad(d, name)


def menu_to_ok(d, pad):
    """Main menu to the objective's OK of tunnel level 1 by the d-pad and A alone."""
    check(pad.focus().endswith("CloseBonus"), f"{pad.tag}: the ring starts on the bonus's CLOSE: {pad.focus()}")
    pad.press("a")
    check(not d.active("dailyBonusUIObject"), f"{pad.tag}: A closed the daily bonus")
    pad.choose("PlayButton", "dpup")
    check(d.active("modeselection"), f"{pad.tag}: PLAY by A opens the jobs")
    pad.choose("ModeSelection_1", "dpright")
    check(d.active("levelselection"), f"{pad.tag}: the tunnel job by A opens its levels")
    d.cmd("seconds 6.5")  # the list fills and glides back to level 1
    pad.choose("LevelSelected_0", "dpleft", 90)
    check(d.active("vehicleselection"), f"{pad.tag}: level 1 by A opens the garage")
    pad.choose("VehicleSelectionPlay", "dpright", 60)
    d.cmd("until ok_dialogue_btn active 40")
    check(d.cmd("scene")["scene"] == "Game_Play", f"{pad.tag}: the garage's PLAY by A loads the level")
    d.cmd("frames 5")
    check(pad.focus().endswith("ok_dialogue_btn"), f"{pad.tag}: the ring is on the objective's OK: {pad.focus()}")
    pad.press("a", 10)
    check(not d.active("ok_dialogue_btn") and d.active("driving_controls"), f"{pad.tag}: OK by A starts the level")
    check(pad.focus() == "", f"{pad.tag}: no ring while driving")


def drive_to_completion(d):
    """Triggers and the left stick to the marked rock, A for the drill, the right stick lowering it."""
    vehicle = d.gpc().get("current_vehicle")
    rock = [p for p in d.cmd("find tag:tutorial")["paths"] if p.endswith("/tutorial")]
    if not check(vehicle and rock, "a machine and a rock to drill"):
        return
    target = d.get(rock[0])["position"]
    d.cmd("pad axis righttrigger 1")
    for _ in range(200):
        g = d.get(vehicle)
        p, yaw = g["position"], g["euler"][1]
        dx, dz = target[0] - p[0], target[2] - p[2]
        if math.hypot(dx, dz) < 5.5:
            break
        err = (math.degrees(math.atan2(dx, dz)) - yaw + 180) % 360 - 180
        d.cmd(f"pad axis leftx {max(-1.0, min(1.0, err / 20)):.2f}")
        d.cmd("frames 5")
    check(d.get("driving_controls/gas")["components"]["HoldControl"].get("pressed") is True,
          "the right trigger holds the gas pedal")
    d.cmd("pad axis righttrigger 0")
    d.cmd("pad axis leftx 0")
    d.cmd("pad axis lefttrigger 1")
    d.cmd("frames 40")
    d.cmd("pad axis lefttrigger 0")
    d.cmd("pad button a down")
    d.cmd("frames 2")
    d.cmd("pad button a up")
    for _ in range(60):
        if d.gpc().get("levelcompletecheck"):
            break
        d.cmd("pad axis righty 1")
        d.cmd("frames 10")
    d.cmd("pad axis righty 0")
    check(d.gpc().get("levelcompletecheck") is True, "the pad alone completed the level")
    check(d.cmd("device")["vibrations"] >= 1, "a buzz on completion")


# --- headless: the whole road ---------------------------------------------------------------------
d, pad = fresh("headless")
menu_to_ok(d, pad)
drive_to_completion(d)
d.cmd("until levelcomplete_panel active 30")
d.cmd("seconds 12")  # the stars and the coins count up
check(pad.focus().startswith("Canvas/levelcomplete_panel/"), f"the ring works the results: {pad.focus()}")
pad.choose("Game_Next", "dpright", 30)
check(d.pref("levelNo1") == 1, "NEXT by A stores the next level")
d.cmd("until ok_dialogue_btn active 40")
d.cmd("frames 5")
pad.press("a", 10)

# The pad pulled out mid-level pauses it; plugged in again, the ring works the pause panel.
d.cmd("pad axis righttrigger 1")
d.cmd("frames 30")
d.cmd("pad detach")
a = d.cmd("frames 3")
check(a.get("timeScale") == 0 and d.active("pause_panel"), "pulling the pad out mid-level pauses it")
check(d.get("driving_controls/gas")["components"]["HoldControl"].get("pressed") is False, "and lets go of the gas")
d.cmd("pad attach")
d.cmd("frames 5")
check(pad.focus().startswith("Canvas/pause_panel/"), f"the ring is on the pause panel: {pad.focus()}")
pad.choose("SettingsButton", "dpup")
check(d.active("SettingsPanel"), "the gear by A opens the settings over the pause panel")
pad.move_to("music_minus", "dpup")
pad.move_to("music_slider", "dpright")
pad.press("dpleft", 5)
pad.press("dpleft", 5)
check(d.cmd("settings")["settings"]["music"] == 90, "the d-pad moves the music slider by steps of 5")
pad.press("b", 10)
check(not d.active("SettingsPanel") and d.active("pause_panel"), "B closes the settings, back to the pause panel")
pad.press("b", 10)
a = d.cmd("frames 2")
check(not d.active("pause_panel") and a.get("timeScale") == 1, "B on the pause panel resumes")
d.close()
d = Driver(bin_path, os.path.join(data_root, "headless"))
check(d.cmd("settings")["settings"]["music"] == 90, "the volume is kept after a restart")
d.close()

# --- the pad's play buttons on the dumper: Start pauses and resumes, Back resets, the shoulders
# tip the bed --------------------------------------------------------------------------------------
d = Driver(bin_path, os.path.join(data_root, "buttons"))
for line in ["pref set-int modeId 0", "pref set-int levelNo0 1", "load Game_Play", "frames 1", "pad attach",
             "until ok_dialogue_btn active 30", "frames 5"]:
    d.cmd(line)
pad = Pad(d, "buttons")
pad.press("a", 10)
pad.press("start", 5)
check(d.active("pause_panel"), "Start pauses")
pad.press("start", 5)
check(not d.active("pause_panel"), "Start resumes")
d.cmd("pad axis righttrigger 1")
d.cmd("pad axis leftx 1")
d.cmd("frames 60")
d.cmd("pad axis righttrigger 0")
d.cmd("pad axis leftx 0")
turned = d.get("Dumper")["euler"][1]
check(5 < turned < 90, f"the left stick steers while the trigger drives (yaw {turned})")
pad.press("back", 3)
yaw = d.get("Dumper")["euler"][1]
check(min(yaw, 360 - yaw) < 2, f"Back resets the machine (yaw {yaw})")
d.cmd("pad button rightshoulder down")
d.cmd("frames 20")
check(d.gpc().get("mouseY") == 1, "the right shoulder tips the bed up, as its pad does")
d.cmd("pad button rightshoulder up")
d.close()

# --- the roller: A, the drill's button, works the roller's vibration switch instead ----------------
d = Driver(bin_path, os.path.join(data_root, "roller"))
for line in ["pref set-int modeId 0", "pref set-int levelNo0 3", "load Game_Play", "frames 1", "pad attach",
             "until ok_dialogue_btn active 30", "frames 5"]:
    d.cmd(line)
pad = Pad(d, "roller")
pad.press("a", 10)  # the objective's OK: the ring's press, which must not also reach the switch beside it
check(d.gpc().get("part_on") is False, "the A that answers the objective leaves the roller's vibration off")
pad.press("a", 5)
check(d.gpc().get("part_on") is True, "A works the roller's vibration switch")
pad.press("a", 5)
check(d.gpc().get("part_on") is False, "and back again")
d.close()

# --- the same in the window, the pad an SDL virtual joystick ------------------------------------
d, pad = fresh("windowed", windowed=True)
menu_to_ok(d, pad)
d.cmd("pad axis righttrigger 1")
d.cmd("frames 30")
check(d.get("driving_controls/gas")["components"]["HoldControl"].get("pressed") is True, "windowed: the trigger drives")
d.cmd("pad detach")
a = d.cmd("frames 3")
check(a.get("timeScale") == 0 and d.active("pause_panel"), "windowed: pulling the pad out pauses the level")
d.close()

finish("gamepad")
PY
