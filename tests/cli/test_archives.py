"""Archive readers run as a process (tests/archdriver): array-file archives
and packed archives of the main model (getdat, getdatb) and packed archives
of the older model (getdtm), each written by tools/fixtures.py with a grid
and a bathymetry. Every case checks the values in mod_plot (dumped by the
driver), the log lines and the exit status; failure cases their exact
message and stop text."""

import datetime
import math
import os
import struct
import subprocess
import tempfile
import unittest

from build_paths import driver
import fixtures as fx

DRIVER = driver("archdriver")
IDM, JDM = 11, 9
SPVAL = 2.0 ** 100
# Standard error of an archive that ends early: the cause the log gives,
# then the stop text.
EOF_SAID = "***** unexpected end of archive file *****\n(e-o-f)\n"

F32 = fx.f32


def depth_field(i, j):
    return 0.0 if (i == 1 or j == 1) else 100.0 + i + j


def world(d, idm=IDM, jdm=JDM):
    fx.write_grid(d, idm, jdm)
    fx.write_depth(d, idm, jdm, depth_field)


def run(d, args, stdin=None):
    p = subprocess.run([DRIVER] + [str(a) for a in args], cwd=d, capture_output=True, text=True,
                       input=stdin, timeout=120)
    return p.stdout.splitlines(), p.stderr, p.returncode


def read_dump(d):
    out = {}
    with open(os.path.join(d, "mod_plot.dump"), "rb") as f:
        data = f.read()
    p = 0
    while p < len(data):
        name = data[p:p + 16].rstrip(b"\0").decode()
        (n,) = struct.unpack("=i", data[p + 16:p + 20])
        p += 20
        if n < 0:
            out[name] = None
            continue
        out[name] = list(struct.unpack("=%df" % n, data[p:p + 4 * n]))
        p += 4 * n
    return out


def norm(line):
    """A free-format line without its spacing (the free-format writer
    chooses the blanks between items and the widths of numbers)."""
    return "".join(line.split())


def free(lines):
    return [norm(l) for l in lines]


def ulp32(x):
    """The spacing of 32-bit reals at x."""
    return math.ulp(F32(abs(x)) or 1e-38) * 2.0 ** 29


class Fields:
    """Index helpers for the dumped arrays of a (ii, jj) sub-domain."""

    def __init__(self, dump, ii, jj, kk):
        self.d, self.ii, self.jj, self.kk = dump, ii, jj, kk

    def f2(self, name, i, j):
        return self.d[name][(i - 1) + (j - 1) * self.ii]

    def f3(self, name, i, j, k):
        return self.d[name][(i - 1) + (j - 1) * self.ii + (k - 1) * self.ii * self.jj]

    def tr(self, i, j, k, n):
        a = self.d["trcr"]
        return a[(i - 1) + (j - 1) * self.ii + (k - 1) * self.ii * self.jj + (n - 1) * self.ii * self.jj * 2 * self.kk]

    def plane(self, name, slot=None, tracer=None):
        """The (ii, jj) plane of a 2-D field, a layer slot or a tracer slot, as a dict (i, j) -> value."""
        out = {}
        for j in range(1, self.jj + 1):
            for i in range(1, self.ii + 1):
                if tracer is not None:
                    out[i, j] = self.tr(i, j, slot, tracer)
                elif slot is not None:
                    out[i, j] = self.f3(name, i, j, slot)
                else:
                    out[i, j] = self.f2(name, i, j)
        return out


# ---------------------------------------------------------------------------
# Array-file archives
# ---------------------------------------------------------------------------

# Fixture record names -> target array of mod_plot and its echo name.
TARGET = {"montg1": "montg", "srfhgt": "srfht", "steric": "steric", "surflx": "surflx", "salflx": "salflx",
          "bl_dpth": "dpbl", "mix_dpth": "dpmixl", "tmix": "tmix", "smix": "smix", "thmix": "thmix",
          "umix": "umix", "vmix": "vmix", "kemix": "kemix", "covice": "covice", "thkice": "thkice",
          "temice": "temice", "u_btrop": "ubaro", "v_btrop": "vbaro", "kebtrop": "kebaro",
          "u-vel.": "u", "v-vel.": "v", "k.e.": "ke", "thknss": "dp", "mnthknss": "dp", "temp": "temp",
          "salin": "saln", "density": "th3d"}
# Records whose voids the reader turns into 0.0.
LZERO = {"umix", "vmix", "kemix", "u_btrop", "v_btrop", "kebtrop", "u-vel.", "v-vel.", "thknss", "mnthknss"}
ICE = {"covice", "thkice", "temice"}
TRACER_FACTOR = {"tracer": 1.0, "q2": 1.0e7, "q2l": 1.0e7, "viscty": 1.0e4, "t-diff": 1.0e4, "s-diff": 1.0e4}


def sig7(t, s, thbase):
    """The 12-term rational fit referenced to 0 dbar (sigver 7), as the
    archive reader computes it, rounded once to 32 bits."""
    n1, nT, nT2, nST, nS, nS2 = (-0.14627567840659594, 0.0642473928326357, -0.008132148944190969,
                                 0.00451998450910903, 0.8121397959170462, 0.0004634788813278139)
    d1, dT, dT2, dST, dS, dS2 = (1.0, 0.010316374535350838, -2.843834155214271e-05, -1.1887778959461776e-05,
                                 0.0008952179236514252, -4.016396481292149e-06)
    if t == SPVAL or s > 2.0 ** 99:
        return SPVAL
    p = (((nT2 * t + nT) + nST * s) * t + n1) + (nS2 * s + nS) * s
    q = (((dT2 * t + dT) + dST * s) * t + d1) + (dS2 * s + dS) * s
    return F32(p * (1.0 / q) - thbase)


