"""Frames drawn by processes of their own: a metafile run gives the same log,
error text, status and metafile, byte for byte, whether one process draws
everything (FRAME_WORKERS=1) or frames are drawn side by side; also when
the run stops in the middle, when a check fails and the run starts again in
one process, and when the deck comes through a pipe (drawn in one
process). Unless FRAME_WORKERS asks for more, one process draws."""
import os
import subprocess
import tempfile
import unittest

import example as ex
import fixtures as fx
import qp_run
import tv_run
from qp_run import BUILD, IDM, JDM, KDM, TRACER, QuormCase

DRIVER = os.path.join(BUILD, "tests", "mapdriver")


def run(prog, cwd, deck, workers, env=None, pipe=False, args=()):
    """One run; the result as (status, log, error text, metafile bytes)."""
    e = qp_run.run_environment(dict(env or {}, FRAME_WORKERS=None if workers is None else str(workers)),
                               ("CROSS_LABEL", "DISPLAY", "NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY", "PALETTE"))
    gmeta = os.path.join(cwd, "gmeta")
    if os.path.exists(gmeta):
        os.remove(gmeta)
    text = "\n".join(deck) + "\n"
    if pipe:
        p = subprocess.run([prog] + list(args), input=text.encode(), cwd=cwd, capture_output=True, env=e,
                           timeout=300)
    else:
        path = os.path.join(cwd, "deck")
        with open(path, "w") as f:
            f.write(text)
        with open(path) as f:
            p = subprocess.run([prog] + list(args), stdin=f, cwd=cwd, capture_output=True, env=e, timeout=300)
    meta = b""
    if os.path.exists(gmeta):
        with open(gmeta, "rb") as f:
            meta = f.read()
    return p.returncode, p.stdout, p.stderr, meta


def pictures(meta):
    """Pictures of an NCAR CGM metafile: records whose flags begin one."""
    return sum(1 for r in range(0, len(meta), 1440) if meta[r + 2] & 0x08)


class SameOutput:
    def assert_same(self, prog, deck, workers=(2, 5), **kw):
        """Runs with one process and with each number of workers; returns
        the one-process result."""
        one = run(prog, self.d, deck, 1, **kw)
        for w in workers:
            with self.subTest(workers=w):
                got = run(prog, self.d, deck, w, **kw)
                self.assertEqual(got[0], one[0], got[2][-2000:])
                self.assertEqual(got[2].decode(errors="replace"), one[2].decode(errors="replace"))
                self.assertEqual(got[1].decode(errors="replace"), one[1].decode(errors="replace"))
                self.assertEqual(len(got[3]), len(one[3]))
                self.assertTrue(got[3] == one[3], "the metafiles differ")
        return one


def quorm_deck(archive, sections=None, cut=0):
    tracers = (TRACER,)
    deck = ex.deck_head(archive, tracers=tracers, idm=IDM, jdm=JDM, kdm=KDM, nperfr=4, kpalet=4)
    items = ex.surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)]
    deck += ex.deck_body(4, items)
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


class DriverFrames(SameOutput, unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def workers_seen(self, env, workers=3):
        """FRAME_WORKERS as the process that ended the run saw it, and
        whether that process was the one started (its parent is this one)."""
        path = os.path.join(self.d, "workers")
        rc = run(DRIVER, self.d, [], workers, env=dict(env, MAPDRIVER_WORKERS=path), args=self.layout)[0]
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

    def test_one_process_unless_asked(self):
        # Unset, empty or not a number of 2 or more: the run draws
        # everything in the process started.
        for workers in (None, "", "1", "0", "two"):
            with self.subTest(workers=workers):
                self.assertEqual(self.workers_seen({}, workers)[1], True)

    def test_a_check_fails_and_the_run_starts_again(self):
        # A triangle filled in the colour a fill left behind: the main
        # process left that fill out, so the frames start again in one
        # process, and the output is still that of one process.
        env = {"MAPDRIVER_BARE_FILL": "3"}
        rc, out, err, meta = self.assert_same(DRIVER, [], workers=(3,), env=env, args=self.layout)
        self.assertEqual(rc, 0, err)
        self.assertEqual(pictures(meta), 5)
        # It started again in the process started (an exec keeps its id).
        self.assertEqual(self.workers_seen(env), ("1", True))


if __name__ == "__main__":
    unittest.main()
