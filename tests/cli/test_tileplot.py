"""tileplot as users run it: a deck on standard input, the fixture writer's
grid, bathymetry and array files in the working directory; the log, the
stop text and status, the PostScript pages and their pixels."""
import math
import os
import re
import resource
import subprocess
import unittest

from build_paths import BUILD, program
import example as ex
import fixtures as fx
from layout_check import sanitized
from pictures import read_ppm
from temp_case import TempCase

PROG = program("tileplot")
IDM, JDM = ex.IDM, ex.JDM
NORMAL = "(normal)"
SPVAL = fx.SPVAL

# Environment variables the program reads; each run starts without them.
OWN_ENV = ("OVERLAY", "TRACKS", "TRACKS_XY", "PALETTE", "NCARG_GKS_PS", "NCARG_GKS_PS_CYMK", "NCARG_GKS_PSOUTPUT",
           "TRACKS_PLTHICK", "TRACKS_PLCOLOR", "TRACKS_PMCOLOR")


class Result:
    def __init__(self, d, proc, ps):
        self.dir = d
        self.rc = proc.returncode
        self.out = proc.stdout.splitlines()
        self.err = proc.stderr
        self.ps = os.path.join(d, ps)

    def stop_text(self):
        lines = [ln for ln in self.err.splitlines() if ln.strip()]
        return lines[-1] if lines else ""

    def pages(self):
        """Pages of the PostScript file (None when there is no file)."""
        if not os.path.exists(self.ps):
            return None
        with open(self.ps, "rb") as f:
            return f.read().count(b"%%Page:")

    def render(self, dpi=60):
        """The pages as (width, height, rgb) triples."""
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r%d" % dpi,
                        "-sOutputFile=" + os.path.join(self.dir, "page-%02d.ppm"), self.ps], check=True,
                       capture_output=True, timeout=120)
        names = sorted(n for n in os.listdir(self.dir) if n.startswith("page-") and n.endswith(".ppm"))
        return [read_ppm(os.path.join(self.dir, n)) for n in names]

    def advances(self):
        return [ln for ln in self.out if ln.startswith(" frame advance no.")]

    def fields(self):
        return [ln for ln in self.out if ln.startswith(" field = ")]


def const(v):
    return lambda i, j: v


class TileCase(TempCase):
    """A temporary directory with the cell world (records 10k + i + 0.5j)."""

    def setUp(self):
        super().setUp()
        self.world()

    def world(self, records=None, overlay=None):
        ex.write_cell_world(self.d, records=records, overlay=overlay)

    def run_deck(self, deck, ps="gmeta1.ps", limit=None, **env):
        """limit: (resource, bytes), a limit of the process (RLIMIT_AS...)."""
        e = {k: v for k, v in os.environ.items() if k not in OWN_ENV}
        e.update(env)
        if os.path.exists(os.path.join(self.d, ps)):
            os.remove(os.path.join(self.d, ps))

        def limited():
            import resource
            resource.setrlimit(limit[0], (limit[1], limit[1]))

        proc = subprocess.run([PROG], input="\n".join(deck) + "\n", cwd=self.d, env=e, capture_output=True,
                              text=True, timeout=120, preexec_fn=limited if limit else None)
        return Result(self.d, proc, ps)

    def normal(self, r, pages):
        self.assertEqual((r.rc, r.stop_text()), (0, NORMAL), r.out[-8:])
        self.assertFalse([ln for ln in r.out if "GKS ERROR" in ln], r.out)
        self.assertEqual(len(r.advances()), pages)
        self.assertEqual(r.pages(), pages)

    def stopped(self, r, message, pages=None, blank_around=True):
        """An error stop: status 1, no normal stop text, the message (between
        blank lines) and the pages drawn before it (None: no PostScript
        file, graphics never opened)."""
        self.assertEqual(r.rc, 1, r.out[-8:])
        self.assertNotEqual(r.stop_text(), NORMAL)
        lines = [ln for ln in r.out if re.search(message, ln)]
        self.assertTrue(lines, "no line %r in %r" % (message, r.out[-8:]))
        if blank_around:
            n = r.out.index(lines[0])
            self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
        self.assertEqual(r.pages(), pages)

    def said(self, r, message):
        """The stop's line on the log said on standard error too."""
        self.assertEqual(" " + r.stop_text(), [ln for ln in r.out if re.search(message, ln)][0])


def frames(*nrecs, **kw):
    d = []
    for n in nrecs:
        d += ex.cell_frame(n, "record %d" % n, **kw)
    return d


END = [ex.deck_line(-1, "nrec")]