class ArrayCase:
    """One array-file archive and what reading it must give."""

    def __init__(self, kdm=2, kk=None, ntracr=0, artype="inst", tracers=(), nodens=None, void=None,
                 ii=None, jj=None, io=1, jo=1, reader="getdat", idm=IDM, jdm=JDM, **recargs):
        self.idm, self.jdm = idm, jdm
        ii = idm if ii is None else ii
        jj = jdm if jj is None else jj
        self.kdm, self.kk = kdm, kk if kk is not None else kdm
        self.ntracr, self.artype, self.tracers, self.nodens = ntracr, artype, tracers, nodens
        self.ii, self.jj, self.io, self.jo, self.reader = ii, jj, io, jo, reader
        self.recs = fx.archive_records(kdm, tracers=tracers, nodens=nodens, void=void, **recargs)
        for n, r in enumerate(self.recs):
            r.time = 1.0 + 0.5 * n
            r.nstep = 100 + n

    def write(self, d, **kw):
        self.lines = fx.write_archive(d, "arch", self.idm, self.jdm, self.recs, artype=self.artype, **kw)

    def value(self, r, i, j):
        """The sub-domain value of record r at (i, j), as read (before any scaling)."""
        v = F32(r.field(self.io + i - 1, self.jo + j - 1))
        if v > 2.0 ** 99 and r.name.strip() in LZERO:
            return 0.0
        return v

    def plane_of(self, r, factor=1.0):
        out = {}
        for j in range(1, self.jj + 1):
            for i in range(1, self.ii + 1):
                v = self.value(r, i, j)
                out[i, j] = F32(v * F32(factor)) if v < 2.0 ** 99 else v
        return out

    def expected(self):
        """(targets, log) the reader must give: targets maps (array, slot,
        tracer) to a plane; log is the list of ("exact"|"free", line)."""
        itr = min(self.ntracr + 1, 2) if self.artype in ("std", "diff") else 1
        tg, log = {}, []
        names = [r.name.strip() for r in self.recs]
        head = [(("exact" if n < 4 or n == len(self.lines[:self.nhead]) - 1 else "free"), l)
                for n, l in enumerate(self.lines[:self.nhead])]
        log += head
        log.append(("exact", "artype =%2d" % {"inst": 1, "mean": 2, "std": 3, "diff": 4}[self.artype]))
        recs = self.recs
        n = 0
        k = 0
        # Records before the layers, in file order.
        while n < len(recs) and names[n] != "u-vel.":
            r = recs[n]
            log.append(("exact", self.lines[self.nhead + n].rstrip()))
            nm = names[n]
            tg[TARGET[nm], None, None] = self.plane_of(r)
            if nm not in ICE:
                log.append(("exact", "input  %-8s into %-8s" % (r.name, TARGET[nm])))
            if nm == "surflx":
                log.append(("time3", None))
            n += 1
        if "steric" not in names:
            tg["steric", None, None] = {key: 0.0 for key in self.plane_of(recs[0])}
        if not any(nm in ICE for nm in names):
            for nm in ICE:
                tg[nm, None, None] = {key: 0.0 for key in self.plane_of(recs[0])}
        # Layers.
        kread = 0
        while n < len(recs) and kread < self.kk:
            kread += 1
            k = kread
            first = True
            while n < len(recs) and (first or names[n] != "u-vel."):
                first = False
                r = recs[n]
                nm = names[n]
                if not (k == 2 and nm == "u-vel."):  # echoed where it ended layer 1's tracer scan
                    log.append(("exact", self.lines[self.nhead + n].rstrip()))
                if nm in TARGET:
                    tgt = TARGET[nm]
                    if nm == "thknss" and n > 0 and names[n - 1] == "mnthknss":
                        if itr == 1:
                            log.append(("exact", "skip   %-8s" % r.name))
                        else:
                            tg["trcr", 2 * k, 1] = self.plane_of(r)
                            log.append(("exact", "input  %-8s into %-8s%3d%3d" % (r.name, "trcr", k, 1)))
                    else:
                        slot = k if tgt == "dp" else 2 * k
                        tg[tgt, slot, None] = self.plane_of(r)
                        log.append(("exact", "input  %-8s into %-8s%3d" % (r.name, tgt, k)))
                    if nm == "salin" and self.nodens:
                        log.append(("exact", "            calculate th3d    %3d" % k))
                        if k == 1:
                            for a, b in (("temp.1", "tmix"), ("saln.1", "smix"), ("th3d.1", "thmix"),
                                         ("   u.1", "umix"), ("   v.1", "vmix")):
                                log.append(("exact", "copy   %-8s into %-8s" % (a, b)))
                else:
                    ktr = itr + self.tracers.index(nm)
                    if ktr <= self.ntracr:
                        tg["trcr", 2 * k, ktr] = self.plane_of(r, TRACER_FACTOR[nm])
                        log.append(("exact", "input  %-8s into %-8s%3d%3d" % (r.name, "trcr", k, ktr)))
                last_thet = r.thet
                n += 1
            if k == 1 and n < len(recs):
                log.append(("exact", self.lines[self.nhead + n].rstrip()))  # the line that ended the scan
            log.append(("exact", "finished reading data for layer%9.5f" % last_thet))
            tg["theta", k, None] = last_thet
        return tg, log


def compare_log(test, got, want):
    """Compares the reader's log lines (up to the bathymetry echo) with the
    expected ones: exact lines exactly, free-format lines with spacing
    collapsed."""
    # The reader's lines begin with the first title line.
    gi = [g.rstrip() for g in got].index(want[0][1].rstrip())
    for kind, line in want:
        test.assertLess(gi, len(got), "log ends early, expected %r" % (line,))
        if kind == "exact":
            test.assertEqual(got[gi].rstrip(), line.rstrip(), "log line %d" % gi)
        elif kind == "free":
            test.assertEqual(norm(got[gi]), norm(line), "log line %d" % gi)
        elif kind == "time3":
            test.assertTrue(got[gi].startswith(" time3 = "), got[gi])
        gi += 1
    return gi


