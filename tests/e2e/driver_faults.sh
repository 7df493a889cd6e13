#!/usr/bin/env bash
# What the runner and the driver refuse rather than take silently: empty option values, the
# autoplay's options beside --drive, a clock the zone cannot represent; drags of what is not a
# control, and typing into a part of an input field (it takes the typing and answers its text);
# a second game on a data folder in use.
# Usage: driver_faults.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: driver_faults.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$data" <<'PY'
import os, subprocess, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from driverlib import Driver, check, finish

bin_path, data = sys.argv[1], sys.argv[2]

# ---- command line: (arguments, exit code) ------------------------------------------------------
cases = [
    (["--clock", ""], 2),
    (["--tz", ""], 2),
    (["--data-dir", ""], 2),
    (["--mode", "1"], 2),
    (["--level", "0"], 2),
    (["--tz", "Etc/GMT+12", "--clock", "9999-12-31T23:59:59"], 2),
    (["--tz", "Etc/GMT-12", "--clock", "9999-12-31T23:59:59"], 0),
    (["--tz", "Etc/GMT+12", "--clock", "9999-12-31T11:59:59"], 0),
]
for args, want in cases:
    full = [bin_path, "--headless", "--drive", *args]
    if "--data-dir" not in args:
        full += ["--data-dir", data]
    p = subprocess.run(full, input=b"quit\n", stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(p.returncode == want, f"{args}: exit {p.returncode}, {want} expected ({p.stderr[-200:]!r})")
    if want == 2:
        check(p.stdout == b"" and p.stderr.count(b"siteworks: ") == 1, f"{args}: one line on stderr, nothing on stdout")

# ---- one game per data folder: a second start says so and ends with its own status -----------
first = Driver(bin_path, data)
first.cmd("pref set-int Coin 700")
for mode in (["--drive"], ["--autoplay", "--mode", "1", "--level", "0"]):
    p = subprocess.run([bin_path, "--headless", *mode, "--data-dir", data], input=b"pref set-int Coin 1\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(p.returncode == 3 and b"already running" in p.stderr and p.stdout == b"",
          f"{mode}: a second game on the folder is refused (exit {p.returncode}, {p.stderr[-200:]!r})")
check(first.pref("Coin") == 700, "the second start wrote nothing")
first.close()
p = subprocess.run([bin_path, "--headless", "--drive", "--data-dir", data], input=b"quit\n",
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
check(p.returncode == 0, f"once the first game has ended the folder is free again (exit {p.returncode})")

# ---- commands ----------------------------------------------------------------------------------
d = Driver(bin_path, os.path.join(data, "fresh"), "--clock", "2024-05-10T12:00:00", "--tz", "UTC")
d.cmd("ads fill none")
d.cmd("until ConsentScript/consentDailouge active 2")
d.cmd("click ConsentScript/consentDailouge/Yes")
d.cmd("until avatarPanel active 5")
d.cmd("click ChooseAvatar_3")

typed = d.cmd("type avatarnameField/Placeholder Pat Paver")
check(typed.get("text") == "Pat Paver", f"typing into the field's placeholder types into the field: {typed}")
check(d.get("avatarnameField").get("text") == "Pat Paver", "the field holds the text")
for target in ["Sun", "selectedAvatarPanel", "MainMenuHandler"]:
    a = d.cmd(f"drag {target} 100 0 5", want_ok=False)
    check(a.get("ok") is False and a.get("error") == "not a control", f"drag {target} refused: {a}")
frames = d.cmd("frames 0")["frames"]
a = d.cmd("drag Sun 100 0 5", want_ok=False)
check(d.cmd("frames 0")["frames"] == frames, "a refused drag runs no frames")

d.cmd("clock zone Etc/GMT+12")
before = d.cmd("clock")
a = d.cmd("clock set 9999-12-31T23:59:59", want_ok=False)
check(a.get("ok") is False and "representable" in a.get("error", ""), f"a moment past the calendar is refused: {a}")
check(d.cmd("clock")["local"] == before["local"], "the refused set leaves the clock alone")
check(d.cmd("clock set 9999-12-31T11:59:59").get("local") == "9999-12-31T11:59:59", "the last moment is taken")
d.close()
finish("driver_faults")
PY
