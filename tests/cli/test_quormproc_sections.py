"""quormproc's cross-sections end to end through quormproc_meta: full decks
with maps and sections, a table of section-deck variants, the error stops
of the section phase, each compared line by line with the model of the
section phase (qp_model.Sections), frame advances against the pictures of
the metafile, stop text and status."""
import os
import unittest

import example as ex
from example import NO_MAPS
import fixtures as fx
from pictures import check_section_fill
import qp_model as qm
from qp_run import ANOMALY_CASES, ANOMALY_DECK_INTERVAL, DATE_INST, DATE_MEAN, IDM, JDM, KDM, TRACER, QuormCase

NO_GROUPS = [("kf", 0)]


def sec(**kw):
    kw.setdefault("isecs", (8,))
    kw.setdefault("jsecs", (6,))
    return ex.section_items(**kw)


class FullDeckTest(QuormCase):

    def test_maps_and_sections_end_normally(self):
        # Every map of a layer group, then an i-section, a diagonal and a
        # j-section, every section field drawn.
        self.archive()
        r, seq = self.full(sections=sec(wvelqq=(0.0, 0.0), temqq=(0.5, 0.0), isecs=(8, (5, 12)), jsecs=(6,)))
        self.assertEqual(r.stop_text(), "(normal)")
        self.assertEqual(r.rc, 0)
        self.assertIn("u-velocity merid.sec. 56.50w " + DATE_INST[:30], seq.sections.titles)
        self.assertIn("temperat.anom zonal sec. 12.50n " + DATE_INST[:30], seq.sections.titles)
        self.assertNotIn("GKS ERROR", "\n".join(r.out))

    def test_mean_archive_kinetic_energy_and_anomaly_names(self):
        # k.e. from the archive; anomalies on a mean archive, none on a
        # difference archive.
        for artype, date, anom in (("mean", DATE_MEAN, True), ("diff", " diff: 2003.00-2003.00 [21.5Q] ", False)):
            with self.subTest(artype):
                self.archive(artype=artype, kemix=True)
                r, seq = self.full(artype=artype, date=date, surface=ex.surface_items(ke=True),
                                   groups=NO_GROUPS, sections=sec(keqq=(0.0, 1.0), salqq=(0.0, 0.0), jsecs=()))
                names = [t.split(" ")[0] for t in seq.sections.titles]
                self.assertIn("k.e./mass", names)
                self.assertEqual("salinity.anom" in names, anom)
                self.assertEqual("salinity" in names, not anom)


class AnomalyTest(QuormCase):
    """A salinity anomaly a few steps of 32-bit reals wide against the noise
    of a constant salinity: the three layers at 35 + 8 steps, 35 and 35 - 8
    steps leave an anomaly of 17 to 20 steps, drawn at the deck's interval
    and at the automatic one (red in the upper layer, blue in the lowest);
    35.0 in every layer leaves the rounding noise of its column means (about
    2 steps), drawn as a constant field at any interval."""

    def test_anomaly_of_a_few_steps_and_the_noise_of_a_constant_field(self):
        for name, layers, qq, flat in ANOMALY_CASES:
            with self.subTest(name):
                self.archive(override=lambda n, k, i, j: fx.f32(layers[k - 1]) if n == "salin" else None)
                r, _ = self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(salqq=(qq, 0.0)))
                self.assertEqual(sum(t.startswith(" cross section: salinity.anom ") for t in r.out), 2)
                check_section_fill(self, self.d, r.out, "salinity.anom ", flat, [ANOMALY_DECK_INTERVAL] if qq else [])


