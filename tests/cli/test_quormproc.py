"""quormproc end to end through quormproc_meta (the same main program with
the metafile workstation): decks and archives written by the project's
fixture writer, the program's own log lines compared line by line with the
map sequence the deck asks for, pictures counted and rendered, every error
stop with its message, status and the pictures drawn before it, and one
run on a real X11 display."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import example as ex
import fixtures as fx
import qp_model as qm

BUILD = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build")))
META = os.path.join(BUILD, "plot", "quormproc_meta")
X11 = os.path.join(BUILD, "plot", "quormproc")

IDM, JDM, KDM = 16, 12, 3
TRACER = ("tracer", "f6.2", " mg/l", "passive tracer")
THETAS = ex.layer_thetas(KDM)
ARTYPES = {"inst": 1, "mean": 2, "std": 3, "diff": 4}
# Date and experiment texts (label columns 51-81) of the default archive:
# model day 37256 on the real calendar, experiment 215.
DATE_INST = "   Jan 01, 2003 00Z    [21.5Q] "
DATE_MEAN = "   Jan 01, 2003 MEAN   [21.5Q] "
NORMAL = "(normal: no cross-sections)"


class Result:
    def __init__(self, d, proc):
        self.dir = d
        self.rc = proc.returncode
        self.out = proc.stdout.splitlines()
        self.err = proc.stderr
        self.own = qm.own_lines(self.out)

    def frames(self):
        """Pictures in the metafile (0 when there is none)."""
        path = os.path.join(self.dir, "gmeta")
        if not os.path.exists(path) or os.path.getsize(path) == 0:
            return 0
        r = subprocess.run(["ncgmstat", "-c", path], capture_output=True, text=True, timeout=60)
        return int(r.stdout.split()[0]) if r.stdout.strip() else 0

    def advances(self):
        return [ln for ln in self.out if ln.startswith(" frame advance no.")]

    def stop_text(self):
        lines = [ln for ln in self.err.splitlines() if ln.strip()]
        return lines[-1] if lines else ""


class QuormCase(unittest.TestCase):
    """A temporary directory with the grid, the bathymetry and an archive."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name
        fx.write_example(self.d, IDM, JDM)

    def tearDown(self):
        self.tmp.cleanup()

    def archive(self, base="archv.case", **kw):
        kw.setdefault("idm", IDM)
        kw.setdefault("jdm", JDM)
        kw.setdefault("kdm", KDM)
        ex.write_example_archive(self.d, base, **kw)
        return base + ".a"

    def run_deck(self, deck, env=None, prog=META, timeout=120):
        e = {k: v for k, v in os.environ.items()
             if k not in ("TRACKS", "TRACKS_XY", "CROSS_LABEL", "PALETTE", "DISPLAY")}
        e["CROSS_LABEL"] = "NONE"
        if prog == X11 and "DISPLAY" in os.environ:
            e["DISPLAY"] = os.environ["DISPLAY"]
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        with open(os.path.join(self.d, "deck")) as f:
            p = subprocess.run([prog], stdin=f, cwd=self.d, capture_output=True, text=True, timeout=timeout,
                               env=e)
        return Result(self.d, p)

    # A whole run: deck, expected own lines, frame counts.
    def full(self, archive="archv.case.a", artype="inst", kpalet=4, nperfr=4, tracers=(TRACER,),
             tracer_form=True, surface=None, groups=None, head=None, date=DATE_INST, kkin=KDM, baclin=None,
             centres=None, env=None, stop=NORMAL, sections_line=False, after_ranges=()):
        ke = ARTYPES[artype] >= 2
        h = dict(tracers=tracers, tracer_form=tracer_form, idm=IDM, jdm=JDM, kdm=KDM, nperfr=nperfr,
                 kpalet=kpalet, baclin=baclin)
        h.update(head or {})
        deck = ex.deck_head(archive, **h)
        items = surface if surface is not None else ex.surface_items(ke=ke)
        if groups is None:
            groups = ex.group_items(-1, -2, ntracr=len(tracers), ke=ke) + [("kf", 0)]
        items = list(items) + list(groups)
        deck += ex.deck_body(kpalet, items, centres)
        r = self.run_deck(deck, env)

        hk = dict(archive=archive, region="example basin", iexpt=215, yrflag=3, tracers=tracers,
                  tracer_form=tracer_form, idm=IDM, jdm=JDM, kdm=KDM, nperfr=nperfr, loclab=3, locbar=11,
                  kpalet=kpalet, smooth=0, mthin=0, i_th=3, baclin=baclin)
        hk.update({k: v for k, v in (head or {}).items() if k in (
            "yrflag", "loclab", "ilabel", "jlabel", "locbar", "gray", "smooth", "mthin", "i_th", "iorign",
            "jorign", "idmp", "jdmp", "iexpt")})
        expected = qm.head_lines(**hk)
        expected += ["sub-domain longitude range =   -60.00  -52.50", "sub-domain latitude  range =    10.00   15.50",
                     ] + list(after_ranges) + [qm.free("srfht = "), " now plotting:" + date[:30]]
        seq = qm.Sequence(items, kpalet, ARTYPES[artype], nperfr, date, kkin, THETAS, tracers,
                          baclin=baclin == 1, centres=centres)
        seq.surface()
        seq.groups()
        expected += seq.out
        if sections_line:
            expected.append("cross-sections are not drawn yet by this version")
        qm.compare(self, r.own, expected)
        self.assertEqual(r.stop_text(), stop, r.err)
        self.assertEqual(r.rc, 0 if stop == NORMAL else 1)
        self.assertEqual(len(r.advances()), seq.frames)
        self.assertEqual(r.frames(), seq.frames)
        return r, seq