class ArrayArchiveTest(unittest.TestCase):
    """The table of array-file archives: each fills mod_plot with the
    values the writer put in, with the log lines of the reader."""

    def check(self, case):
        with tempfile.TemporaryDirectory() as d:
            world(d, case.idm, case.jdm)
            case.write(d)
            case.nhead = len(case.lines) - len(case.recs)
            got, err, rc = run(d, [case.reader, "arch.a", case.ii, case.jj, case.io, case.jo, case.kk, case.ntracr])
            self.assertEqual(rc, 0, "\n".join(got[-20:]) + err)
            dump = read_dump(d)
        fl = Fields(dump, case.ii, case.jj, max(case.kk, 0))
        tg, log = case.expected()
        # Header echo: the named lines are free format "name = value".
        want = []
        for kind, line in log:
            if kind == "free":
                val, name = line.split()[0], line.split("'")[1]
                line = "%s = %s" % (name, val)
            want.append((kind, line))
        gi = compare_log(self, got, want)
        self.assertEqual(got[gi].split()[0], "bathymtry", got[gi])  # the bathymetry preamble follows
        for (name, slot, tracer), plane in tg.items():
            if name == "theta":
                self.assertEqual(dump["theta"][slot - 1], F32(plane), "theta %d" % slot)
                continue
            gotp = fl.plane(name, slot, tracer)
            for key, v in plane.items():
                self.assertEqual(gotp[key], v, "%s slot %s tracer %s at %s" % (name, slot, tracer, key))
        result = [l for l in got if l.startswith("archdriver:")][0]
        return fl, dump, result, got, tg

    def test_instantaneous_with_steric(self):
        case = ArrayCase(kdm=2, steric=True)
        fl, dump, result, got, _ = self.check(case)
        self.assertIn("artype=1 icegln=0 iexpt=10 yrflag=3 kkin=2", result)
        # kinetic energies stay zero, tracers unallocated
        self.assertTrue(all(x == 0.0 for x in dump["ke"] + dump["kemix"] + dump["kebaro"]))
        self.assertIsNone(dump["trcr"])
        # time(1), time(2) of records 1 and 2, time(3) of the last record line read
        self.assertIn("time=1.000000,1.500000,%.6f" % case.recs[-1].time, result)
        self.assertIn("nstep=%d" % case.recs[-1].nstep, result)

    def test_without_steric(self):
        case = ArrayCase(kdm=1, steric=False)
        self.check(case)

    def test_sub_domain_window(self):
        case = ArrayCase(kdm=1, ii=6, jj=4, io=4, jo=3)
        self.check(case)

    def test_layers_below_the_first_read_again(self):
        # Layers below the first are checked as they are read and read again
        # when asked for (the driver asks for the deepest first): cut to a
        # window or read whole, tracers scaled, densities computed, voids
        # zeroed, each the same values as the first layer's straight read.
        void = lambda n, i, j: (i, j) == (5, 3)
        cases = [
            ("window with tracers", dict(kdm=3, ii=6, jj=4, io=4, jo=3, ntracr=3,
                                         tracers=("tracer", "viscty", "q2"), void=void)),
            ("window, std. thickness", dict(kdm=3, ii=5, jj=5, io=2, jo=2, artype="std", mnthknss=True,
                                            ntracr=2, tracers=("tracer",))),
            ("window, no densities", dict(kdm=3, ii=6, jj=4, io=3, jo=2, nodens=(7, 34.0),
                                          value=lambda n, i, j: (5.0 + 0.5 * n + 0.1 * i + 0.01 * j))),
            ("whole larger grid", dict(kdm=3, idm=70, jdm=40, kemix=True, artype="mean", void=void)),
        ]
        for name, kw in cases:
            with self.subTest(name):
                case = ArrayCase(**kw)
                fl, dump, result, *_ = self.check(case)
                self.assertIn("kkin=3", result)
                self.assertIn("held=2", result)
                if "nodens" in kw:
                    for (i, j), t in fl.plane("temp", 6).items():
                        self.assertEqual(fl.f3("th3d", i, j, 6), sig7(t, fl.f3("saln", i, j, 6), 34.0), (i, j))

    def test_missing_densities(self):
        # sigver 7, thbase 34: no density and mixed-layer records; densities
        # computed per layer, layer 1 copied into the mixed layer.
        case = ArrayCase(kdm=2, nodens=(7, 34.0), value=lambda n, i, j: (5.0 + 0.5 * n + 0.1 * i + 0.01 * j))
        fl, dump, result, got, _ = self.check(case)
        for k in (1, 2):
            for (i, j), t in fl.plane("temp", 2 * k).items():
                s = fl.f3("saln", i, j, 2 * k)
                self.assertEqual(fl.f3("th3d", i, j, 2 * k), sig7(t, s, 34.0), (i, j, k))
        for a, b, slot in (("tmix", "temp", 2), ("smix", "saln", 2), ("thmix", "th3d", 2), ("umix", "u", 2),
                           ("vmix", "v", 2)):
            self.assertEqual(fl.plane(a), fl.plane(b, slot), a)

    def test_mean_archive_with_kinetic_energy_and_voids(self):
        void = lambda n, i, j: (i, j) == (3, 4)
        case = ArrayCase(kdm=2, artype="mean", kemix=True, void=void)
        fl, dump, *_ = self.check(case)
        # ke keeps its voids; kemix and kebaro turn them into 0.0
        self.assertEqual(fl.f3("ke", 3, 4, 2), F32(SPVAL))
        self.assertEqual(fl.f2("kemix", 3, 4), 0.0)
        self.assertEqual(fl.f2("kebaro", 3, 4), 0.0)
        self.assertEqual(fl.f2("montg", 3, 4), F32(SPVAL))

    def test_voids_on_a_larger_grid(self):
        # 70 by 40 points: voids scattered over the whole record, the last
        # point included, in records whose voids become 0.0 and in others.
        # Odd records hold two lone voids only, each alone in its block of values.
        def void(n, i, j):
            if n % 2:
                return (i, j) in ((3, 1), (50, 4))
            return (i * 7 + j * 3 + n) % 53 == 0 or (i, j) == (70, 40)
        case = ArrayCase(kdm=2, idm=70, jdm=40, kemix=True, artype="mean", void=void)
        fl, dump, *_ = self.check(case)
        self.assertEqual(fl.f2("ubaro", 70, 40), 0.0)
        self.assertEqual(fl.f2("montg", 3, 1), F32(SPVAL))

    def test_instantaneous_archive_with_kinetic_energy(self):
        # "kemix" is recognised whatever the archive type.
        case = ArrayCase(kdm=1, artype="inst", kemix=True)
        self.check(case)

    def test_ice(self):
        case = ArrayCase(kdm=1, ice=True, kemix=True, artype="mean")
        fl, dump, result, *_ = self.check(case)
        self.assertIn("icegln=1", result)

    def test_mean_thickness_skipped(self):
        case = ArrayCase(kdm=2, artype="mean", mnthknss=True)
        self.check(case)

    def test_std_thickness_becomes_tracer_1(self):
        case = ArrayCase(kdm=2, artype="std", mnthknss=True, ntracr=2, tracers=("tracer",))
        self.check(case)

    def test_tracers_beyond_ntracr(self):
        case = ArrayCase(kdm=2, ntracr=2, tracers=("tracer", "viscty", "t-diff"))
        fl, dump, *_ = self.check(case)
        self.assertEqual(len(dump["trcr"]), IDM * JDM * 4 * 2)

    def test_q2_with_a_void_same_factor_in_every_layer(self):
        void = lambda n, i, j: (i, j) == (2, 5)
        case = ArrayCase(kdm=2, ntracr=3, tracers=("q2", "q2l", "s-diff"), void=void)
        fl, dump, *_ = self.check(case)
        for k in (1, 2):
            self.assertEqual(fl.tr(2, 5, 2 * k, 1), F32(SPVAL))
            self.assertEqual(fl.tr(3, 5, 2 * k, 1), F32(F32(case.value(case.recs[-3 if k == 2 else -12], 3, 5)) *
                                                        F32(1.0e7)))

    def test_fewer_layers_than_kk(self):
        # One layer read with kk 3: the tracer scan meets the end, kkin = 1.
        case = ArrayCase(kdm=1, kk=3)
        fl, dump, result, *_ = self.check(case)
        self.assertIn("kkin=1", result)
        self.assertTrue(all(x == 0.0 for x in fl.plane("u", 4).values()))

    def test_more_layers_than_kk(self):
        case = ArrayCase(kdm=3, kk=2)
        fl, dump, result, *_ = self.check(case)
        self.assertIn("kkin=2", result)

    def test_jexpt_line(self):
        case = ArrayCase(kdm=1)
        with tempfile.TemporaryDirectory() as d:
            world(d)
            case.write(d, jexpt=77, iexpt=12)
            got, err, rc = run(d, ["getdat", "arch.b", IDM, JDM, 1, 1, 1, 0])
        self.assertEqual(rc, 0, err)
        n = [g.rstrip() for g in got].index(case.lines[3])
        self.assertEqual(free(got[n + 1:n + 4]), free(["iversn = 22", "jexpt = 77", "iexpt = 12"]))
        self.assertIn("iexpt=12", [l for l in got if l.startswith("archdriver")][0])


