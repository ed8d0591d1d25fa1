"""Array files: records written by the fixture writer read back through
the array I/O units, ranges with data voids, masks, skip and rewind,
writes, and every message of the module, run as a program does."""
import os
import re
import struct
import unittest

import fixtures
from fixtures import SPVAL
from za_run import framed, run
from temp_case import TempCase

G9 = lambda x: "%.9g" % x  # noqa: E731  (the driver prints ranges so)


def rng(lo, hi):
    return "range %s %s" % (G9(lo), G9(hi))


def ios_line(line, word="ios = "):
    """A free-format status line: the word, then an integer."""
    return re.fullmatch(r"\s*" + re.escape(word) + r"\s*-?\d+", line) is not None


def read_floats(path):
    with open(path, "rb") as f:
        data = f.read()
    return list(struct.unpack("=%df" % (len(data) // 4), data))


def write_ints(path, values):
    with open(path, "wb") as f:
        f.write(struct.pack("=%di" % len(values), *values))


class ArrayFileCase(TempCase):
    IDM, JDM = 37, 23  # 851 points: one record of 4096 values, 3245 of padding

    def setUp(self):
        super().setUp()
        self.head = ["size %d %d" % (self.IDM, self.JDM), "zaiost"]

    def path(self, name):
        return os.path.join(self.d, name)

    def za(self, commands, env=None):
        return run(self.d, self.head + commands, env)


class RecordLengthTest(ArrayFileCase):
    def test_n2drec(self):
        for idm, jdm, n in ((64, 64, 4096), (4097, 1, 8192), (4096, 1, 4096), (1, 1, 4096), (40, 30, 4096),
                            (1500, 1100, 1650688)):
            with self.subTest(idm=idm, jdm=jdm):
                r = run(self.d, ["size %d %d" % (idm, jdm), "zaiost"])
                self.assertEqual(r.results(), ["n2drec %d" % n])
                self.assertEqual(fixtures.n2drec(idm, jdm), n)

    def test_fixture_records_are_padded_with_the_void(self):
        f = self.path("a.a")
        fixtures.write_array_file(f, 64, 65, [lambda i, j: i + 100 * j, lambda i, j: -1.0])
        self.assertEqual(os.path.getsize(f), 2 * 8192 * 4)
        v = read_floats(f)
        self.assertEqual(v[64 * 65 - 1], 64 + 100 * 65)
        self.assertEqual(set(v[64 * 65:8192]), {SPVAL})
        self.assertEqual(v[8192], -1.0)


class ReadTest(ArrayFileCase):
    def fields(self):
        idm = self.IDM
        # record 1: a ramp with voids in row 3; record 2: negative; record 3: all void
        f1 = [SPVAL if j == 3 else 0.25 * i - 0.5 * j for j in range(1, self.JDM + 1)
              for i in range(1, idm + 1)]
        f2 = lambda i, j: -1000.0 - i * j  # noqa: E731
        f3 = lambda i, j: SPVAL  # noqa: E731
        return [f1, f2, f3]

    def test_round_trip_skip_rewind(self):
        f = self.path("rec.a")
        ranges = fixtures.write_array_file(f, self.IDM, self.JDM, self.fields())
        r = self.za(["zaiopf 14 old " + f, "iarec 14",
                      "zaiord 14", "dump " + self.path("h1"), "iarec 14",
                      "zaiosk 14", "iarec 14", "zaiord 14", "iarec 14",
                      "zaiorw 14", "iarec 14", "zaiosk 14", "zaiord 14", "dump " + self.path("h2"),
                      "zaiorw 14", "zaiord 14", "zaiocl 14", "zaiopi 14", "iarec 14"])
        self.assertEqual(r.status, 0, r.out)
        self.assertEqual(r.log(), [])
        self.assertEqual(r.results(), [
            "n2drec 4096", "0", rng(*ranges[0]), "1", "2", rng(SPVAL, -SPVAL), "3", "0",
            rng(*ranges[1]), rng(*ranges[0]), "free", "-1"])
        want1 = [fixtures.f32(x) for x in fixtures.field_values(self.fields()[0], self.IDM, self.JDM)]
        self.assertEqual(read_floats(self.path("h1")), want1)
        want2 = [fixtures.f32(x) for x in fixtures.field_values(self.fields()[1], self.IDM, self.JDM)]
        self.assertEqual(read_floats(self.path("h2")), want2)
        # the void is kept in h and left out of the range
        self.assertIn(SPVAL, want1)
        self.assertEqual(ranges[0], (0.25 - 0.5 * self.JDM, 0.25 * self.IDM - 0.5))

    def test_unmasked_range_edge_values(self):
        # (values placed at points, expected range); the rest of the field is 1.0
        cases = [
            ({(1, 1): SPVAL, (5, 5): 2.0 ** 99, (7, 2): -3.0}, (-3.0, 2.0 ** 99)),
            ({(2, 2): 1.0e30, (3, 3): SPVAL}, (1.0, 1.0e30)),
            ({(37, 23): 2.0 ** 101, (1, 1): -2.0 ** 101}, (-2.0 ** 101, 2.0 ** 101)),
            ({(36, 23): -0.0, (37, 23): 0.0}, (-0.0, 1.0)),
        ]
        for spots, want in cases:
            with self.subTest(spots=spots):
                f = self.path("e.a")
                fixtures.write_array_file(f, self.IDM, self.JDM,
                                          [lambda i, j, s=spots: s.get((i, j), 1.0)])
                r = self.za(["zaiopf 9 old " + f, "zaiord 9"])
                self.assertEqual(r.results()[1], rng(fixtures.f32(want[0]), fixtures.f32(want[1])))

    def test_ranges_match_a_sequential_scan(self):
        # every length class of the vector loop, voids everywhere, signed zeros
        import random
        rnd = random.Random(7)
        for idm, jdm in ((1, 1), (15, 1), (16, 1), (17, 1), (33, 3), (64, 64), (101, 47)):
            with self.subTest(idm=idm, jdm=jdm):
                recs = []
                for k in range(6):
                    pool = [SPVAL, 0.0, -0.0, 2.0 ** 99, -1.5e30, 3.25]
                    recs.append([rnd.choice(pool) if rnd.random() < 0.3 else rnd.uniform(-50, 50)
                                 for _ in range(idm * jdm)])
                recs.append([0.0 if p % 3 else -0.0 for p in range(idm * jdm)])
                recs.append([-0.0 if p % 2 else 0.0 for p in range(idm * jdm)])
                # the first zero in a later lane than a zero of the other sign
                for first, other, rest in ((0.0, -0.0, 1.0), (-0.0, 0.0, 1.0), (0.0, -0.0, -1.0),
                                           (-0.0, 0.0, -1.0)):
                    rec = [rest] * (idm * jdm)
                    for p in (4, 8, 16, 32, 64):
                        if p < len(rec):
                            rec[p] = other
                    rec[min(1, len(rec) - 1)] = first
                    recs.append(rec)
                f = self.path("r.a")
                fixtures.write_array_file(f, idm, jdm, recs)
                want = []
                for rec in recs:
                    mn, mx = SPVAL, -SPVAL
                    for v in (fixtures.f32(x) for x in rec):
                        if v != SPVAL:
                            mn = v if v < mn else mn
                            mx = v if v > mx else mx
                    want.append(rng(mn, mx))
                for mode in ([], ["sse"]):  # the widest vector loop, and the 16-byte one
                    r = run(self.d, mode + ["size %d %d" % (idm, jdm), "zaiost", "zaiopf 9 old " + f] +
                            ["zaiord 9"] * len(recs))
                    self.assertEqual(r.results()[1:], want, mode)

    def test_masked_reads(self):
        idm, jdm = self.IDM, self.JDM
        n = idm * jdm
        mask_path = self.path("mask.i4")
        f = self.path("m.a")

        def field(spots):
            return lambda i, j: spots.get((i, j), SPVAL)

        # (mask points, field values, expected result)
        cases = [
            # voids outside the mask do not matter; all values inside count
            ({(2, 3), (4, 5), (37, 23)}, field({(2, 3): -2.0, (4, 5): 2.0 ** 99, (37, 23): 5.0}),
             rng(-2.0, 2.0 ** 99)),
            # a larger value inside the mask lets a void there pass
            ({(1, 1), (2, 1)}, field({(1, 1): SPVAL, (2, 1): 2.0 ** 101}), rng(SPVAL, 2.0 ** 101)),
            # no point in the mask: h untouched, no message
            (set(), field({}), rng(SPVAL, -SPVAL)),
        ]
        for points, fld, want in cases:
            with self.subTest(points=points):
                write_ints(mask_path, [1 if (p % idm + 1, p // idm + 1) in points else 0 for p in range(n)])
                fixtures.write_array_file(f, idm, jdm, [fld])
                r = self.za(["fill 7", "mask " + mask_path, "zaiopf 9 old " + f, "zaiordm 9",
                              "dump " + self.path("h")])
                self.assertEqual(r.status, 0, r.out)
                self.assertEqual(r.results()[1:], [want])
                h = read_floats(self.path("h"))
                vals = fixtures.field_values(fld, idm, jdm)
                for p in range(n):
                    pt = (p % idm + 1, p // idm + 1)
                    self.assertEqual(h[p], fixtures.f32(vals[p]) if pt in points else 7.0)

    def test_masked_void_maximum_stops(self):
        idm, jdm = self.IDM, self.JDM
        write_ints(self.path("mask.i4"), [1 if p < 10 else 0 for p in range(idm * jdm)])
        f = self.path("m.a")
        fixtures.write_array_file(f, idm, jdm, [lambda i, j: 1.0,
                                                lambda i, j: SPVAL if i == 4 and j == 1 else -1.0])
        r = self.za(["mask " + self.path("mask.i4"), "zaiopf 14 old " + f, "zaiordm 14", "zaiordm 14",
                      "say not reached"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.err, "error in zaiord -  record   2 on array I/O unit  14 has 2.0**100 outside masked region.\n")
        self.assertEqual(r.log(), framed(
            "          error in zaiord -  record   2 on array I/O unit  14 has 2.0**100 outside masked region."))

    def test_read_past_the_end_or_of_a_short_record_stops(self):
        f = self.path("two.a")
        for cut, commands, irec in ((0, ["zaiosk 14", "zaiosk 14", "zaiord 14"], 3),
                                    (4, ["zaiord 14", "zaiord 14"], 2),
                                    (4 * 4096 - 4, ["zaiord 14", "zaiord 14"], 2),
                                    (0, ["zaiord 14"] * 3, 3)):
            with self.subTest(cut=cut, commands=commands):
                fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0] * 2, truncate_last=cut)
                r = self.za(["zaiopf 14 old " + f] + commands + ["say not reached"])
                self.assertEqual(r.status, 1)
                log = r.log()
                self.assertEqual(log[:5], framed(
                    "          error in zaiord -  can't read record%4d on array I/O unit  14." % irec))
                self.assertEqual(len(log), 6, log)
                self.assertTrue(ios_line(log[5]), log[5])
                self.assertNotIn("not reached", r.out)

    def test_zaiord3(self):
        f = self.path("three.a")
        ranges = fixtures.write_array_file(f, self.IDM, self.JDM,
                                           [lambda i, j, k=k: k * 10.0 + i for k in range(4)])
        r = self.za(["zaiopf 9 old " + f, "zaiosk 9", "zaiord3 9 3", "iarec 9"])
        self.assertEqual(r.results()[1:], ["range3 %d %s" % (k, rng(*ranges[k])[6:]) for k in (1, 2, 3)]
                         + ["4"])

    def test_flush_keeps_the_count(self):
        f = self.path("f.a")
        ranges = fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0, lambda i, j: 2.0])
        r = self.za(["zaiopf 9 old " + f, "zaiord 9", "zaiofl 9", "iarec 9", "zaiord 9"])
        self.assertEqual(r.results()[1:], [rng(*ranges[0]), "1", rng(*ranges[1])])


class WriteTest(ArrayFileCase):
    def test_unmasked_and_masked_writes(self):
        idm, jdm = self.IDM, self.JDM
        n, n2 = idm * jdm, fixtures.n2drec(idm, jdm)
        write_ints(self.path("mask.i4"), [p % 2 for p in range(n)])
        f = self.path("out.a")
        r = self.za(["fill 3", "setv 1 1 -4", "setv 2 1 1e30", "setv 3 1 " + repr(SPVAL),
                      "mask " + self.path("mask.i4"),
                      "zaiopf 20 new " + f, "zaiowr 20", "zaiowrm 20", "iarec 20", "zaiocl 20"])
        self.assertEqual(r.status, 0, r.out)
        # unmasked: the void stays out of the range; masked (odd points only):
        # point (2,1) with 1e30 is in, (1,1) and (3,1) are out
        self.assertEqual(r.results()[1:], [rng(-4.0, fixtures.f32(1e30)), rng(3.0, fixtures.f32(1e30)), "2"])
        v = read_floats(f)
        self.assertEqual(len(v), 2 * n2)
        want1 = [-4.0, fixtures.f32(1e30), SPVAL] + [3.0] * (n - 3)
        self.assertEqual(v[:n], want1)
        self.assertEqual(set(v[n:n2]), {SPVAL})
        want2 = [want1[p] if p % 2 else SPVAL for p in range(n)]
        self.assertEqual(v[n2:n2 + n], want2)
        self.assertEqual(set(v[n2 + n:]), {SPVAL})

    def test_written_file_reads_back_and_zaiowr3(self):
        f = self.path("w3.a")
        r = self.za(["fill 1.5", "zaiopf 20 replace " + f, "zaiowr3 20 3", "zaiorw 20", "zaiosk 20",
                      "zaiord 20", "zaiocl 20"])
        self.assertEqual(r.status, 0, r.out)
        self.assertEqual(r.results()[1:], ["range3 1 %s" % rng(1.5, 1.5)[6:], "range3 2 %s" % rng(2.5, 2.5)[6:],
                                           "range3 3 %s" % rng(3.5, 3.5)[6:], rng(2.5, 2.5)])
        self.assertEqual(os.path.getsize(f), 3 * 4096 * 4)

    def test_write_on_a_read_only_unit_stops(self):
        f = self.path("ro.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0])
        r = self.za(["fill 2", "zaiopf 14 old " + f, "zaiosk 14", "zaiowr 14", "say not reached"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log(), framed(
            "          error in zaiowr -  can't write record   2 on array I/O unit  14."))
        self.assertEqual(read_floats(f)[0], 1.0)

    def test_read_on_a_write_only_unit_stops(self):
        r = self.za(["fill 2", "zaiopf 14 new " + self.path("wo.a"), "zaiowr 14", "zaiorw 14", "zaiord 14"])
        self.assertEqual(r.status, 1)
        log = r.log()
        self.assertEqual(log[:5], framed(
            "          error in zaiord -  can't read record   1 on array I/O unit  14."))
        self.assertTrue(ios_line(log[5]))


class OpenTest(ArrayFileCase):
    def test_zaiopn_names(self):
        idm, jdm = self.IDM, self.JDM
        fixtures.write_array_file(self.path("fort.007a"), idm, jdm, [lambda i, j: 7.0])
        fixtures.write_array_file(self.path("other.a"), idm, jdm, [lambda i, j: 8.0])
        for env, want in ((None, 7.0), ({"FOR007A": ""}, 7.0), ({"FOR007A": "   "}, 7.0),
                          ({"FOR007A": self.path("other.a")}, 8.0),
                          ({"FOR007A": "other.a  "}, 8.0)):
            with self.subTest(env=env):
                r = self.za(["zaiopn 7 old", "zaiord 7"], env)
                self.assertEqual(r.status, 0, r.out)
                self.assertEqual(r.results()[1:], [rng(want, want)])

    def test_zaiopn_scratch(self):
        r = self.za(["fill 4", "zaiopn 31 scratch", "zaiowr 31", "zaiorw 31", "fill 0", "zaiord 31",
                      "zaiocl 31"])
        self.assertEqual(r.status, 0, r.out)
        self.assertEqual(r.results()[1:], [rng(4.0, 4.0), rng(4.0, 4.0)])
        self.assertEqual(sorted(os.listdir(self.d)), [])

    def test_zaiope(self):
        f = self.path("env.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 5.0])
        r = self.za(["zaiope 11 old MYFILE", "zaiord 11"], {"MYFILE": f})
        self.assertEqual(r.results()[1:], [rng(5.0, 5.0)])

    def test_an_environment_value_is_never_cut(self):
        long_name = self.path("x" * 300)
        for cmd, var in (("zaiopn 7 old", "FOR007A"), ("zaiope 7 old MYFILE", "MYFILE")):
            with self.subTest(cmd=cmd):
                r = self.za([cmd, "say not reached"], {var: long_name})
                self.assertEqual(r.status, 1)
                self.assertIn(var, r.out + r.err)
                self.assertNotIn("not reached", r.out)

    def test_status_words(self):
        f = self.path("s.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0])
        for stat, ok in (("old", True), ("OLD", True), ("old~~", True), ("Old", True), ("unknown", True),
                         ("new", False), ("NEW", False), ("scratch", False), ("bogus", False)):
            with self.subTest(stat=stat):
                r = self.za(["zaiopf 9 %s %s" % (stat, f), "zaiord 9"])
                self.assertEqual(r.status == 0, ok, r.out)
        # new creates the file; a second new on it fails
        g = self.path("n.a")
        self.assertEqual(self.za(["zaiopf 9 new " + g]).status, 0)
        self.assertTrue(os.path.exists(g))
        self.assertEqual(self.za(["zaiopf 9 new " + g]).status, 1)


class MessageTest(ArrayFileCase):
    def test_unit_not_free(self):
        f = self.path("a.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0])
        for cmd, routine in (("zaiopf 9 old " + f, "zaiopf"), ("zaiopn 9 old", "zaiopn"),
                             ("zaiope 9 old MYFILE", "zaiope")):
            with self.subTest(routine=routine):
                r = self.za(["zaiopf 9 old " + f, cmd, "say not reached"], {"MYFILE": f})
                self.assertEqual(r.status, 1)
                self.assertEqual(r.err, "error in %s -  array I/O unit   9 is not marked as available.\n" % routine)
                self.assertEqual(r.log(), framed(
                    "          error in %s -  array I/O unit   9 is not marked as available." % routine))

    def test_every_open_fails_before_zaiost(self):
        f = self.path("a.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0])
        r = run(self.d, ["size 37 23", "zaiopf 123 old " + f])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log(), framed(
            "          error in zaiopf -  array I/O unit 123 is not marked as available."))
        # every unit counts as open then, but has no file
        r = run(self.d, ["size 37 23", "zaiord 5"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log()[:5], framed(
            "          error in zaiord -  can't read record   1 on array I/O unit   5."))
        r = run(self.d, ["size 37 23", "fill 1", "zaiowr 5"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log(), framed(
            "          error in zaiowr -  can't write record   1 on array I/O unit   5."))

    def test_unit_not_open(self):
        for routine in ("zaiocl", "zaiofl", "zaiorw", "zaiosk", "zaiord", "zaiowr"):
            with self.subTest(routine=routine):
                r = self.za(["%s 12" % routine, "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertEqual(r.err, "error in %s -  array I/O unit  12 is not marked as open.\n" % routine)
                self.assertEqual(r.log(), framed(
                    "          error in %s -  array I/O unit  12 is not marked as open." % routine))
        # a closed unit is free again
        f = self.path("a.a")
        fixtures.write_array_file(f, self.IDM, self.JDM, [lambda i, j: 1.0])
        r = self.za(["zaiopf 12 old " + f, "zaiocl 12", "zaiosk 12"])
        self.assertEqual(r.log(), framed("          error in zaiosk -  array I/O unit  12 is not marked as open."))

    def test_cannot_open(self):
        missing = self.path("missing.a")
        r = self.za(["zaiopf 14 old " + missing + "~~"])
        self.assertEqual(r.status, 1)
        log = r.log()
        self.assertEqual(log[:6], ["", "", "          error in zaiopf -  can't open unit  14, for array I/O.",
                                   "          cfile = " + missing, "", ""])
        self.assertEqual(len(log), 7, log)
        self.assertTrue(ios_line(log[6], "ios  = "), log[6])

        r = self.za(["zaiope 15 old MYFILE"], {"MYFILE": missing})
        self.assertEqual(r.status, 1)
        log = r.log()
        self.assertEqual(log[:6], ["", "", "          error in zaiope -  can't open unit  15, for array I/O.",
                                   "          cfile = " + missing, "", ""])
        self.assertEqual(len(log), 8, log)
        self.assertTrue(ios_line(log[6], "ios  = "), log[6])
        self.assertEqual(re.sub(r"\s+", " ", log[7]).strip(), "cenv = MYFILE")

        r = self.za(["zaiopn 7 old"])
        self.assertEqual(r.status, 1)
        log = r.log()
        self.assertEqual(log[:5], framed("          error in zaiopn -  can't open unit   7, for array I/O."))
        self.assertEqual(len(log), 6, log)
        self.assertTrue(ios_line(log[5]), log[5])

    def test_environment_variable_not_defined(self):
        for env in (None, {"MYFILE": ""}, {"MYFILE": "  "}):
            with self.subTest(env=env):
                r = self.za(["zaiope 15 old MYFILE~~"], env)
                self.assertEqual(r.status, 1)
                log = r.log()
                self.assertEqual(log[:5], framed(
                    "          error in zaiope -  environment variable MYFILE not defined"))
                self.assertEqual(len(log), 6, log)
                self.assertTrue(ios_line(log[5], "iaunit = "), log[5])
                self.assertTrue(log[5].rstrip().endswith("15"))

    def test_unit_outside_the_table(self):
        for cmd in ("zaiopf 0 old x", "zaiopf 1000 old x", "zaiord -1", "zaiosk 1000", "zaiopi 5000"):
            with self.subTest(cmd=cmd):
                r = self.za([cmd, "say not reached"])
                self.assertEqual(r.status, 1)
                log = r.log()
                self.assertEqual(len(log), 5, log)
                unit = cmd.split()[1]
                self.assertEqual(log[2], "          error in %s -  array I/O unit %s is outside 1 to 999."
                                 % (cmd.split()[0], unit))

    def test_second_zaiost_stops(self):
        r = self.za(["zaiost", "say not reached"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log(), framed("          error in zaiost -  called a second time."))


if __name__ == "__main__":
    unittest.main()