class FullDeckTest(QuormCase):
    """Every surface and layer map of a deck, line by line."""

    def test_instantaneous_full_deck(self):
        self.archive()
        r, seq = self.full()
        self.assertIn("  montg. height   ", seq.titles)
        self.assertIn("layer=01  speed   ", seq.titles)

    def test_mean_archive_with_kinetic_energy_and_centres(self):
        # Positive intervals on a colour palette read their centre lines.
        self.archive(artype="mean", kemix=True)
        surface = ex.surface_items(ke=True, heights=(("ssshqq", 2.0), ("nsshqq", 0.0), ("sshqq", 5.0)),
                                   barotropic=(("bspdqq", 0.5), ("bthrsh", 4.0), ("bsfqq", 1.0)), mthrsh=-10.0)
        groups = ex.group_items(2, 3, ntracr=1, ke=True, velocity=(("spdqq", 2.0), ("vthrsh", -10.0)),
                                vertical=(("wvelqq", 50.0), ("infqq", 100.0)), value=0.25) + [("kf", 0)]
        centres = {"sshqq": "1.5", "bspdqq": "2.0", "temqq": "15.0"}
        r, seq = self.full(artype="mean", surface=surface, groups=groups, date=DATE_MEAN, centres=centres)
        self.assertIn("blkinr: center =     2.0000 cm/s", r.own)
        self.assertIn("    baro.k.e./mass", seq.titles)
        self.assertIn("sig=26.00 ke/mass ", seq.titles)
        # A positive interval with its centre: qq exactly, range centre
        # -+ qq/2 * 64 colours (palette 4).
        i = r.out.index("blkinr: sshqq  =     5.0000 cm")
        qlo = next(ln for ln in r.out[i:] if "qlo,qhi,qq" in ln)
        self.assertEqual(qlo.split()[-3:], ["-158.500", "161.500", "5.000"])

    def test_line_palette_clamps_and_stream_function_range(self):
        # kpalet 0: contur's interval clamped to the map's bounds, palette
        # range 0, 0, the stream functions +-15.5 intervals.
        self.archive()
        r, seq = self.full(kpalet=0)
        at = r.out.index("blkinr: botqq  =     0.0000 m")
        end = next(n for n in range(at, len(r.out)) if r.out[n].startswith(" frame advance no."))
        panel = [ln for ln in r.out[at:end] if "qlo,qhi,qq" in ln]
        self.assertEqual(len(panel), 2)  # the line pass, then the map
        qq = float(panel[1].split()[-1])
        self.assertGreaterEqual(qq, 10.0)
        self.assertEqual(panel[1].split()[-3:-1], ["0.000", "0.000"])
        self.assertEqual(float(panel[0].split()[-1]), qq * 0.2)
        at = r.out.index(" horiz. map: barotropic strmf. " + DATE_INST)
        qlo = [ln for ln in r.out[:at] if "qlo,qhi,qq" in ln][-1].split()[-3:]
        self.assertEqual(float(qlo[0]), -15.5 * float(qlo[2]))
        self.assertEqual(float(qlo[1]), 15.5 * float(qlo[2]))
        self.assertGreaterEqual(float(qlo[2]), 1.0)