class ArrayArchiveFailureTest(unittest.TestCase):
    """Header mutations and damaged files: exact messages, non-zero exit."""

    def run_case(self, mutate=None, kk=2, ntracr=0, args=None, **recargs):
        case = ArrayCase(kdm=2, **recargs)
        with tempfile.TemporaryDirectory() as d:
            world(d)
            case.write(d)
            if mutate:
                mutate(d, case)
            got, err, rc = run(d, args or ["getdat", "arch.a", IDM, JDM, 1, 1, kk, ntracr])
        self.assertNotEqual(rc, 0)
        self.assertNotIn("GKS", "\n".join(got) + err)
        return got, err

    @staticmethod
    def edit_b(d, fn):
        path = os.path.join(d, "arch.b")
        with open(path) as f:
            lines = f.read().splitlines()
        lines = fn(lines)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")

    def test_wrong_header_names(self):
        for line, name, should in ((4, "iversx", "iversn"), (5, "iexpt2", "iexpt "), (6, "yrflg ", "yrflag"),
                                   (7, "idn   ", "idm   "), (8, "jdn   ", "jdm   ")):
            def mut(d, case, line=line, name=name):
                self.edit_b(d, lambda ls: ls[:line] + [ls[line].replace(ls[line].split("'")[1], name)] + ls[line + 1:])
            got, err = self.run_case(mut)
            self.assertEqual(free(got[-3:]), free(["", "error in getdat - input %s but should be %s" % (name, should),
                                                   ""]))
            self.assertEqual(err, got[-2].strip() + "\n")

    def test_grid_size_mismatch(self):
        def mut(d, case):
            self.edit_b(d, lambda ls: ls[:7] + ["%5d    'idm   ' = x" % (IDM + 1)] + ls[8:])
        got, err = self.run_case(mut)
        self.assertEqual(free(got[-5:]),
                         free(["", "error in getdat - input idm,jdm not consistent with parameters",
                               "idm,jdm = %d %d (REGION)" % (IDM, JDM), "idm,jdm = %d %d (input)" % (IDM + 1, JDM),
                               ""]))

    def raise_b_max(self, d, case, n):
        """The maximum on the .b line of record n (from 0) raised by 0.1 %."""
        def fn(ls):
            at = len(ls) - len(case.recs) + n
            parts = ls[at].rsplit(None, 1)
            ls[at] = parts[0] + " " + "%.8g" % (float(parts[1]) * 1.001)
            return ls
        self.edit_b(d, fn)

    def test_range_mismatch_stops_getdat_not_getdatb(self):
        def mut(d, case):
            self.raise_b_max(d, case, 2)  # the third record line
        got, err = self.run_case(mut)
        self.assertEqual(got[-5], "")
        self.assertEqual(got[-4], "error - .a and .b files not consistent:")
        self.assertTrue(got[-3].startswith(".a,.b min = "))
        self.assertTrue(got[-2].startswith(".a,.b max = "))
        self.assertEqual(norm(got[-1]), "")
        with tempfile.TemporaryDirectory() as d:
            case = ArrayCase(kdm=2)
            world(d)
            case.write(d)
            mut(d, case)
            got, err, rc = run(d, ["getdatb", "arch.a", IDM, JDM, 1, 1, 2, 0])
        self.assertEqual(rc, 0, err)

    def test_value_not_finite_anywhere_in_a_record(self):
        # A NaN or an infinity is found wherever it lies in the record (the
        # test takes 16 values at a time, then the last few one by one), in
        # the first layer and in a layer that is held back.
        temp2 = [(r.name.strip(), r.layer) for r in ArrayCase(kdm=2).recs].index(("temp", 2)) + 1
        u1 = [(r.name.strip(), r.layer) for r in ArrayCase(kdm=2).recs].index(("u-vel.", 1)) + 1
        for irec, name in ((temp2, "temp"), (u1, "u-vel.")):
            for i, j in ((1, 1), (6, 1), (10, 1), (5, 2), (8, 9), (11, 9)):
                for value in (math.nan, -math.nan):
                    with self.subTest(record=name, point=(i, j), value=value):
                        got, err = self.run_case(
                            lambda d, case: fx.poke(os.path.join(d, "arch.a"), IDM, JDM, irec, i, j, value))
                        self.assertIn("record %s" % name, got[-2])
                        self.assertIn("holds a value that is not a finite number", got[-2])

    def test_held_record_changed_before_it_is_read_again(self):
        # A held record is checked again when it is read again: a file
        # changed in between stops the run as a damaged file does.
        for name, layer in (("temp", 2), ("thknss", 2)):
            with self.subTest(record=name):
                irec = [(r.name.strip(), r.layer) for r in ArrayCase(kdm=2).recs].index((name, layer)) + 1
                got, err = self.run_case(args=["getdat", "arch.a", IDM, JDM, 1, 1, 2, 0, irec, 5])
                self.assertIn("record %s" % name, got[-2])
                self.assertIn("holds a value that is not a finite number", got[-2])
                self.assertFalse(any(l.startswith("archdriver:") for l in got))

    def test_range_mismatch_of_a_held_record(self):
        # A held record (layer 2's temperature) is checked through a small
        # buffer; a range that does not agree gives the message of a kept
        # record, with the record's own minimum and maximum.
        def mut(d, case):
            self.raise_b_max(d, case, [(r.name.strip(), r.layer) for r in case.recs].index(("temp", 2)))
        got, err = self.run_case(mut)
        self.assertEqual(got[-4], "error - .a and .b files not consistent:")
        case = ArrayCase(kdm=2)
        rec = [r for r in case.recs if (r.name.strip(), r.layer) == ("temp", 2)][0]
        values = [F32(rec.field(i, j)) for j in range(1, JDM + 1) for i in range(1, IDM + 1)]
        amin, amax = min(values), max(values)
        # e14.6: seven digits of the record's own extremes
        self.assertAlmostEqual(float(got[-3].split()[3]), amin, delta=abs(amin) * 1e-6)
        self.assertAlmostEqual(float(got[-2].split()[3]), amax, delta=abs(amax) * 1e-6)

    def test_truncated_header(self):
        def mut(d, case):
            self.edit_b(d, lambda ls: ls[:-3])
        got, err = self.run_case(mut)
        self.assertEqual(norm(got[-1]), norm("***** unexpected end of archive file *****"))
        self.assertEqual(err, EOF_SAID)

    def test_header_ends_at_probe_line(self):
        def mut(d, case):
            n = len(case.lines) - len(case.recs)
            keep = [r.name.strip() for r in case.recs].index("u_btrop")
            self.edit_b(d, lambda ls: ls[:n + keep])
        got, err = self.run_case(mut)
        self.assertEqual(norm(got[-1]), norm("***** unexpected end of archive file *****"))
        self.assertEqual(err, EOF_SAID)

    def test_truncated_array_file(self):
        def mut(d, case):
            path = os.path.join(d, "arch.a")
            os.truncate(path, os.path.getsize(path) - 100)
        got, err = self.run_case(mut)
        self.assertIn("can't read record", "\n".join(got))

    def test_missing_layer(self):
        case = ArrayCase(kdm=3)
        with tempfile.TemporaryDirectory() as d:
            world(d)
            case.write(d)
            got, err, rc = run(d, ["getdat", "arch.a", IDM, JDM, 1, 1, 5, 0])
        self.assertNotEqual(rc, 0)
        self.assertEqual(norm(got[-1]), norm("***** unexpected end of archive file *****"))
        self.assertEqual(err, EOF_SAID)

    def test_layer_not_named_u_vel(self):
        def mut(d, case):
            n = len(case.lines) - len(case.recs) + [r.name.strip() for r in case.recs].index("u-vel.")
            self.edit_b(d, lambda ls: ls[:n] + [ls[n].replace("u-vel.  ", "u_vel.  ")] + ls[n + 1:])
        got, err = self.run_case(mut)
        self.assertEqual(free(got[-3:]), free(["", "error in getdat - layer 1 does not exist (kk= 2 )", ""]))
        self.assertEqual(err, got[-2].strip() + "\n")

    def test_fewer_tracers_than_requested(self):
        got, err = self.run_case(ntracr=3, tracers=("tracer", "q2"))
        self.assertEqual(free(got[-3:]), free(["", "error in getdat - fewer tracers than requested", ""]))

    def test_unknown_equation_of_state(self):
        got, err = self.run_case(nodens=(9, 30.0))
        self.assertEqual(free(got[-3:]),
                         free(["", "error in getdat - unknown equation of state: sigver = 9", ""]))

    def test_cannot_open_header(self):
        def mut(d, case):
            os.remove(os.path.join(d, "arch.b"))
        got, err = self.run_case(mut)
        self.assertEqual(norm(got[-4]), "")
        self.assertEqual(norm(got[-3]), norm("error in getdat - can't open arch.b"))
        self.assertTrue(norm(got[-2]).startswith("iostat="))
        self.assertEqual(norm(got[-1]), "")


