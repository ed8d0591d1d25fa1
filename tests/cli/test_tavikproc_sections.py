"""tavikproc's cross-sections end to end through tavikproc_meta: full decks
with maps and sections, a table of section-deck variants from the edge
cases, the tracer dumps, and the error stops of the section phase, each
compared line by line with the model of the section phase (qp_model.Sections
with tavikproc's differences, tv_model.FORM), frame advances against the
pictures of the metafile, stop text and status."""
import os
import re
import unittest

import example as ex
import fixtures as fx
from pictures import check_section_fill
import qp_model as qm
from qp_run import ANOMALY_CASES, ANOMALY_DECK_INTERVAL
from tv_run import DATE, IDM, JDM, KDM, NORMAL, TRACER, TavikCase

# Maps off: the section phase follows the (empty) map phase at once.
NO_MAPS = ex.tavik_surface_items(value=-1.0, barotropic=(("bsfqq", -1.0),), mthrsh=0.0)
ONE_MAP = [(n, 0.0 if n == "botqq" else v) for n, v in NO_MAPS]
NO_GROUPS = [("kf", 0)]
FLAG = -0.03125


def sec(**kw):
    """tavikproc's section deck: quormproc's without vscale, keqq and nsecfr."""
    kw.setdefault("isecs", (8,))
    kw.setdefault("jsecs", (6,))
    return ex.section_items(**kw)


# One field only (the u-velocity), and three.
ONE = dict(velqq=(0.0, -1.0), temqq=(-1.0, 0.0), salqq=(-1.0, 0.0), tthqq=(-1.0, 0.0), tracers=((-1.0, 0.0),))
THREE = dict(ONE, velqq=(0.0, 0.5), temqq=(0.0, 10.0))


class FullDeck(TavikCase):

    def test_maps_and_sections_end_normally(self):
        # Every map kind, then a column, a diagonal and a row with every
        # field; temperature as an anomaly.
        groups = (ex.group_items(-1, -2, ntracr=1) + ex.group_items(3, 3, ntracr=1, velocity=(("vthrsh", -10.0),))
                  + NO_GROUPS)
        r, seq = self.full(groups=groups, sections=sec(wvelqq=(0.0, 0.0), temqq=(0.5, 0.0), isecs=(8, (3, 12))))
        self.assertEqual(r.stop_text(), "(normal)")
        self.assertEqual(r.rc, 0)
        titles = seq.sections.titles
        self.assertIn("u-velocity merid.sec. 56.50w " + DATE[:30], titles)
        self.assertIn("temperature.anom merid.sec. 56.50w " + DATE[:30], titles)
        self.assertIn("w-velocity  59.00w -  54.50w " + DATE[:30], titles)
        self.assertIn("passive tracer zonal sec. 12.50n " + DATE[:30], titles)
        self.assertEqual(len(titles), 21)
        self.assertFalse(any("GKS ERROR" in ln for ln in r.out))

    def test_no_sections(self):
        # "NONE": nothing of the section deck is read; a one-layer archive
        # ends so whatever CROSS_LABEL says.
        r, _ = self.full(surface=ONE_MAP, groups=NO_GROUPS, sections=sec(), env={"CROSS_LABEL": "NONE"},
                         labels="NONE")
        self.assertEqual(r.stop_text(), NORMAL)
        self.assertFalse(any(ln.startswith("blkinr: depth") for ln in r.out))
        self.archive(kdm=1)
        for env in ({"CROSS_LABEL": None}, {"CROSS_LABEL": "labels"}):
            with self.subTest(str(env)):
                r, _ = self.full(head={"kdm": 1}, kk=1, surface=ONE_MAP, groups=NO_GROUPS, sections=sec(), env=env,
                                 labels="NONE")
                self.assertFalse(any(ln.startswith("blkinr: depth") for ln in r.out))


