"""Shared by the driver scripts: one running `siteworks --headless --drive` and the checks.

Every game is started strict (`--strict`): an error line in its log that the script did not declare
(`expect_errors`, passed on as `--expect-error`) ends it with status 4, and finish() reports it with
the lines, so a wiring mistake fails the script instead of passing as a skipped step."""
import json
import os
import subprocess
import sys
import tempfile

failures = []
KEXIT_STRICT = 4
_games = []  # every Driver started, so finish() can read how each ended


def strict_args(expect_errors=()):
    """The command-line words that make a run strict, with the error lines it provokes on purpose."""
    out = ["--strict"]
    for e in expect_errors:
        out += ["--expect-error", e]
    return out


def check(cond, what):
    """Records a failure instead of stopping, so one run reports everything that is off."""
    if not cond:
        failures.append(what)
    return cond


class Driver:
    def __init__(self, bin_path, data, *extra_args, windowed=False, expect_errors=()):
        """windowed: the game's window (offscreen, small), every frame drawn, instead of headless.
        expect_errors: texts of the error lines the script provokes on purpose."""
        os.makedirs(data, exist_ok=True)
        mode = ["--window", "640x360"] if windowed else ["--headless"]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy") if windowed else None
        self.start([bin_path, *mode, "--drive", "--data-dir", data, *extra_args, *strict_args(expect_errors)], env)

    def start(self, argv, env=None):
        """Starts the game; its stderr goes to a file that finish() reads when the run was not strict-clean."""
        self.err = tempfile.TemporaryFile()
        self.p = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err)
        _games.append(self)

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


def _strict_report(d):
    """The run's unexpected error lines, as the game printed them at its end."""
    d.err.seek(0)
    text = d.err.read().decode(errors="replace")
    at = text.rfind("siteworks: strict run:")
    return text[at:].strip() if at >= 0 else "(no report)"


def finish(name):
    for d in _games:
        if d.p.poll() is None:
            try:
                d.p.stdin.close()
            except OSError:
                pass
            try:
                d.p.wait(timeout=60)
            except subprocess.TimeoutExpired:
                d.p.kill()
                d.p.wait()
        if d.p.returncode == KEXIT_STRICT:
            failures.append("strict: the game logged error lines nobody expected:\n    " +
                            _strict_report(d).replace("\n", "\n    "))
    if failures:
        print(f"{name}: FAILED")
        for f in failures:
            print("  -", f)
        sys.exit(1)
    print(f"{name}: ok")
