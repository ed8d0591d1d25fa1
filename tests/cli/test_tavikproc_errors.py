"""tavikproc's error stops: each with its message on the log, a non-zero
status, and every picture drawn before it kept in the metafile."""
import os
import unittest

import example as ex
import fixtures as fx
from tv_run import IDM, JDM, KDM, TRACER, TavikCase


def deck(head=None, items=None, kpalet=4):
    h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
    h.update(head or {})
    lines = ex.tavik_deck_head("tavik.pk", **h)
    if items is None:
        items = ex.tavik_surface_items() + ex.group_items(1, 1, ntracr=len(h["tracers"])) + [("kf", 0)]
    return lines + ex.deck_body(h.get("kpalet", kpalet), items)


class DeckHead(TavikCase):
    """Checked before anything is allocated or read: no workstation, no picture."""

    def test_head_errors(self):
        cases = [
            ("wrong idm", dict(idm=IDM + 1), "error - wrong idm or jdm (should be:", None),
            ("kdm 0", dict(kdm=0), "error - kdm must be between 1 and 99", None),
            ("kdm 100", dict(kdm=100), "error - kdm must be between 1 and 99", None),
            ("kdm 2^30", dict(kdm=2 ** 30), "error - kdm must be between 1 and 99, kdm = 1073741824", None),
            ("kdm 2^31-1", dict(kdm=2 ** 31 - 1), "error - kdm must be between 1 and 99, kdm = 2147483647", None),
            ("kdm -2^31", dict(kdm=-2 ** 31), "error - kdm must be between 1 and 99, kdm = -2147483648", None),
            ("kpalet 9", dict(kpalet=9), "error - illegal kpalet", "blkini: i_th   =     3"),
            ("kpalet -1", dict(kpalet=-1, baclin=0), "error - illegal kpalet", "blkini: i_th   =     3"),
            ("iorign 0", dict(iorign=0), "error - [ij]orign must be positive", "extracting i ="),
            ("jorign 0", dict(jorign=0), "error - [ij]orign must be positive", "extracting i ="),
            ("idmp -1", dict(idmp=-1), "error - idmp and jdmp must not be negative", "blkini: jdmp"),
            ("jdmp -5", dict(jdmp=-5), "error - idmp and jdmp must not be negative", "blkini: jdmp"),
            ("2 by 12", dict(idmp=2), "error - the sub-domain must be at least 3 by 3 points", None),
            ("12 by 2", dict(jdmp=2), "error - the sub-domain must be at least 3 by 3 points", None),
            ("rows beyond the fold", dict(jorign=12, jdmp=12), "error - sub-domain not inside the full domain", None),
            ("origin beyond the fold", dict(jorign=30, jdmp=3), "error - sub-domain not inside the full domain",
             None),
            ("loclab 0", dict(loclab=0), "error - unknown loclab = ", " chrsiz = "),
            ("loclab 5", dict(loclab=5), "error - unknown loclab = ", " chrsiz = "),
            ("tracer format", dict(tracers=(("t", "x6.2", "u", "name"),)), "error - tracer", ' format = "x6.2"'),
            ("tracer format width", dict(tracers=(("t", "f11.2", "u", "name"),)), "error - tracer", None),
            ("tracer format f10.10", dict(tracers=(("t", "f10.10", "u", "name"),)),
             "that can write a number: f10.10 (decimals not below the width)", None),
            ("tracer format e1.0", dict(tracers=(("t", "e1.0", "u", "name"),)), ": e1.0 (no decimals)", None),
            ("tracer format g5.1", dict(tracers=(("t", "g5.1", "u", "name"),)),
             ": g5.1 (too narrow for its decimals and exponent)", None),
            ("jorign -2^31", dict(jorign=-2 ** 31), "error - [ij]orign must be positive", "extracting i ="),
            ("jorign 2^31-1", dict(jorign=2 ** 31 - 1), "error - sub-domain not inside the full domain", None),
            ("iorign 2^31-1", dict(iorign=2 ** 31 - 1), "error - sub-domain not inside the full domain", None),
            ("jdmp 2^31-1", dict(jdmp=2 ** 31 - 1), "error - sub-domain not inside the full domain", None),
            ("columns past the grid", dict(iorign=3, idmp=15), "error - sub-domain not inside the full domain",
             "sub-domain assumed to be non-periodic"),
        ]
        for name, head, message, before in cases:
            with self.subTest(name):
                r = self.run_deck(deck(head))
                self.assert_stop(r, message, frames=0)
                self.assertFalse(os.path.exists(os.path.join(self.d, "gmeta")) and r.frames() > 0)
                n = [i for i, ln in enumerate(r.out) if message in ln][0]
                if before:
                    self.assertTrue(any(before in ln for ln in r.out[:n]), before)
                if "3 by 3" in message:
                    # Said on standard error too: the log's line.
                    self.assertEqual([" " + ln for ln in r.err.splitlines()[-1:]], [r.out[n]])
                os.path.exists(os.path.join(self.d, "gmeta")) and os.remove(os.path.join(self.d, "gmeta"))

    def test_tracer_count(self):
        for count in (100, -1):
            with self.subTest(count):
                lines = deck({"tracers": ()})
                lines[4] = ex.deck_line(count, "ntracr")
                self.assert_stop(self.run_deck(lines), "error - ntracr must be between 0 and 99", frames=0)

    def test_wrong_name_and_early_end(self):
        lines = deck()
        lines[6] = lines[6].replace("'idm   '", "'jdm   '")
        r = self.run_deck(lines)
        self.assert_stop(r, "error in blkini - input jdm    but should be idm")
        self.assertIn("blkini: jdm    =    16", r.out)
        r = self.run_deck(deck()[:12])
        self.assertNotEqual(r.rc, 0)


