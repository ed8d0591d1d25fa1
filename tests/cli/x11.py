"""Running a program on a real X11 display (Xvfb) with its frames advanced by
clicks: the one way every program test does it.

A test that imports this module holds the ctest resource lock "x11" (see
tests/CMakeLists.txt), so no two X11 tests start servers side by side. The
server is started on a display it chooses itself (-displayfd) and never
resets (-noreset: a server resets when its last client leaves, and a client
that connects while it does may be refused; the program connects right
after the display was asked, and again after its own first look at it), the
display is asked until it answers, and a server that does not come up, or
that the program cannot open, is replaced by a fresh one. When no display
can be had the test fails: it never skips.
"""
import os
import shutil
import subprocess
import time

ATTEMPTS = 4
# Texts that mean the display, not the program, failed: the workstation open
# of the suite and NCAR's own X11 driver.
DISPLAY_FAILURES = ("can't open the X11 window", "error opening display", "cannot open display")


class XUnavailable(AssertionError):
    """No X display could be started: a test failure, never a skip."""


def _require_tools():
    missing = [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
    if missing:
        raise XUnavailable("X11 tests need %s (Debian packages xvfb, xdotool)" % " and ".join(missing))


def _answers(env, timeout=20.0):
    """True once a client can talk to the display."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.strip():
            return True
        time.sleep(0.2)
    return False


class Server:
    """One Xvfb server; use with 'with'."""

    def __init__(self, depth=24):
        self.depth = depth
        self.proc = None
        self.env = None

    def __enter__(self):
        _require_tools()
        for _ in range(ATTEMPTS):
            if self._start():
                return self
        raise XUnavailable("no Xvfb display of depth %d could be started in %d attempts" % (self.depth, ATTEMPTS))

    def __exit__(self, *exc):
        self.stop()
        return False

    def _start(self):
        rfd, wfd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x%d" % self.depth, "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(wfd,))
        os.close(wfd)
        with os.fdopen(rfd) as f:
            number = f.readline().strip()
        if number.isdigit():
            self.env = dict(os.environ, DISPLAY=":" + number)
            if _answers(self.env):
                return True
        self.stop()
        return False

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
            self.proc = None


def _click_through(cmd, stdin_path, cwd, env, timeout):
    stdin = open(stdin_path) if stdin_path else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(cmd, stdin=stdin, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        clicks = 0
        deadline = time.time() + timeout
        while proc.poll() is None and time.time() < deadline:
            windows = subprocess.run(["xdotool", "search", "--name", "NCAR Xgks"], env=env,
                                     capture_output=True, text=True).stdout.split()
            if windows:
                subprocess.run(["xdotool", "mousemove", "--window", windows[0], "20", "20", "click", "1"],
                               env=env, capture_output=True)
                clicks += 1
            time.sleep(0.3)
        if proc.poll() is None:
            proc.kill()
        out, err = proc.communicate(timeout=30)
        return proc.returncode, out, err, clicks
    finally:
        if stdin_path:
            stdin.close()


def run(cmd, cwd, stdin_path=None, env=None, depth=24, timeout=180):
    """Runs cmd on a fresh X display, clicking every frame away.

    Returns (status, stdout, stderr, clicks). A run that could not open the
    display is repeated on a fresh server; after the last attempt its result
    is returned as it is, so the test sees the failure."""
    base = dict(os.environ if env is None else env)
    for attempt in range(ATTEMPTS):
        with Server(depth) as server:
            run_env = dict(base, DISPLAY=server.env["DISPLAY"])
            result = _click_through(cmd, stdin_path, cwd, run_env, timeout)
        status, out, err, _ = result
        display_failed = status != 0 and any(t in out or t in err for t in DISPLAY_FAILURES)
        if not display_failed or attempt == ATTEMPTS - 1:
            return result
