"""tavikproc end to end through tavikproc_meta: the log of whole decks
against the program's map sequence (tv_model), the frame advances against
the metafile's pictures, the stop text and the status, for a table of deck
and archive variants; the derived fields seen through the log."""
import math
import os
import unittest

import example as ex
import fixtures as fx
from tv_run import IDM, JDM, KDM, NORMAL, THETAS, TRACER, TavikCase

EVERY_KIND = (ex.group_items(-1, -2, ntracr=1) + ex.group_items(3, 3, ntracr=1, velocity=(("vthrsh", -10.0),))
              + [("kf", 0)])


def surface(**kw):
    return ex.tavik_surface_items(**kw)


def group(kf, kl, ntracr=1, **kw):
    return ex.group_items(kf, kl, ntracr=ntracr, **kw)


class FullDeck(TavikCase):

    def test_every_map_kind(self):
        # Automatic intervals everywhere; barotropic components, mixed-layer
        # arrows, a group by layer number with speed and arrows, one by
        # density with components.
        r, seq = self.full(groups=EVERY_KIND)
        self.assertEqual(seq.frames, 16)
        # The island of the basin is submerged in the sections' bathymetry copy.
        self.assertIn("      9 island points submerged", r.out)

    def test_maps_then_sections(self):
        # Without CROSS_LABEL=NONE a run with layers goes on to the sections
        # after its maps and ends "(normal)".
        r, _ = self.full(env={"CROSS_LABEL": None}, sections=ex.section_items(isecs=(8,), jsecs=(6,)))
        self.assertEqual(r.stop_text(), "(normal)")

    def test_layer_maps_do_not_depend_on_the_layers_drawn_before(self):
        # The reader holds the layers below the first back and reads one
        # again when a map first needs it; the vertical velocity is built
        # from the layers above. Drawn alone, after the layers above, or
        # before them, every map of the deepest layer is the same: its range
        # and where it lies, its interval line.
        def maps_of(out, k):
            sig = " horiz. map: sig=%5.2f " % THETAS[k - 1]
            maps, ranges = [], []
            for n, ln in enumerate(out):
                if ln.startswith("min "):
                    ranges.append(ln)
                if ln.startswith(" horiz. map: "):
                    if ln.startswith(sig):
                        after = next((x for x in out[n + 1:] if "fflo,ffhi,qq" in x), "")
                        maps.append((ln, tuple(ranges), after))
                    ranges = []
            return maps

        g = group
        no_strmf = surface(barotropic=(("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", -1.0)))
        alone, _ = self.full(surface=no_strmf, groups=g(KDM, KDM) + [("kf", 0)])
        after, _ = self.full(groups=g(1, KDM) + [("kf", 0)])
        upward, _ = self.full(groups=g(KDM, KDM) + g(1, KDM - 1) + [("kf", 0)])
        maps = maps_of(alone.out, KDM)
        self.assertGreaterEqual(len(maps), 9)
        self.assertGreaterEqual(sum(1 for m in maps if m[1]), 7)
        self.assertTrue(any(" w.veloc " in m[0] and m[1] for m in maps))
        for run in (after, upward):
            self.assertEqual(maps, maps_of(run.out, KDM))
        for k in range(1, KDM):
            self.assertEqual(maps_of(after.out, k), maps_of(upward.out, k))

    def test_single_layer_ends_without_the_sections_line(self):
        self.archive(kdm=1)
        self.full(head={"kdm": 1}, kk=1, env={"CROSS_LABEL": None}, groups=group(1, 1) + [("kf", 0)])


