"""Running tavikproc_meta in a temporary directory on an older-model world
of the fixture writer (grid, bathymetry, packed archive on the turned grid)
and checking a whole run against the model of its map sequence (tv_model)."""
import math
import os
import re
import subprocess

from build_paths import program
import example as ex
import fixtures as fx
import qp_model as qm
import qp_run
import tv_model as tm
from temp_case import TempCase

META = program("tavikproc_meta")
X11 = program("tavikproc")

IDM, JDM, KDM = 16, 12, 3
THETAS = ex.layer_thetas(KDM)
TRACER = ("tracer", "f6.2", " mg/l", "passive tracer")
# Characters 51-81 of the map titles: model day 37256 on the real calendar,
# experiment 215.
DATE = "   Jan 01, 2003  00Z   [21.5T] "
NORMAL = "(normal: no cross-sections)"
SEA = fx.example_depth(IDM, JDM)
GRID = fx.uniform_grid_fields(IDM, JDM)
RANGES = ["sub-domain longitude range =   -60.00  -52.50", "sub-domain latitude  range =    10.00   15.50"]
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:nan|inf)", re.I)


class Result(qp_run.Result):
    own_lines = staticmethod(tm.own_lines)

    def numbers(self, text):
        """The numbers of the first log line that begins with text."""
        for ln in self.out:
            if ln.startswith(text):
                return [float(x) for x in NUMBER.findall(ln[len(text):])]
        raise AssertionError("no log line begins %r" % text)


class TavikCase(TempCase):
    """A temporary directory with the grid, the bathymetry and an older archive."""

    def setUp(self):
        super().setUp()
        fx.write_example(self.d, IDM, JDM)
        self.archive()

    def archive(self, name="tavik.pk", **kw):
        kw.setdefault("idm", IDM)
        kw.setdefault("jdm", JDM)
        kw.setdefault("kdm", KDM)
        return ex.write_older_example(os.path.join(self.d, name), **kw)

    def run_deck(self, deck, env=None, prog=META, timeout=120):
        e = qp_run.run_environment(env, ("CROSS_LABEL", "DISPLAY", "NCARG_GKS_OUTPUT"))
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        with open(os.path.join(self.d, "deck")) as f:
            p = subprocess.run([prog], stdin=f, cwd=self.d, capture_output=True, text=True, timeout=timeout, env=e)
        return Result(self.d, p)

    def full(self, head=None, surface=None, groups=None, kpalet=4, nperfr=4, tracers=(TRACER,), centres=None,
             env=None, date=DATE, sections=None, baclin=None, after_ranges=(), kk=KDM, ranges=RANGES,
             periodic=False, labels="1", world=None):
        """Runs a whole deck and checks the log against the model, the
        frame advances against the metafile's pictures, the stop text and
        the status. Returns the result and the model. sections: the section
        deck as (name, value) items (then CROSS_LABEL is unset unless env
        sets it, and the run ends as the section model says); labels: see
        qp_model.Sections; world: the sub-domain's size, sea and grid when
        the fixture is not the default one."""
        h = dict(tracers=tracers, idm=IDM, jdm=JDM, kdm=KDM, nperfr=nperfr, kpalet=kpalet, baclin=baclin)
        h.update(head or {})
        deck = ex.tavik_deck_head("tavik.pk", **h)
        items = list(surface if surface is not None else ex.tavik_surface_items())
        items += list(groups if groups is not None else
                      ex.group_items(-1, -2, ntracr=len(h["tracers"])) + [("kf", 0)])
        deck += ex.deck_body(h["kpalet"], items, centres)
        if sections is not None:
            deck += ex.section_lines(sections)
            env = dict({"CROSS_LABEL": None}, **(env or {}))
        r = self.run_deck(deck, env)

        expected = tm.head_lines("tavik.pk", **{k: v for k, v in h.items() if k != "tracers"},
                                 tracers=h["tracers"])
        expected += list(ranges) + ["sub-domain assumed to be %s" % ("periodic" if periodic else "non-periodic")]
        expected += list(after_ranges)
        expected += [qm.free("srfht = "), " now plotting:" + date[:30]]
        seq = tm.Sequence(items, h["kpalet"], h["nperfr"], date, kk, THETAS, h["tracers"], baclin=h["baclin"] == 1,
                          centres=centres)
        seq.surface()
        seq.groups()
        frames, stop = seq.frames, NORMAL
        if sections is None:
            seq.end()
            frames = seq.frames
        expected += seq.out
        if sections is not None:
            io, jo = h.get("iorign", 1), h.get("jorign", 1)
            if world is None:
                world = dict(ii=h.get("idmp") or IDM, jj=h.get("jdmp") or JDM,
                             sea=lambda i, j: SEA(i + io - 1, j + jo - 1) > 0.0,
                             lon=lambda i, j: GRID["plon"](i + io - 1, j + jo - 1),
                             lat=lambda i, j: GRID["plat"](i + io - 1, j + jo - 1))
            sec = qm.Sections(sections, world, seq.nquad, seq.frames, date, kk, h["tracers"], 1, h["baclin"] == 1,
                              lalolb=h.get("lalolb", 5), loclab=h.get("loclab", 3), region=h.get("region", "example"),
                              labels=labels, form=tm.FORM).run()
            expected += sec.out
            frames, stop = sec.frames, sec.stopped
            seq.sections = sec
        qm.compare(self, r.own, expected)
        self.assertEqual(r.stop_text(), stop, r.err)
        self.assertEqual(r.rc, 0 if stop in (NORMAL, "(normal)") else 1)
        self.assertEqual(len(r.advances()), frames)
        self.assertEqual(r.frames(), frames)
        self.assertFalse(any("GKS ERROR" in ln for ln in r.out))
        self.assertFalse(any(re.search(r"\bnan\b", ln, re.I) for ln in r.out), "a NaN on the log")
        return r, seq

    def assert_stop(self, r, message, frames=None):
        """An error stop: the message on the log, status 1, and the pictures
        drawn before it kept in the metafile."""
        self.assertNotEqual(r.rc, 0, r.err)
        self.assertTrue(any(message in ln for ln in r.out), "no %r on the log:\n%s" % (message, "\n".join(r.out[-8:])))
        if frames is not None:
            self.assertEqual(len(r.advances()), frames)
            self.assertEqual(r.frames(), frames)