class VariantTest(QuormCase):
    """Section-deck variants from the edge cases, each compared line by line."""

    def depth_file(self, name, value):
        """An array file of one depth record (metres) and the lines the
        program writes for it: the total range of the record, the range
        over the sub-domain's sea points."""
        depth = fx.example_depth(IDM, JDM)
        (lo, hi), = fx.write_array_file(os.path.join(self.d, name), IDM, JDM, [value])
        sea = [fx.f32(value(i, j)) for j in range(1, JDM + 1) for i in range(1, IDM + 1) if depth(i, j) > 0]
        return lo, hi, min(sea), max(sea)

    def files(self, mixed=None, bnd=None):
        out = {}
        for env, head, nm, v in (("MIXED_LAYER", "mixed-layer file: ", "dpmixl", mixed),
                                 ("BND_LAYER", "  bnd-layer file: ", "  dpbl", bnd)):
            if v is None:
                continue
            name, f = v
            lo, hi, slo, shi = self.depth_file(name, f)
            out[env] = [head + name, "new %s total  min,max =%8.2f%8.2f" % (nm, lo, hi),
                        "new %s region min,max =%8.2f%8.2f" % (nm, slo, shi)]
        return out

    def test_section_deck_variants(self):
        self.archive()
        ml = ("mixed.a", lambda i, j: 20.0 + 2.0 * i + j)
        bl = ("bnd.a", lambda i, j: 10.0 + i)
        one = dict(velqq=(0.0, -1.0), temqq=(-1.0, 0.0), salqq=(-1.0, 0.0), tthqq=(-1.0, 0.0), tracers=((-1.0, 0.0),))
        four = dict(one, velqq=(0.0, 0.5), temqq=(0.0, 10.0), salqq=(0.0, 35.0))
        cases = [
            ("depth alone", dict(depth=500.0), {}),
            ("topsec and depth", dict(topsec=100.4, depth=600.6), {}),
            ("tthovr vscale vstep", dict(tthovr=0.5, vscale=2.0, vstep=0.5), {}),
            ("tthovr vstep", dict(tthovr=-0.5, vstep=0.0), {}),
            ("vscale vstep", dict(vscale=0.5), {}),
            ("normal component only", dict(velqq=(0.0,), vcentre=1.0), {}),
            ("wvelqq and keqq forms", dict(wvelqq=(0.0, 0.0), keqq=(0.0, 0.0)), {}),
            ("mxlflg 0", dict(mxlflg=0), {}),
            ("mxlflg 1", dict(mxlflg=1), {}),
            ("mxlflg 8 with MIXED_LAYER", dict(mxlflg=8), dict(mixed=ml)),
            ("mxlflg 10 with both", dict(mxlflg=10), dict(mixed=ml, bnd=bl)),
            ("mxlflg 7 with MIXED_LAYER", dict(mxlflg=7), dict(mixed=ml)),
            ("mxlflg 11", dict(mxlflg=11), {}),
            ("mxlflg 12", dict(mxlflg=12), {}),
            ("mxlflg -1", dict(mxlflg=-1), {}),
            ("mxlflg 8 without MIXED_LAYER", dict(mxlflg=8), {}),
            ("mxlflg 9 without BND_LAYER", dict(mxlflg=9), dict(mixed=ml)),
            ("no sections", dict(isecs=(), jsecs=()), {}),
            ("mirrored", dict(isecs=(-8,), jsecs=(-6,)), {}),
            ("mirrored diagonals", dict(isecs=((-3, -12),), jsecs=((-4, -9),)), {}),
            ("diagonals", dict(isecs=((3, 12), (12, 3)), jsecs=((4, 9),)), {}),
            ("i1st 3 with iend -12", dict(isecs=((3, -12),)), {}),
            ("all-land sections", dict(isecs=(1, (1, 2), 15), jsecs=(1, (11, 11))), {}),
            ("isec beyond", dict(isecs=(16,)), {}),
            ("jsec 0", dict(jsecs=(0,)), {}),
            ("jend beyond", dict(jsecs=((3, 12),)), {}),
            ("one field shares a frame", dict(one), {}),
            ("one field, two i-sections", dict(one, isecs=(8, 9)), {}),
            ("four fields at nsecfr 2", dict(four), {}),
            ("three fields at nsecfr 4", dict(four, tracers=((-1.0, 0.0),), salqq=(-1.0, 0.0), nsecfr=4), {}),
            ("nsecfr 1", dict(one, nsecfr=1, isecs=(8, 9)), {}),
            ("kpalet 0", dict(kpalet=0), {}),
            ("kpalet 1", dict(kpalet=1), {}),
        ]
        for name, items, f in cases:
            with self.subTest(name):
                files = self.files(**f)
                env = {"MIXED_LAYER": "mixed.a" if "MIXED_LAYER" in files else None,
                       "BND_LAYER": "bnd.a" if "BND_LAYER" in files else None}
                r, seq = self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(**items), files=files, env=env)
                log = "\n".join(r.out)
                self.assertNotIn("GKS ERROR", log)
                self.assertNotIn("nan", log.lower().replace("nanom", ""))
                mxl = items.get("mxlflg", 6)
                if seq.sections.stopped == "(normal)" and seq.sections.titles:
                    self.assertEqual("xsecij - interface:   0" in log, mxl in (1, 2, 5, 6, 7, 8, 9, 10), name)
                    self.assertEqual("xsecij - interface:  -2" in log, mxl in (3, 4, 5, 6, 9, 10), name)
                if name == "topsec and depth":
                    self.assertIn("xsecij - tdepth,ilab,size =  601.0  2  1.00", r.out)
                if name == "depth alone":
                    self.assertIn("xsecij - tdepth,ilab,size =  500.0  2  1.00", r.out)

    def test_index_labels_and_region(self):
        # Index labels every 5 points, mirrored and not; region name place by loclab.
        self.archive()
        for loclab in (3, 1):
            with self.subTest(loclab=loclab):
                self.full(surface=NO_MAPS, groups=NO_GROUPS, head=dict(lalolb=-5, loclab=loclab),
                          sections=sec(isecs=(-8, 8), jsecs=(6, -7)))

    def test_standard_deviation_eddy_date(self):
        # k.e. on a standard-deviation archive: " eddy" in place of " sdev".
        self.archive(artype="std", kemix=True)
        date = " sdev: 2003.00-2003.00 [21.5Q] "
        r, seq = self.full(artype="std", date=date, surface=ex.surface_items(ke=True), groups=NO_GROUPS,
                           sections=sec(keqq=(0.0, 1.0), jsecs=()))
        self.assertIn("k.e./mass merid.sec. 56.50w  eddy: 2003.00-2003.00 [21.5Q]", seq.sections.titles)
        self.assertIn("salinity merid.sec. 56.50w  sdev: 2003.00-2003.00 [21.5Q]", seq.sections.titles)

    def test_cross_label(self):
        self.archive()
        # NONE: nothing of the section deck is read.
        self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(), env={"CROSS_LABEL": "NONE"}, labels="NONE")
        # CONTOUR_NL needs a negative kpalet.
        for kp in (0, 5):
            with self.subTest(kpalet=kp):
                self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(kpalet=kp),
                          env={"CROSS_LABEL": "CONTOUR_NL"}, labels="NL")
        r, _ = self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(kpalet=-5),
                         env={"CROSS_LABEL": "CONTOUR_NL"}, labels="NL")
        self.assertNotIn("xsecij - interface:   2", "\n".join(r.out))
        # A layer-label file: a long line cut to 4 characters, a short one padded.
        with open(os.path.join(self.d, "labels"), "w") as f:
            f.write("sw\nthermocline\nab\nextra line\n")
        r, _ = self.full(surface=NO_MAPS, groups=NO_GROUPS, sections=sec(kpalet=4, tthqq=(0.0, 25.0)),
                         env={"CROSS_LABEL": "labels"})
        self.assertIn("xsecij - interface:   2  3.0  ther", r.out)
        self.assertIn("xsecij - interface:   3  3.0  ab", r.out)
        # Too few lines: a clear message naming the file, an error stop.
        with open(os.path.join(self.d, "short"), "w") as f:
            f.write("a\nb\n")
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        deck += ex.deck_body(4, NO_MAPS + NO_GROUPS) + ex.section_lines(sec())
        r = self.run_deck(deck, {"CROSS_LABEL": "short"})
        self.assertEqual(r.rc, 1)
        self.assertIn(" error - layer-label file short has 2 lines, needs one per layer: 3", r.out)
        self.assertNotIn("blkinr: depth  =  1000.0000 m", r.out)
        r = self.run_deck(deck, {"CROSS_LABEL": "missing"})
        self.assertEqual(r.rc, 1)
        self.assertIn(" error - can't open the layer-label file missing", r.out)

    def test_track_file_only_the_maps_read(self):
        # Only the maps draw the track file: a run of sections alone names
        # it on the log and never opens it, so one that cannot be opened
        # (missing, a directory) ends the run as no file would.
        self.archive()
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        deck += ex.deck_body(4, NO_MAPS + NO_GROUPS) + ex.section_lines(sec())
        r = self.run_deck(deck, {"CROSS_LABEL": None})
        self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"), r.out[-3:])
        self.assertGreater(r.frames(), 0)
        with open(os.path.join(self.d, "gmeta"), "rb") as f:
            pictures = f.read()
        for variable, name in (("TRACKS", "/nonexistent/track"), ("TRACKS_XY", self.d)):
            with self.subTest(variable):
                got = self.run_deck(deck, {"CROSS_LABEL": None, variable: name})
                self.assertEqual((got.rc, got.stop_text()), (0, "(normal)"), got.out[-3:])
                echo = ("tracks   file: " if variable == "TRACKS" else "tracksxy file: ") + name
                self.assertEqual([ln for ln in got.out if ln != echo], r.out)
                self.assertIn(echo, got.out)
                with open(os.path.join(self.d, "gmeta"), "rb") as f:
                    self.assertTrue(f.read() == pictures, "the pictures differ")