class Anomaly(TavikCase):
    """A salinity anomaly a few steps of 32-bit reals wide against the noise
    of a constant salinity at the sea points: the three layers at 35 + 8
    steps, 35 and 35 - 8 steps leave an anomaly of 17 to 20 steps, drawn at
    the deck's interval and at the automatic one (red in the upper layer,
    blue in the lowest); 35.0 in every layer leaves the rounding noise of
    its column means (about 2 steps), drawn as a constant field at any
    interval."""

    def test_anomaly_of_a_few_steps_and_the_noise_of_a_constant_field(self):
        sea = fx.example_depth(IDM, JDM)
        for name, layers, qq, flat in ANOMALY_CASES:
            with self.subTest(name):
                self.archive(override=lambda t, k, i, j: fx.f32(layers[k - 1])
                             if t == "saln" and sea(i, j) > 0.0 else None)
                r, _ = self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(tracers=(), salqq=(qq, 0.0)),
                                 tracers=())
                self.assertEqual(sum(t.startswith(" cross section: salinity.anom ") for t in r.out), 2)
                check_section_fill(self, self.d, r.out, "salinity.anom ", flat, [ANOMALY_DECK_INTERVAL] if qq else [])


class Variants(TavikCase):
    """Section-deck variants from the edge cases, each compared line by line."""

    def run_sections(self, items, **kw):
        kw.setdefault("surface", NO_MAPS)
        kw.setdefault("groups", NO_GROUPS)
        return self.full(sections=sec(**items), **kw)

    def test_section_deck_variants(self):
        tracer53 = ("dye", "f6.2", "ppm", "a tracer name of fifty-three characters for the title")
        self.assertEqual(len(tracer53[3]), 53)
        cases = [
            ("depth alone", dict(depth=1000.0), {}),
            ("topsec 10.5, depth 500.4", dict(topsec=10.5, depth=500.4), {}),
            ("tthovr and vstep", dict(tthovr=0.5, vstep=0.5), {}),
            ("negative tthovr, vstep 0", dict(tthovr=-0.5, vstep=0.0), {}),
            ("vstep alone", dict(vstep=0.0), {}),
            ("normal component only", dict(velqq=(0.0,), vcentre=1.0), {}),
            ("wvelqq form", dict(wvelqq=(0.0, 0.0)), {}),
            ("anomalies and centres", dict(temqq=(0.5, 0.0), salqq=(0.0, 0.1), tthqq=(-1.0, 0.0),
                                           tracers=((0.0, 0.0),), vcentre=0.0), {}),
            ("53-character tracer name", dict(tracers=((0.0, 0.0),)), dict(head={"tracers": (tracer53,)})),
            ("no sections", dict(isecs=(), jsecs=()), {}),
            ("isec at ii1, jsec at jj1", dict(isecs=(15,), jsecs=(11,)), {}),
            ("diagonals", dict(isecs=((3, 12), (12, 3), (8, 8)), jsecs=((4, 9),)), {}),
            ("all-land sections", dict(isecs=(1, (1, 2), 15), jsecs=(1, (11, 11))), {}),
            ("one field each: one frame", dict(ONE), {}),
            ("one field, two i-sections", dict(ONE, isecs=(8, 9)), {}),
            ("one field, two j-sections", dict(ONE, jsecs=(6, 7)), {}),
            ("three fields: two frames", dict(THREE, jsecs=()), {}),
            ("three fields each", dict(THREE), {}),
            ("kpalet 0", dict(kpalet=0), {}),
            ("kpalet 8", dict(kpalet=8), {}),
            ("kpalet -8", dict(kpalet=-8), {}),
            ("index labels", dict(isecs=(8, 9), jsecs=(6, 7)), dict(head={"lalolb": -5})),
            ("index labels every point, loclab 1", dict(), dict(head={"lalolb": -1, "loclab": 1})),
            ("no axis labels, blank region", dict(), dict(head={"lalolb": 0, "region": "        "})),
            ("baclin", dict(), dict(baclin=1)),
        ]
        for name, items, kw in cases:
            with self.subTest(name):
                r, seq = self.run_sections(items, **kw)
                log = "\n".join(r.out)
                self.assertNotIn("GKS ERROR", log)
                self.assertIsNone(re.search(r"\bnan\b", log, re.I))
                titles = seq.sections.titles
                if name == "topsec 10.5, depth 500.4":
                    self.assertIn("xsecij - tdepth,ilab,size =  500.0  2  1.00", r.out)
                if name == "depth alone":
                    self.assertIn("xsecij - tdepth,ilab,size = 1000.0  1  1.00", r.out)
                if name == "53-character tracer name":
                    self.assertIn(tracer53[3] + ".an", [t[:56] for t in titles])
                if name == "anomalies and centres":
                    names = {t.split(" merid")[0].split(" zonal")[0] for t in titles}
                    self.assertEqual(names, {"u-velocity", "v-velocity", "temperature.anom", "salinity",
                                             "passive tracer.anom"})
                if name == "normal component only":
                    self.assertEqual([t.split(" ")[0] for t in titles], ["u-velocity"] + ["temperature", "salinity",
                                     "density", "passive"] + ["v-velocity", "temperature", "salinity", "density",
                                                              "passive"])
                if name.startswith("one field each"):
                    self.assertEqual(r.frames(), 1)
                if name.startswith("three fields: two"):
                    self.assertEqual(r.frames(), 2)
                if name == "no sections":
                    self.assertEqual(r.frames(), 0)
                    self.assertEqual(r.stop_text(), "(normal)")

    def test_mixed_and_boundary_layer_lines(self):
        # mxlflg: which depths are drawn (the section routine's interface
        # lines 0 and -2); no value reads a file.
        ml = {1, 2, 5, 6}
        bl = {3, 4, 5, 6}
        for mxlflg in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2):
            with self.subTest(mxlflg=mxlflg):
                r, _ = self.run_sections(dict(ONE, mxlflg=mxlflg, jsecs=()), env={"MIXED_LAYER": "nofile.a"})
                log = "\n".join(r.out)
                self.assertEqual("xsecij - interface:   0" in log, mxlflg in ml)
                self.assertEqual("xsecij - interface:  -2" in log, mxlflg in bl)
                self.assertNotIn("mixed-layer file", log)

    def test_smoothed_depths_differ(self):
        # mxlflg 6 smooths both depths, 5 does not: the same lines, other
        # pictures. 8 and -1 smooth and draw nothing; 7 neither.
        pics = {}
        for mxlflg in (5, 6):
            self.run_sections(dict(ONE, mxlflg=mxlflg, jsecs=()), head={"smooth": 0})
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                pics[mxlflg] = f.read()
        self.assertNotEqual(pics[5], pics[6])

    def test_layer_labels(self):
        # From the layer numbers, and from a label file: "abcdef" gives
        # "abcd", "x" gives "x"; "none" and "CONTOUR_NL" are file names.
        # (The section routine draws and logs the interfaces with their
        # labels over a colour fill without isolines.)
        deep = dict(ONE, jsecs=(), depth=5000.0, kpalet=4)
        r, _ = self.run_sections(deep)
        self.assertIn("xsecij - interface:   1  3.0  1", r.out)
        for k in (2, 3):
            self.assertIn("xsecij - interface:%4d  1.0  %d" % (k, k), r.out)
        for name in ("labels", "none", "CONTOUR_NL"):
            with self.subTest(name):
                with open(os.path.join(self.d, name), "w") as f:
                    f.write("abcdef\nx\nthird\nnot read\n")
                r, _ = self.run_sections(deep, env={"CROSS_LABEL": name})
                self.assertIn("xsecij - interface:   1  3.0  abcd", r.out)
                self.assertIn("xsecij - interface:   2  3.0  x", r.out)
                self.assertIn("xsecij - interface:   3  3.0  thir", r.out)

    def test_median_across_the_meridian(self):
        # A column whose sea longitudes run from -1.8 over 0 to 1.7 degrees
        # (358.2 to 1.7 on 0..360): the median of the longitudes unwrapped
        # around its middle row, between -180 and 180.
        grid = fx.uniform_grid_fields(IDM, JDM)
        grid["plon"] = lambda i, j: -3.3 + 0.5 * j
        fx.write_grid(self.d, IDM, JDM, fields=grid)
        sea = fx.example_depth(IDM, JDM)
        world = dict(ii=IDM, jj=JDM, sea=lambda i, j: sea(i, j) > 0.0, lon=grid["plon"], lat=grid["plat"])
        r, seq = self.run_sections(dict(ONE, isecs=(8, (3, 12))), world=world,
                                   ranges=["sub-domain longitude range =    -2.80    2.70",
                                           "sub-domain latitude  range =    10.00   15.50"])
        self.assertIn(" next section at  i,lon=    8     -0.30", r.out)