class VariantTest(QuormCase):
    """Deck and archive variants, each compared line by line."""

    def test_head_forms(self):
        cases = [
            ("idm form, no tracers", dict(tracers=(), tracer_form=False), {}),
            ("ntracr 0", dict(tracers=()), {}),
            ("gray form", dict(kpalet=1, head=dict(gray=1)), {}),
            ("baclin form", dict(baclin=1), {}),
            ("baclin 2 is false", dict(baclin=2), {}),
            ("nperfr 1", dict(nperfr=1), {}),
            ("nperfr 9", dict(nperfr=9), {}),
            ("smooth and mthin 2", dict(head=dict(smooth=1, mthin=2)), {}),
            ("mthin 1", dict(head=dict(mthin=1)), {}),
            ("loclab 0", dict(head=dict(loclab=0, ilabel=3, jlabel=9)), {}),
            ("model day title", dict(head=dict(yrflag=-1), date="  model day:37256.00   [21.5Q] "), {}),
        ]
        self.archive()
        for name, kw, _ in cases:
            with self.subTest(name):
                self.full(**kw)

    def test_height_and_barotropic_forms(self):
        self.archive()
        heights = {
            "sshqq alone": (("sshqq", 0.0),),
            "montqq then sshqq": (("montqq", 0.0), ("sshqq", 0.0)),
            "montqq baroqq sshqq": (("montqq", -1.0), ("baroqq", 2.0), ("sshqq", -1.0)),
            "ssshqq skipped, nsshqq drawn": (("ssshqq", -1.0), ("nsshqq", 0.0), ("sshqq", 0.0)),
            "ssshqq then sshqq": (("ssshqq", 0.0), ("sshqq", 3.0)),
        }
        barotropic = {
            "bsfqq alone": (("bsfqq", 0.0),),
            "bsfqq skipped": (("bsfqq", -1.0),),
            "negative threshold": (("bspdqq", -1.0), ("bthrsh", -20.0), ("bsfqq", 0.0)),
            "positive threshold": (("bspdqq", 5.0), ("bthrsh", 10.0), ("bsfqq", 2.0)),
            "threshold 0": (("bspdqq", 0.0), ("bthrsh", 0.0), ("bsfqq", -1.0)),
        }
        for name, h in heights.items():
            with self.subTest(name):
                self.full(surface=ex.surface_items(heights=h))
        for name, b in barotropic.items():
            for kpalet in (0, 4):
                with self.subTest(name, kpalet=kpalet):
                    self.full(kpalet=kpalet, surface=ex.surface_items(barotropic=b))
        for mthrsh in (-8.0, 0.0, 12.0):
            with self.subTest(mthrsh=mthrsh):
                self.full(surface=ex.surface_items(mthrsh=mthrsh, ice=0.0))

    def test_interval_of_a_negative_threshold(self):
        # bthrsh -20: components at interval 20, speed at 10, palette about 0.
        self.archive()
        r, _ = self.full(surface=ex.surface_items(barotropic=(("bspdqq", -1.0), ("bthrsh", -20.0),
                                                              ("bsfqq", -1.0))))
        panels = {}
        for n, ln in enumerate(r.out):
            if ln.startswith(" horiz. map:     baro."):
                q = [x for x in r.out[:n] if "qlo,qhi,qq" in x][-1].split()[-3:]
                panels.setdefault(ln[13:31], []).append([float(v) for v in q])
        self.assertEqual(panels["    baro. u-vel.  "], [[-640.0, 640.0, 20.0]])
        self.assertEqual(panels["    baro. v-vel.  "], [[-640.0, 640.0, 20.0]])
        self.assertEqual(panels["    baro. speed   "], [[0.0, 640.0, 10.0]])

    def test_archive_types(self):
        cases = [("mean", dict(artype="mean")),
                 ("mean with k.e.", dict(artype="mean", kemix=True)),
                 ("std with k.e.", dict(artype="std", kemix=True)),
                 ("diff", dict(artype="diff"))]
        for name, kw in cases:
            with self.subTest(name):
                self.archive(**kw)
                # All records at one model day: the mean is a short mean; the
                # spans run from that day to itself.
                date = {"mean": DATE_MEAN, "std": " sdev: 2003.00-2003.00 [21.5Q] ",
                        "diff": " diff: 2003.00-2003.00 [21.5Q] "}[kw["artype"]]
                self.full(artype=kw["artype"], date=date)

    def test_mean_span_title(self):
        # Mean archive, calendar 0, days 3600 and 7200, 11 steps: half
        # interval 180, the span 9.542 to 20.542 years.
        recs = fx.archive_records(KDM, tracers=("tracer",), thetas=THETAS)
        times = [3600.0, 7200.0] + [7200.0] * (len(recs) - 2)
        self.archive(artype="mean", times=times, yrflag=0, nstep=11)
        self.full(artype="mean", date=" mean:   9.542- 20.542 [21.5Q] ")

    def test_layer_groups(self):
        self.archive()
        g = ex.group_items
        cases = {
            "kf -3 kl -3": g(-3, -3, ntracr=1) + [("kf", 0)],
            "kf 2 kl 3, vthrsh line first": g(2, 3, ntracr=1, velocity=(("vthrsh", -6.0),)) + [("kf", 0)],
            "two groups, infqq form": g(1, 1, ntracr=1, vertical=(("infqq", 0.0),)) + g(-3, 3, ntracr=1) +
            [("kf", 0)],
            "wvelqq -1": g(1, 2, ntracr=1, vertical=(("wvelqq", -1.0), ("infqq", -1.0))) + [("kf", 0)],
            "kl larger than kdm": [("kf", 2), ("kl", 4)],
            "kl smaller than kf": [("kf", 3), ("kl", -2)],
            "no group": [("kf", 0)],
        }
        for name, groups in cases.items():
            with self.subTest(name):
                r, seq = self.full(groups=groups, sections_line=False)
        # The kl errors end the groups and the run goes on to the end.
        r, _ = self.full(groups=[("kf", 2), ("kl", 4)])
        self.assertIn("error - kl larger than kdm", r.out)

    def test_sections_not_drawn_yet(self):
        # Without CROSS_LABEL=NONE the run would go on to the sections: it
        # finishes its last frame and ends normally, saying so.
        self.archive()
        r, _ = self.full(env={"CROSS_LABEL": None}, sections_line=True)
        # A one-layer archive has no sections whatever CROSS_LABEL holds.
        self.archive(layers_written=1)
        self.full(env={"CROSS_LABEL": None}, kkin=1, groups=ex.group_items(1, 1, ntracr=1) + [("kf", 0)])

    def test_packed_archive(self):
        ex.write_example_packed(os.path.join(self.d, "archv.packed"), IDM, JDM, KDM, ntracr=1)
        r, _ = self.full(archive="archv.packed")
        self.assertTrue(any(ln.startswith("unpakk ") for ln in r.out))

    def test_bathymetry_mismatch_warning_for_archt(self):
        # One sea point without a height and one land point with one: under
        # a name holding "archt" both are counted and the run goes on.
        def override(name, layer, i, j):
            if name == "srfhgt" and (i, j) == (5, 5):
                return fx.SPVAL
            if name == "srfhgt" and (i, j) == (1, 1):
                return 0.5
            return None
        self.archive(base="archt.case", override=override)
        warning = [" warning - wrong bathymetry for this archive file",
                   re.compile(r"^ number of topo sea  mismatches =\s+1$"),
                   re.compile(r"^ number of topo land mismatches =\s+1$")]
        r, _ = self.full(archive="archt.case.a", after_ranges=warning)
        i = r.out.index(" warning - wrong bathymetry for this archive file")
        self.assertEqual(r.out[i - 1], "")
        self.assertTrue(re.fullmatch(r" number of topo sea  mismatches =\s+1", r.out[i + 1]), r.out[i + 1])
        self.assertTrue(re.fullmatch(r" number of topo land mismatches =\s+1", r.out[i + 2]), r.out[i + 2])
        self.assertEqual(r.out[i + 3], "")