class ErrorTest(QuormCase):
    """The error stops of the section phase: message, status 1, and the
    pictures drawn before kept in the metafile."""

    def test_error_stops(self):
        self.archive()
        one_map = [(n, 0.0 if n == "botqq" else v) for n, v in NO_MAPS]
        # Positions out of range after a drawn section, the gray case.
        self.full(surface=one_map, groups=NO_GROUPS, sections=sec(isecs=(8, 16)))
        self.full(surface=one_map, groups=NO_GROUPS, sections=sec(jsecs=(6, (3, -12))))
        self.full(kpalet=1, head=dict(gray=1), surface=one_map, groups=NO_GROUPS, sections=sec(kpalet=-4))
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        deck += ex.deck_body(4, one_map + NO_GROUPS)
        # A section range of 0 or less below topsec.
        for items, value in ((dict(topsec=500.0, depth=400.0), "-100"), (dict(depth=0.2), "0")):
            r = self.run_deck(deck + ex.section_lines(sec(**items)), {"CROSS_LABEL": None})
            self.assertEqual(r.rc, 1)
            self.assertIn(" error - the sections need a positive depth below topsec, depth = " + value, r.out)
            self.assertEqual(r.frames(), 1)
            self.assertEqual(len(r.advances()), 1)
        # A MIXED_LAYER file that is not whole records of the grid: named,
        # nothing read.
        fx.write_array_file(os.path.join(self.d, "cut.a"), IDM, JDM, [lambda i, j: 50.0], truncate_last=100)
        r = self.run_deck(deck + ex.section_lines(sec(mxlflg=8)), {"CROSS_LABEL": None, "MIXED_LAYER": "cut.a"})
        self.assertEqual(r.rc, 1)
        self.assertIn(" error - MIXED_LAYER file cut.a holds 16284 bytes, not whole records of the grid of 16384 bytes",
                      r.out)
        self.assertNotIn("new dpmixl total  min,max =", "\n".join(r.out))
        self.assertEqual(r.frames(), 1)
        # A depth that is no number, or the data void, at a sea point: the
        # file is refused, naming it and the point.
        sea_i, sea_j = 4, 3
        self.assertGreater(fx.example_depth(IDM, JDM)(sea_i, sea_j), 0.0)
        for name, env, mxlflg, bad in (("NaN in MIXED_LAYER", "MIXED_LAYER", 8, float("nan")),
                                       ("infinity in MIXED_LAYER", "MIXED_LAYER", 7, float("inf")),
                                       ("data void in BND_LAYER", "BND_LAYER", 9, fx.SPVAL)):
            with self.subTest(name):
                fx.write_array_file(os.path.join(self.d, "good.a"), IDM, JDM, [lambda i, j: 50.0])
                fx.write_array_file(os.path.join(self.d, "bad.a"), IDM, JDM,
                                    [lambda i, j: bad if (i, j) == (sea_i, sea_j) else 50.0])
                files = {"MIXED_LAYER": "good.a", "BND_LAYER": "good.a", env: "bad.a"}
                r = self.run_deck(deck + ex.section_lines(sec(mxlflg=mxlflg)), dict(files, CROSS_LABEL=None))
                self.assertEqual(r.rc, 1, r.err)
                self.assertIn(" error - %s file bad.a holds no depth (NaN, infinity or the data void) at sea point"
                              " i,j = %d %d" % (env, sea_i, sea_j), r.out)
                self.assertNotIn("GKS ERROR", "\n".join(r.out))
                self.assertEqual(r.frames(), 1)
        # A file in the other byte order: refused, naming it, before its
        # depths reach a section (round depths read as tiny numbers, others
        # as anything up to the void).
        for name, env, mxlflg, depth in (("round depths in MIXED_LAYER", "MIXED_LAYER", 8, lambda i, j: 50.0),
                                         ("any depths in MIXED_LAYER", "MIXED_LAYER", 7,
                                          lambda i, j: 30.0 + 2.5 * i + 0.37 * j),
                                         ("round depths in BND_LAYER", "BND_LAYER", 9, lambda i, j: 20.0 + i)):
            with self.subTest(name):
                fx.write_array_file(os.path.join(self.d, "good.a"), IDM, JDM, [depth])
                fx.write_array_file(os.path.join(self.d, "other.a"), IDM, JDM, [depth], swapped=True)
                files = {"MIXED_LAYER": "good.a", "BND_LAYER": "good.a", env: "other.a"}
                r = self.run_deck(deck + ex.section_lines(sec(mxlflg=mxlflg)), dict(files, CROSS_LABEL=None))
                self.assertEqual(r.rc, 1, r.err)
                self.assertIn(" error - %s file other.a is in the other byte order: its values are depths only"
                              " with the bytes of each reversed" % env, r.out)
                self.assertNotIn("region min,max", "\n".join(r.out).split("other.a")[-1])
                self.assertNotIn("GKS ERROR", "\n".join(r.out))
                self.assertEqual(r.frames(), 1)
        # A missing one: the array-file layer's message, status 1.
        r = self.run_deck(deck + ex.section_lines(sec(mxlflg=9)),
                          {"CROSS_LABEL": None, "MIXED_LAYER": "nofile.a", "BND_LAYER": "nofile.a"})
        self.assertEqual(r.rc, 1)
        self.assertIn("mixed-layer file: nofile.a", r.out)
        self.assertEqual(r.frames(), 1)
        # A sub-domain too narrow or too low for the depth transform: the
        # maps are drawn, then the first section count that asks for
        # sections stops the run with a line that says what the window
        # needs, on the log and as the stop text; without sections the run
        # ends normally.
        for head, size, secs, grdtrns in ((dict(iorign=5, idmp=3), "3 by 12", dict(isecs=(2,), jsecs=(2,)), None),
                                          (dict(jdmp=4), "16 by 4", dict(isecs=(2,), jsecs=(2,)),
                                           "GRDTRNS: JDI,JDIN,JDIX = 3 4 4"),
                                          (dict(jdmp=4), "16 by 4", dict(isecs=(), jsecs=(2,)),
                                           "GRDTRNS: JDI,JDIN,JDIX = 3 4 4"),
                                          (dict(iorign=10, idmp=3), None, dict(isecs=(), jsecs=()), None)):
            with self.subTest(size=size, secs=secs):
                small = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, **head)
                small += ex.deck_body(4, one_map + NO_GROUPS) + ex.section_lines(sec(**secs))
                r = self.run_deck(small, {"CROSS_LABEL": None})
                self.assertEqual(r.frames(), 1)
                self.assertEqual(len(r.advances()), 1)
                self.assertNotIn("GKS ERROR", "\n".join(r.out))
                if size is None:
                    self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"), r.err)
                    self.assertFalse(any("sections need" in ln for ln in r.out))
                    continue
                line = ("error - the sections need a sub-domain (idmp, jdmp) of at least 5 by 5 points: the depth "
                        "transform takes all but its last column and row, at least 4 by 4 points; this one is " + size)
                self.assertEqual((r.rc, r.stop_text()), (1, line), r.err)
                n = r.out.index(line)
                self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
                # Read up to the count that asks for sections, no further.
                count = "blkini: noisec =     1" if secs["isecs"] else "blkini: nojsec =     1"
                self.assertEqual(r.out[n - 2], count)
                if grdtrns:
                    self.assertEqual(r.out[n + 2].split(), grdtrns.split())