class TracerDumps(TavikCase):
    """The dumps at sub-domain point (6, 11) on a basin of 13 rows, where
    that point is sea (1568 m deep)."""

    def setUp(self):
        super().setUp()
        fx.write_example(self.d, IDM, 13)
        self.archive(jdm=13)
        sea = fx.example_depth(IDM, 13)
        grid = fx.uniform_grid_fields(IDM, 13)
        self.world = lambda jj: dict(ii=IDM, jj=jj, sea=lambda i, j: sea(i, j) > 0.0, lon=grid["plon"],
                                     lat=grid["plat"])

    def run13(self, jdmp, items, ranges):
        return self.full(head={"jdm": 13, "jdmp": jdmp}, surface=NO_MAPS, groups=NO_GROUPS, sections=sec(**items),
                         world=self.world(jdmp), ranges=["sub-domain longitude range =   -60.00  -52.50", ranges])

    @staticmethod
    def values(r, text):
        lines = [ln for ln in r.out if ln.startswith(text)]
        return [[float(x) for x in ln[len(text):].split()] for ln in lines]

    def test_dumps(self):
        items = dict(ONE, tracers=((0.0, 1.0),), depth=2000.0, isecs=((3, 12),), jsecs=())
        # The whole basin: the tracer (0 at every sea point of the older
        # archive) down to the bottom at 1568 m, flag below it.
        r, _ = self.run13(13, items, "sub-domain latitude  range =    10.00   16.00")
        self.assertEqual(self.values(r, " trcr = "), [[0.0] * (2 * KDM)])
        levels = [qm.f32(qm.f32(2000.0 * l) / 79.0) for l in range(80)]
        self.assertEqual(self.values(r, " trtr = "), [[0.0 if z <= 1568.0 else FLAG for z in levels]])
        # The diagonal's echo rows of a column of 12 rows: 1, 4, 7, 10, 12.
        rows = [int(ln.split()[-1]) for ln in r.out if ln.startswith("    diag: i,j =")]
        self.assertEqual(rows, [1, 4, 7, 10, 12])
        # Point (6, 11) on the last row: the transform does not reach it.
        r, _ = self.run13(11, items, "sub-domain latitude  range =    10.00   15.00")
        self.assertEqual(self.values(r, " trcr = "), [[0.0] * (2 * KDM)])
        self.assertEqual(self.values(r, " trtr = "), [[FLAG] * 80])
        # A sub-domain without that point: no dump; a tracer not drawn: none.
        r, _ = self.run13(10, items, "sub-domain latitude  range =    10.00   14.50")
        self.assertEqual(self.values(r, " trcr = "), [])
        r, _ = self.run13(13, dict(items, tracers=((-1.0, 0.0),)), "sub-domain latitude  range =    10.00   16.00")
        self.assertEqual(self.values(r, " trcr = "), [])


