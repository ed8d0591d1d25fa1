"""Frames drawn by processes of their own: a metafile run gives the same log,
error text, status and metafile, byte for byte, whether one process draws
everything (FRAME_WORKERS=1) or frames are drawn side by side; also when
the run stops in the middle, when a check fails and the run starts again in
one process, and when the deck comes through a pipe (drawn in one
process). Unless FRAME_WORKERS asks for more, one process draws. Under
faults (a metafile or a log that cannot be written, a run stopped by a
signal, a system without what the frames need, a hand-over variable from
the user's environment) the run does what one process does."""
import fcntl
import os
import resource
import shutil
import signal
import struct
import subprocess
import threading
import time
import unittest

import example as ex
import fixtures as fx
import qp_run
import tv_run
from qp_run import BUILD, IDM, JDM, KDM, TRACER, QuormCase
from temp_case import TempCase

DRIVER = os.path.join(BUILD, "tests", "mapdriver")
F_SETPIPE_SZ = 1031


def run(prog, cwd, deck, workers, env=None, pipe=False, args=(), pass_fds=(), preexec_fn=None, timeout=300):
    """One run; the result as (status, log, error text, metafile bytes);
    pass_fds: descriptors the run is started with; preexec_fn: called in
    the run's process before the program."""
    e = qp_run.run_environment(dict(env or {}, FRAME_WORKERS=None if workers is None else str(workers)),
                               ("CROSS_LABEL", "DISPLAY", "NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY", "PALETTE"))
    gmeta = os.path.join(cwd, "gmeta")
    if os.path.exists(gmeta):
        os.remove(gmeta)
    text = "\n".join(deck) + "\n"
    if pipe:
        p = subprocess.run([prog] + list(args), input=text.encode(), cwd=cwd, capture_output=True, env=e,
                           timeout=timeout, preexec_fn=preexec_fn)
    else:
        path = os.path.join(cwd, "deck")
        with open(path, "w") as f:
            f.write(text)
        with open(path) as f:
            p = subprocess.run([prog] + list(args), stdin=f, cwd=cwd, capture_output=True, env=e, timeout=timeout,
                               pass_fds=pass_fds, preexec_fn=preexec_fn)
    meta = b""
    if os.path.exists(gmeta):
        with open(gmeta, "rb") as f:
            meta = f.read()
    return p.returncode, p.stdout, p.stderr, meta


def pictures(meta):
    """Pictures of an NCAR CGM metafile: records whose flags begin one."""
    return sum(1 for r in range(0, len(meta), 1440) if meta[r + 2] & 0x08)


def delimiters(meta):
    """The delimiter elements (class 0) of an NCAR CGM metafile, in order:
    "B" BEGIN PICTURE, "E" END PICTURE, "M" END METAFILE. Each record of
    1440 bytes holds a count of data bytes (its first two) and elements: a
    2-byte header (class, id, a length of 0 to 30 or 31 for a long form, a
    2-byte word whose top bit says another partition follows), the data, a
    pad byte after an odd length; partitions go on across records."""
    found, want, left, more, pad = [], "header", 0, False, False
    for r in range(0, len(meta) - 1439, 1440):
        rec = meta[r:r + 1440]
        end = 4 + (rec[0] << 8 | rec[1])
        i = 4
        while i < end:
            if want == "header":
                h = rec[i] << 8 | rec[i + 1]
                i += 2
                if h >> 12 == 0 and (h >> 5) & 0x7f in (2, 3, 5):
                    found.append({2: "M", 3: "B", 5: "E"}[(h >> 5) & 0x7f])
                if h & 31 == 31:
                    want = "length"
                    continue
                want, left, more, pad = "data", h & 31, False, h & 1 == 1
            elif want == "length":
                w = rec[i] << 8 | rec[i + 1]
                i += 2
                want, left, more, pad = "data", w & 0x7fff, bool(w & 0x8000), bool(w & 1)
            take = min(left, end - i)
            i += take
            left -= take
            if left > 0:
                break
            if pad and i < end:
                i += 1
            want = "length" if more else "header"
    return "".join(found)


def assert_pictures_in_turn(test, log, meta):
    """The metafile's pictures begin and end in turn, END METAFILE last, as
    many as the log counts frame advances."""
    frames = log.count(b" frame advance no.")
    test.assertEqual(delimiters(meta), "BE" * frames + "M")


def assert_same_result(test, got, one):
    """got, a run's result, is one's: status, error text, log, pictures and
    metafile, byte for byte."""
    test.assertEqual(got[0], one[0], got[2][-2000:])
    test.assertEqual(got[2].decode(errors="replace"), one[2].decode(errors="replace"))
    test.assertEqual(got[1].decode(errors="replace"), one[1].decode(errors="replace"))
    test.assertEqual(len(got[3]), len(one[3]))
    test.assertEqual(pictures(got[3]), pictures(one[3]))
    test.assertTrue(got[3] == one[3], "the metafiles differ")


class SameOutput:
    def assert_same(self, prog, deck, workers=(2, 5), **kw):
        """Runs with one process and with each number of workers; returns
        the one-process result."""
        one = run(prog, self.d, deck, 1, **kw)
        for w in workers:
            with self.subTest(workers=w):
                assert_same_result(self, run(prog, self.d, deck, w, **kw), one)
        return one


def quorm_deck(archive, sections=None, cut=0, kpalet=4):
    tracers = (TRACER,)
    deck = ex.deck_head(archive, tracers=tracers, idm=IDM, jdm=JDM, kdm=KDM, nperfr=4, kpalet=kpalet)
    items = ex.surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)]
    deck += ex.deck_body(kpalet, items)
    if sections is not None:
        deck += ex.section_lines(sections)
    return deck[:len(deck) - cut] if cut else deck


class QuormprocFrames(SameOutput, QuormCase):
    def test_maps_and_sections(self):
        archive = self.archive()
        deck = quorm_deck(archive, ex.section_items(isecs=(8, (5, 12)), jsecs=(6,)))
        rc, out, err, meta = self.assert_same(qp_run.META, deck, env={"CROSS_LABEL": None})
        self.assertEqual(rc, 0, err)
        self.assertIn(b"(normal)", err)
        self.assertGreaterEqual(pictures(meta), 8)

    def test_stop_in_the_middle(self):
        # The deck ends inside the layer group: an error stop after some
        # frames, the frame being drawn kept as far as it went.
        archive = self.archive()
        full = quorm_deck(archive)
        deck = quorm_deck(archive, cut=len(full) // 4)
        rc, out, err, meta = self.assert_same(qp_run.META, deck)
        self.assertEqual(rc, 1)
        self.assertGreaterEqual(pictures(meta), 2)

    def test_deck_through_a_pipe(self):
        archive = self.archive()
        rc, out, err, meta = self.assert_same(qp_run.META, quorm_deck(archive), workers=(3,), pipe=True)
        self.assertEqual(rc, 0, err)
        self.assertGreaterEqual(pictures(meta), 4)


class FramesBegunInTheMainProcess(SameOutput, QuormCase):
    """The main process draws each frame up to its first fill into the
    frame's own files and forks the frame's process there: a frame without
    a fill is the main process's own, and a run that ends inside a frame
    before its first fill ends in a process forked where it ends."""

    def test_frames_without_a_fill(self):
        # Contour lines only: no frame after the first has a fill.
        archive = self.archive()
        deck = ex.deck_head(archive, tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=4, kpalet=0)
        deck += ex.deck_body(0, ex.surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)])
        deck += ex.section_lines(ex.section_items(isecs=(8,), jsecs=(6,), kpalet=0))
        rc, out, err, meta = self.assert_same(qp_run.META, deck, workers=(2, 4), env={"CROSS_LABEL": None})
        self.assertEqual(rc, 0, err)
        self.assertGreaterEqual(pictures(meta), 6)

    def test_run_ends_before_and_after_a_first_fill(self):
        # The deck ends in the section lines, read after the layers' last
        # frame and before the sections' first fill (every cut), or stops at
        # a section beyond the grid (drawn up to it).
        archive = self.archive()
        sections = ex.section_items(isecs=(8,), jsecs=(6,))
        beyond = ex.section_items(isecs=(8, 10 * IDM), jsecs=(6,))
        cases = [("cut", quorm_deck(archive, sections, cut=n), 1) for n in (1, 5, 12)]
        cases += [("section beyond the grid", quorm_deck(archive, beyond), 1), ("whole", quorm_deck(archive, sections), 0)]
        for name, deck, status in cases:
            with self.subTest(name, lines=len(deck)):
                rc, out, err, meta = self.assert_same(qp_run.META, deck, workers=(2, 3), env={"CROSS_LABEL": None})
                self.assertEqual(rc, status, err[-2000:])
                self.assertGreaterEqual(pictures(meta), 4)