class DepthFileNameTest(QuormCase):
    """MIXED_LAYER and BND_LAYER are read only at the sections that ask for
    them: a name too long for its reader stops the run there, on the log
    and on standard error; a run that never reads the file is not stopped
    by it, in one process or with frames side by side."""

    def test_names_too_long(self):
        self.archive()
        fx.write_array_file(os.path.join(self.d, "mixed.a"), IDM, JDM, [lambda i, j: 20.0 + i])
        one_map = [(n, 0.0 if n == "botqq" else v) for n, v in NO_MAPS]
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        deck += ex.deck_body(4, one_map + NO_GROUPS)
        long_m, long_b = "/tmp/" + "m" * 236, "b" * 241

        def run(mxlflg, env, workers=None):
            r = self.run_deck(deck + ex.section_lines(sec(mxlflg=mxlflg)),
                              dict(env, FRAME_WORKERS=workers, CROSS_LABEL=env.get("CROSS_LABEL")))
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                return r, f.read()

        # Not read: the run as without the variable, byte for byte.
        for mxlflg, env, without in (
                (6, {"MIXED_LAYER": long_m, "BND_LAYER": long_b}, {}),
                (0, {"MIXED_LAYER": long_m}, {}),
                (7, {"MIXED_LAYER": "mixed.a", "BND_LAYER": long_b}, {"MIXED_LAYER": "mixed.a"}),
                (7, {"MIXED_LAYER": long_m, "CROSS_LABEL": "NONE"}, {"CROSS_LABEL": "NONE"})):
            want, pictures = run(mxlflg, without)
            self.assertEqual(want.rc, 0, want.err)
            for workers in (None, "2"):
                with self.subTest(mxlflg=mxlflg, env=sorted(env), workers=workers):
                    r, got = run(mxlflg, env, workers)
                    self.assertEqual((r.rc, r.err, r.out), (want.rc, want.err, want.out))
                    self.assertTrue(got == pictures, "the pictures differ")
        # Read: the stop at the file's read, after the maps and the section
        # deck, naming the variable; nothing of that file read.
        for mxlflg, env, variable, before in (
                (7, {"MIXED_LAYER": long_m}, "MIXED_LAYER", None),
                (10, {"MIXED_LAYER": long_m, "BND_LAYER": long_b}, "MIXED_LAYER", None),
                (9, {"MIXED_LAYER": "mixed.a", "BND_LAYER": long_b}, "BND_LAYER", "new dpmixl region min,max =")):
            message = "error - environment variable %s longer than 240 characters" % variable
            for workers in (None, "2"):
                with self.subTest(mxlflg=mxlflg, variable=variable, workers=workers):
                    r, _ = run(mxlflg, env, workers)
                    self.assertEqual(r.rc, 1, r.err)
                    self.assertEqual(r.err.splitlines(), [message])
                    n = r.out.index(message)
                    self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
                    # After the section deck (and the palette), or after the
                    # mixed-layer file read before it.
                    self.assertTrue(any(ln.startswith("blkini: kpalet =") for ln in r.out[:n]))
                    if before:
                        self.assertTrue([ln for ln in r.out[:n] if ln.strip()][-1].startswith(before), r.out[n - 3:n])
                    self.assertFalse(any(ln.startswith(("mixed-layer file: /tmp/mmm", "  bnd-layer file: bbb"))
                                         for ln in r.out))
                    self.assertEqual(r.frames(), 1)
                    self.assertNotIn("GKS ERROR", "\n".join(r.out))