# ---------------------------------------------------------------------------
# Packed archives of the main model
# ---------------------------------------------------------------------------

PACKED_TARGET = {"u-vel.": "u", "v-vel.": "v", "thknss": "dp", "temp": "temp", "salin": "saln",
                 "density": "th3d", "tracer": "trcr", "u_btrop": "ubaro", "v_btrop": "vbaro", "montg1": "montg",
                 "srfhgt": "srfht", "bl_dpth": "dpbl", "mix_dpth": "dpmixl", "tmix": "tmix", "smix": "smix",
                 "thmix": "thmix", "umix": "umix", "vmix": "vmix", "covice": "covice", "thkice": "thkice",
                 "temice": "temice"}


def placed(rec, kind, idm, jdm):
    """The full-grid work array a packed record leaves (None where it does
    not reach), by the placement of its kind."""
    w = {}
    for a in range(1, rec.ni + 1):
        for b in range(1, rec.nj + 1):
            if kind == "u":
                w[idm - rec.ni - 1 + a, b] = (a, b)
            elif kind == "v":
                w[a, b + 1] = (a, b)
            else:
                w[a, b] = (a, b)
    return w


def echo_line(rec):
    """The field header echo (' ::',a8,i8,f8.1,f8.3,2i5,i9,1x,14a2) of a packed record."""
    return " ::%-8s%8d%8.1f%8.3f%5d%5d%9d %s" % (rec.name, rec.nstep, rec.time, rec.thet, rec.ni, rec.nj,
                                                14 + rec.ni * rec.nj, rec.items[:28])


def want_packed_log(recs, kk, ntracr):
    """The log lines of a main-model packed archive read with kk layers."""
    out = []
    per_layer = 7 if ntracr == 1 else 6
    for n, (rec, kind) in enumerate(recs):
        out.append(echo_line(rec))
        tgt = PACKED_TARGET[rec.name]
        if n < kk * per_layer:
            k = n // per_layer + 1
            if tgt == "trcr":
                out.append("unpakk %-8s into %-8s%3d%3d" % (rec.name, tgt, k, 1))
            else:
                out.append("unpakk %-8s into %-8s%3d" % (rec.name, tgt, k))
            if n % per_layer == per_layer - 1:
                out.append("finished reading data for layer%9.5f" % rec.thet)
        elif tgt not in ("covice", "thkice", "temice"):
            out.append("unpakk %-8s into %-8s" % (rec.name, tgt))
    return out