# A grid whose work arrays span several whole memory pages: a frame's
# process finds the scratch arrays of every map zero where the main process
# left its own values (the main process's pages stay its own) but the one
# holding the field of the frame's first fill, which the main process hands
# it, and gets what the vertical velocity carries from layer to layer as
# the main process holds it.
SCRATCH_IDM, SCRATCH_JDM = 100, 80

# Per case: maps per frame, smoothing, thin-layer window, the layer
# velocity threshold (components below 0, arrows above).
SCRATCH_CASES = (
    (1, 0, 0, -15.0),
    (2, 1, 0, 15.0),
    (4, 0, 1, 15.0),
    (4, 1, 0, -15.0),
)


class ScratchFrames(SameOutput):
    """Every map, section and layer, frames starting after each kind of
    map: the frames drawn side by side give what one process gives."""

    def check_cases(self, prog, deck_of):
        for nperfr, smooth, mthin, vthrsh in SCRATCH_CASES:
            with self.subTest(nperfr=nperfr, smooth=smooth, mthin=mthin, vthrsh=vthrsh):
                rc, out, err, meta = self.assert_same(prog, deck_of(nperfr, smooth, mthin, vthrsh), workers=(3,),
                                                      env={"CROSS_LABEL": None})
                self.assertEqual(rc, 0, err[-2000:])
                self.assertGreaterEqual(pictures(meta), 8)


class QuormprocScratchFrames(ScratchFrames, QuormCase):
    def test_every_map_kind_starts_frames(self):
        fx.write_example(self.d, SCRATCH_IDM, SCRATCH_JDM)
        archive = self.archive(idm=SCRATCH_IDM, jdm=SCRATCH_JDM)

        def deck(nperfr, smooth, mthin, vthrsh):
            d = ex.deck_head(archive, tracers=(TRACER,), idm=SCRATCH_IDM, jdm=SCRATCH_JDM, kdm=KDM, nperfr=nperfr,
                             kpalet=4, smooth=smooth, mthin=mthin)
            items = ex.surface_items() + ex.group_items(1, KDM, ntracr=1, velocity=(("spdqq", 0.0),
                                                                                     ("vthrsh", vthrsh)))
            items += [("kf", 0)]
            return d + ex.deck_body(4, items) + ex.section_lines(
                ex.section_items(isecs=(30, (20, 70)), jsecs=(40,), wvelqq=(0.0, 0.0)))

        self.check_cases(qp_run.META, deck)

    def test_a_second_layer_group(self):
        # The second group's first layer builds its vertical velocity in the
        # frame's process, which does not hold what the main process carries
        # from layer to layer: it builds the layers again from the first.
        fx.write_example(self.d, SCRATCH_IDM, SCRATCH_JDM)
        archive = self.archive(idm=SCRATCH_IDM, jdm=SCRATCH_JDM)
        deck = ex.deck_head(archive, tracers=(TRACER,), idm=SCRATCH_IDM, jdm=SCRATCH_JDM, kdm=KDM, nperfr=4,
                            kpalet=4)
        items = ex.surface_items() + ex.group_items(1, 1, ntracr=1) + ex.group_items(2, KDM, ntracr=1) + [("kf", 0)]
        rc, out, err, meta = self.assert_same(qp_run.META, deck + ex.deck_body(4, items), workers=(3,))
        self.assertEqual(rc, 0, err)
        self.assertIn(b"w.veloc", out)


class TavikprocScratchFrames(ScratchFrames, tv_run.TavikCase):
    def test_every_map_kind_starts_frames(self):
        fx.write_example(self.d, SCRATCH_IDM, SCRATCH_JDM)
        self.archive(idm=SCRATCH_IDM, jdm=SCRATCH_JDM)

        def deck(nperfr, smooth, mthin, vthrsh):
            d = ex.tavik_deck_head("tavik.pk", tracers=(tv_run.TRACER,), idm=SCRATCH_IDM, jdm=SCRATCH_JDM, kdm=KDM,
                                   nperfr=nperfr, kpalet=4, smooth=smooth, mthin=mthin)
            items = ex.tavik_surface_items() + ex.group_items(1, KDM, ntracr=1, velocity=(("spdqq", 0.0),
                                                                                          ("vthrsh", vthrsh)))
            items += [("kf", 0)]
            return d + ex.deck_body(4, items) + ex.section_lines(ex.section_items(isecs=(30,), jsecs=(40,)))

        self.check_cases(tv_run.META, deck)


class Mounts:
    """Small file systems (tmpfs) for the faults of a full disk; they need
    the right to mount (root), else the case is skipped with its reason."""

    def mount(self, name, size, fill=False):
        path = os.path.join(self.d, name)
        os.makedirs(path, exist_ok=True)
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", path],
                                               capture_output=True).returncode != 0:
            self.skipTest("a full file system needs the right to mount a tmpfs")
        self.mounts.append(path)
        if fill:
            fd = os.open(os.path.join(path, "fill"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"\0" * 4096) > 0:
                    pass
            except OSError:
                pass
            os.close(fd)
        return path

    def unmount(self):
        while self.mounts:
            subprocess.run(["umount", self.mounts.pop()], check=True)


def fault_run(prog, d, deck, workers, fault):
    """One run under a fault: (status, log, error text, metafile bytes).
    fault: env, log (a folder for the log file), meta (the metafile's
    name), files (descriptor limit), no_proc (run without /proc), prog (the
    program to run in place of prog), other_user (the deck a file the run's
    user cannot open by its name: the run runs as nobody, the deck root's
    of mode 600, or the user's own of mode 0 when not run as root),
    forks_fail (the run, as nobody, cannot fork), read_line (the caller has
    read the deck's first line, which is not the run's)."""
    env = dict(fault.get("env", {}), FRAME_WORKERS=None if workers is None else str(workers))
    if fault.get("forks_fail") and "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"  # the leak check forks
    e = qp_run.run_environment(env, lambda k: k in ("DISPLAY", "NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY",
                                                    "PALETTE") or (k == "FRAME_RESUME" and k not in env))
    meta = fault.get("meta", os.path.join(d, "gmeta"))
    if meta != "/dev/full":
        e["NCARG_GKS_OUTPUT"] = meta
        if os.path.exists(meta):
            os.remove(meta)
    else:
        e["NCARG_GKS_OUTPUT"] = meta
    path = os.path.join(d, "deck")
    caller = "a line the caller reads\n" if fault.get("read_line") else ""
    with open(path, "w") as f:
        f.write(caller + "\n".join(deck) + "\n")
    cmd = [fault.get("prog", prog)]
    if fault.get("no_proc"):
        cmd = ["unshare", "-m", "--propagation", "private", "sh", "-c", 'mount -t tmpfs none /proc && exec "$0"',
               prog]
    files = fault.get("files")
    pre = (lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))) if files else None
    if fault.get("other_user"):
        pre = as_nobody
    if fault.get("forks_fail"):
        pre = forks_fail
    log = os.path.join(fault.get("log", d), "log")
    try:
        with open(path) as f, open(log, "wb") as out:
            os.lseek(f.fileno(), len(caller), os.SEEK_SET)
            if fault.get("other_user"):
                os.chmod(path, 0o600 if os.geteuid() == 0 else 0)
            p = subprocess.run(cmd, stdin=f, stdout=out, stderr=subprocess.PIPE, cwd=d, env=e, timeout=300,
                               preexec_fn=pre)
    finally:
        os.chmod(path, 0o644)
    with open(log, "rb") as f:
        text = f.read()
    os.remove(log)
    got = b""
    if meta != "/dev/full" and os.path.exists(meta):
        with open(meta, "rb") as f:
            got = f.read()
    return p.returncode, text, p.stderr, got


def own_lines(err):
    """The error text without the graphics library's own C messages, whose
    place and number the run does not set."""
    return [line for line in err.decode(errors="replace").splitlines() if not line.startswith("Error in flswks_()")]


def readable(meta, d):
    """Whether ctrans reads the metafile to its end."""
    path = os.path.join(d, "read.cgm")
    with open(path, "wb") as f:
        f.write(meta)
    r = subprocess.run(["ctrans", "-d", "ps.color", path], capture_output=True, timeout=120)
    os.remove(path)
    return r.returncode == 0 and b"Premature" not in r.stderr and b"FATAL" not in r.stderr