class ThinLayerTest(QuormCase):
    """A coast with vanishing and thin layers: sections through it end
    normally and no NaN reaches a panel."""

    def test_thin_and_vanishing_layers(self):
        def override(name, layer, i, j):
            if name == "thknss" and (i in (3, 4) or j == 3):
                return {1: 0.0, 2: 0.0005 * ex.ONEM}.get(layer)
            return None
        self.archive(override=override)
        r, seq = self.full(surface=NO_MAPS, groups=NO_GROUPS,
                           sections=sec(wvelqq=(0.0, 0.0), keqq=(0.0, 0.0), isecs=(3, 4, (3, 8)), jsecs=(3,)))
        log = "\n".join(r.out).lower()
        self.assertNotIn("nan", log.replace("nanom", ""))
        self.assertNotIn("inf", log.replace("info", ""))


    def test_sections_read_both_slots_of_each_layer(self):
        # Each layer's temperature is one value; a section takes every layer
        # at its top and bottom, so its values on the depth levels stay
        # within those of the layers (a layer top left unfilled would be 0).
        temps = [fx.f32(20.0 - 0.5 * k) for k in range(1, KDM + 1)]

        def override(name, layer, i, j):
            return 20.0 - 0.5 * layer if name == "temp" and layer else None
        self.archive(override=override)
        r, seq = self.full(surface=NO_MAPS, groups=NO_GROUPS,
                           sections=sec(velqq=(-1.0, 0.0), temqq=(0.5, 10.0), salqq=(-1.0, 0.0),
                                        tthqq=(-1.0, 0.0), tracers=((-1.0, 0.0),), jsecs=()))
        self.assertEqual(r.stop_text(), "(normal)")
        ranges = []
        for n, line in enumerate(r.out):
            if line.startswith(" cross section: temperat") and n + 1 < len(r.out):
                f = r.out[n + 1].split()
                ranges.append((float(f[1]), float(f[6])))
        self.assertTrue(ranges, "no temperature section in the log")
        for lo, hi in ranges:
            self.assertGreaterEqual(lo, min(temps) - 0.01)
            self.assertLessEqual(hi, max(temps) + 0.01)
            self.assertLess(lo, hi)


if __name__ == "__main__":
    unittest.main()
