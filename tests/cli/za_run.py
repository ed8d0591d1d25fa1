"""Runs the test driver of the full-grid size, timer, array-file and
sequential-file routines (tests/drivers/za_driver.cpp) in a directory."""
import os
import subprocess

from build_paths import driver

DRIVER = driver("za_driver")


class Run:
    """Result of one driver run: log lines (stdout), stderr, exit status."""

    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr
        self.lines = [l.rstrip() for l in proc.stdout.split("\n")]
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def results(self):
        """The driver's own "= ..." lines, without the "= "."""
        return [l[2:] for l in self.lines if l.startswith("= ")]

    def log(self):
        """The log lines that are not the driver's results."""
        return [l for l in self.lines if not l.startswith("= ")]


def run(cwd, commands, env=None):
    """Runs the driver in cwd with the commands (one per line) on stdin."""
    e = dict(os.environ)
    for k in list(e):
        if k.startswith("FOR") and k[3:6].isdigit():
            del e[k]
    if env:
        e.update(env)
    proc = subprocess.run([DRIVER], input="\n".join(commands) + "\n", cwd=cwd, env=e,
                          capture_output=True, text=True, timeout=60)
    return Run(proc)


def framed(*lines):
    """A message between two empty lines before and after."""
    return ["", ""] + list(lines) + ["", ""]
