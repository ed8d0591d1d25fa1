"""Hostile runs of the plot programs: a run with its descriptors, limits and
environment set as a fault needs, and the check every hostile case makes:
the status, the message, no GKS error line, no sanitizer report, and the
pictures drawn before the stop still in the metafile."""
import fcntl
import os
import re
import signal
import subprocess

import example as ex
from qp_run import IDM, JDM, KDM, META, NORMAL, TRACER, BUILD, QuormCase, Result, run_environment

F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
SANITIZER = re.compile(r"Sanitizer|runtime error:|LeakSanitizer")


class Run:
    def __init__(self, d, rc, out, err):
        self.dir, self.rc, self.out, self.err = d, rc, out, err

    frames = Result.frames


def full_deck(archive="archv.case.a", **head):
    """A deck drawing every surface map and one layer group."""
    h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
    h.update(head)
    items = ex.surface_items() + ex.group_items(-1, -2, ntracr=len(h["tracers"])) + [("kf", 0)]
    return ex.deck_head(archive, **h) + ex.deck_body(h.get("kpalet", 4), items)


class HostileCase(QuormCase):
    def hostile(self, deck, env=None, prog=META, stdin="deck", stdout="capture", fsize=None, ignore_pipe=False,
                args=(), fsize_signal=False, memory=None, nofile=None, remove=("gmeta", "log")):
        """Runs prog in the case directory. stdin: "deck", "closed", "dir";
        stdout: "capture", "full" (/dev/full), "closed", "pipe" (a pipe whose
        reader is gone), "head" (a pipe whose reader takes one line and
        goes); fsize: a file-size limit in bytes (a full file
        system for the metafile: a write past it fails, SIGXFSZ ignored;
        with fsize_signal, SIGXFSZ keeps its default action, as a shell's
        `ulimit -f` leaves it); memory: a limit on the process's memory in
        bytes (ulimit -v); nofile: a limit on its open files (ulimit -n);
        remove: the files of the case directory removed
        first, so that nothing an earlier run wrote is read as this one's."""
        for f in remove:
            if os.path.lexists(os.path.join(self.d, f)):
                os.remove(os.path.join(self.d, f))
        e = run_environment(env, lambda k: k in ("CROSS_LABEL", "PALETTE", "DISPLAY") or k.startswith("TRACKS"))
        deckpath = os.path.join(self.d, "deck")
        with open(deckpath, "w") as f:
            f.write("\n".join(deck) + "\n")
        outpath = os.path.join(self.d, "log")
        fds = []
        if stdin == "deck":
            fin = os.open(deckpath, os.O_RDONLY)
        elif stdin == "dir":
            fin = os.open(self.d, os.O_RDONLY)
        else:
            fin = None
        fds.append(fin)
        if stdout == "capture":
            fout = os.open(outpath, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        elif stdout == "full":
            fout = os.open("/dev/full", os.O_WRONLY)
        elif stdout == "pipe":
            rd, fout = os.pipe()
            os.close(rd)
        elif stdout == "head":
            # The pipe holds one page: a log longer than two pages finds
            # the reader gone, however fast the program runs.
            rd, fout = os.pipe()
            fcntl.fcntl(fout, F_SETPIPE_SZ, 4096)
            reader = subprocess.Popen(["head", "-1"], stdin=rd, stdout=subprocess.DEVNULL)
            os.close(rd)
        else:
            fout = None
        fds.append(fout)

        def child():
            if ignore_pipe or stdout in ("pipe", "head"):
                signal.signal(signal.SIGPIPE, signal.SIG_IGN)
            if fsize is not None:
                import resource
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL if fsize_signal else signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
            if memory is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
            if nofile is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
            if stdin == "closed":
                os.close(0)
            if stdout == "closed":
                os.close(1)

        try:
            p = subprocess.run([prog] + list(args), stdin=fin if fin is not None else subprocess.DEVNULL,
                               stdout=fout if fout is not None else subprocess.DEVNULL, stderr=subprocess.PIPE,
                               cwd=self.d, env=e, timeout=180, preexec_fn=child)
        finally:
            for fd in fds:
                if fd is not None:
                    os.close(fd)
            if stdout == "head":
                reader.wait(timeout=120)
        out = ""
        if stdout == "capture":
            with open(outpath, errors="replace") as f:
                out = f.read()
        return Run(self.d, p.returncode, out.splitlines(), p.stderr.decode(errors="replace"))

    def check_stop(self, r, message, frames=None, min_frames=None, on="either", status=1):
        """A hostile stop: the status (1), the message (a regular expression) on
        the log or standard error, no "(normal" stop text, no GKS error
        line, no sanitizer report, and the pictures before the stop."""
        where = {"log": "\n".join(r.out), "err": r.err, "either": "\n".join(r.out) + "\n" + r.err}[on]
        self.assertEqual(r.rc, status, r.err[-2000:])
        self.assertRegex(where, message)
        self.assertNotIn("(normal", r.err)
        self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
        self.assertIsNone(SANITIZER.search(r.err), r.err[-3000:])
        if frames is not None:
            self.assertEqual(r.frames(), frames)
        if min_frames is not None:
            self.assertGreaterEqual(r.frames(), min_frames)