class Archive(TavikCase):
    """The archive and its checks against the bathymetry."""

    def test_sea_point_land_in_the_archive(self):
        # No height and no water in any layer (a height missing over water
        # is a data void, see test_hostile_inputs).
        self.archive(override=lambda t, k, i, j: fx.SPVAL if t in ("srfht", "dp") and (i, j) == (5, 5) else None)
        r = self.run_deck(deck())
        self.assert_stop(r, "error - wrong bathymetry for this archive file", frames=0)
        self.assertEqual(r.numbers(" number of topo sea  mismatches = "), [1.0])

    def test_missing_layer_truncated_and_missing_archive(self):
        self.archive(kdm=2)
        r = self.run_deck(deck())
        self.assert_stop(r, "error in getdtm - layer  3 does not exist (kk=  3)", frames=0)
        recs = ex.older_example_records(IDM, JDM, KDM)
        ex.write_older_example(os.path.join(self.d, "tavik.pk"), records=recs[:10])
        r = self.run_deck(deck())
        self.assertNotEqual(r.rc, 0)
        self.assertEqual(r.stop_text(), "(e-o-f)")
        os.remove(os.path.join(self.d, "tavik.pk"))
        self.assertNotEqual(self.run_deck(deck()).rc, 0)

    def test_sea_point_without_water(self):
        # With mthin, a sea point of the bathymetry whose layers are all
        # empty stops the run, graphics closed: the metafile is whole.
        self.archive(override=lambda t, k, i, j: 0.0 if t == "dp" and (i, j) == (7, 5) else None)
        r = self.run_deck(deck({"mthin": 1}))
        self.assert_stop(r, "error - subregion point i,j =    7    5 is sea in the bathymetry but land in the archive",
                         frames=0)
        self.assertEqual(r.stop_text(), "error - subregion point i,j =    7    5 is sea in the bathymetry but land in the archive")
        # Without mthin the same archive draws.
        self.assertEqual(self.run_deck(deck()).rc, 0)