class Variants(TavikCase):
    """Deck and archive variants from the edge cases: each a whole run
    checked against the model."""

    def test_deck_variants(self):
        cases = {
            "no tracer line": dict(head={"tracer_form": False, "tracers": ()}),
            "ntracr 0": dict(head={"tracers": ()}),
            "baclin 1": dict(baclin=1),
            "baclin 0": dict(baclin=0),
            "bsfqq alone": dict(surface=surface(barotropic=(("bsfqq", 0.0),))),
            "bspdqq 5 with centre, arrows": dict(surface=surface(barotropic=(("bspdqq", 5.0), ("bthrsh", 10.0),
                                                                            ("bsfqq", 2.0))),
                                                 centres={"bspdqq": "1.5", "bsfqq": "-3.0"}),
            "bthrsh 0, mthrsh -20": dict(surface=surface(barotropic=(("bspdqq", -1.0), ("bthrsh", 0.0),
                                                                    ("bsfqq", -1.0)), mthrsh=-20.0)),
            "mthrsh 0": dict(surface=surface(mthrsh=0.0)),
            "kpalet 0": dict(head={"kpalet": 0}, surface=surface(value=5.0)),
            "kpalet 4, intervals and centres": dict(surface=surface(value=2.0),
                                                    groups=group(-1, 1, value=0.5, velocity=(("spdqq", 3.0),
                                                                                          ("vthrsh", 0.0)),
                                                                 vertical=(("wvelqq", 5.0), ("infqq", 20.0)))
                                                    + [("kf", 0)],
                                                    centres={"botqq": "100", "sshqq": "-1", "temqq": "12"}),
            "kpalet 8": dict(head={"kpalet": 8}),
            "mthin 1": dict(head={"mthin": 1}),
            "mthin 2": dict(head={"mthin": 2}),
            "smooth": dict(head={"smooth": 1}),
            "smooth and mthin 2": dict(head={"smooth": 1, "mthin": 2}),
            "yrflag -1": dict(head={"yrflag": -1}, date="  model day:37256.00   [21.5T] "),
            "yrflag 0": dict(head={"yrflag": 0}, date="  year 103.49 (Jul 12) [21.5T] "),
            "yrflag 1": dict(head={"yrflag": 1}, date="  year 101.79 (Nov 01) [21.5T] "),
            "yrflag 2": dict(head={"yrflag": 2}, date="  year 101.79 (Oct 17) [21.5T] "),
            "iexpt 7": dict(head={"iexpt": 7}, date="   Jan 01, 2003  00Z   [00.7T] "),
            "iexpt 1234": dict(head={"iexpt": 1234}, date="   Jan 01, 2003  00Z   [**.4T] "),
            "groups of both signs": dict(groups=group(3, -3, velocity=(("vthrsh", 0.0),),
                                                      vertical=(("infqq", 0.0),))
                                         + group(-2, 3, velocity=(("spdqq", -1.0), ("vthrsh", -5.0)),
                                                 vertical=(("wvelqq", -200.0), ("infqq", -1.0)))
                                         + [("kf", 0)]),
            "kl larger than kdm": dict(groups=[("kf", 1), ("kl", 4)]),
            "kl smaller than kf": dict(groups=group(1, 1) + [("kf", 3), ("kl", -2)]),
            "first group 0": dict(groups=[("kf", 0)]),
            "nperfr 1": dict(nperfr=1),
            "nperfr 9": dict(nperfr=9),
            "loclab 1": dict(head={"loclab": 1}),
            "sub-domain": dict(head={"iorign": 3, "jorign": 2, "idmp": 12, "jdmp": 9},
                               ranges=["sub-domain longitude range =   -59.00  -53.50",
                                       "sub-domain latitude  range =    10.50   14.50"]),
            "i_th 0 without arrows": dict(head={"i_th": 0}, surface=surface(mthrsh=-10.0),
                                          groups=group(1, 1, velocity=(("vthrsh", -3.0),)) + [("kf", 0)]),
        }
        for name, kw in cases.items():
            with self.subTest(name):
                self.full(**kw)

    def test_tracer_formats_and_units(self):
        # A tracer with its units after the number, formats built at run
        # time: the lower-case item and an E item.
        tracers = (TRACER, ("dye", "E10.3", "kg", "a dye with a long name" + "x" * 40))
        self.full(head={"tracers": tracers}, groups=group(-1, 2, ntracr=2, value=0.2) + [("kf", 0)],
                  centres={"trcqq": "1.0"})

    def test_periodic_sub_domain(self):
        # Longitudes 25 degrees apart: 14 steps span exactly 350 degrees, not
        # periodic. 26 degrees apart a sub-domain of 16 columns from the second
        # spans 364 degrees: periodic, and it may run past the last column (on
        # from the first, its longitudes continued by 360 degrees).
        fx.write_grid(self.d, IDM, JDM, fields=fx.uniform_grid_fields(IDM, JDM, lon0=0.0, dlon=26.0))
        self.full(head={"iorign": 2}, periodic=True,
                  ranges=["sub-domain longitude range =    26.00  390.00",
                          "sub-domain latitude  range =    10.00   15.50"])

    def test_huge_value_at_a_sea_point(self):
        self.archive(override=lambda t, k, i, j: 1.0e10 if (t, k, i, j) == ("temp", 2, 6, 5) else None)
        self.full(head={"smooth": 1, "mthin": 1})


