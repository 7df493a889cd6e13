"""Shared by the driver scripts: one running `siteworks --headless --drive` and the checks."""
import json
import os
import subprocess
import sys

failures = []


def check(cond, what):
    """Records a failure instead of stopping, so one run reports everything that is off."""
    if not cond:
        failures.append(what)
    return cond


class Driver:
    def __init__(self, bin_path, data, *extra_args, windowed=False):
        """windowed: the game's window (offscreen, small), every frame drawn, instead of headless."""
        os.makedirs(data, exist_ok=True)
        mode = ["--window", "640x360"] if windowed else ["--headless"]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy") if windowed else None
        self.p = subprocess.Popen([bin_path, *mode, "--drive", "--data-dir", data, *extra_args],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)

    def cmd(self, line, want_ok=True):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()
        a = json.loads(self.p.stdout.readline().decode())
        if want_ok:
            check(a.get("ok") is True, f"{line}: {a.get('error')}")
        return a

    def get(self, path):
        return self.cmd("get " + path)

    def comp(self, path, name):
        return self.get(path).get("components", {}).get(name, {})

    def active(self, path):
        return self.cmd("get " + path, want_ok=False).get("activeInHierarchy") is True

    def text(self, path):
        return self.get(path).get("text")

    def gpc(self):
        return self.comp("GamePlayController", "GamePlayController")

    def pref(self, key):
        return self.cmd("pref get " + key).get("value")

    def realtime(self):
        return self.cmd("frames 0").get("realtime", 0)

    def close(self):
        self.cmd("quit")
        self.p.wait(timeout=30)


def finish(name):
    if failures:
        print(f"{name}: FAILED")
        for f in failures:
            print("  -", f)
        sys.exit(1)
    print(f"{name}: ok")