class ErrorStopTest(QuormCase):
    """Each error stop: its message, status 1, and the pictures drawn
    before it still in the metafile."""

    def head(self, **kw):
        h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        h.update(kw)
        return ex.deck_head("archv.case.a", **h)

    def body(self, items, kpalet=4):
        return ex.deck_body(kpalet, items)

    def check(self, r, message, frames=0, blank_around=True, partial=False):
        """The stop: status 1, the message (between blank lines), the frame
        advances, and the pictures in the metafile: the finished frames
        and, when the stop came with a frame partly drawn, that one too
        (graphics are closed on every stop)."""
        self.assertEqual(r.rc, 1, r.err)
        self.assertNotIn(NORMAL, r.err)
        lines = [ln for ln in r.out if re.match(message, ln)]
        self.assertTrue(lines, "no line %r in the log" % message)
        if blank_around:
            n = r.out.index(lines[0])
            self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
        self.assertEqual(len(r.advances()), frames)
        self.assertEqual(r.frames(), frames + (1 if partial else 0))

    def test_deck_head_errors(self):
        self.archive()
        tracer = [TRACER]
        cases = [
            ("wrong deck name", self.head()[:4] + ["  1 'ntracX'"], r"^ error in blkini2 - input ntracX but should be ntracr or idm"),
            ("ntracr above 99", self.head()[:4] + [ex.deck_line(100, "ntracr")], r"^ error - ntracr must be between 0 and 99"),
            ("ntracr negative", self.head()[:4] + [ex.deck_line(-1, "ntracr")], r"^ error - ntracr must be between 0 and 99"),
            ("tracer format", self.head(tracers=[("tr", "a8", " u", "name")]), r"^ error - tracer +1 format must be"),
            ("tracer format too wide", self.head(tracers=[("tr", "f12.3", " u", "name")]), r"^ error - tracer +1 format"),
            ("wrong idm", self.head(idm=IDM + 1), r"^ error - wrong idm or jdm \(should be:\s*16\s+12\s*\)$"),
            ("kdm 0", self.head(kdm=0), r"^ error - kdm must be at least 1"),
            ("gray with kpalet 2", self.head(gray=1, kpalet=2), r"^ error - illegal kpalet for gray case"),
            ("kpalet 21", self.head(kpalet=21), r"^ error - illegal kpalet$"),
            ("kpalet -1", self.head(kpalet=-1), r"^ error - illegal kpalet$"),
            ("iorign 0", self.head(iorign=0), r"^ error - \[ij\]orign must be positive"),
            ("idmp negative", self.head(idmp=-4), r"^ error - idmp and jdmp must not be negative"),
            ("sub-domain 2 wide", self.head(idmp=2), r"^ error - the sub-domain must be at least 3 by 3"),
            ("loclab 7", self.head(loclab=7), r"^ error - unknown loclab =\s+7"),
        ]
        del tracer
        for name, deck, message in cases:
            with self.subTest(name):
                r = self.run_deck(deck)
                self.check(r, message)
                self.assertFalse(os.path.exists(os.path.join(self.d, "gmeta")) and r.frames())
        # The deck's idm one too large: jdm and kdm still read, thbase not.
        r = self.run_deck(self.head(idm=IDM + 1))
        self.assertIn(qm.blkini("kdm", KDM), r.out)
        self.assertFalse(any(ln.startswith("blkinr: thbase") for ln in r.out))
        # kpalet 21: the smooth, mthin and i_th lines are read first.
        r = self.run_deck(self.head(kpalet=21))
        self.assertIn(qm.blkini("i_th", 3), r.out)
        # loclab 7: the chrsiz line is written before the stop.
        r = self.run_deck(self.head(loclab=7))
        self.assertTrue(any(ln.startswith(" chrsiz = ") for ln in r.out))

    def test_sub_domain_beyond_the_fold(self):
        # The grid has more than 6 rows: rows past the top come from the
        # fold; a window reaching beyond it is refused at the head.
        self.archive()
        # 12 rows: rows 13 to 22 fold back onto rows 11 to 2; jorign 11
        # with 12 rows ends on row 22 and is accepted, jorign 12 is not.
        r = self.run_deck(self.head(jorign=11, jdmp=12) + self.body([("botqq", -1.0)]))
        self.assertTrue(any(ln.startswith("blkinr: botqq") for ln in r.out), r.out[-5:])
        r = self.run_deck(self.head(jorign=12, jdmp=12))
        self.check(r, r"^ error - the sub-domain reaches beyond the top-edge fold")

    def test_bathymetry_mismatch_stops(self):
        for name, point, counts in (("sea point void", (5, 5), ("1", "0")), ("land point valued", (1, 1), ("0", "1"))):
            with self.subTest(name):
                self.archive(override=lambda n, k, i, j, p=point: (
                    (fx.SPVAL if p == (5, 5) else 0.5) if n == "srfhgt" and (i, j) == p else None))
                deck = self.head() + self.body(ex.surface_items() + [("kf", 0)])
                r = self.run_deck(deck)
                self.check(r, r"^ error - wrong bathymetry for this archive file", blank_around=False)
                n = r.out.index(" error - wrong bathymetry for this archive file")
                self.assertEqual((r.out[n - 1], r.out[n + 3]), ("", ""))
                self.assertTrue(r.out[n + 1].split()[-1] == counts[0] and r.out[n + 2].split()[-1] == counts[1])
                self.assertFalse(any(ln.startswith(" now plotting:") for ln in r.out))

    def test_archive_layer_void_under_mthin(self):
        # A sea point of the bathymetry where the archive holds no layer
        # thickness at all (its voids read as 0).
        self.archive(override=lambda n, k, i, j: fx.SPVAL if n == "thknss" and (i, j) == (6, 6) else None)
        deck = self.head(mthin=1) + self.body(ex.surface_items() + [("kf", 0)])
        r = self.run_deck(deck)
        self.check(r, r"^error - subregion point i,j =    6    6 is sea in the bathymetry but land in the archive",
                   blank_around=False)
        n = r.out.index("error - subregion point i,j =    6    6 is sea in the bathymetry but land in the archive")
        self.assertEqual(r.out[n - 1:n + 3][0::2], ["", ""])
        self.assertEqual(r.out[n + 2], "")

    def test_stops_after_pictures(self):
        # Errors in the middle of the map sequence: the pictures finished
        # before the stop stay in the metafile.
        self.archive()
        items = ex.surface_items() + ex.group_items(1, 1, ntracr=1) + [("kf", 0)]
        wrong = [(n if n != "thkqq" else "thkqX", v) for n, v in items]
        r = self.run_deck(self.head() + self.body(wrong))
        self.check(r, r"^ error in blkinr - input thkqX  but should be thkqq", **self.frames_before(wrong))
        # i_th 0 stops at the first arrow map (here the mixed layer's).
        r = self.run_deck(self.head(i_th=0) + self.body(items))
        self.check(r, r"^ error - i_th must be at least 1 for velocity arrows", frames=4)
        # The same deck without arrows is not affected.
        no_arrows = ex.surface_items(mthrsh=0.0) + ex.group_items(1, 1, ntracr=1, velocity=(("vthrsh", 0.0),)) \
            + [("kf", 0)]
        r = self.run_deck(self.head(i_th=0) + self.body(no_arrows))
        self.assertEqual((r.rc, r.stop_text()), (0, NORMAL))
        # kl lines on an instantaneous archive: the deck's keqq line is a
        # wrong name for the sfnqq reader.
        ke_items = ex.surface_items() + ex.group_items(1, 1, ntracr=1, ke=True) + [("kf", 0)]
        r = self.run_deck(self.head() + self.body(ke_items))
        self.check(r, r"^ error in blkinr - input keqq   but should be sfnqq", **self.frames_before(ke_items))

    def frames_before(self, items):
        """Frames the model finishes before the deck item it cannot read,
        and whether a frame is partly drawn then."""
        seq = qm.Sequence(items, 4, 1, 4, DATE_INST, KDM, THETAS, (TRACER,))
        try:
            seq.surface()
            seq.groups()
        except AssertionError:
            return dict(frames=seq.frames, partial=seq.nquad > 0)
        self.fail("the deck items hold no wrong name")

    def test_palette_file_missing(self):
        # Palette 20 passes the head checks, then the colour table stops.
        self.archive()
        r = self.run_deck(self.head(kpalet=20) + self.body(ex.surface_items()), env={"PALETTE": None})
        self.assertEqual(r.rc, 1)
        self.assertFalse(any(ln.startswith(" now plotting:") for ln in r.out))
        self.assertEqual(r.frames(), 0)

    def test_tracer_exponent_and_integer_formats(self):
        # An E or I tracer format is accepted and its range text is never
        # trimmed of zeros.
        for fmt, pattern in (("e10.3", r'^textm = "0\.\d{3}E[-+]\d\d to 0\.\d{3}E[-+]\d\d"$'),
                             ("i5", r'^textm = "\d+ to \d+"$')):
            with self.subTest(fmt):
                self.archive()
                tr = ("tracer", fmt, " u", "passive tracer")
                items = [(n, -1.0) for n, _ in ex.surface_items(barotropic=(("bsfqq", -1.0),), mthrsh=0.0)]
                items = [(n, 0.0 if n == "mthrsh" else v) for n, v in items]
                grp = ex.group_items(1, 1, ntracr=1, velocity=(("vthrsh", 0.0),), vertical=(("infqq", -1.0),),
                                     value=-1.0)
                grp = [(n, 0.0 if n == "trcqq" else v) for n, v in grp] + [("kf", 0)]
                r = self.run_deck(self.head(tracers=[tr]) + self.body(items + grp))
                self.assertEqual(r.rc, 0, r.err)
                textm = [ln for ln in r.out if ln.startswith("textm = ")]
                self.assertEqual(len(textm), 1)
                self.assertRegex(textm[0], pattern)