class DerivedFields(TavikCase):
    """The derived fields as their log lines show them."""

    def test_units_and_the_fields_the_archive_lacks(self):
        r, _ = self.full(surface=surface(mthrsh=-10.0, ice=0.0))
        # Sea-surface height in cm: the gyres' 45 cm.
        amn, amx, _ = r.numbers(" srfht = ")
        self.assertTrue(-45.01 < amn < -30.0 and 30.0 < amx < 45.01, (amn, amx))
        # No fluxes and no ice in the older archive: trends, E-P and ice are 0.
        for text in (" surflx= ", " ttrend= ", " strend= ", "   emnp= ", " covice = ", " thkice = "):
            self.assertEqual(r.numbers(text)[:2], [0.0, 0.0], text)

    def test_baclin_keeps_the_layers_baroclinic_but_not_the_mixed_layer(self):
        items = surface(mthrsh=-10.0)
        groups = group(1, 1, velocity=(("vthrsh", -10.0),)) + [("kf", 0)]
        total, _ = self.full(surface=items, groups=groups, baclin=0)
        bcl, _ = self.full(surface=items, groups=groups, baclin=1)
        self.assertEqual(total.numbers(" u-mix  = "), bcl.numbers(" u-mix  = "))
        self.assertNotEqual(total.numbers(" u-vel  = "), bcl.numbers(" u-vel  = "))

    def test_thin_vanishing_layers_and_zero_divisors(self):
        # A coastal strip where layers 2 and 3 thin out to nothing, one sea
        # point with an empty first layer, one with a first-layer salinity
        # of 0: no NaN reaches the log, trends and E-P are 0.
        def coast(t, k, i, j):
            if t == "dp" and k >= 2 and i <= 5:
                return 0.0 if i <= 4 else 0.004 * 9806.0
            if t == "dp" and k == 1 and (i, j) == (8, 4):
                return 0.0
            if t == "saln" and k == 1 and (i, j) == (9, 6):
                return 0.0
            return None
        self.archive(override=coast)
        for head in ({"mthin": 0}, {"mthin": 0, "smooth": 1}):
            with self.subTest(str(head)):
                r, _ = self.full(head=head, surface=surface(mthrsh=-10.0), groups=EVERY_KIND)
                for text in (" ttrend= ", " strend= ", "   emnp= "):
                    self.assertEqual(r.numbers(text)[:2], [0.0, 0.0], text)

    def test_barotropic_flow_beside_a_coast_on_the_last_column_and_top_row(self):
        # A world of 13 by 16 points with land on its edges, so that the
        # plot grid's last column and top row, where the archive holds no
        # value, are coast faces of the sea beside them: they carry no flow,
        # and every sea point has its speed and components. The flow slows
        # towards the north-east corner, so that the least speed and
        # components lie beside both. The log's range lines against the
        # fields worked out here (to the packing's resolution).
        ni, nj = 13, 16
        f32 = fx.f32

        def depth(i, j):
            return 0.0 if i in (1, ni) or j in (1, nj) else 1000.0 + 50.0 * i

        def ub(i, j):  # the velocities on the plot grid, m/s; none beyond it
            return f32(0.06 - 0.002 * i - 0.0011 * j) if i < ni and j < nj and depth(i, j) > 0.0 else 0.0

        def vb(i, j):
            return f32(0.05 - 0.0013 * i - 0.002 * j) if i < ni and j < nj and depth(i, j) > 0.0 else 0.0

        fx.write_grid(self.d, ni, nj, fields=fx.uniform_grid_fields(ni, nj))
        fx.write_depth(self.d, ni, nj, depth)
        fx.write_mask(self.d, ni, nj, lambda i, j: 1.0 if depth(i, j) > 0.0 else 0.0)
        self.archive(idm=ni, jdm=nj, override=lambda t, k, i, j: (
            0.0 if depth(i, j) <= 0.0 else {"ubaro": ub(i, j), "vbaro": vb(i, j)}.get(t)))
        deck = ex.tavik_deck_head("tavik.pk", tracers=(), idm=ni, jdm=nj, kdm=KDM) + \
            ex.deck_body(4, ex.tavik_surface_items() + [("kf", 0)])
        r = self.run_deck(deck)
        self.assertEqual(r.rc, 0, r.err[-500:])

        def face(a, b):
            return f32(a + b)

        sea = [(i, j) for i in range(1, ni) for j in range(1, nj) if depth(i, j) > 0.0]
        fields = {
            " bspeed = ": {(i, j): f32(50.0 * math.sqrt(f32(f32(face(ub(i, j), ub(i + 1, j)) ** 2) + f32(
                face(vb(i, j), vb(i, j + 1)) ** 2)))) for i, j in sea},
            " u-bvel = ": {(i, j): f32(50.0 * face(ub(i, j), ub(i + 1, j))) for i, j in sea},
            " v-bvel = ": {(i, j): f32(50.0 * face(vb(i, j), vb(i, j + 1))) for i, j in sea},
        }
        for text, field in fields.items():
            with self.subTest(text):
                # The first point (i before j) that holds each extreme.
                order = sorted(field)
                lo = min(order, key=lambda p: field[p])
                hi = max(order, key=lambda p: (field[p], -order.index(p)))
                at = r.out.index(next(ln for ln in r.out if ln.startswith(text)))
                scan = r.out[at - 1].split()
                self.assertEqual(scan[0], "min", r.out[at - 1])
                self.assertEqual((int(scan[3]), int(scan[4])), lo, r.out[at - 1])
                self.assertEqual((int(scan[8]), int(scan[9])), hi, r.out[at - 1])
                amn, amx, _ = r.numbers(text)
                self.assertAlmostEqual(amn, field[lo], delta=2e-3)
                self.assertAlmostEqual(amx, field[hi], delta=2e-3)
                self.assertTrue(lo[0] == ni - 1 or lo[1] == nj - 1, lo)  # beside the last column or top row


if __name__ == "__main__":
    unittest.main()
