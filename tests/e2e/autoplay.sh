#!/usr/bin/env bash
# The autoplay player end to end: `--autoplay --mode 0 --level 0` from an empty data dir goes
# through the consent gate and the menu and completes the level; the whole run completes every
# level with one line each and a summary; the driver's `autoplay` finishes a level and answers
# its result and game seconds; bad options exit with 2.
# Usage: autoplay.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: autoplay.sh /path/to/siteworks}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$bin" "$work" <<'PY'
import json, os, re, subprocess, sys

bin_path, work = sys.argv[1], sys.argv[2]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)
    return cond

line_re = re.compile(r"^mode (\d) level (\d) (completed|timeout|no level|not started) (\d+\.\d\d)$")

def autoplay(name, *args):
    data = os.path.join(work, name)
    # Strict: an error line in the log ends the run with status 4 and fails the check on its status.
    p = subprocess.run([bin_path, "--headless", "--autoplay", "--data-dir", data, "--strict", *args],
                       capture_output=True, text=True, timeout=600)
    return p.returncode, p.stdout.splitlines(), p.stderr

# One level, from an empty data dir.
rc, lines, err = autoplay("one", "--mode", "0", "--level", "0")
check(rc == 0, f"one level: exit {rc}; stderr tail: {err[-400:]}")
check(len(lines) == 2, f"one level: two lines, got {lines}")
if lines:
    m = line_re.match(lines[0])
    if check(m is not None, f"one level: line format: {lines[0]!r}"):
        check(m.group(1, 2, 3) == ("0", "0", "completed"), f"one level: {lines[0]!r}")
        secs = float(m.group(4))
        check(4 < secs < 600, f"one level: game seconds {secs} past the opening cutscene and under the limit")
check(lines[-1:] == ["1 passed, 0 failed"], f"one level: summary {lines[-1:]}")

# Every level of every mode.
rc, lines, err = autoplay("all")
check(rc == 0, f"all levels: exit {rc}; lines {lines}")
played = [line_re.match(l) for l in lines[:-1]]
check(all(played), f"all levels: line format {lines}")
seen = [(int(m.group(1)), int(m.group(2))) for m in played if m]
check(seen == [(m, l) for m in range(3) for l in range(9)], f"all levels: nine a mode, each once, in order: {seen}")
check(all(m.group(3) == "completed" for m in played if m), f"all levels: all completed: {lines}")
check(lines[-1:] == ["27 passed, 0 failed"], f"all levels: summary {lines[-1:]}")
# What the run left behind: every mode open to its end, the coins of a fresh install, 27 level
# rewards and the one daily bonus it claimed (the first entry), and the analytics log naming each
# level as it was started and completed, in order.
import sqlite3
db = sqlite3.connect(os.path.join(work, "all", "prefs.db"))
prefs = dict(db.execute("select key, value from prefs"))
for m in range(3):
    check(prefs.get(f"unlockLevelPref{m}") == 9, f"all levels: unlockLevelPref{m} = {prefs.get(f'unlockLevelPref{m}')}")
check(prefs.get("DAILY_BONUS_NUMBER_") == 1, f"all levels: one daily bonus claimed: {prefs.get('DAILY_BONUS_NUMBER_')}")
check(prefs.get("Coin") == 100 + 27 * 200 + 100, f"all levels: Coin {prefs.get('Coin')}")
log = [n for (n,) in sqlite3.connect(os.path.join(work, "all", "telemetry.db")).execute("select name from events order by rowid")]
names = ["Road", "Tunnel", "House"]
want = [f"{names[m]}_Construction_Level_{what}_{l + 1}" for m in range(3) for l in range(9) for what in ("Started", "Completed")]
got = [n for n in log if "_Construction_Level_Started_" in n or "_Construction_Level_Completed_" in n]
check(got == want, f"all levels: started and completed events in order: {got}")

# Bad options.
for args in (["--mode", "3"], ["--mode", "x"], ["--level", "-1"], ["--mode", "0", "--level", "9"]):
    rc, lines, err = autoplay("bad", *args)
    check(rc == 2 and lines == [] and err.strip() != "", f"{args}: exit 2 with a reason, got {rc} {lines}")

# The driver's command: finish a level, then the level stays completed.
p = subprocess.Popen([bin_path, "--headless", "--drive", "--data-dir", os.path.join(work, "drive")],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
def cmd(line):
    p.stdin.write(line + "\n"); p.stdin.flush()
    return json.loads(p.stdout.readline())
a = cmd("autoplay")
check(a.get("ok") is True and a.get("result") == "no level" and a.get("seconds") == 0, f"autoplay in the first scene: {a}")
cmd("pref set-int modeId 2")
cmd("pref set-int levelNo2 0")
cmd("load Game_Play")
a = cmd("autoplay 3")
check(a.get("result") == "timeout" and abs(a.get("seconds", 0) - 3) < 0.05, f"autoplay 3: {a}")
a = cmd("autoplay")
check(a.get("ok") is True and a.get("result") == "completed", f"autoplay: {a}")
t0 = a.get("time", 0)
gpc = cmd("get GamePlayController")["components"]["GamePlayController"]
check(gpc.get("levelcompletecheck") is True, "autoplay: the level is completing")
bar = cmd("get " + gpc["progress_bar"])
check(bar.get("value") == bar.get("max"), f"autoplay: the bar is full: {bar.get('value')} of {bar.get('max')}")
a = cmd("autoplay")
check(a.get("result") == "completed" and a.get("seconds") == 0 and a.get("time") == t0,
      f"autoplay on a completed level hands back at once: {a}")
a = cmd("autoplay x")
check(a.get("ok") is False, f"autoplay x refused: {a}")
cmd("quit")
p.wait(timeout=30)

if failures:
    print("autoplay: FAILED")
    for f in failures:
        print("  -", f)
    sys.exit(1)
print("autoplay: ok")
PY