class WhileDrawing(TavikCase):
    """Stops after the workstation is open keep every picture drawn."""

    def test_stops_keep_the_pictures(self):
        arrows = ex.tavik_surface_items(mthrsh=10.0)
        cases = [
            ("yrflag 4", dict(yrflag=4), None, "error in forday - unsupported yrflag value", "(forday)"),
            ("i_th 0 at the mixed-layer arrows", dict(i_th=0), arrows, "error - i_th must be at least 1",
             "error - i_th must be at least 1 for velocity arrows, i_th = 0"),
            ("i_th -2 at the barotropic arrows", dict(i_th=-2),
             ex.tavik_surface_items(barotropic=(("bspdqq", 0.0), ("bthrsh", 5.0), ("bsfqq", -1.0))),
             "error - i_th must be at least 1", "error - i_th must be at least 1 for velocity arrows, i_th = -2"),
            ("wrong name", {}, [("botqq", 0.0), ("empqq", 0.0)], "error in blkinr - input empqq  but should be flxqq",
             "error in blkinr - input empqq  but should be flxqq"),
        ]
        for name, head, items, message, stop in cases:
            with self.subTest(name):
                r = self.run_deck(deck(head, items))
                self.assert_stop(r, message)
                self.assertEqual(r.stop_text(), stop)
                # A partly drawn frame is kept as a picture of its own.
                self.assertIn(r.frames() - len(r.advances()), (0, 1))
                if "i_th" in name:
                    self.assertGreater(r.frames(), 0)

    def test_levels_that_fall_together(self):
        # A layer temperature of large values: the automatic interval,
        # clamped to the map's bounds, gives levels that 32-bit reals cannot
        # tell apart. Refused naming the map before CONPACK sees them.
        self.archive(override=lambda t, k, i, j: 1.0e7 + 1.0e5 * i if (t, k) == ("temp", 2) else None)
        items = ex.tavik_surface_items() + ex.group_items(2, 2, ntracr=1) + [("kf", 0)]
        r = self.run_deck(deck(items=items))
        self.assert_stop(r, 'error - contour levels of "sig=26.00  temp')
        self.assertTrue(r.stop_text().startswith('error - contour levels of "sig=26.00  temp'), r.err)
        self.assertNotIn("CPCLAM", "\n".join(r.out) + r.err)
        self.assertGreater(r.frames(), 0)
        self.assertIn(r.frames() - len(r.advances()), (0, 1))


class PaletteFile(TavikCase):
    """tavikproc has no palette 20: whatever PALETTE names, the run draws
    the maps and sections of the run without it, its log the same but for
    the palette-size lines of the section panels."""

    def test_palette_file_no_map_uses(self):
        sections = ex.section_lines(ex.section_items(kpalet=-4, isecs=(8,), jsecs=(6,)))
        run_deck = deck() + sections

        def run(env):
            r = self.run_deck(run_deck, env=dict(env, CROSS_LABEL=None))
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                return r, f.read()

        reference, pictures = run({})
        self.assertEqual((reference.rc, reference.stop_text()), (0, "(normal)"), reference.err)
        bad = os.path.join(self.d, "bad.pal")
        fx.write_text(bad, ["0 0 0", "1e40 0 0"])
        for name, path, count in (("missing", "missing.pal", 0), ("a line not a colour", bad, 2)):
            with self.subTest(name):
                r, got = run({"PALETTE": path})
                self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"), r.err)
                counts = [ln for ln in r.out if ln.startswith(" cntrs(20) = ")]
                self.assertTrue(counts)
                self.assertEqual(set(counts), {" cntrs(20) =  %d" % count})
                self.assertEqual([ln for ln in r.out if ln not in counts], reference.out)
                self.assertEqual(got, pictures)


class TracerFormats(TavikCase):
    def test_integer_tracer_format(self):
        # An I format writes the tracer map's interval and range rounded:
        # the run draws what the model says.
        for form in ("i5", "I3"):
            with self.subTest(form):
                r, _ = self.full(tracers=(("tracer", form, " mg/l", "passive tracer"),))
                self.assertIn('("ci ",%-8s,1x," mg/l")' % form, r.out)


if __name__ == "__main__":
    unittest.main()