class LogTest(TileCase):
    def test_whole_run_log(self):
        deck = ex.cell_head() + frames(1, 3, qq=2.0, center=40.0) + END
        r = self.run_deck(deck)
        self.normal(r, 2)
        head = [
            "overlay  type: NONE",
            "input    file: field.a",
            "       region: Gulf    ",
            "         proj: CE",
            "blkinr: cenlon =     -80.000 degE",
            "blkinr: cenlat =       0.000 degN",
            "blkinr: rotmap =       0.000 deg",
            "         jlts: CO",
            "blkinr: plm1   =      14.000",
            "blkinr: plm2   =     -91.000",
            "blkinr: plm3   =      30.500",
            "blkinr: plm4   =     -69.000",
            "blkini: iicell =    60",
            "blkini: jjcell =    45",
            "blkini: magnfy =     2",
            "blkini: iorign =     1",
            "blkini: jorign =     1",
            "blkini: idmp   =    40",
            "blkini: jdmp   =    29",
            "blkini: lalogr =     5",
            "blkinr: lablon =     -75.000 degE",
            "blkinr: lablat =      27.000 degN",
            "blkini: locbar =    10",
            "blkini: kpalet =     2",
        ]
        n = r.out.index(head[0])
        self.assertEqual(r.out[n:n + len(head)], head)
        self.assertIn(" calling portrait RGB PostScript version of opngks", r.out)
        self.assertIn(" filename: gmeta1.ps", r.out)
        self.assertIn(" xa,xb,ya,yb =  0.15 0.85 0.2375 0.7625", r.out)
        frame = [
            "blkini: nrec   =     3",
            "blkinr: qscale =   1.000E+00",
            "blkinr: qq     =   2.000E+00",
            "blkinr: center =   4.000E+01",
        ]
        n = r.out.index(frame[0])
        self.assertEqual(r.out[n:n + 4], frame)
        self.assertIn(" now plotting: record 3", r.out)
        self.assertEqual(r.advances(), [" frame advance no.   1", " frame advance no.   2"])
        self.assertEqual(r.out[-1], "blkini: nrec   =    -1")

    def test_records_forward_again_and_skipped(self):
        # Record k holds 10k everywhere: the frame's range tells the record.
        self.world(records=[const(10.0 * k) for k in (1, 2, 3, 4)])
        deck = ex.cell_head() + frames(2, 2, 1, 4, 3) + END
        r = self.run_deck(deck)
        self.normal(r, 5)
        self.assertEqual([ln.split()[2] for ln in r.fields()], ["20", "20", "10", "40", "30"])

    def test_skipped_frame_reads_no_later_lines(self):
        # qq 0 and -1: no drawing, no qq2 line; the overlay record line is
        # read all the same.
        self.world(overlay=[const(1.0), const(2.0)])
        deck = ex.cell_head(overlay="over.a")
        deck += ex.cell_frame(1, "drawn", qq=1.0, center=20.0, nrec2=1, qq2=0.5)
        deck += ex.cell_frame(2, "skipped", qq=0.0, nrec2=2, qq2=0.5)
        deck += ex.cell_frame(3, "skipped too", qq=-1.0, nrec2=2, qq2=0.5)
        deck += ex.cell_frame(3, "drawn", qq=1.0, center=20.0, nrec2=2, qq2=0.0) + END
        r = self.run_deck(deck, OVERLAY="CONTOUR")
        self.normal(r, 2)
        self.assertEqual(len([ln for ln in r.out if ln.startswith("blkinr: qq2    =")]), 2)
        self.assertEqual(len(r.fields()), 2)
        self.assertEqual([ln for ln in r.out if ln.startswith(" now plotting")],
                         [" now plotting: drawn", " now plotting: drawn"])

    def test_first_record_negative(self):
        r = self.run_deck(ex.cell_head() + END)
        self.normal(r, 0)

    def test_sea_point_without_value_and_land_with_one(self):
        # Three sea points void, one land point with a value: point (1, 1),
        # counted twice, as the sub-domain's extra column wraps onto column
        # 1. (A NaN at a sea point is refused: test_not_finite_values_refused.)
        depth = fx.example_depth(IDM, JDM)

        def rec(i, j):
            if (i, j) in ((10, 10), (11, 10), (12, 10)):
                return SPVAL
            return 5.0

        self.world(records=[rec])
        # The world's writer makes land void: put a value on land by hand.
        path = os.path.join(self.d, "field.a")
        values = fx.read_array_record(path, IDM, JDM, 1)[:IDM * JDM]
        self.assertEqual(depth(1, 1), 0.0)
        values[0] = 7.0
        fx.write_array_file(path, IDM, JDM, [values])
        r = self.run_deck(ex.cell_head() + frames(1) + END)
        self.normal(r, 1)
        n = r.out.index(" warning - wrong bathymetry for this field")
        self.assertEqual(r.out[n - 1:n + 4], ["", " warning - wrong bathymetry for this field",
                                               " number of topo sea  mismatches =  3",
                                               " number of topo land mismatches =  2", ""])
        self.assertEqual(r.fields(), [" field =  5 5 1"])

    def test_label_point_off_the_map(self):
        r = self.run_deck(ex.cell_head(lablon=100.0, lablat=0.0) + frames(1) + END)
        self.normal(r, 1)
        self.assertTrue([ln for ln in r.out if ln.startswith(" warning - the region label point is not on the map")])


