#!/usr/bin/env python3
"""Resident memory over one long session: plays level after level in one driver process
(the level's start, the autoplay player to its completion, back to the menu) and prints the
resident set every STEP levels and the growth per level over the second half, where start-up
allocations and caches have settled.

    bench/long_session.py BUILD/app/siteworks [LEVELS=2000] [STEP=200]
"""
import json
import subprocess
import sys
import tempfile


def main():
    bin_path = sys.argv[1]
    levels = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    step = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    with tempfile.TemporaryDirectory() as data:
        p = subprocess.Popen([bin_path, "--headless", "--drive", "--data-dir", data], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def cmd(line):
            p.stdin.write((line + "\n").encode())
            p.stdin.flush()
            return json.loads(p.stdout.readline())

        def rss_kb():
            with open(f"/proc/{p.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
            return 0

        samples = []
        cmd("frames 1")
        for i in range(levels + 1):
            if i % step == 0:
                samples.append((i, rss_kb()))
                print(f"level {i:6d}  rss {samples[-1][1] / 1024:7.2f} MB", flush=True)
            if i == levels:
                break
            # Road levels 0 and 1 in turn: the same work each time, so growth is what is kept.
            cmd("pref set-int modeId 1")
            cmd(f"pref set-int levelNo1 {i % 2}")
            cmd("load Game_Play")
            a = cmd("autoplay")
            if a.get("result") != "completed":
                print(f"level {i}: {a}", file=sys.stderr)
                return 1
            cmd("load Main_Menu")
        cmd("quit")
        p.wait(timeout=60)
    half = [s for s in samples if s[0] >= levels // 2]
    per = (half[-1][1] - half[0][1]) * 1024 / max(1, half[-1][0] - half[0][0])
    print(f"growth over levels {half[0][0]}..{half[-1][0]}: {per:.0f} bytes per level")
    return 0


if __name__ == "__main__":
    sys.exit(main())
