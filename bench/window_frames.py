#!/usr/bin/env python3
"""The game's own window, driven: frame times of the menu (each page and panel open) and of
every level in play with the gas held, the first frame after each scene opens, and the peak
resident memory, all from the driver's round trips (`frames 1` is one frame drawn and presented;
the pipe adds a few microseconds). Run it with a display, as a player's game runs:

    Xvfb :93 -screen 0 1920x1080x24 &
    DISPLAY=:93 LP_NUM_THREADS=2 taskset -c 13,14 bench/window_frames.py build/app/siteworks 1920x1080

    bench/window_frames.py SITEWORKS WxH [--frames N] [--only menu|menu:PAGE|MODE:LEVEL]... [--shots DIR]

--shots saves each case's last frame as DIR/CASE.png, to see what was measured.

The memory is set to 4096 MB (a 4 GB phone's quality by the menu's own rule) before the menu
opens, and the simulated ad network fills nothing, so no full-screen ad hides what is measured. Prints one line per case: fps, mean, p99 and worst ms; then the first-frame lines and
the peak resident set (VmHWM) of the game process.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

PAGES = ["bonus", "modes", "levels", "garage", "profile", "avatar"]
LEVELS = [(m, l) for m in range(3) for l in range(9)]


class Game:
    def __init__(self, bin_path, size, data):
        env = dict(os.environ)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.p = subprocess.Popen([bin_path, "--drive", "--window", size, "--data-dir", data], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)

    def cmd(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()
        return json.loads(self.p.stdout.readline())

    def timed(self, line):
        t = time.perf_counter()
        a = self.cmd(line)
        return (time.perf_counter() - t) * 1000.0, a

    def active(self, path):
        return self.cmd("get " + path).get("activeInHierarchy") is True

    def until(self, path, seconds=30):
        return self.cmd(f"until {path} active {seconds}").get("ok") is True

    def hwm_mb(self):
        with open(f"/proc/{self.p.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    def close(self):
        self.cmd("quit")
        self.p.wait(timeout=60)


def measure(g, n):
    if g.cmd("ads state").get("showing"):
        g.cmd("ads close")
        g.cmd("frames 30")
    ms = sorted(g.timed("frames 1")[0] for _ in range(n))
    mean = sum(ms) / len(ms)
    return 1000.0 / mean, mean, ms[min(len(ms) - 1, int(len(ms) * 0.99))], ms[-1]


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    bin_path, size = args[0], args[1]
    frames, only, shots = 300, [], ""
    i = 2
    while i < len(args):
        if args[i] == "--frames":
            frames = int(args[i + 1])
            i += 2
        elif args[i] == "--shots":
            shots = os.path.abspath(args[i + 1])
            os.makedirs(shots, exist_ok=True)
            i += 2
        elif args[i] == "--only":
            only.append(args[i + 1])
            i += 2
        else:
            print(f"unknown argument {args[i]}")
            return 2
    wanted = lambda key: not only or key in only
    failed = 0
    with tempfile.TemporaryDirectory() as data:
        g = Game(bin_path, size, data)
        g.cmd("device memory 4096")
        # No full-screen ads: one over the page would be measured instead of the page.
        g.cmd("ads fill none")
        for k, v in (("ConsentAccepted", 1), ("Avatar", 1)):
            g.cmd(f"pref set-int {k} {v}")
        g.cmd("pref set-string name Dana")
        first = {}
        t0 = time.perf_counter()
        g.cmd("load Main_Menu")
        first["menu load"] = (time.perf_counter() - t0) * 1000.0
        first["first menu frame"] = g.timed("frames 1")[0]
        first["second menu frame"] = g.timed("frames 1")[0]
        g.cmd("frames 120")
        quality = g.cmd("device").get("quality")
        print(f"window {size}, quality {quality}")
        print(f"{'case':<18} {'fps':>7} {'mean ms':>8} {'p99 ms':>8} {'worst ms':>8}")

        def row(key, r):
            label = key.replace(":", " ") if key.startswith("menu") else "mode {} level {}".format(*key.split(":"))
            print(f"{label:<18} {r[0]:7.1f} {r[1]:8.2f} {r[2]:8.2f} {r[3]:8.2f}", flush=True)
            if shots:
                g.cmd(f"screenshot {shots}/{key.replace(':', '-')}.png")

        cases = [("menu", "")] + [("menu:" + p, p) for p in PAGES]
        for key, page in cases:
            if not wanted(key):
                continue
            # The avatar chooser is what a player without an avatar meets at the menu's start.
            g.cmd(f"pref set-int Avatar {0 if page == 'avatar' else 1}")
            g.cmd("load Main_Menu")
            # The daily bonus comes up a moment after the menu opens, on every visit that day.
            bonus_open = g.until("dailyBonusUIObject", 10)
            if page == "bonus":
                if not bonus_open:
                    print("menu bonus: the daily bonus is not showing")
                    failed += 1
                    continue
            else:
                if bonus_open:
                    g.cmd("click CloseBonus")
                    g.cmd("frames 30")
                if page in ("modes", "levels", "garage"):
                    g.cmd("click PlayButton")
                    g.cmd("frames 30")
                if page in ("levels", "garage"):
                    g.cmd("click ModeSelection_0")
                    g.cmd("frames 30")
                if page == "garage":
                    g.cmd("click LevelSelected_0")
                    g.cmd("frames 30")
                if page == "profile":
                    g.cmd("click UserProfile")
                g.cmd("frames 30")
            row(key, measure(g, frames))
        for m, l in LEVELS:
            key = f"{m}:{l}"
            if not wanted(key):
                continue
            g.cmd(f"pref set-int modeId {m}")
            g.cmd(f"pref set-int levelNo{m} {l}")
            t0 = time.perf_counter()
            g.cmd("load Game_Play")
            load = (time.perf_counter() - t0) * 1000.0
            next_frame = g.timed("frames 1")[0]
            if key == "0:0" or "level load" not in first:
                first["level load"], first["first level frame"] = load, next_frame
            if not g.until("ok_dialogue_btn", 60):
                print(f"mode {m} level {l}: never reached play")
                failed += 1
                continue
            g.cmd("click ok_dialogue_btn")
            g.cmd("press driving_controls/gas")
            g.cmd("press driving_controls/left")
            g.cmd("frames 60")
            row(key, measure(g, frames))
            g.cmd("release driving_controls/left")
            g.cmd("release driving_controls/gas")
        for k, v in first.items():
            print(f"{k:<18} {v:8.1f} ms")
        print(f"peak resident      {g.hwm_mb():8.1f} MB")
        g.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