class FaultFrames(Mounts):
    """Each fault in one process and with frames side by side: status, stop
    text, message, log and metafile the same (the metafile, when the run
    did not draw it to the end, a byte prefix of the full run's)."""

    def faults(self):
        return [
            # A metafile that cannot take its first bytes.
            ("metafile /dev/full", {"meta": "/dev/full"}, 1, "(opngks)", b"error in opngks - can't open the metafile"),
            ("metafile on a full disk", lambda: {"meta": os.path.join(self.mount("full", 64 << 10, fill=True), "g")},
             1, "(opngks)", b"error in opngks - can't open the metafile"),
            # The metafile's disk fills in the middle of the run.
            ("metafile disk fills", lambda: {"meta": os.path.join(self.mount("m", 200 << 10), "g")}, None, None,
             None),
            # The log's disk fills after the frames started: no normal stop text.
            ("log on a full disk", lambda: {"log": self.mount("l", 16 << 10)}, 1, None,
             b"error - the log (standard output) cannot be written: No space left on device"),
            # The log's disk fills some frames on (inside a frame whose
            # lines the C stream still holds at the frame before): the run
            # started again stops at the write where one process stops,
            # with the same pictures.
            ("log on a full disk later", lambda: {"log": self.mount("ll", self.log_fills_later), "closed": True},
             1, None, b"error - the log (standard output) cannot be written: No space left on device"),
            # The same, and the metafile closed where one process closes it:
            # the same bytes, every picture readable to its end.
            ("log on a full disk, metafile closed", lambda: {"log": self.mount("lc", 16 << 10), "closed": True}, 1,
             None, b"error - the log (standard output) cannot be written: No space left on device"),
            # A generic CGM (not NCAR's records): drawn in one process, its
            # metafile not that of the reference run.
            ("NCARG_GKS_GENCGM", {"env": {"NCARG_GKS_GENCGM": "1"}}, None, "(normal", None),
            # A hand-over variable from the user's environment is ignored.
            ("FRAME_RESUME 1,2", {"env": {"FRAME_RESUME": "1,2"}}, 0, "(normal", None),
            ("FRAME_RESUME 5,6", {"env": {"FRAME_RESUME": "5,6"}}, 0, "(normal", None),
            ("FRAME_RESUME 2,2", {"env": {"FRAME_RESUME": "2,2"}}, 0, "(normal", None),
            ("FRAME_RESUME 0", {"env": {"FRAME_RESUME": "0"}}, 0, "(normal", None),
            # What the frames need is not there: drawn in one process.
            ("16 descriptors", {"files": 16}, 0, "(normal", None),
            ("no /proc", lambda: self.no_proc(), 0, "(normal", None),
            # A deck its user cannot open by its name (a file a scheduler
            # opened for the run), which the frames' processes could not
            # reopen: drawn in one process from its start, at 4 and 8 frames
            # at once too. Before, the run started again stopped after its
            # first frame ("the run cannot start again: Permission denied").
            ("deck its user cannot open", lambda: dict(self.as_nobody(), other_user=True, workers=(None, 4, 8)), 0,
             "(normal", None),
            # The caller has read the deck's first line, the frames' processes
            # cannot be forked: the run started again reads the deck from
            # where the run began, as one process does.
            ("deck read past its first line, started again", lambda: dict(self.as_nobody(), forks_fail=True,
                                                                          read_line=True), 0, "(normal", None),
        ]

    def as_nobody(self):
        """The program where nobody may run it (the build may stand in a
        folder only its owner can enter) and a folder nobody may write."""
        os.chmod(self.d, 0o777)
        prog = os.path.join(self.d, os.path.basename(self.prog))
        shutil.copy2(self.prog, prog)
        os.chmod(prog, 0o755)
        return {"prog": prog}

    def no_proc(self):
        if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("a run without /proc needs a mount namespace of its own")
        with open(self.prog, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("the sanitizers' runtime itself reads /proc")
        return {"no_proc": True}

    def check_faults(self, prog, deck):
        self.prog = prog
        full = run(prog, self.d, deck, 1)
        self.assertEqual(full[0], 0, full[2])
        self.mounts = []
        for name, fault, status, stop, message in self.faults():
            with self.subTest(name):
                self.addCleanup(self.unmount)
                self.check_fault(prog, deck, full, fault() if callable(fault) else fault, status, stop, message)
                self.unmount()

    def check_fault(self, prog, deck, full, fault, status, stop, message):
        if True:
            if True:
                one = fault_run(prog, self.d, deck, 1, fault)
                if status is not None:
                    self.assertEqual(one[0], status, one[2])
                if stop is not None:
                    self.assertTrue(one[2].decode().splitlines()[-1].startswith(stop), one[2][-500:])
                elif status == 1:
                    self.assertNotIn(b"(normal", one[2])
                if message is not None:
                    self.assertIn(message, one[1] + one[2])
                if status == 0:
                    self.assertEqual(one[1], full[1])
                    self.assertTrue(one[3] == full[3], "the metafile differs from the full run's")
                # NCAR's message of a metafile it cannot write comes once.
                self.assertLessEqual(one[2].count(b"Error in flswks_()"), 1)
                for workers in fault.get("workers", (None, 3)):
                    with self.subTest(workers=workers):
                        got = fault_run(prog, self.d, deck, workers, fault)
                        self.assertEqual(got[0], one[0], got[2][-2000:])
                        self.assertEqual(own_lines(got[2]), own_lines(one[2]))
                        self.assertEqual(got[1].decode(errors="replace"), one[1].decode(errors="replace"))
                        self.assertLessEqual(got[2].count(b"Error in flswks_()"), 1)
                        if fault.get("closed"):
                            self.assertTrue(got[3] == one[3], "the metafiles differ")
                            self.assertTrue(readable(got[3], self.d), "ctrans cannot read the metafile")
                        if status == 0 or got[3] == one[3]:
                            self.assertTrue(got[3] == one[3], "the metafiles differ")
                        else:
                            # Stopped at a join: the frames joined, the one
                            # process's metafile at most a frame longer.
                            self.assertTrue(full[3].startswith(got[3]), "not a prefix of the full run's metafile")
                            self.assertGreaterEqual(pictures(got[3]), pictures(one[3]) - 1)

    def check_stops(self, prog, deck):
        """A run stopped by a signal after its second frame keeps a prefix of
        the full run's log and metafile, with that frame in both, and leaves
        no process behind."""
        full = run(prog, self.d, deck, 1)
        mark = b" frame advance no.   2\n"
        self.assertIn(mark, full[1])
        path = os.path.join(self.d, "deck")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            for workers in (1, 4):
                with self.subTest(signal=sig.name, workers=workers):
                    gmeta = os.path.join(self.d, "gmeta")
                    if os.path.exists(gmeta):
                        os.remove(gmeta)
                    e = qp_run.run_environment({"FRAME_WORKERS": str(workers)},
                                               ("DISPLAY", "NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY", "PALETTE"))
                    # A pipe of one page: the run cannot get far ahead of
                    # the reader, so it is still running when the signal comes.
                    r, w = os.pipe()
                    fcntl.fcntl(w, F_SETPIPE_SZ, 4096)
                    with open(path) as f:
                        p = subprocess.Popen([prog], stdin=f, stdout=w, stderr=subprocess.DEVNULL, cwd=self.d, env=e)
                    os.close(w)
                    with os.fdopen(r, "rb") as out:
                        log = b""
                        while mark not in log:
                            line = out.readline()
                            self.assertTrue(line, "the run ended before its second frame")
                            log += line
                        p.send_signal(sig)
                        log += out.read()
                    rc = p.wait(timeout=300)
                    self.assertEqual(rc, -sig)
                    self.assertTrue(full[1].startswith(log), "not a prefix of the full run's log")
                    with open(gmeta, "rb") as f:
                        meta = f.read()
                    self.assertTrue(full[3].startswith(meta), "not a prefix of the full run's metafile")
                    if workers > 1:
                        self.assertGreaterEqual(pictures(meta), 2)
                    self.assertEqual(self.left_behind(), [])

    def left_behind(self):
        """Processes still working in the case's folder (waits for them to
        go, as an ended process's children get their signal)."""
        for _ in range(100):
            left = []
            for pid in os.listdir("/proc"):
                try:
                    if pid.isdigit() and os.readlink("/proc/%s/cwd" % pid) == os.path.realpath(self.d):
                        left.append(int(pid))
                except OSError:
                    pass
            if not left:
                return left
            time.sleep(0.05)
        return left


def layer_depths(value):
    """An array file of one depth record (the mixed or boundary layer)."""
    return fx.record_bytes(fx.field_values(value, IDM, JDM), IDM, JDM)


# The mixed and boundary layer files of a deck with mxlflg 9.
LAYER_FILES = {"MIXED_LAYER": layer_depths(lambda i, j: 20.0 + 2.0 * i + j),
               "BND_LAYER": layer_depths(lambda i, j: 10.0 + i)}
# The inputs the environment names, read at their first use, each before
# the first frame's end (where the frames start): the maps' palette
# (kpalet of the deck; None: sections alone, in colour; "layers": sections
# alone with mxlflg 9, the other layer file plain), what each holds.
NAMED_INPUTS = (
    ("PALETTE", 20, "".join("%d %d %d\n" % (16 * k, 255 - 16 * k, 40 + 8 * k) for k in range(16))),
    ("CROSS_LABEL", None, "".join("L%d\n" % k for k in range(1, KDM + 1))),
    ("TRACKS", 4, "-59 10.5\n-56 12\n-53.5 15\n\n>>>2\n-57 14\n"),
    ("TRACKS_XY", 4, "3 3\n8 6\n13 10\n\n***A\n5 9\n"),
    ("MIXED_LAYER", "layers", LAYER_FILES["MIXED_LAYER"]),
    ("BND_LAYER", "layers", LAYER_FILES["BND_LAYER"]),
)
# The files the run reads by their own names or the deck's: the archive's
# pair, the grid, the bathymetry and the mask.
FILE_INPUTS = ("archv.case.b", "archv.case.a", "regional.grid.b", "regional.grid.a", "regional.depth.b",
               "regional.depth.a", "regional.mask.a")
KEPT_FD = 7


def as_nobody():
    """In the run's process before the program, as root: the user nobody."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


def forks_fail():
    """In the run's process before the program: a limit of one process for
    its user, so that it cannot fork (root, whom the limit does not hold,
    runs it as nobody)."""
    as_nobody()
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))


def input_run(prog, d, deck, workers, name, variable, text, how, limited, env=None):
    """One run with the input `name` (the variable's value; variable None:
    a file the run reads by that name) holding text, given as `how`: a
    plain file, a pipe (name /dev/fd/KEPT_FD) or a named FIFO written once;
    limited: its processes cannot fork. (status, log, error text, metafile)."""
    env = dict(env or {}, CROSS_LABEL=None, FRAME_RESUME=None)
    if variable:
        env[variable] = name
    data = text if isinstance(text, bytes) else text.encode()
    if limited and "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"  # the leak check forks
    if not name.startswith("/dev/") and os.path.lexists(os.path.join(d, name)):
        os.remove(os.path.join(d, name))
    source, writer = None, None
    if how == "pipe":
        source, w = os.pipe()
        os.fchmod(source, 0o666)
        fcntl.fcntl(w, F_SETPIPE_SZ, max(len(data), 4096))
        os.write(w, data)
        os.close(w)
    elif how == "fifo":
        os.mkfifo(os.path.join(d, name))
        os.chmod(os.path.join(d, name), 0o666)

        def write_once():
            try:
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            except BrokenPipeError:
                pass  # a reader that stopped reading (an array file is not read from a FIFO)
        writer = threading.Thread(target=write_once, daemon=True)
        writer.start()
    else:
        with open(os.path.join(d, "kept-plain"), "wb") as f:
            f.write(data)
        if name.startswith("/dev/"):
            source = os.open(os.path.join(d, "kept-plain"), os.O_RDONLY)
        else:
            os.rename(os.path.join(d, "kept-plain"), os.path.join(d, name))

    def pre():
        if source is not None:
            os.dup2(source, KEPT_FD)
        if limited:
            forks_fail()
    try:
        return run(prog, d, deck, workers, env=env, pass_fds=() if source is None else (KEPT_FD,),
                   preexec_fn=pre, timeout=120)
    finally:
        if source is not None:
            os.close(source)
        if writer is not None:
            # A run that did not open the FIFO, or did not read it to its
            # end, leaves the writer waiting: what it writes is read away.
            release = os.open(os.path.join(d, name), os.O_RDONLY | os.O_NONBLOCK)
            deadline = time.monotonic() + 120
            while writer.is_alive():
                if time.monotonic() > deadline:
                    os.close(release)
                    raise AssertionError("the FIFO's writer never ended")
                try:
                    os.read(release, 1 << 16)
                except BlockingIOError:
                    pass
                writer.join(0.01)
            os.close(release)


# The system calls that fork a process and that execute a program, as
# /proc/PID/syscall numbers them.
CALLS = {"x86_64": {"clone": 56, "execve": 59}, "aarch64": {"clone": 220, "execve": 221}}.get(os.uname().machine)


def in_call(pid, call):
    """Whether the process is stopped in (or waits in) the system call."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] == str(call)
    except (OSError, IndexError):
        return False


def running(pid, prog):
    """Whether the process runs the program (strace's own, before it
    executes the program, does not)."""
    try:
        return os.path.samefile("/proc/%d/exe" % pid, prog)
    except OSError:
        return False


def at_a_second_start():
    """Waits until a new second of the clock has begun (and the system's
    coarse clock, which stamps files, a tick or two behind), so that what
    follows at once lies in that second."""
    time.sleep(1.02 - time.time() % 1.0)


def rewritten_run(prog, d, deck, name, variable, data, new, env, call, when, second_start=False):
    """A run at 2 frames at once (as nobody), held by strace for 2 seconds
    at its when-th call of call (strace counts from where the program
    starts, and again where it executes it again): meanwhile the input `name` (the variable's
    value) is rewritten in place with new, its size kept and its
    modification time put back. Held where it forks a frame's process, the
    deck is made one the run's user cannot open by its name, so that this
    frame's process cannot reopen it and the run starts again in one
    process where that frame is joined, the frames before it joined; held
    where it executes the program again (its first fork fails, so that it
    starts again where it forks its first frame's process), the run
    started again reads the input rewritten. variable None: a file the run
    reads by that name; second_start: the input is written as a second of
    the clock begins. (status, log, error text, metafile)."""
    env = dict(env or {}, CROSS_LABEL=None, FRAME_RESUME=None, FRAME_WORKERS="2")
    if variable:
        env[variable] = name
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"  # strace counts the leak check's fork
    e = qp_run.run_environment(env, ("DISPLAY", "NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY", "PALETTE"))
    path = os.path.join(d, name)
    gmeta = os.path.join(d, "gmeta")
    if os.path.exists(gmeta):
        os.remove(gmeta)
    if second_start:
        at_a_second_start()
    with open(path, "wb") as f:
        f.write(data)
    deck_path = os.path.join(d, "deck")
    with open(deck_path, "w") as f:
        f.write("\n".join(deck) + "\n")
    os.chmod(deck_path, 0o644)
    cmd = ["strace", "-o", "/dev/null", "-e", "trace=clone,execve",
           "-e", "inject=%s:delay_enter=2000000:when=%d" % (call, when), prog]
    if call == "execve":
        cmd[5:5] = ["-e", "inject=clone:error=EAGAIN:when=1"]
    try:
        with open(deck_path) as f, open(os.path.join(d, "out"), "wb") as out, \
                open(os.path.join(d, "err"), "wb") as err:
            p = subprocess.Popen(cmd, stdin=f, stdout=out, stderr=err, cwd=d, env=e, preexec_fn=as_nobody)
        # Held in the call half a second on end: the call strace holds (the
        # others it stops in only for a moment).
        deadline = time.monotonic() + 120
        traced, since = None, None
        while since is None or time.monotonic() - since < 0.5:
            if p.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("the run was never held in " + call)
            try:
                with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                    traced = int(f.read().split()[0])
            except (OSError, IndexError, ValueError):
                pass
            held = traced is not None and in_call(traced, CALLS[call]) and (call == "clone" or running(traced, prog))
            since = (since or time.monotonic()) if held else None
            time.sleep(0.005)
        st = os.stat(path)
        with open(path, "r+b") as f:
            f.write(new)
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
        if call == "clone":
            os.chmod(deck_path, 0)
        p.wait(timeout=300)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.chmod(deck_path, 0o644)
    with open(os.path.join(d, "out"), "rb") as f:
        log = f.read()
    with open(os.path.join(d, "err"), "rb") as f:
        errors = f.read()
    meta = b""
    if os.path.exists(gmeta):
        with open(gmeta, "rb") as f:
            meta = f.read()
    return p.returncode, log, errors, meta


class QuormprocFaults(FaultFrames, QuormCase):
    log_fills_later = 28 << 10

    def test_faults(self):
        self.check_faults(qp_run.META, quorm_deck(self.archive()))

    def input_program(self):
        """The program as nobody may reach it: the build may stand in a
        folder only its owner can enter (a clone in a mktemp folder)."""
        os.chmod(self.d, 0o777)
        prog = os.path.join(self.tmp.name, "quormproc_meta")  # where the run's user reaches it
        shutil.copy2(qp_run.META, prog)
        os.chmod(prog, 0o755)
        return prog

    def test_inputs_read_once_through_a_start_again(self):
        # The frames' processes cannot be forked: side by side, the run
        # starts again in one process. An input read before (also through
        # a pipe or a named FIFO written once) gives it what one process
        # reads from the plain file, byte for byte; one that is not a plain
        # file has the run drawn in one process from its start, so that it
        # is read once. An array file (a layer file) through a pipe or a
        # FIFO is refused as one process refuses it. Before, a layer file
        # through a FIFO read before a start again made it wait for ever.
        prog = self.input_program()
        archive = self.archive()
        sections = ex.section_items(isecs=(8,), jsecs=(6,))
        for variable, kpalet, text in NAMED_INPUTS:
            env = {}
            if kpalet in (None, "layers"):
                deck = ex.deck_head(archive, tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=4, kpalet=4)
                deck += ex.deck_body(4, ex.NO_MAPS + [("kf", 0)])
                deck += ex.section_lines(ex.section_items(isecs=(8, 9), jsecs=(6,), kpalet=4,
                                                          mxlflg=9 if kpalet else 6))
            else:
                deck = quorm_deck(archive, sections, kpalet=kpalet)
            if kpalet == "layers":
                for other, data in LAYER_FILES.items():
                    if other != variable:
                        with open(os.path.join(self.d, "other-layer"), "wb") as f:
                            f.write(data)
                        env[other] = "other-layer"
            ones = {}  # the one-process runs, by name and how
            for how in ("file", "pipe", "fifo"):
                name = "/dev/fd/%d" % KEPT_FD if how == "pipe" else "kept-input"
                with self.subTest(variable=variable, how=how):
                    if (name, "file") not in ones:
                        ones[name, "file"] = input_run(prog, self.d, deck, 1, name, variable, text, "file", False, env)
                    one = ones[name, "file"]
                    self.assertEqual(one[0], 0, one[2])
                    if how == "file":
                        # The input is drawn: without its text the run differs.
                        bare = input_run(prog, self.d, deck, 1, name, variable, "", "file", False, env)
                        self.assertNotEqual(bare[1:], one[1:])
                    if kpalet == "layers" and how != "file":
                        one = input_run(prog, self.d, deck, 1, name, variable, text, how, False, env)
                        self.assertEqual(one[0], 1, one[2])
                    got = input_run(prog, self.d, deck, 4, name, variable, text, how, True, env)
                    assert_same_result(self, got, one)
            self.check_rewritten(prog, variable, kpalet, text, env, deck)

    def check_rewritten(self, prog, variable, kpalet, text, env, deck):
        """The input rewritten in place, its size and modification time
        kept, after the run read it: before the run starts again (where the
        first frame's process is forked, the first frame joined, and where a
        later frame's is, more frames joined) or where the run started again
        begins, after the check before it. The run stops naming the input,
        status 1, its log the one-process run's up to the frames joined and
        its metafile those frames, their pictures begun and ended in turn and
        the metafile ended. Before, the run started again drew the new
        contents with status 0 (the mixed layer's late: a picture's end
        without its beginning)."""
        if CALLS is None or not shutil.which("strace"):
            self.skipTest("the run is held where it forks with strace, on x86_64 or aarch64")
        data = text if isinstance(text, bytes) else text.encode()
        if kpalet == "layers":
            new = layer_depths(lambda i, j: 25.0 + i + 2.0 * j)
        elif variable == "PALETTE":
            new = b"".join(reversed(data.splitlines(True)))
        else:
            new = data.translate(bytes.maketrans(b"12", b"21"))
        self.assertEqual(len(new), len(data))
        self.assertNotEqual(new, data)
        late_deck = deck
        if kpalet in (None, "layers"):
            # More sections, so that frames are left to fork after the third.
            late_deck = deck[:-len(ex.section_lines(ex.section_items(isecs=(8, 9), jsecs=(6,), kpalet=4)))]
            late_deck += ex.section_lines(ex.section_items(isecs=(8, 9, 10, 11), jsecs=(6, 7, 8), kpalet=4,
                                                           mxlflg=9 if kpalet else 6))
        line = ("error - frames: the run cannot start again in one process: kept-input is no longer the file "
                "it read (removed, replaced or written to)\n").encode()
        # At the first frame's process (the first frame is the main
        # process's own), at the fourth, and after the check, where the run
        # started again begins.
        for when, d, call, count in (("first", deck, "clone", 1), ("late", late_deck, "clone", 4),
                                     ("after the check", deck, "execve", 1)):
            with self.subTest(variable=variable, rewritten=when):
                full = input_run(prog, self.d, d, 1, "kept-input", variable, data, "file", False, env)
                self.assertEqual(full[0], 0, full[2])
                got = rewritten_run(prog, self.d, d, "kept-input", variable, data, new, env, call, count)
                self.assertEqual((got[0], got[2]), (1, line), got[2][-500:])
                self.assertTrue(got[1].endswith(b"\n" + line), got[1][-300:])
                self.assertTrue(full[1].startswith(got[1][:-len(line)]), "not a prefix of the one-process log")
                frames = got[1].count(b" frame advance no.")
                self.assertTrue(frames >= 2 if when == "late" else frames == 1, frames)
                assert_pictures_in_turn(self, got[1], got[3])
                self.assertTrue(full[3].startswith(got[3][:-1440]), "not the one-process run's frames")

    def test_files_through_a_fifo(self):
        # The archive's pair, the grid, the bathymetry and the mask, each a
        # named FIFO written once, the frames' processes not to be forked:
        # the run draws in one process from its start, byte for byte the
        # run of one process on that FIFO (a text file: the run on the plain
        # file; an array file: refused, "can't read record 1"). Before, the
        # run started again waited for ever on a text file it had read, and
        # regional.grid.b, opened twice, waited even in one process.
        prog = self.input_program()
        deck = quorm_deck(self.archive(), ex.section_items(isecs=(8,), jsecs=(6,)))
        for name in FILE_INPUTS:
            with self.subTest(name):
                with open(os.path.join(self.d, name), "rb") as f:
                    data = f.read()
                try:
                    plain = input_run(prog, self.d, deck, 1, name, None, data, "file", False)
                    self.assertEqual(plain[0], 0, plain[2])
                    one = input_run(prog, self.d, deck, 1, name, None, data, "fifo", False)
                    if name.endswith(".b"):
                        assert_same_result(self, one, plain)
                    else:
                        self.assertEqual(one[0], 1, one[2])
                        self.assertIn(b"can't read record", one[1])
                    got = input_run(prog, self.d, deck, 4, name, None, data, "fifo", True)
                    assert_same_result(self, got, one)
                finally:
                    if os.path.lexists(os.path.join(self.d, name)):
                        os.remove(os.path.join(self.d, name))
                    with open(os.path.join(self.d, name), "wb") as f:
                        f.write(data)

    def test_stopped(self):
        self.check_stops(qp_run.META, quorm_deck(self.archive()))


class TavikprocFrames(SameOutput, tv_run.TavikCase):
    def test_maps_and_sections(self):
        # The older archive is read line by line while frames are drawn:
        # each frame's process reads it from where the run was.
        deck = ex.tavik_deck_head("tavik.pk", tracers=(tv_run.TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=4,
                                  kpalet=4)
        items = ex.tavik_surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)]
        deck += ex.deck_body(4, items) + ex.section_lines(ex.section_items(isecs=(8,), jsecs=(6,)))
        rc, out, err, meta = self.assert_same(tv_run.META, deck, env={"CROSS_LABEL": None})
        self.assertEqual(rc, 0, err)
        self.assertGreaterEqual(pictures(meta), 6)


