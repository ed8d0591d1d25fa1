"""The bathymetry, land mask and grid reader (getdepth) through its test
driver: the arrays it fills against the fixture fields, the halo of every
origin case, the record sets of the allocation cases, the log lines, and
the header mutations and truncated files that stop it."""
import os
import struct
import subprocess
import unittest

from build_paths import driver
import fixtures as fx
from temp_case import TempCase

DRIVER = driver("getdepth_driver")

IDM, JDM = 12, 9


def f32(x):
    return struct.unpack("=f", struct.pack("=f", x))[0]


def depth_field(i, j):
    """Sea depths with land (0) in a diagonal band and on part of row 1."""
    if (i + 2 * j) % 7 == 0 or (j == 1 and i > 8):
        return 0.0
    return 10.0 * i + j + 0.25


def grid_fields():
    """Coded grid records: record r holds 1000*r + i + 0.01*j, except the
    longitudes, which must stay continuous, and the latitudes."""
    f = {}
    for r, name in enumerate(fx.GRID_NAMES, start=1):
        f[name] = (lambda r: lambda i, j: 1000.0 * r + i + 0.01 * j)(r)
    f["plon"] = lambda i, j: -60.0 + 0.5 * (i - 1) + 0.1 * j
    f["plat"] = lambda i, j: 10.0 + 0.5 * (j - 1)
    return f


# Fold rules of the extraction: shifted column, row base, negated.
RULES = {"p": (False, 1), "q": (True, 0), "us": (True, 1), "vs": (False, 0)}


def source(kind, io, jo, i, j, n=IDM, m=JDM):
    """Full-grid point of window point (i, j)."""
    iw0 = (io + i - 2) % n + 1
    jw0 = jo + j - 1
    if jw0 <= m:
        return iw0, jw0
    shifted, base = RULES[kind]
    iw = n - iw0 + 1
    if shifted:
        iw = iw % n + 1
    return iw, 2 * m - base - jw0


class Run:
    def __init__(self, proc):
        self.status = proc.returncode
        self.err = proc.stderr
        self.lines = proc.stdout.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.arrays = {}
        name = None
        for l in self.lines:
            if not l.startswith("= "):
                continue
            words = l[2:].split()
            if len(words) == 1:
                name = words[0]
                self.arrays[name] = {}
            else:
                self.arrays[name][int(words[0])] = [f32(float(w)) for w in words[1:]]

    def log(self):
        """getdepth's log lines: after the grid-size echo, before the dump."""
        out = [l for l in self.lines if not l.startswith("= ")]
        return out[3:]

    def at(self, name, i, j, ilo=1):
        return self.arrays[name][j][i - ilo]


