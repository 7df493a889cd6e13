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
    p = subprocess.run([bin_path, "--headless", "--autoplay", "--data-dir", data, *args],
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
check(len(seen) >= 6, f"all levels: at least two levels per mode, got {seen}")
check(sorted(seen) == seen and len(set(seen)) == len(seen), f"all levels: each once, in order: {seen}")
check({m for m, _ in seen} == {0, 1, 2}, f"all levels: every mode: {seen}")
check(all(m.group(3) == "completed" for m in played if m), f"all levels: all completed: {lines}")
check(lines[-1:] == [f"{len(seen)} passed, 0 failed"], f"all levels: summary {lines[-1:]}")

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