class PackedArchiveTest(unittest.TestCase):

    def read(self, recs, kk, ntracr=0, head=True, extra=None, **headargs):
        with tempfile.TemporaryDirectory() as d:
            world(d)
            fx.write_packed_archive(os.path.join(d, "arch.pk"), recs + (extra or []), head=head, **headargs)
            got, err, rc = run(d, ["getdat", "arch.pk", IDM, JDM, 1, 1, kk, ntracr])
            dump = read_dump(d) if rc == 0 else None
        return got, err, rc, dump

    def check_values(self, fl, recs, kk, ntracr):
        k = 1
        seen = 0
        per_layer = 7 if ntracr == 1 else 6
        for n, (rec, kind) in enumerate(recs):
            name = rec.name
            tgt = PACKED_TARGET[name]
            layer = n // per_layer + 1 if n < kk * per_layer else None
            w = placed(rec, kind, IDM, JDM)
            step = rec.scale
            for j in range(1, JDM + 1):
                for i in range(1, IDM + 1):
                    if (i, j) not in w:
                        continue
                    a, b = w[i, j]
                    want = F32(rec.values(a, b))
                    if tgt == "trcr":
                        got = fl.tr(i, j, 2 * layer, 1)
                    elif layer is not None:
                        got = fl.f3(tgt, i, j, layer if tgt == "dp" else 2 * layer)
                    else:
                        got = fl.f2(tgt, i, j)
                    # within half a level, and the 32-bit rounding of the decoded value
                    self.assertLessEqual(abs(got - want), 0.5 * step + ulp32(want),
                                         "%s layer %s at %d,%d" % (name, layer, i, j))
            seen += 1
        return seen

    def test_round_trip_with_header_ice_and_tracer(self):
        recs = fx.packed_records(IDM, JDM, 2, ntracr=1, ice=True)
        got, err, rc, dump = self.read(recs, 2, ntracr=1, iexpt=33, yrflag=2)
        self.assertEqual(rc, 0, "\n".join(got[-10:]) + err)
        fl = Fields(dump, IDM, JDM, 2)
        self.check_values(fl, recs, 2, 1)
        result = [l for l in got if l.startswith("archdriver")][0]
        self.assertIn("artype=1 icegln=1 iexpt=33 yrflag=2 kkin=2", result)
        self.assertTrue(all(x == 0.0 for x in dump["surflx"] + dump["salflx"]))
        # theta(k): the tracer record's thet
        self.assertEqual(dump["theta"], [F32(21.0), F32(22.0)])
        # Log: the header echo, then per record its field header echo and
        # its storing line (none for the ice records), a line per layer end.
        head = fx.packed_head_lines(iexpt=33, yrflag=2)
        n0 = [g.rstrip() for g in got].index(head[0])
        self.assertEqual([g.rstrip() for g in got[n0:n0 + 4]], head[:4])
        self.assertEqual(free(got[n0 + 4:n0 + 7]), free(["iversn = 22", "iexpt = 33", "yrflag = 2"]))
        self.assertEqual(got[n0 + 7:n0 + 7 + len(want_packed_log(recs, 2, 1))], want_packed_log(recs, 2, 1))

    def test_headerless_without_ice_and_smaller_fields(self):
        recs = fx.packed_records(IDM, JDM, 1, extents={"u": (4, 3), "v": (5, 2), "p": (6, 5)})
        got, err, rc, dump = self.read(recs, 1, head=False)
        self.assertEqual(rc, 0, "\n".join(got[-10:]) + err)
        fl = Fields(dump, IDM, JDM, 1)
        self.check_values(fl, recs, 1, 0)
        self.assertTrue(all(x == 0.0 for x in dump["covice"] + dump["thkice"] + dump["temice"]))
        # The work array starts zeroed: points the first decode does not
        # cover are 0.0 (later decodes see what earlier ones left).
        self.assertEqual(fl.f3("u", 1, 1, 2), 0.0)
        self.assertEqual(fl.f3("u", IDM, 1, 2), 0.0)
        self.assertIn("icegln=0", [l for l in got if l.startswith("archdriver")][0])

    def test_more_layers_than_kk_passed_over(self):
        recs = fx.packed_records(IDM, JDM, 3)
        got, err, rc, dump = self.read(recs, 1)
        self.assertEqual(rc, 0, "\n".join(got[-10:]) + err)
        warn = free(l for l in got if l.lstrip().startswith("warning"))
        self.assertEqual(warn, free(["warning - archive layer 2 passed over (kk= 1 )",
                                     "warning - archive layer 3 passed over (kk= 1 )"]))
        fl = Fields(dump, IDM, JDM, 1)
        layer1 = recs[:6]
        rest = recs[18:]
        self.check_values(fl, layer1 + rest, 1, 0)

    def test_ntracr_two_leaves_trcr_zero(self):
        recs = fx.packed_records(IDM, JDM, 1)
        got, err, rc, dump = self.read(recs, 1, ntracr=2)
        self.assertEqual(rc, 0, err)
        self.assertEqual(len([l for l in got if l.lstrip().startswith("warning - ")]), 1)
        self.assertTrue(all(x == 0.0 for x in dump["trcr"]))

    def test_failures(self):
        def rec_with(n, **kw):
            recs = fx.packed_records(IDM, JDM, 1)
            r = recs[n][0]
            for k, v in kw.items():
                setattr(r, k, v)
            return recs

        # Extent beyond its placement: a u field as wide as the grid.
        recs = fx.packed_records(IDM, JDM, 1, extents={"u": (IDM, JDM)})
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertTrue(norm(got[-2]).startswith(norm("error in getdat - field u-vel. of extent i,j = %d %d" % (IDM, JDM))),
                        got[-3:])
        # Item count beyond the buffer.
        recs = rec_with(2, lgth=IDM * JDM + 15)
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertIn(norm("error in getdat - field thknss"), norm(got[-2]))
        # Item count off by one: the decoder's stop.
        recs = rec_with(2)
        r = recs[2][0]
        r.pack()
        r.items = r.items[:-2]
        r.lgth = 14 + r.ni * r.nj - 1
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertEqual(err, "unpack\n")
        # Wrong first record of a layer.
        recs = rec_with(0, name="u_vel.")
        got, err, rc, _ = self.read(recs, 1)
        self.assertEqual(free(got[-3:]), free(["", "error in getdat - layer 1 does not exist (kk= 1 )", ""]))
        # A truncated file.
        recs = fx.packed_records(IDM, JDM, 1)[:10]
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertEqual(norm(got[-1]), norm("***** unexpected end of archive file *****"))
        self.assertEqual(err, EOF_SAID)
        # A header line with five numbers.
        with tempfile.TemporaryDirectory() as d:
            world(d)
            recs = fx.packed_records(IDM, JDM, 1)
            lines = fx.write_packed_archive(os.path.join(d, "arch.pk"), recs)
            lines[7] = lines[7].rsplit(None, 1)[0]
            fx.write_text(os.path.join(d, "arch.pk"), lines)
            got, err, rc = run(d, ["getdat", "arch.pk", IDM, JDM, 1, 1, 1, 0])
        self.assertEqual(norm(got[-1]), norm("***** unexpected end of archive file *****"))
        self.assertEqual(err, EOF_SAID)
        # Wrong header name.
        got, err, rc, _ = self.read(fx.packed_records(IDM, JDM, 1), 1,
                                    head=fx.packed_head_lines()[:5] + ["3 'iexpx' = x", "3 yrflag"])
        self.assertEqual(free(got[-3:]), free(["", "error in getdat - input iexpx but should be iexpt", ""]))