class PictureTest(QuormCase):
    """The bundled example, rendered: land colour, a band colour and the
    colour bar at known places."""

    LAND = (191, 159, 127)  # colour index 3: 0.75, 0.625, 0.5

    @staticmethod
    def read_ppm(path):
        with open(path, "rb") as f:
            data = f.read()
        fields, pos = [], 0
        while len(fields) < 4:  # magic, width, height, maximum; comments skipped
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        assert fields[0] == b"P6"
        w, h = int(fields[1]), int(fields[2])
        return w, h, data[pos + 1:]

    def render(self, d):
        ps = os.path.join(d, "f.ps")
        with open(ps, "wb") as f:
            subprocess.run(["ctrans", "-d", "ps.color", "gmeta"], cwd=d, stdout=f, stderr=subprocess.DEVNULL,
                           check=True, timeout=120)
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r40",
                        "-sOutputFile=" + os.path.join(d, "f-%02d.ppm"), ps], check=True, timeout=120)
        return sorted(p for p in os.listdir(d) if p.endswith(".ppm"))

    def test_example_pictures(self):
        if not (shutil.which("ctrans") and shutil.which("gs")):
            self.skipTest("ctrans or gs missing")
        d = self.d
        subprocess.run(["python3", os.path.join(os.path.dirname(ex.__file__), "example.py"), d], check=True)
        deck = open(os.path.join(d, "quormproc.deck")).read().splitlines()
        r = self.run_deck(deck)
        self.assertEqual((r.rc, r.stop_text()), (0, NORMAL))
        pages = self.render(d)
        self.assertEqual(len(pages), r.frames())
        self.assertEqual(len(pages), 13)
        w, h, pix = self.read_ppm(os.path.join(d, pages[0]))

        def at(x, y):
            o = 3 * (y * w + x)
            return tuple(pix[o:o + 3])

        def close(c, ref, tol=3):
            return all(abs(a - b) <= tol for a, b in zip(c, ref))

        # The map panel of the whole-frame bathymetry map: the bounding box
        # of the land colour (the coast ring of two grid points).
        land = [(x, y) for y in range(h) for x in range(w) if close(at(x, y), self.LAND)]
        self.assertGreater(len(land), 500)
        x0, x1 = min(x for x, _ in land), max(x for x, _ in land)
        y0, y1 = min(y for _, y in land), max(y for _, y in land)

        def grid(i, j):
            # Grid point (i, j) of the 40 by 30 example, window 1..39 by 1..29.
            return (round(x0 + (i - 1) / 38.0 * (x1 - x0)), round(y1 - (j - 1) / 28.0 * (y1 - y0)))

        # Land: the island (26..28, 18..20) and the corner.
        self.assertTrue(close(at(*grid(27, 19)), self.LAND), at(*grid(27, 19)))
        self.assertTrue(close(at(*grid(1.5, 1.5)), self.LAND), at(*grid(1.5, 1.5)))
        # Bands of the two-tone palette: the deep middle of the basin is at
        # the red end, the shallow shelf near the coast at the blue end.
        rr, gg, bb = at(*grid(20, 12))
        self.assertTrue(rr > 200 and gg < 60 and bb < 60, (rr, gg, bb))
        rr, gg, bb = at(*grid(4, 6))
        self.assertTrue(bb > 200 and rr < 150, (rr, gg, bb))
        # The colour bar: a column right of the map's centre holding a ramp
        # from blue to red, top down red first.
        reds = blues = 0
        for x in range(w):
            col = [at(x, y) for y in range(y0, y1)]
            red = [y for y, c in enumerate(col) if c[0] > 200 and c[1] < 60 and c[2] < 60]
            blue = [y for y, c in enumerate(col) if c[2] > 200 and c[0] < 60 and c[1] < 60]
            if red and blue and max(red) < min(blue) and x > (x0 + x1) // 2:
                reds, blues = len(red), len(blue)
                break
        self.assertGreater(reds, 3)
        self.assertGreater(blues, 3)