class GetdepthTest(TempCase):
    def setUp(self):
        super().setUp()
        self.depth_range = fx.write_depth(self.d, IDM, JDM, depth_field)
        self.grid = grid_fields()
        self.grid_ranges = fx.write_grid(self.d, IDM, JDM, self.grid)

    def run_driver(self, mode, io, jo, ii, jj):
        proc = subprocess.run([DRIVER, mode, str(io), str(jo), str(ii), str(jj)], cwd=self.d,
                              capture_output=True, text=True, timeout=60)
        return Run(proc)

    def path(self, name):
        return os.path.join(self.d, name)

    def depth_b(self):
        with open(self.path("regional.depth.b")) as f:
            return f.read().split("\n")[:-1]

    def grid_line(self, rec):
        with open(self.path("regional.grid.b")) as f:
            return f.read().split("\n")[3 + rec - 1]

    def expect_depth(self, i, j):
        return f32(depth_field(i, j))

    # ------------------------------------------------------------------

    def test_full_set_log_and_arrays(self):
        r = self.run_driver("full", 3, 2, 8, 6)
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.err, "")
        pre = [l.ljust(79)[:79] for l in self.depth_b()[:5]]
        read = [1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14, 15, 16, 17]
        self.assertEqual(r.log(), pre + [self.depth_b()[5].rstrip(),
                                         "read bathymtr into depths  ",
                                         "mask bathymtr into coast   "]
                         + [self.grid_line(k).rstrip() for k in read])
        kinds = {"plon": "p", "plat": "p", "qlon": "q", "qlat": "q", "ulon": "us", "ulat": "us",
                 "vlon": "vs", "vlat": "vs", "scpx": "p", "scpy": "p", "scux": "us", "scuy": "us",
                 "scvx": "vs", "scvy": "vs"}
        for name, kind in kinds.items():
            for j in range(1, 7):
                for i in range(1, 9):
                    iw, jw = source(kind, 3, 2, i, j)
                    self.assertEqual(r.at(name, i, j), f32(self.grid[name](iw, jw)), (name, i, j))
        self.assertNotIn("pang", r.arrays)  # plot_alloc allocates no pang
        for j in range(1, 7):
            for i in range(1, 9):
                d = self.expect_depth(i + 2, j + 1)
                self.assertEqual(r.at("depths", i, j, 0), d)
                self.assertEqual(r.at("coast", i, j), 1.0 if d > 0 else 0.0)

    def test_halo_of_every_origin_case(self):
        # (iorign, jorign, ii, jj) -> expected column 0 and row 0.
        E = self.expect_depth
        cases = [
            # both > 1: column io-1 and row jo-1, the corner from both
            (4, 3, 6, 5, lambda j: E(3, j + 2), lambda i: E(i + 3, 2), E(3, 2)),
            # io > 1, jo = 1: column io-1, row 0 land
            (5, 1, 6, 5, lambda j: E(4, j), lambda i: 0.0, 0.0),
            # io = 1, jo > 1, ii < idm: column 0 land, row jo-1
            (1, 7, 6, 2, lambda j: 0.0, lambda i: E(i, 6), 0.0),
            # io = 1, jo > 1, ii = idm: column 0 wraps from column ii, corner too
            (1, 4, IDM, 3, lambda j: E(IDM, j + 3), lambda i: E(i, 3), E(IDM, 3)),
            # (1, 1), ii = idm: column 0 wraps, row 0 and the corner land
            (1, 1, IDM, 4, lambda j: E(IDM, j), lambda i: 0.0, 0.0),
            # (1, 1), ii < idm: all land although the grid is periodic
            (1, 1, 5, 4, lambda j: 0.0, lambda i: 0.0, 0.0),
        ]
        for io, jo, ii, jj, col0, row0, corner in cases:
            with self.subTest(origin=(io, jo, ii, jj)):
                r = self.run_driver("field", io, jo, ii, jj)
                self.assertEqual(r.status, 0, r.err)
                for j in range(1, jj + 1):
                    self.assertEqual(r.at("depths", 0, j, 0), col0(j), j)
                    for i in range(1, ii + 1):
                        self.assertEqual(r.at("depths", i, j, 0), E(io + i - 1, jo + j - 1))
                for i in range(1, ii + 1):
                    self.assertEqual(r.at("depths", i, 0, 0), row0(i), i)
                self.assertEqual(r.at("depths", 0, 0, 0), corner)

    def test_fold_and_wrap_across_the_grid_edges(self):
        # Columns 10..12, 1, 2 and rows 6..9 then two folded rows.
        r = self.run_driver("full", 10, 6, 5, 6)
        self.assertEqual(r.status, 0, r.err)
        for name, kind in (("plat", "p"), ("qlon", "q"), ("ulat", "us"), ("vlon", "vs")):
            for j in range(1, 7):
                for i in range(1, 6):
                    iw, jw = source(kind, 10, 6, i, j)
                    self.assertEqual(r.at(name, i, j), f32(self.grid[name](iw, jw)), (name, i, j))
        for j in range(0, 7):
            for i in range(0, 6):
                iw, jw = source("p", 9, 5, i + 1, j + 1)
                self.assertEqual(r.at("depths", i, j, 0), self.expect_depth(iw, jw), (i, j))

    def test_record_sets_of_the_allocation_cases(self):
        for mode, read in (("field", [1, 2]), ("short", [1, 2, 10, 11]), ("pang", [1, 2, 9, 10, 11])):
            with self.subTest(mode=mode):
                r = self.run_driver(mode, 2, 2, 6, 5)
                self.assertEqual(r.status, 0, r.err)
                self.assertEqual(r.log()[8:], [self.grid_line(k).rstrip() for k in read])
                if mode == "pang":
                    self.assertEqual(r.at("pang", 1, 1), f32(self.grid["pang"](2, 2)))
                    self.assertEqual(r.at("scpy", 6, 5), f32(self.grid["scpy"](7, 6)))
        # Records after the last one read are not touched: a grid file of
        # only 11 records serves the short set.
        with open(self.path("regional.grid.a"), "r+b") as f:
            f.truncate(11 * 4 * fx.n2drec(IDM, JDM))
        self.assertEqual(self.run_driver("short", 2, 2, 6, 5).status, 0)

    def test_mask_file_and_void_depths(self):
        # A void in the mask at a land point (5, 1) stays.
        mask = lambda i, j: fx.SPVAL if (i, j) == (5, 1) else (1.0 if i == 3 else 0.0)
        fx.write_mask(self.d, IDM, JDM, mask)
        r = self.run_driver("field", 1, 1, IDM, JDM)
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("read land/sea into coast   ", r.log())
        for j in range(1, JDM + 1):
            for i in range(1, IDM + 1):
                d = self.expect_depth(i, j)
                want = 1.0 if d > 0 else f32(mask(i, j))
                self.assertEqual(r.at("coast", i, j), want, (i, j))
                self.assertEqual(r.at("depths", i, j, 0), d)  # the land voids became 0.0

    def test_depth_of_exactly_2_99_stays(self):
        fx.write_depth(self.d, IDM, JDM, lambda i, j: 2.0 ** 99 if (i, j) == (4, 4) else depth_field(i, j))
        r = self.run_driver("field", 1, 1, IDM, JDM)
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.at("depths", 4, 4, 0), 2.0 ** 99)

    def test_longitudes_are_made_continuous(self):
        rows = {1: [340.0, 345.0, 350.0, 355.0],
                2: [350.0, 179.0, -179.0, -170.0],
                3: [10.0, 20.0, -300.0, 20.0]}
        self.grid["plon"] = lambda i, j: rows[j][i - 1] if j in rows and i <= 4 else 0.0
        fx.write_grid(self.d, IDM, JDM, self.grid)
        r = self.run_driver("field", 1, 1, 4, 3)
        self.assertEqual(r.status, 0, r.err)
        got = {j: [r.at("plon", i, j) for i in range(1, 5)] for j in (1, 2, 3)}
        self.assertEqual(got[1], [340.0, 345.0, 350.0, 355.0])
        # Each row from its left neighbour; the first point from the row below.
        self.assertEqual(got[2], [350.0, 179.0, 181.0, 190.0])
        # 10 after 350 becomes 370; -300 after 380 needs both corrections.
        self.assertEqual(got[3], [370.0, 380.0, 420.0, 380.0])
        # Only plon is adjusted.
        self.assertEqual(r.at("plat", 1, 1), 10.0)

    def test_min_max_line_without_equals_sign(self):
        lines = self.depth_b()
        lines[5] = "  %s" % fx.minmax_text(*self.depth_range)
        fx.write_text(self.path("regional.depth.b"), lines)
        r = self.run_driver("field", 1, 1, 4, 4)
        self.assertEqual(r.status, 0, r.err)

    # ---- failures --------------------------------------------------------

    def consistency(self, amin, bmin, amax, bmax):
        """The message for record range amin, amax and header bmin, bmax
        (header values as the text written for them reads back)."""
        bmin, bmax = (f32(float(t)) for t in fx.minmax_text(bmin, bmax).split())
        amin, amax = f32(amin), f32(amax)
        e = lambda x: "%14.6E" % x
        return ["", "error - .a and .b files not consistent:",
                ".a,.b min = " + e(amin) + e(bmin) + e(f32(amin - bmin)),
                ".a,.b max = " + e(amax) + e(bmax) + e(f32(amax - bmax)), ""]

    def assert_stops(self, r, tail):
        self.assertEqual(r.status, 1)
        self.assertEqual(r.err, "error - .a and .b files not consistent:\n")
        self.assertEqual(r.log()[-len(tail):], tail)
        self.assertEqual(r.arrays, {})

    def test_header_mutations_stop_with_the_consistency_message(self):
        lo, hi = self.depth_range
        cases = [
            ("min off", "min,max depth = %s" % fx.minmax_text(lo * 1.001, hi), (lo, lo * 1.001, hi, hi)),
            ("max off", "min,max depth = %s" % fx.minmax_text(lo, hi * 0.999), (lo, lo, hi, hi * 0.999)),
            ("header min 0", "min,max depth = %s" % fx.minmax_text(0.0, hi), (lo, 0.0, hi, hi)),
        ]
        for what, line, (amin, bmin, amax, bmax) in cases:
            with self.subTest(what):
                lines = self.depth_b()
                lines[5] = line
                fx.write_text(self.path("regional.depth.b"), lines)
                r = self.run_driver("field", 1, 1, 4, 4)
                self.assert_stops(r, self.consistency(amin, bmin, amax, bmax))
        # Within the tolerance of 1e-4 passes.
        lines = self.depth_b()
        lines[5] = "min,max depth = %s" % fx.minmax_text(lo * (1 + 5e-5), hi * (1 - 5e-5))
        fx.write_text(self.path("regional.depth.b"), lines)
        self.assertEqual(self.run_driver("field", 1, 1, 4, 4).status, 0)

    def test_a_minimum_of_1e_6_against_a_header_of_0(self):
        fx.write_depth(self.d, IDM, JDM, lambda i, j: 1.0e-6 if (i, j) == (1, 1) else depth_field(i, j))
        lines = self.depth_b()
        hi = fx.record_range([1.0e-6 if (i, j) == (1, 1) else depth_field(i, j)
                              for j in range(1, JDM + 1) for i in range(1, IDM + 1)])[1]
        lines[5] = "min,max depth = %s" % fx.minmax_text(0.0, hi)
        fx.write_text(self.path("regional.depth.b"), lines)
        r = self.run_driver("field", 1, 1, 4, 4)
        self.assert_stops(r, self.consistency(1.0e-6, 0.0, hi, hi))

    def test_nan_in_a_record_fails_the_check(self):
        # The array-file reader's range passes over a NaN; the check does not.
        nan = float("nan")
        values = [nan if (i, j) == (5, 5) else (depth_field(i, j) if depth_field(i, j) > 0 else fx.SPVAL)
                  for j in range(1, JDM + 1) for i in range(1, IDM + 1)]
        fx.write_array_file(self.path("regional.depth.a"), IDM, JDM, [values])
        r = self.run_driver("field", 1, 1, 4, 4)
        self.assertEqual(r.status, 1)
        self.assertEqual(r.err, "error - .a and .b files not consistent:\n")
        lo, hi = (f32(float(t)) for t in fx.minmax_text(*self.depth_range).split())
        nan14 = "%14s" % "NaN"
        self.assertEqual(r.log()[-5:], ["", "error - .a and .b files not consistent:",
                                        ".a,.b min = " + nan14 + "%14.6E" % lo + nan14,
                                        ".a,.b max = " + nan14 + "%14.6E" % hi + nan14, ""])
        # The same in a grid record.
        fx.write_depth(self.d, IDM, JDM, depth_field)
        g = dict(self.grid)
        g["plat"] = lambda i, j: nan if (i, j) == (2, 1) else 10.0
        fx.write_grid(self.d, IDM, JDM, g)
        r = self.run_driver("field", 1, 1, 4, 4)
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log()[-4], "error - .a and .b files not consistent:")

    def test_grid_record_mismatch(self):
        with open(self.path("regional.grid.b")) as f:
            lines = f.read().split("\n")[:-1]
        lo, hi = self.grid_ranges[1]
        lines[3 + 1] = "plat:  min,max = %s" % fx.minmax_text(lo, hi + 1.0)
        fx.write_text(self.path("regional.grid.b"), lines)
        r = self.run_driver("field", 1, 1, 4, 4)
        self.assert_stops(r, self.consistency(lo, lo, hi, hi + 1.0))
        self.assertEqual(r.log()[-6], lines[4])  # the line was echoed first

    def test_truncated_and_missing_files(self):
        rec = 4 * fx.n2drec(IDM, JDM)
        cases = [
            ("depth .b ends in the preamble", "regional.depth.b", lambda: self.depth_b()[:3],
             "error - end of file in regional.depth.b"),
            ("depth .b without its min/max line", "regional.depth.b", lambda: self.depth_b()[:5],
             "error - end of file in regional.depth.b"),
            ("grid .b ends early", "regional.grid.b",
             lambda: open(self.path("regional.grid.b")).read().split("\n")[:4],
             "error - end of file in regional.grid.b"),
        ]
        for what, name, lines, msg in cases:
            with self.subTest(what):
                self.setUp()
                fx.write_text(self.path(name), lines())
                r = self.run_driver("field", 1, 1, 4, 4)
                self.assertEqual(r.status, 1)
                self.assertEqual(r.err, msg + "\n")
                self.assertEqual(r.log()[-2], msg)
        with self.subTest("min/max line without numbers"):
            self.setUp()
            lines = self.depth_b()
            lines[5] = "min,max depth = deep"
            fx.write_text(self.path("regional.depth.b"), lines)
            r = self.run_driver("field", 1, 1, 4, 4)
            self.assertEqual(r.status, 1)
            self.assertTrue(r.log()[-2].startswith("error - bad minimum/maximum in regional.depth.b"), r.log())
        with self.subTest("grid .a with too few records"):
            self.setUp()
            with open(self.path("regional.grid.a"), "r+b") as f:
                f.truncate(rec + rec // 2)
            r = self.run_driver("field", 1, 1, 4, 4)
            self.assertEqual(r.status, 1)
            self.assertIn("          error in zaiord -  can't read record   2 on array I/O unit   9.", r.log())
        with self.subTest("empty depth .a"):
            self.setUp()
            open(self.path("regional.depth.a"), "wb").close()
            r = self.run_driver("field", 1, 1, 4, 4)
            self.assertEqual(r.status, 1)
            self.assertIn("          error in zaiord -  can't read record   1 on array I/O unit   9.", r.log())
        with self.subTest("missing depth .b"):
            self.setUp()
            os.remove(self.path("regional.depth.b"))
            r = self.run_driver("field", 1, 1, 4, 4)
            self.assertEqual(r.status, 1)
            self.assertEqual(r.log()[-2], "error - can't open regional.depth.b")

    def test_origin_below_1_stops(self):
        for io, jo in ((0, 1), (1, -2)):
            with self.subTest(origin=(io, jo)):
                r = self.run_driver("field", io, jo, 4, 4)
                self.assertEqual(r.status, 1)
                log = r.log()
                self.assertEqual(r.err, log[1].strip() + "\n")
                self.assertEqual(log[0], "")
                self.assertEqual(log[1].split(), "error in getdepth - sub-domain origin below 1: iorign,jorign =".split()
                                 + [str(io), str(jo)])
                self.assertEqual(len(log), 3)

    def test_window_beyond_the_fold_stops(self):
        # jorign 5 and 13 rows reach row 17 = 2*jdm - 1: below row 1 for p points.
        r = self.run_driver("field", 1, 5, 4, 13)
        self.assertEqual(r.status, 1)
        self.assertTrue(any(l.startswith(" error in extrct_p - window reaches beyond the top-edge fold")
                            for l in r.log()), r.log())


if __name__ == "__main__":
    unittest.main()