class DeckVariantTest(TileCase):
    def test_head_shapes(self):
        cases = [
            ("lalogr on line 15", dict(shape="lalogr"), ["blkini: jjcell =    45", "blkini: lalogr =     5"]),
            ("magnfy then lalogr", dict(shape="magnfy", magnfy=3), ["blkini: magnfy =     3", "blkini: lalogr =     5"]),
            ("sub-domain", dict(idmp=0, jdmp=0, iorign=3, jorign=2),
             ["blkini: iorign =     3", "blkini: jorign =     2", "blkini: idmp   =     0", "blkini: jdmp   =     0"]),
        ]
        for name, kw, lines in cases:
            with self.subTest(name):
                r = self.run_deck(ex.cell_head(**kw) + frames(1) + END)
                self.normal(r, 1)
                n = r.out.index(lines[0])
                self.assertEqual(r.out[n:n + len(lines)], lines)

    def test_overlay_variable(self):
        self.world(overlay=[const(1.0)])
        cases = [(None, "NONE"), ("CONTOUR", "CONTOUR"), (" CONTOUR", "NONE"), ("contour", "NONE"),
                 ("CONTOUR  ", "CONTOUR"), ("CONTOUR_NL", "CONTOUR_NL"), ("", "NONE")]
        for value, shown in cases:
            with self.subTest(value):
                over = shown != "NONE"
                deck = ex.cell_head(overlay="over.a" if over else None)
                deck += ex.cell_frame(1, "t", center=20.0, nrec2=1 if over else None, qq2=0.0 if over else None) + END
                env = {} if value is None else {"OVERLAY": value}
                r = self.run_deck(deck, **env)
                self.normal(r, 1)
                self.assertIn("overlay  type: " + shown, r.out)
                self.assertEqual("overlay  file: over.a" in r.out, over)

    def test_tracks_variables(self):
        fx.write_text(os.path.join(self.d, "t.txt"), ["-85 22", "-80 24"])
        cases = [({}, None), ({"TRACKS": "t.txt"}, "tracks   file: t.txt"),
                 ({"TRACKS_XY": "t.txt"}, "tracksxy file: t.txt"),
                 ({"TRACKS": "t.txt", "TRACKS_XY": "other"}, "tracks   file: t.txt")]
        fx.write_text(os.path.join(self.d, "t.txt"), ["10 10", "20 15"])
        for env, line in cases:
            with self.subTest(env):
                r = self.run_deck(ex.cell_head() + frames(1) + END, **env)
                self.normal(r, 1)
                got = [ln for ln in r.out if ln.startswith("tracks")]
                self.assertEqual(got, [line] if line else [])

    def test_locbar(self):
        for locbar, xa in ((0, "0.05"), (10, "0.15"), (20, "0.05")):
            with self.subTest(locbar):
                r = self.run_deck(ex.cell_head(locbar=locbar) + frames(1) + END)
                self.normal(r, 1)
                self.assertTrue([ln for ln in r.out if ln.startswith(" xa,xb,ya,yb =  %s " % xa)])

    def test_kpalet_range(self):
        fx.write_text(os.path.join(self.d, "pal.txt"), ["255 0 0", "0 255 0", "0 0 255"])
        for kpalet in (2, 20):
            with self.subTest(kpalet):
                r = self.run_deck(ex.cell_head(kpalet=kpalet) + frames(1) + END, PALETTE="pal.txt")
                self.normal(r, 1)
        for kpalet in (1, 21):
            with self.subTest(kpalet):
                r = self.run_deck(ex.cell_head(kpalet=kpalet) + frames(1) + END, PALETTE="pal.txt")
                self.stopped(r, r"^ error - illegal kpalet$")

    def test_palette_file_no_page_uses(self):
        # A palette file matters only to palette 20: for palette 4 one that
        # cannot be opened or holds a line that is no colour draws the page
        # of the run without PALETTE (its count line aside). For palette 20
        # it stops before graphics open.
        deck = ex.cell_head(kpalet=4) + frames(1) + END
        reference = self.run_deck(deck)
        self.normal(reference, 1)
        with open(reference.ps, "rb") as f:
            page = f.read()
        fx.write_text(os.path.join(self.d, "bad.txt"), ["0 0 0", "x y z"])
        for name, path, count, message in (
                ("missing", "missing.txt", 0, r"^error - can't open palette file missing\.txt$"),
                ("a line not a colour", "bad.txt", 2,
                 r'^error - palette file bad\.txt line 2: cannot read three colour values from "x y z"$')):
            with self.subTest(name):
                if os.path.exists(reference.ps):
                    os.remove(reference.ps)
                r = self.run_deck(deck, PALETTE=path)
                self.normal(r, 1)
                self.assertEqual([ln for ln in r.out if ln != " cntrs(20) =  %d" % count], reference.out)
                with open(r.ps, "rb") as f:
                    self.assertEqual(f.read(), page)
                r = self.run_deck(ex.cell_head(kpalet=20) + frames(1) + END, PALETTE=path)
                self.stopped(r, message, pages=None)

    def test_postscript_file_names(self):
        # The graphics library's own NCARG_GKS_PSOUTPUT does not take the
        # pages away from the file the log names.
        cases = [({}, "gmeta1.ps", "RGB"), ({"NCARG_GKS_PS": "a.ps"}, "a.ps", "RGB"),
                 ({"NCARG_GKS_PS": "a.ps", "NCARG_GKS_PS_CYMK": "c.ps"}, "c.ps", "CYMK"),
                 ({"NCARG_GKS_PS": "   "}, "gmeta1.ps", "RGB"),
                 ({"NCARG_GKS_PSOUTPUT": "ncar.ps"}, "gmeta1.ps", "RGB"),
                 ({"NCARG_GKS_PSOUTPUT": "ncar.ps", "NCARG_GKS_PS_CYMK": "c.ps"}, "c.ps", "CYMK"),
                 ({"NCARG_GKS_PSOUTPUT": "/dev/full", "NCARG_GKS_PS": "a.ps"}, "a.ps", "RGB")]
        for env, name, model in cases:
            with self.subTest(env):
                r = self.run_deck(ex.cell_head() + frames(1) + END, ps=name, **env)
                self.normal(r, 1)
                self.assertIn(" calling portrait %s PostScript version of opngks" % model, r.out)
                self.assertIn(" filename: " + name, r.out)
                self.assertFalse(os.path.exists(os.path.join(self.d, "ncar.ps")))
                os.remove(r.ps)


