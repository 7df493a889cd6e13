#!/usr/bin/env bash
# The driver's protocol: one line of well-formed JSON per command, refusals for bad input, frame
# timing answers, and stored settings carried from one process to the next through --data-dir.
# Usage: driver_basics.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: driver_basics.sh /path/to/siteworks}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

python3 - "$bin" "$data" <<'PY'
import json, subprocess, sys

bin_path, data = sys.argv[1], sys.argv[2]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

def drive(lines, extra=(), expect=None):
    """Pipes the lines (bytes) in; returns the parsed answers and the exit code."""
    stdin = b"".join(l + b"\n" for l in lines)
    p = subprocess.run([bin_path, "--headless", "--drive", "--data-dir", data, *extra],
                       input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
    out = p.stdout.split(b"\n")
    check(out[-1] == b"", "output ends with a newline")
    out = out[:-1]
    expect = len(lines) if expect is None else expect
    check(len(out) == expect, f"one answer per command: {expect} expected, {len(out)} answers")
    answers = []
    for raw in out:
        try:
            a = json.loads(raw.decode("utf-8"))
        except Exception as e:  # noqa: BLE001 - any parse failure is the finding
            failures.append(f"not JSON: {raw[:200]!r} ({e})")
            a = {}
        check(isinstance(a, dict) and isinstance(a.get("ok"), bool), f"answer has a boolean ok: {raw[:200]!r}")
        if isinstance(a, dict) and a.get("ok") is False:
            check(isinstance(a.get("error"), str) and a["error"], f"refusal carries a reason: {raw[:200]!r}")
        answers.append(a)
    return answers, p.returncode

def timed(a, what):
    for k in ("frames", "time", "realtime", "timeScale"):
        check(isinstance(a.get(k), (int, float)), f"{what}: answer carries {k}: {a}")

# ---- first process: bad input of every kind is refused and the run goes on -----------------
big_ok = "b" * 60000  # under the line cap
cmds = [
    (b"scene", True),
    (b"frames 30", True),
    (b"seconds 1", True),
    (b"frames 2 0.5", True),
    (b"no-such-command 1 2", False),
    (b"frames abc", False),
    (b"frames 12x", False),
    (b"frames -3", False),
    (b"frames 99999999999999999999999", False),
    (b"frames 1 nan", False),
    (b"seconds", False),
    (b"get No_Such_Object/#0", False),
    (b"get", False),
    (b"until No_Such_Object active 0.2", False),
    (b"click No_Such_Object", False),
    (b"x" * (1 << 20), False),              # a 1 MB line
    (b"pref get \xff\xfe\x80", False),       # bytes that are not UTF-8
    (b"scene \xc0\xaf", False),              # an overlong encoding
    (b"", False),
    (b"pref set-int coins 12345", True),
    (b"pref set-int too_big 2147483648", False),
    (b"pref set-int neg -2147483648", True),
    (b"pref set-string name Big Digger \xe2\x9c\x93", True),
    (("pref set-string big " + big_ok).encode(), True),
    (b"pref set-string gone x", True),
    (b"pref delete gone", True),
    (b"pref has coins", True),
    (b"events", True),
    (b"log", True),
    (b"telemetry fail", True),
    (b"ads state", True),
    (b"ads fill sometimes", False),
    (b"ads fail-first -1", False),
    (b"ads finish", False),                  # nothing on screen to finish
    (b"scene\r", True),                      # CRLF line ending
    (b"frames 1", True),
]
answers, rc = drive([c for c, _ in cmds])
check(rc == 0, f"end of input ends the run cleanly (exit {rc})")
for (c, want), a in zip(cmds, answers):
    check(a.get("ok") is want, f"{c[:60]!r}: ok should be {want}: {json.dumps(a)[:200]}")

by = {c: a for (c, _), a in zip(cmds, answers)}
check(by[b"scene"].get("scene") == "First", f"starts in the first scene: {by[b'scene']}")
for c in (b"frames 30", b"seconds 1", b"frames 2 0.5", b"frames 1"):
    timed(by[c], c.decode())
f30, s1, f2 = by[b"frames 30"], by[b"seconds 1"], by[b"frames 2 0.5"]
check(f30.get("frames", 0) - 1 == 30, f"frames counts every frame run (one start-up frame): {f30}")
check(abs(f30.get("realtime", 0) - 31 / 60) < 1e-4, f"each frame is 1/60 s of real time: {f30}")
check(s1.get("frames", 0) - f30.get("frames", 0) == 60, f"seconds 1 runs 60 frames: {s1}")
check(abs(f2.get("realtime", 0) - s1.get("realtime", 0) - 1.0) < 1e-4, f"frames N DT runs DT each: {f2}")
check(abs(f2.get("time", 0) - s1.get("time", 0) - 0.666) < 1e-3, f"game time clamps a frame at 0.333 s: {f2}")
check(f2.get("timeScale") == 1, f"time scale 1: {f2}")
check("line too long" in answers[15].get("error", ""), f"a 1 MB line is answered as too long: {answers[15]}")
check("UTF-8" in answers[16].get("error", ""), f"invalid bytes are named as such: {answers[16]}")
check(by[b"pref has coins"].get("value") is True, "pref has after set")
check(isinstance(by[b"events"].get("events"), list), "events is a list")
check(isinstance(by[b"log"].get("lines"), list), "log gives lines")

# ---- second process, same data dir: the store kept what the first wrote ----------------------
answers, rc = drive([b"pref get coins", b"pref get neg", b"pref get name", b"pref get big", b"pref get gone",
                     b"pref has gone", b"pref get never_set", b"quit", b"scene"], expect=8)
check(rc == 0, f"quit ends the run cleanly (exit {rc})")
vals = [a.get("value", "<absent>") for a in answers]
check(vals[0] == 12345, f"int read back: {vals[0]!r}")
check(vals[1] == -2147483648, f"lowest int read back: {vals[1]!r}")
check(vals[2] == "Big Digger \u2713", f"string read back with its spaces: {vals[2]!r}")
check(vals[3] == big_ok, "a long string read back whole")
check(vals[4] is None, f"deleted key reads null: {vals[4]!r}")
check(vals[5] is False, f"deleted key is gone: {vals[5]!r}")
check(vals[6] is None, f"missing key reads null: {vals[6]!r}")

# ---- third process: the world as the driver shows it -----------------------------------------
cmds = [b"get SoundManager_Script/#0", b"device memory 3072", b"device", b"clock zone Europe/Berlin",
        b"clock set 2026-03-29T01:59:30", b"clock advance 60", b"clock", b"clock zone ../etc/passwd",
        b"pref set-int modeId 0", b"pref set-int levelNo0 0", b"load Game_Play", b"frames 2", b"find tag:body",
        b"get driving_camera_rig/#0/#0", b"get Excavator", b"until ok_dialogue_btn active 0.1",
        b"device background", b"device foreground", b"frames 1"]
answers, rc = drive(cmds)
by = dict(zip(cmds, answers))
world = {"active", "activeInHierarchy", "tag", "children", "position", "euler", "localPosition", "localEuler",
         "components"}
for c in (b"get SoundManager_Script/#0", b"get driving_camera_rig/#0/#0", b"get Excavator"):
    missing = world - set(by[c])
    check(not missing, f"{c.decode()}: world fields present, missing {sorted(missing)}")
    for k in ("position", "euler", "localPosition", "localEuler"):
        v = by[c].get(k)
        check(isinstance(v, list) and len(v) == 3, f"{c.decode()}: {k} is three numbers: {v}")
channel = by[b"get SoundManager_Script/#0"]
check(all(k in channel for k in ("clip", "playing", "mute")), f"an audio source shows clip, playing, mute: {channel}")
camera = by[b"get driving_camera_rig/#0/#0"]
check(all(k in camera for k in ("enabled", "fov", "far")), f"a camera shows enabled, fov, far: {camera}")
check(camera.get("far") == 250, f"3072 MB gives the player camera a far distance of 250: {camera.get('far')}")
check(by[b"get Excavator"].get("kinematic") is True, f"the vehicle waits frozen: {by[b'get Excavator']}")
check(by[b"device"].get("memory") == 3072, f"device memory override read back: {by[b'device']}")
for k in ("screen", "resolution", "quality", "targetFrameRate"):
    check(k in by[b"device"], f"device shows {k}")
clock = by[b"clock"]
check(clock.get("local") == "2026-03-29T03:00:30" and clock.get("utc") == "2026-03-29T01:00:30",
      f"the clock crosses the spring change in Berlin: {clock}")
check(by[b"clock zone ../etc/passwd"].get("ok") is False, "a zone name that leaves the zone folder is refused")
check(any(p.endswith("Excavator") or "/Excavator/" in p for p in by[b"find tag:body"].get("paths", [])),
      f"find tag: names the vehicle's body: {by[b'find tag:body']}")
check(by[b"until ok_dialogue_btn active 0.1"].get("ok") is False, "until times out with ok:false")
check(by[b"frames 1"].get("timeScale") == 1, "going to the background leaves the time scale alone")

# ---- command line -------------------------------------------------------------------------
# Without --headless the driver runs the windowed game, or headless with one line when there is
# no display: either way the answers are the same protocol.
p = subprocess.run([bin_path, "--drive", "--data-dir", data], input=b"scene\n", stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE, timeout=60, env={**__import__("os").environ, "SDL_AUDIODRIVER": "dummy"})
lines = p.stdout.split(b"\n")
check(p.returncode == 0 and len(lines) == 2 and json.loads(lines[0]).get("ok") is True,
      f"without --headless: one answer, exit 0 ({p.returncode}, {p.stdout[:80]!r})")
p = subprocess.run([bin_path, "--headless", "--drive", "--seed", "x1"], input=b"", stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE, timeout=60)
check(p.returncode == 2 and p.stdout == b"", f"a bad --seed is refused ({p.returncode})")

if failures:
    print("driver_basics: FAILED", file=sys.stderr)
    for f in failures:
        print("  - " + f, file=sys.stderr)
    sys.exit(1)
print("driver_basics: all checks passed")
PY