# ---------------------------------------------------------------------------
# Packed archives of the older model
# ---------------------------------------------------------------------------

class OlderArchiveTest(unittest.TestCase):

    def read(self, recs, kk, thbase=25.0, d=None):
        with tempfile.TemporaryDirectory() as d:
            world(d)
            fx.write_packed_archive(os.path.join(d, "old.pk"), [r for r, _, _ in recs], head=False)
            got, err, rc = run(d, ["getdtm", "old.pk", IDM, JDM, 1, 1, kk, thbase])
            dump = read_dump(d) if rc == 0 else None
        return got, err, rc, dump

    def test_turned_grid_round_trip(self):
        # Record n becomes 1000*n + i + 0.01*j on the plot grid (scaled), with
        # the data void on the last plot column and the top plot row, which
        # the older grid cannot hold.
        kk = 2
        value = lambda n, i, j: (0.02 + 0.001 * i) if n in (6, 12) else 10.0 * n + i + 0.1 * j
        recs = fx.older_records(IDM, JDM, kk, plot_value=value)
        got, err, rc, dump = self.read(recs, kk)
        self.assertEqual(rc, 0, "\n".join(got[-10:]) + err)
        fl = Fields(dump, IDM, JDM, kk)
        for n, (rec, target, factor) in enumerate(recs, start=1):
            if target == "th3d" and n > 6:
                continue
            k = (n - 1) // 6 + 1
            slot = k if target == "dp" else 2 * k
            tol = 0.5 * abs(rec.scale * factor) * 1.0001 + 1e-6
            for j in range(1, JDM + 1):
                for i in range(1, IDM + 1):
                    if target in ("vbaro", "ubaro", "srfht"):
                        got_v = fl.f2(target, i, j)
                    else:
                        got_v = fl.f3(target, i, j, slot)
                    if i == IDM or j == JDM:
                        want = fx.SPVAL
                    else:
                        want = F32(value(n, i, j))
                    if target == "th3d":
                        if i < IDM and j < JDM:
                            want = want - 25.0
                        tol = 0.5 * rec.scale * 1000.0 * 1.0001 + 1e-4
                    self.assertLessEqual(abs(got_v - want), tol, "%s (record %d) at %d,%d: %r %r" %
                                         (target, n, i, j, got_v, want))
        # Layer 2's density: its target density less thbase at 1..ii1, 1..jj1.
        self.assertEqual(fl.f3("th3d", 3, 4, 4), F32(F32(recs[11][0].thet) - 25.0))
        self.assertEqual(dump["theta"], [F32(recs[5][0].thet), F32(recs[11][0].thet)])
        # Mixed layer from layer 1 at 1..ii1, 1..jj1; the last row and column untouched.
        self.assertEqual(fl.f2("tmix", 2, 3), fl.f3("temp", 2, 3, 2))
        self.assertEqual(fl.f2("dpbl", 2, 3), fl.f3("dp", 2, 3, 1))
        self.assertEqual(fl.f2("vmix", 5, 3), fl.f3("v", 5, 3, 2))
        self.assertEqual(fl.f2("tmix", IDM, 3), 0.0)
        # Log: echo and storing line per record, no storing line for layer
        # 2's density, a line per layer end; the bathymetry and grid lines,
        # then the digit map.
        want = []
        for n, (rec, target, factor) in enumerate(recs):
            k = n // 6 + 1
            want.append(echo_line(rec))
            if n >= 6 * kk:
                want.append("unpakk %-8s into %-8s" % (rec.name, target))
            elif not (target == "th3d" and k > 1):
                want.append("unpakk %-8s into %-8s%3d" % (rec.name, target, k))
            if n < 6 * kk and n % 6 == 5:
                want.append("finished reading data for layer%9.5f" % F32(rec.thet))
        n0 = [l.startswith(" ::") for l in got].index(True)
        self.assertEqual([l.rstrip() for l in got[n0:n0 + len(want)]], [l.rstrip() for l in want])
        self.assertTrue(got[n0 + len(want)].startswith("bathymtry"))
        self.assertIn("shown below: sea surface height", got)

    def test_held_record_changed_before_it_is_read_again(self):
        # The layers below the first are checked as they are read and read
        # again when needed; a record changed in between stops the run as it
        # does when the file held the change from the start.
        kk = 2
        recs = fx.older_records(IDM, JDM, kk)
        with tempfile.TemporaryDirectory() as d:
            world(d)
            lines = fx.write_packed_archive(os.path.join(d, "old.pk"), [r for r, _, _ in recs], head=False)
        heads = [n for n, ln in enumerate(lines) if ln.startswith("::")]
        layer2 = heads[6:12]  # v, u, dp, temp, saln and density records of layer 2

        def base_unreadable(ln):
            return "*" * 14 + ln[14:]

        def count_one_less(ln):
            n = ln.rstrip().rsplit(None, 1)[1]
            return ln[:len(ln) - len(n)] + ("%*d" % (len(n), int(n) - 1))

        cases = [
            ("first record not a velocity", layer2[0], lambda ln: ln.replace("u-vel.", "v-vel.")),
            ("unreadable base of the temperature", layer2[3] + 1, base_unreadable),
            ("unreadable base of the thickness", layer2[2] + 1, base_unreadable),
            ("item count off by one", layer2[1], count_one_less),
        ]
        for what, n, change in cases:
            with self.subTest(what):
                changed = list(lines)
                changed[n] = change(lines[n])
                self.assertEqual(len(changed[n]), len(lines[n]))
                with tempfile.TemporaryDirectory() as d:
                    world(d)
                    fx.write_text(os.path.join(d, "old.pk"), changed)
                    first, ferr, frc = run(d, ["getdtm", "old.pk", IDM, JDM, 1, 1, kk, 25.0])
                with tempfile.TemporaryDirectory() as d:
                    world(d)
                    fx.write_text(os.path.join(d, "old.pk"), lines)
                    again, aerr, arc = run(d, ["getdtm", "old.pk", IDM, JDM, 1, 1, kk, 25.0, n, changed[n]])
                    self.assertNotEqual(frc, 0)
                    self.assertEqual((arc, aerr), (frc, ferr))
                    # The message lines after the failing record's echo line.
                    last = max(n for n, ln in enumerate(first) if ln.startswith((" ::", "unpakk ")))
                    message = first[last + 1:]
                    self.assertEqual(again[len(again) - len(message):], message)
                    self.assertFalse(os.path.exists(os.path.join(d, "mod_plot.dump")))
                # The layer was read whole the first time: its echo lines all came.
                self.assertEqual(sum(1 for ln in again if ln.startswith(" ::")), len(recs))

    def test_marked_extreme_shows_rotation_sign_and_scale(self):
        # One large value at plot point (3, 7) of v; everything else 0.
        mark = lambda n, i, j: 5.0 if (n == 1 and (i, j) == (3, 7)) else 0.0
        recs = fx.older_records(IDM, JDM, 1, plot_value=mark)
        # The writer's older-grid record: the value at older row jdm-7, column 3,
        # stored with the sign and scale the reader undoes.
        rec = recs[0][0]
        self.assertEqual(rec.values(JDM - 7, 3), 5.0 / -0.01)
        got, err, rc, dump = self.read(recs, 1)
        self.assertEqual(rc, 0, err)
        fl = Fields(dump, IDM, JDM, 1)
        plane = {key: v for key, v in fl.plane("v", 2).items() if v < 2.0 ** 99}  # the points with a value
        top = max(plane, key=lambda key: abs(plane[key]))
        self.assertEqual(top, (3, 7))
        self.assertAlmostEqual(plane[top], 5.0, places=4)

    def test_top_rows_of_a_short_v_record(self):
        # A v record of fewer rows lands on the last rows of the older grid;
        # the rest of the turned field is zero, not what the record before
        # it left (the barotropic v record follows six full layer records),
        # up to the top plot row, which holds the data void.
        value = lambda n, i, j: 1.0 * i + 0.1 * j if n == 7 else 50.0 + i
        recs = fx.older_records(IDM, JDM, 1, plot_value=value)
        full = recs[6][0]
        short = fx.PackedRecord(full.name, 4, IDM, lambda a, b: full.values(JDM - 4 + a, b), full.thet)
        recs[6] = (short, "vbaro", -0.01)
        got, err, rc, dump = self.read(recs, 1)
        self.assertEqual(rc, 0, err)
        fl = Fields(dump, IDM, JDM, 1)
        # older rows jdm-3..jdm cover plot rows 1..3 (older row jdm is dropped)
        for j in (1, 2, 3):
            self.assertAlmostEqual(fl.f2("vbaro", 4, j), 4.0 + 0.1 * j, places=2)
        for j in range(4, JDM):
            self.assertEqual(fl.f2("vbaro", 4, j), 0.0)
        self.assertEqual(fl.f2("vbaro", 4, JDM), fx.SPVAL)

    def test_failures(self):
        recs = fx.older_records(IDM, JDM, 1)
        recs[0][0].name = "v-vel."
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertEqual(free(got[-3:]), free(["", "error in getdtm - layer 1 does not exist (kk= 1 )", ""]))
        self.assertEqual(err, got[-2].strip() + "\n")
        # The end of the file: "(e-o-f)" with no message.
        recs = fx.older_records(IDM, JDM, 1)[:7]
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertEqual(err, "(e-o-f)\n")
        self.assertTrue(got[-1].startswith("unpakk"), got[-1])
        # A record wider than the turned grid.
        recs = fx.older_records(IDM, JDM, 1)
        r = recs[2][0]
        recs[2] = (fx.PackedRecord(r.name, JDM + 1, IDM, lambda a, b: 1.0), "dp", 0.1)
        got, err, rc, _ = self.read(recs, 1)
        self.assertNotEqual(rc, 0)
        self.assertTrue(norm(got[-2]).startswith(norm("error in getdtm - field thknss of extent i,j = %d %d"
                                                      % (JDM + 1, IDM))), got[-3:])