class ErrorStopTest(TileCase):
    def test_head_errors_before_graphics(self):
        cases = [
            ("magnfy 0", dict(magnfy=0), r"^ error - magnfy must be at least 1"),
            ("iicell 0", dict(iicell=0), r"^ error - iicell and jjcell must be 1 to 10000"),
            ("jjcell too large", dict(jjcell=10001), r"^ error - iicell and jjcell must be 1 to 10000"),
            ("iorign 0", dict(iorign=0), r"^ error - \[ij\]orign must be positive"),
            ("beyond the fold", dict(jorign=20, jdmp=40), r"^ error - the sub-domain reaches beyond the top-edge fold"),
            ("idmp negative", dict(idmp=-2), r"^ error - idmp and jdmp must not be negative"),
            ("too large", dict(magnfy=100000), r"^ error - the magnified sub-domain is too large"),
            ("magnfy near 2^31", dict(magnfy=2147483647), r"^ error - the magnified sub-domain is too large"),
            # 40*1360+1 by 29*1360+1 points lie just inside 2^31, but need 40 GiB.
            ("magnfy 1360, more than memory holds", dict(magnfy=1360),
             r"^error - the magnified sub-domain of 2145629841 points needs 40925 MiB, more than the \d+ MiB it "
             r"may take \(half of the memory\); magnfy = 1360$"),
            # Below half of the memory, the process's own limits bound it.
            ("magnfy 371 beyond ulimit -v", dict(magnfy=371, _limit=(resource.RLIMIT_AS, 1500 << 20)),
             r"^error - the magnified sub-domain of 159689160 points needs 3046 MiB, more than the 1500 MiB it may "
             r"take \(the process's address-space limit, ulimit -v\); magnfy = 371$"),
            ("magnfy 371 beyond ulimit -d", dict(magnfy=371, _limit=(resource.RLIMIT_DATA, 1500 << 20)),
             r"^error - the magnified sub-domain of 159689160 points needs 3046 MiB, more than the 1500 MiB it may "
             r"take \(the process's data-size limit, ulimit -d\); magnfy = 371$"),
            ("locbar 5", dict(locbar=5), r"^ error - unknown locbar = 5 \(0 none, 10 right, 20 below\)$"),
            ("palette 20 without file", dict(kpalet=20), r"^ error - palette +20 +has no colours"),
        ]
        for name, kw, message in cases:
            with self.subTest(name):
                kw = dict(kw)
                limit = kw.pop("_limit", None)
                if limit and sanitized(BUILD):
                    self.skipTest("the sanitizers' runtime does not start under a memory limit")
                r = self.run_deck(ex.cell_head(**kw) + frames(1) + END, limit=limit)
                self.stopped(r, message)
                self.assertNotIn(" calling portrait RGB PostScript version of opngks", r.out)

    def test_empty_palette_file(self):
        fx.write_text(os.path.join(self.d, "empty.txt"), [])
        r = self.run_deck(ex.cell_head(kpalet=20) + frames(1) + END, PALETTE="empty.txt")
        self.stopped(r, r"^ error - palette +20 +has no colours")

    def test_same_overlay_file(self):
        r = self.run_deck(ex.cell_head(overlay="field.a") + END, OVERLAY="CONTOUR")
        self.stopped(r, r"^ error - flnm == flnm2 not allowed$")

    def test_wrong_name(self):
        deck = ex.cell_head()
        deck[11] = ex.deck_line(60, "iicelx")
        r = self.run_deck(deck + END)
        self.stopped(r, r"error in blkini - input iicelx but should be iicell")

    def test_stops_after_pages_keep_them(self):
        cases = [
            ("record 0", frames(1) + [ex.deck_line(0, "nrec")], r"^ error - nrec = 0: records are numbered from 1"),
            ("past the end", frames(1, 9), r"^ error - nrec = 9 is past the end of field.a, which holds 3 records$"),
            ("far past the end", frames(1, 2147483647),
             r"^ error - nrec = 2147483647 is past the end of field.a, which holds 3 records$"),
            ("deck ends", frames(1, 2)[:-1], r"^error - end of file on text unit 5$"),
            ("wrong frame name", frames(1) + [ex.deck_line(2, "nrecc")], r"error in blkini - input nrecc"),
        ]
        for name, body, message in cases:
            with self.subTest(name):
                r = self.run_deck(ex.cell_head() + body)
                self.stopped(r, message, pages=1, blank_around=False)
                if "past the end" in name:
                    self.said(r, message)

    def test_overlay_record_stops_keep_pages(self):
        self.world(overlay=[const(1.0), const(2.0)])
        head = ex.cell_head(overlay="over.a")
        first = ex.cell_frame(1, "drawn", qq=1.0, center=20.0, nrec2=1, qq2=0.5)
        cases = [
            ("far past the end", 2147483647,
             r"^ error - nrec2 = 2147483647 is past the end of over.a, which holds 2 records$"),
            ("negative", -1, r"^ error - nrec2 must be positive, nrec2 = -1$"),
        ]
        for name, nrec2, message in cases:
            with self.subTest(name):
                deck = head + first + ex.cell_frame(2, "stops", qq=1.0, center=20.0, nrec2=nrec2, qq2=0.5) + END
                r = self.run_deck(deck, OVERLAY="CONTOUR")
                self.stopped(r, message, pages=1)
                if "past the end" in name:
                    self.said(r, message)

    def test_other_byte_order_refused(self):
        # A field or overlay file written in the other byte order: refused
        # when its record is read, naming the file and the record, as the
        # archive programs refuse their depth files, before its values are
        # drawn or summed up on the log; the page begun is kept.
        sea = fx.example_depth(IDM, JDM)
        cases = [
            ("input file", "field.a", [lambda i, j: 10.0 + i + 0.5 * j], 1, ex.cell_head(), frames(1), {}, 0,
             r"^ error - input file field.a record 1 is in the other byte order: its sea values are field values only"
             r" with the bytes of each reversed$"),
            ("overlay file", "over.a", [const(1.0), const(2.0)], 2, ex.cell_head(overlay="over.a"),
             ex.cell_frame(1, "drawn", qq=1.0, center=20.0, nrec2=1, qq2=0.5), {"OVERLAY": "CONTOUR"}, 1,
             r"^ error - overlay file over.a record 1 is in the other byte order: its sea values are field values"
             r" only with the bytes of each reversed$"),
        ]
        for name, path, records, nrecs, head, body, env, pages, message in cases:
            with self.subTest(name):
                self.world(overlay=[const(1.0), const(2.0)])
                fx.write_array_file(os.path.join(self.d, path), IDM, JDM,
                                    [(lambda f: lambda i, j: f(i, j) if sea(i, j) > 0.0 else SPVAL)(f)
                                     for f in records], swapped=True)
                r = self.run_deck(head + body + END, **env)
                self.stopped(r, message, pages=pages)
                self.said(r, message)
                summary = " field = " if path == "field.a" else " overlay = "
                self.assertFalse([ln for ln in r.out if ln.startswith(summary)])
                self.assertNotIn(" warning - wrong bathymetry for this field", r.out)

    def test_not_finite_values_refused(self):
        # A field or overlay record holding NaN or infinities at sea points
        # is no field: refused when its record is read, naming the file, the
        # record and what it holds, before its values are drawn or summed
        # up on the log; the page begun is kept. At land points, where every
        # value is dropped, they are no fault.
        sea = fx.example_depth(IDM, JDM)
        at_sea = [(i, j) for j in range(1, JDM + 1) for i in range(1, IDM + 1) if sea(i, j) > 0.0]
        land = [(i, j) for j in range(1, JDM + 1) for i in range(1, IDM + 1) if sea(i, j) <= 0.0]
        self.assertGreater(len(at_sea), 80)

        def record(bad, base=lambda i, j: 10.0 + i + 0.5 * j):
            """base at sea, the void on land, bad's values at its points."""
            return lambda i, j: bad.get((i, j), base(i, j) if sea(i, j) > 0.0 else SPVAL)

        over = ex.cell_head(overlay="over.a")
        over_frames = ex.cell_frame(1, "drawn", qq=1.0, center=20.0, nrec2=1, qq2=0.5) \
            + ex.cell_frame(2, "second", qq=1.0, center=20.0, nrec2=2, qq2=0.5)
        mixed = dict.fromkeys(at_sea[:3], math.nan)
        mixed[at_sea[7]] = math.inf
        message = "error - %s record %d holds values that are not finite numbers at %d of its sea points (%s)"
        cases = [
            # name, file, its records, deck, environment, pages, the log's message (None: drawn)
            ("80 NaN in the field's record 1", "field.a", [record(dict.fromkeys(at_sea[:80], math.nan))],
             ex.cell_head(), frames(1), {}, 0, message % ("input file field.a", 1, 80, "80 NaN, 0 infinite")),
            ("infinities in the field's record 2", "field.a",
             [record({}), record({at_sea[3]: math.inf, at_sea[4]: -math.inf})], ex.cell_head(), frames(1, 2), {},
             1, message % ("input file field.a", 2, 2, "0 NaN, 2 infinite")),
            # The overlay is read after the cells of its page are drawn.
            ("NaN and an infinity in the overlay's record 2", "over.a", [const(1.0), record(mixed, const(2.0))],
             over, over_frames, {"OVERLAY": "CONTOUR"}, 2, message % ("overlay file over.a", 2, 4, "3 NaN, 1 infinite")),
            ("NaN at land points only", "field.a", [record(dict.fromkeys(land, math.nan))], ex.cell_head(),
             frames(1), {}, 1, None),
        ]
        for name, path, records, head, body, env, pages, message in cases:
            with self.subTest(name):
                self.world(overlay=[const(1.0), const(2.0)])
                fx.write_array_file(os.path.join(self.d, path), IDM, JDM, records)
                r = self.run_deck(head + body + END, **env)
                if message is None:
                    self.normal(r, pages)
                    continue
                self.stopped(r, "^ " + re.escape(message) + "$", pages=pages)
                self.said(r, "^ " + re.escape(message) + "$")
                summary = " field = " if path == "field.a" else " overlay = "
                self.assertEqual(len([ln for ln in r.out if ln.startswith(summary)]), len(r.advances()))
                self.assertNotIn(" warning - wrong bathymetry for this field", r.out)

    def test_map_set_up_names_the_first_error(self):
        cases = [
            ("projection", dict(proj="XX"), "MAPROJ/MDPROJ - UNKNOWN PROJECTION NAME XX"),
            ("limits", dict(jlts="QQ"), "MAPSET/MDPSET - UNKNOWN MAP AREA SPECIFIER QQ"),
        ]
        for name, kw, first in cases:
            with self.subTest(name):
                r = self.run_deck(ex.cell_head(**kw) + frames(1) + END)
                self.stopped(r, "^error - map set-up: " + re.escape(first) + "$", pages=0)
                self.assertFalse([ln for ln in r.out if "ERROR" in ln], r.out[-10:])

    def test_track_file_read_before_the_deck(self):
        os.mkdir(os.path.join(self.d, "adir"))
        fx.write_text(os.path.join(self.d, "bad.txt"), ["-85 22", "abc def"])
        fx.write_text(os.path.join(self.d, "t.txt"), ["-85 22", "-80 24"])
        cases = [
            ("missing", {"TRACKS": "nofile"}, r"^error - cannot open track file nofile$"),
            ("a directory", {"TRACKS": "adir"}, r"^error - cannot open track file adir$"),
            ("unreadable position", {"TRACKS_XY": "bad.txt"},
             r'^error - track file bad.txt: cannot read a position from "abc def"$'),
            ("unreadable setting", {"TRACKS": "t.txt", "TRACKS_PLTHICK": "thick"},
             r"^error in tracks - cannot read TRACKS_PLTHICK = thick$"),
            ("unreadable marker type", {"TRACKS": "marker.txt"},
             r'^error - track file marker.txt: cannot read the number in "x"$'),
            ("unreadable line colour", {"TRACKS": "colour.txt"},
             r'^error - track file colour.txt: cannot read the number in "red"$'),
        ]
        fx.write_text(os.path.join(self.d, "marker.txt"), ["-85 22", "-80 24", "", ">>>x", "-82 25"])
        fx.write_text(os.path.join(self.d, "colour.txt"), ["+++red", "-85 22", "-80 24"])
        for name, env, message in cases:
            with self.subTest(name):
                r = self.run_deck(ex.cell_head() + frames(1) + END, **env)
                self.stopped(r, message, pages=None)
                self.assertNotIn("input    file: field.a", r.out)

    def test_track_text_after_a_colour_line(self):
        # A "+++" line before a single point is the text drawn there.
        fx.write_text(os.path.join(self.d, "t.txt"), ["+++red", "-85 22", "", "-85 22", "-80 24"])
        self.normal(self.run_deck(ex.cell_head() + frames(1) + END, TRACKS="t.txt"), 1)

    def test_postscript_file_cannot_be_written(self):
        r = self.run_deck(ex.cell_head() + frames(1) + END, NCARG_GKS_PS="nodir/x.ps")
        self.stopped(r, r"^error in opngks - can't write the PostScript file nodir/x.ps: No such file or directory$")
        self.assertFalse([ln for ln in r.out if "GKS ERROR" in ln])
        self.assertEqual(r.stop_text(), "(opngks)")

    def test_postscript_file_cut_short(self):
        # Every write fails: the library itself says nothing.
        for env in ({}, {"NCARG_GKS_PSOUTPUT": "ncar.ps"}):
            with self.subTest(env):
                self.full_disk(env)

    def full_disk(self, env):
        r = self.run_deck(ex.cell_head() + frames(1, 2) + END, NCARG_GKS_PS="/dev/full", **env)
        self.assertFalse(os.path.exists(os.path.join(self.d, "ncar.ps")))
        self.assertEqual((r.rc, r.stop_text()), (1, "(opngks)"))
        n = r.out.index("error in opngks - can't write the PostScript file /dev/full: No space left on device "
                        "(the file is incomplete)")
        self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
        self.assertEqual(len(r.advances()), 2)

    def test_postscript_name_with_a_blank(self):
        # The library would cut the name at the blank and write "my".
        r = self.run_deck(ex.cell_head() + frames(1) + END, ps="my file.ps", NCARG_GKS_PS="my file.ps")
        self.stopped(r, r"^error in opngks - can't write the PostScript file my file.ps: the graphics library "
                        r"cannot write to a name that holds a blank$")
        self.assertEqual(r.stop_text(), "(opngks)")
        self.assertFalse(os.path.exists(os.path.join(self.d, "my")))

    def test_postscript_name_too_long(self):
        r = self.run_deck(ex.cell_head() + frames(1) + END, NCARG_GKS_PS="x" * 257 + ".ps")
        self.stopped(r, r"^error - environment variable NCARG_GKS_PS longer than 256 characters$",
                     blank_around=False)