class TavikprocFaults(FaultFrames, tv_run.TavikCase):
    log_fills_later = 24 << 10

    def test_faults(self):
        deck = ex.tavik_deck_head("tavik.pk", tracers=(tv_run.TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=4,
                                  kpalet=4)
        deck += ex.deck_body(4, ex.tavik_surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)])
        self.check_faults(tv_run.META, deck)


def has_open(pid, path):
    """Whether the process has the file open."""
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path:
                return True
        except OSError:
            pass
    return False


class HeldRun:
    def held_run(self, layout, env, change, prog=DRIVER, opened=None):
        """A run at 2 frames at once whose frames' processes each hold at
        their first panel: change() is called once the 2nd frame's process
        holds (the main process cannot pass the 7th frame before it is let
        go; opened, a path: once the run has that file open, if that comes
        first), then each is let go. (status, log, error text, metafile)."""
        hold = os.path.join(self.d, "hold")
        os.makedirs(hold, exist_ok=True)
        e = qp_run.run_environment(dict(env, FRAME_WORKERS="2", MAPDRIVER_HOLD=hold),
                                   ("CROSS_LABEL", "DISPLAY", "NCARG_GKS_OUTPUT", "PALETTE"))
        gmeta = os.path.join(self.d, "gmeta")
        if os.path.exists(gmeta):
            os.remove(gmeta)
        with open(os.path.join(self.d, "deck"), "w"):
            pass
        with open(os.path.join(self.d, "deck")) as deck:
            p = subprocess.Popen([prog] + list(layout), stdin=deck, cwd=self.d, env=e,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        result = {}
        reader = threading.Thread(target=lambda: result.update(zip(("out", "err"), p.communicate())), daemon=True)
        reader.start()
        try:
            deadline = time.monotonic() + 120
            changed = False
            while p.poll() is None:
                self.assertLess(time.monotonic(), deadline, "the run did not end")
                held = sorted(os.listdir(hold))
                if not changed and ("drawing-2" in held or (opened and has_open(p.pid, opened))):
                    change()
                    changed = True
                if changed:
                    for marker in held:
                        os.remove(os.path.join(hold, marker))
                time.sleep(0.002 if opened else 0.01)
        finally:
            if p.poll() is None:
                p.kill()
            for marker in os.listdir(hold):
                os.remove(os.path.join(hold, marker))
            reader.join(120)
        self.assertFalse(reader.is_alive(), "the run's outputs never ended")
        self.assertTrue(changed, "the 2nd frame's process never held")
        meta = b""
        if os.path.exists(gmeta):
            with open(gmeta, "rb") as f:
                meta = f.read()
        return p.returncode, result["out"], result["err"], meta



class DriverFrames(SameOutput, HeldRun, TempCase):

    def workers_seen(self, env, workers=3, pass_fds=(), layout=None):
        """FRAME_WORKERS as the process that ended the run saw it, and
        whether that process was the one started (its parent is this one)."""
        path = os.path.join(self.d, "workers")
        rc = run(DRIVER, self.d, [], workers, env=dict(env, MAPDRIVER_WORKERS=path), args=layout or self.layout,
                 pass_fds=pass_fds)[0]
        self.assertEqual(rc, 0)
        with open(path) as f:
            seen, parent = f.read().split()
        return seen, int(parent) == os.getpid()

    layout = ("layout", "2", "11", "4", "9", "5", "5")

    def test_frames_side_by_side(self):
        rc, out, err, meta = self.assert_same(DRIVER, [], args=self.layout)
        self.assertEqual(rc, 0, err)
        self.assertEqual(pictures(meta), 5)
        # The run ended in a frame's process.
        self.assertEqual(self.workers_seen({}), ("3", False))

    def test_frames_without_a_fill(self):
        # Contour lines only: the main process draws every frame itself and
        # the run ends in the process forked where it ends, without
        # starting again.
        layout = ("layout", "2", "11", "0", "5", "5", "5")
        rc, out, err, meta = self.assert_same(DRIVER, [], workers=(3,), args=layout)
        self.assertEqual(rc, 0, err)
        self.assertEqual(pictures(meta), 3)
        self.assertEqual(self.workers_seen({}, layout=layout), ("3", False))

    def test_one_process_unless_asked(self):
        # Unset, empty or not a number of 2 or more: the run draws
        # everything in the process started.
        for workers in (None, "", "1", "0", "two"):
            with self.subTest(workers=workers):
                self.assertEqual(self.workers_seen({}, workers)[1], True)

    def test_workers_not_a_number_of_processes(self):
        # A value that is not a whole number of processes is named on the
        # log, and so is one above the most processes the run takes; unset,
        # empty or a number up to that it is not.
        warning = "warning - FRAME_WORKERS = \"%s\" is not a whole number of processes: ignored, " \
                  "the frames are drawn in one process"
        most = "warning - FRAME_WORKERS = \"%s\" is more than 64 processes: the frames are drawn by 64"
        for workers, warned in ((None, None), ("", None), ("1", None), ("3", None), ("64", None), ("0", warning),
                                ("two", warning), ("1.5", warning), ("-2", warning), (" 4", warning),
                                ("4x", warning), ("65", most), ("99999999999999999999999", most)):
            with self.subTest(workers=workers):
                rc, out, err, meta = run(DRIVER, self.d, [], workers, args=self.layout)
                self.assertEqual(rc, 0, err)
                if warned:
                    self.assertIn((warned % workers + "\n").encode(), out)
                self.assertEqual(out.count(b"warning - FRAME_WORKERS"), 1 if warned else 0)

    def test_caller_files_open_for_writing(self):
        # A file the caller leaves open for writing (GNU time -o FILE, exec
        # 3>file, here also one opened for appending and one for reading and
        # writing) is not the run's: the frames are drawn side by side
        # without starting again, and nothing is written through it.
        for mode in (os.O_WRONLY | os.O_TRUNC, os.O_WRONLY | os.O_APPEND, os.O_RDWR):
            with self.subTest(mode=mode):
                path = os.path.join(self.d, "caller")
                if os.path.exists(path):
                    os.remove(path)
                fd = os.open(path, os.O_CREAT | mode, 0o644)
                try:
                    os.write(fd, b"kept\n")
                    rc, out, err, meta = self.assert_same(DRIVER, [], workers=(3,), args=self.layout,
                                                          pass_fds=(fd,))
                    self.assertEqual(rc, 0, err)
                    self.assertEqual(self.workers_seen({}, pass_fds=(fd,)), ("3", False))
                    self.assertEqual(os.lseek(fd, 0, os.SEEK_CUR), 5)
                finally:
                    os.close(fd)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"kept\n")

    def test_frames_draw_in_turn_while_the_main_process_goes_on(self):
        # Two may draw at once: the main process forks the processes of up
        # to six frames and goes on, two of them draw and the others wait
        # until a frame before them ends, in frame order. Each frame's
        # process holds until its marker is removed; the output is still
        # that of one process.
        layout = ("layout", "1", "11", "4", "7", "5", "5")
        hold = os.path.join(self.d, "hold")
        os.mkdir(hold)
        one = run(DRIVER, self.d, [], 1, args=layout)
        e = qp_run.run_environment({"FRAME_WORKERS": "2", "MAPDRIVER_HOLD": hold},
                                   ("CROSS_LABEL", "DISPLAY", "NCARG_GKS_OUTPUT", "PALETTE"))
        os.remove(os.path.join(self.d, "gmeta"))
        with open(os.path.join(self.d, "deck"), "w"):
            pass

        def children(pid):
            found = 0
            for name in os.listdir("/proc"):
                try:
                    with open("/proc/%s/stat" % name) as f:
                        found += int(f.read().rsplit(")", 1)[1].split()[1]) == pid
                except (OSError, ValueError, IndexError):
                    pass
            return found

        def drawing():
            return sorted(int(n.split("-")[1]) for n in os.listdir(hold))

        def wait_for(what, want, p):
            deadline = time.monotonic() + 120
            while what() != want:
                self.assertIsNone(p.poll(), "the run ended early")
                self.assertLessEqual(len(drawing()), 2, drawing())
                self.assertLess(time.monotonic(), deadline, "waited for %r, have %r" % (want, what()))
                time.sleep(0.01)

        with open(os.path.join(self.d, "deck")) as deck:
            p = subprocess.Popen([DRIVER] + list(layout), stdin=deck, cwd=self.d, env=e,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The first frame is the main process's own; frames 2 and 3
            # draw, 4 to 7 wait.
            wait_for(drawing, [2, 3], p)
            wait_for(lambda: children(p.pid), 6, p)
            self.assertEqual(drawing(), [2, 3])
            for frame in range(2, 8):
                os.remove(os.path.join(hold, "drawing-%d" % frame))
                wait_for(drawing, [n for n in (frame + 1, frame + 2) if n <= 7], p)
            out, err = p.communicate(timeout=300)
        finally:
            if p.poll() is None:
                p.kill()
                p.communicate()
        with open(os.path.join(self.d, "gmeta"), "rb") as f:
            meta = f.read()
        self.assertEqual((p.returncode, out, err), one[:3])
        self.assertTrue(meta == one[3], "the metafiles differ")
        self.assertEqual(pictures(meta), 7)

    def test_a_check_fails_and_the_run_starts_again(self):
        # A triangle filled in the colour a fill left behind: the main
        # process left that fill out, so the frames start again in one
        # process (an exec keeps its id), and the output is still that of
        # one process. In the first frame, which the main process draws
        # itself, no fill is left out: the frames go on side by side.
        for panel, seen in (("3", ("1", True)), ("1", ("3", False))):
            with self.subTest(panel=panel):
                env = {"MAPDRIVER_BARE_FILL": panel}
                rc, out, err, meta = self.assert_same(DRIVER, [], workers=(3,), env=env, args=self.layout)
                self.assertEqual(rc, 0, err)
                self.assertEqual(pictures(meta), 5)
                self.assertEqual(self.workers_seen(env), seen)

    def test_a_run_started_again_stops_before_the_frames_joined(self):
        # The run started again does not go as the run before it: it stops
        # in its first frame (MAPDRIVER_STOP_ONE holds in one process only).
        # Its lines up to the stop and its stop text still reach the log and
        # standard error, after what the frames joined had written; the
        # metafile keeps every frame the log counts, and ends: the frames
        # joined, byte for byte those of one process drawing them (the
        # start again at the 11th frame's end of 12, at 5 and at 3 frames
        # drawn at once). Before, it held the run started again's own first
        # frame alone.
        for layout, bare, workers in ((self.layout, "5", 3), (("layout", "2", "11", "4", "24", "5", "5"), "21", 2),
                                      (("layout", "1", "11", "4", "12", "5", "5"), "11", 5)):
            with self.subTest(layout=layout, workers=workers):
                env = {"MAPDRIVER_BARE_FILL": bare, "MAPDRIVER_STOP_ONE": "1"}
                one = run(DRIVER, self.d, [], 1, env=env, args=layout)
                self.assertEqual((one[0], one[2]), (1, b"(stopped)\n"))
                self.assertTrue(one[1].endswith(b"error - stopped after panel 1\n"), one[1][-200:])
                got = run(DRIVER, self.d, [], workers, env=env, args=layout)
                self.assertEqual((got[0], got[2]), (1, b"(stopped)\n"))
                self.assertTrue(got[1].endswith(one[1]), got[1][-300:])
                self.assertIn(b" frame advance no.   1\n", got[1])  # the first frame, before the start again
                self.assert_frames_kept(got, layout)

    def assert_frames_kept(self, got, layout, env=None):
        """got's metafile holds the frames its log counts, ended as one
        process ends a metafile after them."""
        frames = got[1].count(b" frame advance no.")
        self.assertEqual(pictures(got[3]), frames)
        self.assertEqual(len(got[3]) % 1440, 0)
        panels = frames * int(layout[1])
        whole = run(DRIVER, self.d, [], 1, env=env, args=layout[:4] + (str(panels),) + layout[5:])
        self.assertTrue(got[3] == whole[3], "not the metafile of one process drawing those frames")
        self.assertTrue(readable(got[3], self.d), "ctrans cannot read the metafile")

    def test_an_input_changed_before_the_run_starts_again(self):
        # The run's input (its panels' title, read as it starts) is removed,
        # emptied, replaced, written to or rewritten in place with its size
        # and modification time kept, another name of it removed or its mode
        # changed while the frames' processes draw
        # (each holds at its first panel until the test lets it go), before
        # the run starts again at the 9th frame's end: the run stops with a
        # message naming the input and saying what changed, status 1, its
        # log and metafile holding the frames joined. Left as it was, the
        # run started again gives the one-process result. Before, it drew
        # the other input's pictures or stopped with frames lost; a name or
        # a mode changed said "removed, replaced or written to".
        # The deck (standard input, which the run started again reads from
        # the file it has open): removed, it is still that file.
        layout = ("layout", "1", "11", "4", "10", "5", "5")
        title = "title from the input\n"

        def rewritten(p):
            # In place, its size and modification time kept.
            st = os.stat(p)
            with open(p, "r+") as f:
                f.write("T")
            os.utime(p, ns=(st.st_atime_ns, st.st_mtime_ns))

        changes = (("unchanged", "input", None), ("removed", "input", lambda p: os.remove(p)),
                   ("emptied", "input", lambda p: open(p, "w").close()),
                   ("replaced", "input", lambda p: (open(p + ".new", "w").write(title), os.rename(p + ".new", p))),
                   ("written to", "input", lambda p: (open(p, "r+").write("T"), os.utime(p, ns=(0, 0)))),
                   ("rewritten, size and time kept", "input", rewritten),
                   ("another name removed", "input", lambda p: os.remove(p + ".other")),
                   ("its mode changed", "input", lambda p: os.chmod(p, 0o600)),
                   ("deck removed", "deck", None), ("deck written to", "deck", lambda p: open(p, "a").write("\n")),
                   # The start again itself fails: the program can no longer
                   # be run. Its line is on the log too, as the other stops'.
                   ("program not to be run", "mapdriver", lambda p: os.chmod(p, 0)))
        program = os.path.join(self.d, "mapdriver")
        shutil.copy2(DRIVER, program)
        os.chmod(program, 0o755)
        for name, what, change in changes:
            with self.subTest(change=name):
                path = os.path.join(self.d, what)
                with open(os.path.join(self.d, "input"), "w") as f:
                    f.write(title)
                env = {"MAPDRIVER_BARE_FILL": "9", "MAPDRIVER_INPUT": "input"}
                one = run(DRIVER, self.d, [], 1, env=env, args=layout)
                self.assertEqual(one[0], 0, one[2])
                if name == "deck removed":
                    change = os.remove
                if name == "another name removed":
                    os.link(path, path + ".other")
                try:
                    got = self.held_run(layout, env, lambda: change and change(path), program)
                finally:
                    os.chmod(program, 0o755)
                if name in ("unchanged", "deck removed"):
                    self.assertEqual(got[:3], one[:3])
                    self.assertTrue(got[3] == one[3], "the metafiles differ")
                    continue
                named = b"the deck (standard input)" if what == "deck" else b"input"
                line = b"error - frames: the run cannot start again in one process: " + named + \
                       b" is no longer the file it read (removed, replaced or written to)\n"
                if name in ("another name removed", "its mode changed"):
                    what_changed = b"its mode" if "mode" in name else b"its links: a name of it made or removed"
                    line = b"error - frames: the run cannot start again in one process: input changed after the run " \
                           b"read it (" + what_changed + b")\n"
                if what == "mapdriver":
                    line = b"error - frames: the run cannot start again: Permission denied\n"
                self.assertEqual((got[0], got[2]), (1, line))
                self.assertTrue(got[1].endswith(b"\n" + line), got[1][-300:])
                self.assertTrue(one[1].startswith(got[1][:-len(line)]), "not a prefix of the one-process log")
                self.assertGreaterEqual(got[1].count(b" frame advance no."), 1)
                if what != "mapdriver":
                    with open(path, "w") as f:
                        f.write(title)
                self.assert_frames_kept(got, layout, {"MAPDRIVER_INPUT": "input"})


class CoarseStamps:
    """A file system whose time stamps are whole seconds (as on ext4 with
    128-byte inodes and older network file systems): an ext4 image of that
    kind, loop-mounted as self.d. Mounting it needs root (as CI runs): a
    case that cannot mount it fails, saying why."""

    def setUp(self):
        TempCase.setUp(self)
        self.addCleanup(self.tmp.cleanup)  # after the image is unmounted
        if os.geteuid() != 0:
            self.fail("the file system with whole-second time stamps is a loop-mounted image: run as root")
        image = os.path.join(self.d, "coarse.img")
        with open(image, "wb") as f:
            f.truncate(48 << 20)
        mounted = os.path.join(self.d, "coarse")
        os.mkdir(mounted)
        for cmd in (["mkfs.ext4", "-q", "-F", "-I", "128", image], ["mount", "-o", "loop", image, mounted]):
            try:
                r = subprocess.run(cmd, capture_output=True, timeout=60)
            except OSError as e:
                self.fail("cannot make the file system with whole-second time stamps: %s: %s" % (cmd[0], e))
            if r.returncode != 0:
                self.fail("cannot make the file system with whole-second time stamps: %s: %s" %
                          (" ".join(cmd), r.stderr.decode(errors="replace")))
        self.addCleanup(subprocess.run, ["umount", mounted], check=True)
        self.image, self.mounted = image, mounted
        os.chmod(self.d, 0o711)  # a run as nobody (rewritten_run) reaches the mounted folder
        self.d = os.path.realpath(mounted)
        os.chmod(self.d, 0o777)
        probe = os.path.join(self.d, "probe")
        with open(probe, "w") as f:
            f.write("probe")
        if os.stat(probe).st_ctime_ns % 1000000000 != 0:
            self.fail("the image's time stamps are not whole seconds")
        os.remove(probe)

    def tearDown(self):
        pass  # the cleanups unmount the image, then remove the folder


class CoarseStampFrames(HeldRun, CoarseStamps, QuormCase):
    """An input written just before the run, on a file system whose time
    stamps are whole seconds, and rewritten in place with its size and
    modification time kept, in the second it was written: its change time
    stays as it was. The run lets that second pass before it reads the
    input, so that every write after its read moves the change time: the
    run gives the one-process result of what it read, or stops naming the
    input. Before, the run started again drew the new bytes with status 0,
    or stopped "did not draw the frames joined as they were drawn"."""

    def setUp(self):
        CoarseStamps.setUp(self)
        fx.write_example(self.d, IDM, JDM)

    def test_an_input_rewritten_in_the_second_it_was_written(self):
        # The panels' title (read as the run starts), written as a second
        # begins, a start again at the 9th frame's end: rewritten as the run
        # has it open, before that second has passed (the run reads the new
        # title, as one process on it does); rewritten once the 2nd frame's
        # process holds, after the run read it (the run stops naming it;
        # before, the run read it at once and that was still the second it
        # was written in).
        layout = ("layout", "1", "11", "4", "10", "5", "5")
        env = {"MAPDRIVER_BARE_FILL": "9", "MAPDRIVER_INPUT": "input"}
        path = os.path.join(self.d, "input")
        title, rewritten = "title from the input\n", "Title from the input\n"
        ones = {}
        for text in (title, rewritten):
            with open(path, "w") as f:
                f.write(text)
            ones[text] = run(DRIVER, self.d, [], 1, env=env, args=layout)
            self.assertEqual(ones[text][0], 0, ones[text][2])
        self.assertNotEqual(ones[title][3], ones[rewritten][3])
        line = (b"error - frames: the run cannot start again in one process: input is no longer the file it read "
                b"(removed, replaced or written to)\n")
        for when, opened in (("as the run opens it", path), ("after the run read it", None)):
            with self.subTest(rewritten=when):
                for _ in range(5):
                    kept = []

                    def rewrite():
                        st = os.stat(path)
                        with open(path, "r+") as f:
                            f.write("T")
                        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
                        kept.append(os.stat(path).st_ctime_ns == st.st_ctime_ns)
                    at_a_second_start()
                    with open(path, "w") as f:
                        f.write(title)
                    got = self.held_run(layout, env, rewrite, opened=opened)
                    if kept[0] or not opened:
                        break
                else:
                    self.fail("the input was never rewritten in the second it was written in")
                if opened:
                    # Its change time kept: the second had not passed.
                    assert_same_result(self, got, ones[rewritten])
                    continue
                self.assertEqual((got[0], got[2]), (1, line), got[2][-500:])
                self.assertTrue(got[1].endswith(b"\n" + line), got[1][-300:])
                self.assertTrue(ones[title][1].startswith(got[1][:-len(line)]), "not a prefix of the one-process log")
                self.assertGreaterEqual(got[1].count(b" frame advance no."), 1)
                assert_pictures_in_turn(self, got[1], got[3])
                self.assertTrue(ones[title][3].startswith(got[3][:-1440]), "not the one-process run's frames")

    def test_an_input_stamped_ahead_of_the_clock(self):
        # The panels' title with a change time an hour ahead of the clock
        # (as another machine's clock stamps a file on a network file
        # system), and its bytes changed behind the file system (as that
        # machine writes it), its time stamps as they were, once the 2nd
        # frame's process holds; the run starts again at the 9th frame's
        # end. The run does not wait for that time: it takes a digest of the
        # file's bytes and stops naming the input; left as it was, the run
        # gives the one-process result. Before, the run started again drew
        # the new title ("did not draw the frames joined as they were drawn").
        layout = ("layout", "1", "11", "4", "10", "5", "5")
        env = {"MAPDRIVER_BARE_FILL": "9", "MAPDRIVER_INPUT": "input"}
        path = os.path.join(self.d, "input")
        with open(path, "w") as f:
            f.write("title from the input\n")
        one = run(DRIVER, self.d, [], 1, env=env, args=layout)
        self.assertEqual(one[0], 0, one[2])
        os.sync()
        subprocess.run(["umount", self.mounted], check=True)
        ahead = int(time.time()) + 3600
        for cmd in (["debugfs", "-w", "-R", "set_inode_field /input ctime @%d" % ahead, self.image],
                    ["mount", "-o", "loop", self.image, self.mounted]):
            r = subprocess.run(cmd, capture_output=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.stat(path).st_ctime, ahead)
        with open(self.image, "rb") as f:
            f.seek(1024 + 24)
            block_size = 1024 << struct.unpack("<I", f.read(4))[0]
        r = subprocess.run(["debugfs", "-R", "bmap /input 0", self.image], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        at = int(r.stdout.split()[-1]) * block_size
        with open(self.image, "rb") as f:
            f.seek(at)
            self.assertEqual(f.read(5), b"title")

        def behind_the_file_system():
            with open(self.image, "r+b") as f:
                f.seek(at)
                f.write(b"T")
            fd = os.open(path, os.O_RDONLY)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.close(fd)
        line = (b"error - frames: the run cannot start again in one process: input is no longer the file it read "
                b"(removed, replaced or written to)\n")
        for changed in (False, True):
            with self.subTest(changed=changed):
                got = self.held_run(layout, env, behind_the_file_system if changed else lambda: None)
                self.assertEqual(os.stat(path).st_ctime, ahead)
                if not changed:
                    assert_same_result(self, got, one)
                    continue
                with open(path) as f:
                    self.assertEqual(f.read(), "Title from the input\n")
                self.assertEqual((got[0], got[2]), (1, line), got[2][-500:])
                self.assertTrue(got[1].endswith(b"\n" + line), got[1][-300:])
                self.assertTrue(one[1].startswith(got[1][:-len(line)]), "not a prefix of the one-process log")
                assert_pictures_in_turn(self, got[1], got[3])
                self.assertTrue(one[3].startswith(got[3][:-1440]), "not the one-process run's frames")

    def test_the_archive_and_the_section_labels(self):
        # The archive's .a file (two of its values swapped: four bytes
        # each) and CROSS_LABEL's file, written as a second begins and
        # rewritten where the run forks its first frame's process (the run
        # starts again where that frame is joined): the run stops naming
        # the input, its log and metafile the one-process run's up to the
        # frame joined. Before, the archive's map was drawn from the new
        # bytes with status 0, and the labels gave another log.
        if CALLS is None or not shutil.which("strace"):
            self.fail("the run is held where it forks with strace, on x86_64 or aarch64")
        prog = os.path.join(self.tmp.name, "quormproc_meta")  # where the run's user reaches it
        shutil.copy2(qp_run.META, prog)
        os.chmod(prog, 0o755)
        archive = self.archive()
        with open(os.path.join(self.d, archive), "rb") as f:
            data = f.read()
        values = list(struct.unpack("=%df" % (IDM * JDM), data[:4 * IDM * JDM]))
        sea = [k for k, v in enumerate(values) if abs(v) < 1e20]
        a, b = sea[0], next(k for k in sea if values[k] != values[sea[0]])
        values[a], values[b] = values[b], values[a]
        swapped = struct.pack("=%df" % (IDM * JDM), *values) + data[4 * IDM * JDM:]
        labels = "".join("L%d\n" % k for k in range(1, KDM + 1)).encode()
        label_deck = ex.deck_head(archive, tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=4, kpalet=4)
        label_deck += ex.deck_body(4, ex.NO_MAPS + [("kf", 0)])
        label_deck += ex.section_lines(ex.section_items(isecs=(8, 9), jsecs=(6,), kpalet=4, mxlflg=6))
        cases = ((archive, None, data, swapped, quorm_deck(archive, ex.section_items(isecs=(8,), jsecs=(6,)))),
                 ("kept-input", "CROSS_LABEL", labels, labels.translate(bytes.maketrans(b"12", b"21")), label_deck))
        for name, variable, old, new, deck in cases:
            with self.subTest(input=name):
                full = input_run(prog, self.d, deck, 1, name, variable, old, "file", False)
                self.assertEqual(full[0], 0, full[2])
                self.assertNotEqual(input_run(prog, self.d, deck, 1, name, variable, new, "file", False)[1:], full[1:])
                got = rewritten_run(prog, self.d, deck, name, variable, old, new, {}, "clone", 1, second_start=True)
                self.assertEqual(os.stat(os.path.join(self.d, name)).st_ctime_ns % 1000000000, 0)
                line = ("error - frames: the run cannot start again in one process: %s is no longer the file it "
                        "read (removed, replaced or written to)\n" % name).encode()
                self.assertEqual((got[0], got[2]), (1, line), got[2][-500:])
                self.assertTrue(got[1].endswith(b"\n" + line), got[1][-300:])
                self.assertTrue(full[1].startswith(got[1][:-len(line)]), "not a prefix of the one-process log")
                self.assertEqual(got[1].count(b" frame advance no."), 1)
                assert_pictures_in_turn(self, got[1], got[3])
                self.assertTrue(full[3].startswith(got[3][:-1440]), "not the one-process run's frames")
                with open(os.path.join(self.d, name), "wb") as f:
                    f.write(old)


if __name__ == "__main__":
    unittest.main()