# ---------------------------------------------------------------------------
# Calendar
# ---------------------------------------------------------------------------

class CalendarTest(unittest.TestCase):

    def test_real_calendar_against_datetime(self):
        # yrflag 3: model day 1.0 is 1 January 1901. Every day and a few
        # hours of each day, through 28 February 2100 (the calendar has no
        # century rule, so 2100 is a leap year there and not in datetime).
        origin = datetime.datetime(1901, 1, 1)
        last = datetime.datetime(2100, 2, 28)
        days = (last - origin).days
        lines, want = [], []
        for n in range(days + 1):
            for h in (0, 6, 17):
                t = 1.0 + n + h / 24.0
                dt = origin + datetime.timedelta(days=n, hours=h)
                lines.append("%.10f 3" % t)
                want.append("%d %d %d %d %d" % (dt.year, dt.month, dt.day, h, dt.timetuple().tm_yday))
        with tempfile.TemporaryDirectory() as d:
            got, err, rc = run(d, ["calendar"], stdin="\n".join(lines) + "\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(len(got), len(want))
        for g, w, l in zip(got, want, lines):
            self.assertEqual(g, w, l)
        # 29 February 2100 exists in this calendar.
        n = (last - origin).days + 1
        with tempfile.TemporaryDirectory() as d:
            got, err, rc = run(d, ["calendar"], stdin="%.1f 3\n" % (1.0 + n))
        self.assertEqual(got, ["2100 2 29 0 60"])

    def test_unsupported_flag(self):
        with tempfile.TemporaryDirectory() as d:
            got, err, rc = run(d, ["calendar"], stdin="10.0 4\n")
        self.assertEqual(rc, 1)
        self.assertEqual(free(got), free(["", "error in forday - unsupported yrflag value", ""]))
        # The cause the log gives, then the stop text.
        self.assertEqual(err, "error in forday - unsupported yrflag value\n(forday)\n")


if __name__ == "__main__":
    unittest.main()