# Frame fractions to pixels of a page rendered at dpi: NCAR's PostScript
# workstation puts the unit square at 36..576 points across and 126..666 up
# a letter page (792 points high).
def pixel(page, fx_, fy_, dpi=60):
    w, h, rgb = page
    s = dpi / 72.0
    x = int((36.0 + 540.0 * fx_) * s)
    y = int((792.0 - 126.0 - 540.0 * fy_) * s)
    k = 3 * (y * w + x)
    return tuple(rgb[k:k + 3])


# The default map: CE, -91..-69 degrees east by 14..30.5 north in the
# viewport 0.15..0.85 by 0.2375..0.7625.
def map_pixel(page, lon, lat, dpi=60):
    return pixel(page, 0.15 + (lon + 91.0) / 22.0 * 0.7, 0.2375 + (lat - 14.0) / 16.5 * 0.525, dpi)


def near(c, want, tol=3):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


class PictureTest(TileCase):
    """Pixels at known points of a page drawn with a palette file of four
    colours: a field of 0.5 in the western half and 3.5 in the eastern,
    a block of sea points without values, land from the outline data set."""

    PAL = ["255 0 0", "0 255 0", "255 255 0", "0 0 255"]

    def draw(self, **kw):
        def rec(i, j):
            if 5 <= i <= 8 and 17 <= j <= 20:
                return SPVAL
            return 0.5 if i < 20 else 3.5

        self.world(records=[rec])
        fx.write_text(os.path.join(self.d, "pal.txt"), self.PAL)
        deck = ex.cell_head(kpalet=20, **kw) + ex.cell_frame(1, "four colours", qq=1.0, center=2.0) + END
        r = self.run_deck(deck, PALETTE="pal.txt")
        self.normal(r, 1)
        pages = r.render()
        self.assertEqual(len(pages), 1)
        return pages[0]

    def test_known_points(self):
        page = self.draw()
        cases = [
            ("west: first colour", (-84.0, 26.0), (255, 0, 0)),
            ("east: last colour", (-72.0, 28.0), (0, 0, 255)),
            ("sea without value: gray", (-87.25, 23.75), (204, 204, 204)),
            ("land of the outline data set", (-81.4, 28.3), (191, 159, 128)),
            ("land of the grid, no value", (-70.9, 23.5), (255, 230, 179)),
            ("beyond the grid: background", (-69.3, 22.0), (255, 255, 255)),
        ]
        for name, (lon, lat), want in cases:
            with self.subTest(name):
                self.assertTrue(near(map_pixel(page, lon, lat), want), (map_pixel(page, lon, lat), want))

    def test_cells_take_the_colour_the_bar_shows(self):
        # Ten colours, bands of 2 from 10 (centre 20); one constant record
        # per value, inside each band near both of its ends, and beyond the
        # range. The bar right of the map: its ramp runs from 10 at the
        # bottom of the inset box to 30 at its top.
        pal = ["%d %d %d" % (25 * k, 255 - 25 * k, (97 * k) % 256) for k in range(10)]
        values = [10.0 + 2 * k + d for k in range(10) for d in (0.25, 1.75)]
        self.world(records=[const(v) for v in values + [3.0, 40.0]])
        fx.write_text(os.path.join(self.d, "pal.txt"), pal)
        deck = ex.cell_head(kpalet=20)
        for n in range(1, len(values) + 3):
            deck += ex.cell_frame(n, "", qq=2.0, center=20.0)
        r = self.run_deck(deck + END, PALETTE="pal.txt")
        self.normal(r, len(values) + 2)
        pages = r.render(dpi=100)
        ay1, ay2 = 0.2375 + 0.015, 0.7625 - 0.015
        for n, v in enumerate(values):
            with self.subTest(v):
                cell = map_pixel(pages[n], -87.0, 23.5, dpi=100)
                bar = pixel(pages[n], 0.9125, ay1 + (v - 10.0) / 20.0 * (ay2 - ay1), dpi=100)
                band = [int(c) for c in pal[int((v - 10.0) // 2.0)].split()]
                self.assertTrue(near(cell, bar), (cell, bar))
                self.assertTrue(near(cell, band), (cell, band))
        first, last = [[int(c) for c in pal[k].split()] for k in (0, 9)]
        self.assertTrue(near(map_pixel(pages[-2], -87.0, 23.5, dpi=100), first))
        self.assertTrue(near(map_pixel(pages[-1], -87.0, 23.5, dpi=100), last))

    def test_one_cell_averages_every_sea_point(self):
        depth = fx.example_depth(IDM, JDM)
        sea = [10.0 + i + 0.5 * j for j in range(1, JDM + 1) for i in range(1, IDM + 1) if depth(i, j) > 0.0]
        mean = sum(sea) / len(sea)
        for magnfy in (1, 3):
            with self.subTest(magnfy=magnfy):
                r = self.run_deck(ex.cell_head(iicell=1, jjcell=1, magnfy=magnfy) + frames(1) + END)
                self.normal(r, 1)
                amn, amx = [float(v) for v in r.fields()[0].split()[2:4]]
                self.assertEqual(amn, amx)
                self.assertAlmostEqual(amn, mean, places=3)

    def test_rows_beyond_the_top_without_a_fold_are_no_data(self):
        # The whole-grid head takes a row across the top edge, which this
        # regional grid does not have: its reversed sea row would carry
        # values between 83W and 77W into the land border (rows 29 and 30,
        # 29N and 29.5N), onto cells that hold no point of the grid.
        deck = ex.cell_head(shape="magnfy", magnfy=3, iicell=120, jjcell=100)
        r = self.run_deck(deck + frames(1) + END)
        self.normal(r, 1)
        self.assertIn(" grid not periodic: the sub-domain's columns beyond i = 40 are no data", r.out)
        self.assertIn(" grid without a top-edge fold: the sub-domain's rows beyond j = 30 are no data", r.out)
        page = r.render(dpi=100)[0]
        land = ((255, 230, 179), (191, 159, 128))
        for lon in (-82.9, -82.3, -80.2, -79.5, -78.5, -77.6):
            for lat in (28.85, 28.95):
                c = map_pixel(page, lon, lat, dpi=100)
                self.assertTrue(any(near(c, want) for want in land), (lon, lat, c))
        # The sea row below keeps its colours.
        self.assertFalse(any(near(map_pixel(page, -79.5, 28.6, dpi=100), want) for want in land))

    def test_track_across_the_map_edge_stays_on_its_path(self):
        # A periodic globe of 5-degree cells on a map centred on 180E, whose
        # edge is the longitude 0: a track at 40S from 330E to 30E is drawn
        # in white up to the right edge and on from the left edge, not back
        # across the map.
        idm, jdm = 72, 30
        fx.write_grid(self.d, idm, jdm, fx.uniform_grid_fields(idm, jdm, lon0=2.5, lat0=-72.5, dlon=5.0, dlat=5.0))
        fx.write_depth(self.d, idm, jdm, lambda i, j: 0.0 if j in (1, jdm) else 1000.0)
        fx.write_array_file(os.path.join(self.d, "field.a"), idm, jdm,
                            [lambda i, j: SPVAL if j in (1, jdm) else 20.0])
        fx.write_text(os.path.join(self.d, "t.txt"), ["330 -40", "345 -40", "15 -40", "30 -40"])
        deck = ex.cell_head(cenlon=180.0, jlts="MA", plm=(0.0, 0.0, 0.0, 0.0), iicell=72, jjcell=36, shape="lalogr",
                            lalogr=30, lablon=180.0, lablat=0.0, locbar=0)
        r = self.run_deck(deck + frames(1) + END, TRACKS="t.txt", TRACKS_PLCOLOR="0")
        self.normal(r, 1)
        self.assertNotIn(" grid not periodic", "\n".join(r.out))
        xa, xb, ya, yb = [float(v) for v in [ln for ln in r.out if ln.startswith(" xa,xb,ya,yb =")][0].split()[2:]]
        page = r.render(dpi=100)[0]

        def white_at(lon, lat):
            fx_ = xa + lon / 360.0 * (xb - xa)
            fy_ = ya + (lat + 90.0) / 180.0 * (yb - ya)
            return any(pixel(page, fx_, fy_ + d / 540.0, dpi=100) == (255, 255, 255) for d in (-0.7, 0.0, 0.7))

        for lon in (335.0, 340.0, 350.0, 358.0, 2.0, 10.0, 20.0, 25.0):
            self.assertTrue(white_at(lon, -40.0), lon)
        for lon in (60.0, 90.0, 150.0, 180.0, 210.0, 250.0, 300.0):
            self.assertFalse(white_at(lon, -40.0), lon)

    def test_overlay_stays_on_the_map(self):
        # Maps that show part of the grid (a Mercator and an elliptical
        # stereographic window) or hide part of it behind the horizon (an
        # orthographic globe): the contour lines of the overlay end at the
        # map's edge, nothing is drawn beside the map but the title and the
        # colour bar.
        def ssh(i, j):
            return 30.0 * math.cos(math.pi * (i - 1) / (IDM - 1)) * math.sin(math.pi * (j - 1) / (JDM - 1))

        self.world(records=[const(20.0)], overlay=[ssh])
        window = dict(cenlon=-80.0, jlts="CO", plm=(18.0, -88.0, 26.0, -75.0))
        cases = [("ME window", dict(proj="ME", **window)), ("ST window", dict(proj="ST", cenlat=20.0, **window)),
                 ("OR beyond the horizon", dict(proj="OR", cenlon=-80.0, cenlat=-64.0, jlts="MA", plm=(0, 0, 0, 0)))]
        for name, kw in cases:
            with self.subTest(name):
                deck = ex.cell_head(overlay="over.a", **kw)
                deck += ex.cell_frame(1, "", qq=1.0, center=20.0, nrec2=1, qq2=0.0) + END
                r = self.run_deck(deck, OVERLAY="CONTOUR")
                self.normal(r, 1)
                xa, xb, ya, yb = [float(v) for v in
                                  [ln for ln in r.out if ln.startswith(" xa,xb,ya,yb =")][0].split()[2:]]
                page = r.render()[0]
                # The map, with the screen cells (60 by 45 over 0.9 of the
                # frame) across its edge.
                cx, cy = 0.9 / 60 + 0.004, 0.9 / 45 + 0.004
                shown = [(xa - cx, xb + cx, ya - cy, yb + cy),
                         (xb + 0.035, xb + 0.125, ya - 0.005, yb + 0.005)]  # the colour bar
                drawn = []
                for k in range(451):
                    for n in range(451):
                        fx_, fy_ = k / 450.0, n / 450.0
                        if any(a <= fx_ <= b and c <= fy_ <= d for a, b, c, d in shown):
                            continue
                        if pixel(page, fx_, fy_) != (255, 255, 255):
                            drawn.append((round(fx_, 3), round(fy_, 3)))
                self.assertEqual(drawn[:10], [])

    def test_track_file_through_a_pipe(self):
        # Read once at start-up: through a pipe or a named FIFO (whose writer
        # then offers only empty files) every page shows the track of the
        # plain file. A line of tabs is a separator, as a blank line is.
        lines = ["-87 24", "-85.5 25", "-84 25.5", "", "***A", "-80 27", "", "-83 20", "-78 22"]
        fx.write_text(os.path.join(self.d, "t.txt"), lines)
        fx.write_text(os.path.join(self.d, "tabs.txt"), [ln or "\t\t" for ln in lines])
        deck = ex.cell_head() + frames(1, 2, 3) + END

        def pages(r):
            self.normal(r, 3)
            with open(r.ps, "rb") as f:
                return [ln for ln in f.read().split(b"\n") if not ln.startswith(b"%%CreationDate")]

        plain = pages(self.run_deck(deck, TRACKS="t.txt"))
        self.assertNotEqual(plain, pages(self.run_deck(deck)))
        fifo = ('rm -f t.fifo; mkfifo t.fifo; { cat t.txt > t.fifo; while :; do : > t.fifo; done; } & w=$!; '
                'TRACKS=t.fifo "$PROG"; s=$?; kill $w; wait $w 2>/dev/null; exit $s')
        for name, how in (("pipe", 'TRACKS=<(cat t.txt) exec "$PROG"'), ("fifo", fifo),
                          ("tabs", 'TRACKS=tabs.txt exec "$PROG"')):
            with self.subTest(name):
                e = {k: v for k, v in os.environ.items() if k not in OWN_ENV}
                e["PROG"] = PROG
                os.remove(os.path.join(self.d, "gmeta1.ps"))
                proc = subprocess.run(["/bin/bash", "-c", how], input="\n".join(deck) + "\n", cwd=self.d, env=e,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(pages(Result(self.d, proc, "gmeta1.ps")), plain)

    def test_sub_domain_limits_the_cells(self):
        # Only the western half: the eastern sea is background.
        page = self.draw(idmp=18)
        self.assertTrue(near(map_pixel(page, -84.0, 26.0), (255, 0, 0)))
        self.assertTrue(near(map_pixel(page, -72.0, 28.0), (255, 255, 255)))


if __name__ == "__main__":
    unittest.main()