class Errors(TavikCase):
    """The error stops of the section phase: the message, status 1, and the
    pictures drawn before kept in the metafile."""

    def deck(self, items, **head):
        lines = ex.tavik_deck_head("tavik.pk", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, **head)
        return lines + ex.deck_body(4, ONE_MAP + NO_GROUPS) + ex.section_lines(items)

    def test_index_stops_after_drawn_sections(self):
        # isec at 0, ii1 + 1 and negative (no mirrored sections here); i1st,
        # iend, jsec, j1st and jend out of range: each after a drawn section.
        cases = [dict(isecs=(8, 0)), dict(isecs=(8, 16)), dict(isecs=(8, -8)), dict(isecs=(8, (0, 5))),
                 dict(isecs=(8, (5, 16))), dict(jsecs=(6, 12)), dict(jsecs=(6, (-1, 3))), dict(jsecs=(6, (3, 0)))]
        for items in cases:
            with self.subTest(str(items)):
                r, seq = self.full(surface=ONE_MAP, groups=NO_GROUPS, sections=sec(**items))
                self.assertEqual(r.rc, 1)
                self.assertTrue(r.stop_text().startswith("error - "), r.err)
                self.assertTrue(seq.sections.titles)

    def test_set_up_stops(self):
        # Palettes above 8 have no palette size here; a section range of 0
        # or less below topsec; a sub-domain too narrow for the depth
        # transform (the words on the log and as the stop text, once a count
        # asks for sections); all before anything is drawn.
        window = ("error - the sections need a sub-domain (idmp, jdmp) of at least 5 by 5 points: the depth "
                  "transform takes all but its last column and row, at least 4 by 4 points; this one is 3 by 12")
        for items, head, message in (
                (dict(kpalet=9), {}, " error - illegal kpalet"),
                (dict(kpalet=-12), {}, " error - illegal kpalet"),
                (dict(topsec=500.0, depth=400.0), {},
                 " error - the sections need a positive depth below topsec, depth = -100"),
                (dict(depth=0.2), {}, " error - the sections need a positive depth below topsec, depth = 0"),
                (dict(isecs=(2,), jsecs=(2,)), dict(iorign=5, idmp=3), window)):
            with self.subTest(message):
                r = self.run_deck(self.deck(sec(**items), **head), {"CROSS_LABEL": None})
                self.assert_stop(r, message, frames=1)
                self.assertEqual(r.stop_text(), message.strip())
                self.assertFalse(any(ln.startswith(" cross section:") for ln in r.out))
        # The same window without sections: every map, then "(normal)".
        r = self.run_deck(self.deck(sec(isecs=(), jsecs=()), iorign=10, idmp=3), {"CROSS_LABEL": None})
        self.assertEqual((r.rc, r.stop_text(), r.frames()), (0, "(normal)", 1), r.err)
        self.assertFalse(any("sections need" in ln for ln in r.out))
        # The kpalet check in the full model too.
        self.full(surface=ONE_MAP, groups=NO_GROUPS, sections=sec(kpalet=9))

    def test_label_files_and_deck_lines(self):
        with open(os.path.join(self.d, "short"), "w") as f:
            f.write("a\nb\n")
        for env, message in (("short", " error - layer-label file short has 2 lines, needs one per layer: 3"),
                             ("missing", " error - can't open the layer-label file missing"),
                             (" NONE", " error - can't open the layer-label file  NONE")):
            with self.subTest(env):
                r = self.run_deck(self.deck(sec()), {"CROSS_LABEL": env})
                self.assert_stop(r, message, frames=1)
                self.assertFalse(any(ln.startswith("blkinr: depth") for ln in r.out))
        # quormproc's vscale and nsecfr lines are no lines of this deck.
        for items, message in ((sec(vscale=2.0), "error in blkinr2 - input vscale but should be tthovr or vstep"),
                               (sec(nsecfr=2), "error in blkini - input nsecfr but should be kpalet")):
            with self.subTest(message):
                self.assert_stop(self.run_deck(self.deck(items), {"CROSS_LABEL": None}), message, frames=1)


if __name__ == "__main__":
    unittest.main()