class X11Test(QuormCase):
    """One run on a real X11 display: frames advanced by clicks."""

    def test_x11_run(self):
        if not (shutil.which("Xvfb") and shutil.which("xdotool")):
            self.skipTest("Xvfb or xdotool missing")
        if not os.path.exists(X11):
            self.skipTest("quormproc not built")
        disp = None
        xvfb = None
        for n in range(91, 120):
            if not os.path.exists("/tmp/.X%d-lock" % n):
                disp = ":%d" % n
                xvfb = subprocess.Popen(["Xvfb", disp, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1.0)
                if xvfb.poll() is None:
                    break
                xvfb = None
        if xvfb is None:
            self.skipTest("no X display could be started")
        try:
            self.archive()
            items = ex.surface_items(barotropic=(("bsfqq", -1.0),), mthrsh=0.0)
            items = [(n, -1.0 if n not in ("botqq", "flxqq", "mthrsh") else v) for n, v in items]
            deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=1)
            deck += ex.deck_body(4, items + [("kf", 0)])
            with open(os.path.join(self.d, "deck"), "w") as f:
                f.write("\n".join(deck) + "\n")
            env = {k: v for k, v in os.environ.items() if k not in ("TRACKS", "TRACKS_XY", "PALETTE")}
            env.update(DISPLAY=disp, CROSS_LABEL="NONE")
            with open(os.path.join(self.d, "deck")) as f:
                p = subprocess.Popen([X11], stdin=f, cwd=self.d, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
                clicks = 0
                deadline = time.time() + 60
                while p.poll() is None and time.time() < deadline:
                    w = subprocess.run(["xdotool", "search", "--name", "NCAR Xgks"], capture_output=True,
                                       text=True, env=env).stdout.split()
                    if w:
                        subprocess.run(["xdotool", "mousemove", "--window", w[0], "20", "20", "click", "1"],
                                       capture_output=True, env=env)
                        clicks += 1
                    time.sleep(0.3)
                if p.poll() is None:
                    p.kill()
                out, err = p.communicate(timeout=30)
            self.assertEqual(p.returncode, 0, err)
            self.assertEqual(err.strip().splitlines()[-1], NORMAL)
            adv = [ln for ln in out.splitlines() if ln.startswith(" frame advance no.")]
            self.assertEqual(len(adv), 2)
            self.assertGreaterEqual(clicks, 2)
        finally:
            xvfb.terminate()
            xvfb.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
