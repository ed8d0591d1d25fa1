"""quormproc end to end through quormproc_meta (the same main program with
the metafile workstation): full decks and a table of deck and archive
variants, the program's own log lines compared line by line with the map
sequence each deck asks for, frame advances against the pictures of the
metafile, stop text and status."""
import os
import re
import unittest

import example as ex
import fixtures as fx
from qp_run import DATE_INST, DATE_MEAN, IDM, JDM, KDM, THETAS, QuormCase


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
            # A line palette where its ranges differ: the stream function's
            # +-15.5 intervals, the components' 0, 0.
            for kpalet in (0, 4) if name in ("bsfqq alone", "negative threshold") else (4,):
                with self.subTest(name, kpalet=kpalet):
                    self.full(kpalet=kpalet, surface=ex.surface_items(barotropic=b))
        for mthrsh in (-8.0, 0.0, 12.0):
            with self.subTest(mthrsh=mthrsh):
                # The archive has no ice: constant fields, interval 0; the
                # automatic palette centre is then 0, the range 0 to 0.
                r, _ = self.full(surface=ex.surface_items(mthrsh=mthrsh, ice=0.0))
                at = r.out.index("blkinr: icvqq  =     0.0000")
                panel = [ln for ln in r.out[at:] if "qlo,qhi,qq" in ln][0]
                self.assertEqual(panel.split()[-3:], ["0.000", "0.000", "0.000"])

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
        # A single step has no interval between records: half interval 0.
        self.archive(artype="mean", times=times, yrflag=0, nstep=1)
        self.full(artype="mean", date=" mean:  10.042- 20.042 [21.5Q] ")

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
                r, seq = self.full(groups=groups)
        # The kl errors end the groups and the run goes on to the end.
        r, _ = self.full(groups=[("kf", 2), ("kl", 4)])
        self.assertIn("error - kl larger than kdm", r.out)

    def test_layer_maps_do_not_depend_on_the_layers_drawn_before(self):
        # A layer's fields are read when its maps first need them, and its
        # vertical velocity is built from the layers above it: drawn alone,
        # after the layers above, after a group of its own, or before the
        # layers above it, every map of the layer is the same (its range,
        # where the range lies, its label texts).
        self.archive()
        g = ex.group_items

        def w_block(out, n):
            starts = [i for i, ln in enumerate(out) if " w.veloc " in ln]
            self.assertGreaterEqual(len(starts), n)
            at = starts[n - 1]
            end = next(i for i in range(at, len(out)) if out[i].startswith("textm = "))
            return out[at:end + 1]

        def maps_of(out, k):
            # Per map of layer k: its title, the range line before it, its label texts.
            sig = " horiz. map: sig=%5.2f " % THETAS[k - 1]
            maps, last_min = [], None
            for n, ln in enumerate(out):
                if ln.startswith("min "):
                    last_min = ln
                if ln.startswith(" horiz. map: "):
                    if ln.startswith(sig):
                        texts = []
                        for nxt in out[n + 1:]:
                            if nxt.startswith((" horiz. map: ", " frame advance")):
                                break
                            if nxt.startswith(("textc", "textm", "cu ")):
                                texts.append(nxt)
                        maps.append((ln, last_min, tuple(texts)))
                    last_min = None
            return maps

        # Drawn alone, without the barotropic stream function: the maps
        # before a layer's first reader leave what its units take unchanged.
        no_strmf = ex.surface_items(barotropic=(("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", -1.0)))
        alone, _ = self.full(surface=no_strmf, groups=g(3, 3, ntracr=1) + [("kf", 0)])
        after, _ = self.full(groups=g(1, 3, ntracr=1) + [("kf", 0)])
        twice, _ = self.full(groups=g(2, 2, ntracr=1) + g(3, 3, ntracr=1) + [("kf", 0)])
        upward, _ = self.full(groups=g(3, 3, ntracr=1) + g(1, 2, ntracr=1) + [("kf", 0)])
        block = w_block(alone.out, 1)
        self.assertRegex(block[-1], r"^textm = \"-?[0-9]")
        self.assertEqual(block, w_block(after.out, 3))
        self.assertEqual(block, w_block(twice.out, 2))
        self.assertEqual(block, w_block(upward.out, 1))
        maps = maps_of(alone.out, 3)
        self.assertGreaterEqual(len(maps), 9)
        self.assertGreaterEqual(sum(1 for m in maps if m[1]), 7)
        for run in (after, twice, upward):
            self.assertEqual(maps, maps_of(run.out, 3))
        self.assertEqual(maps_of(after.out, 2), maps_of(upward.out, 2))
        self.assertEqual(maps_of(after.out, 1), maps_of(upward.out, 1))

    def test_one_layer_archive_has_no_sections(self):
        # A one-layer archive has no sections whatever CROSS_LABEL holds.
        self.archive(layers_written=1)
        self.full(env={"CROSS_LABEL": None}, kkin=1, groups=ex.group_items(1, 1, ntracr=1) + [("kf", 0)])

    def test_packed_archive(self):
        ex.write_example_packed(os.path.join(self.d, "archv.packed"), IDM, JDM, KDM, ntracr=1)
        r, _ = self.full(archive="archv.packed")
        self.assertTrue(any(ln.startswith("unpakk ") for ln in r.out))

    def test_bathymetry_mismatch_warning_for_archt(self):
        # One sea point that is land in the archive (no height, no water)
        # and one land point with a height: under a name holding "archt"
        # both are counted and the run goes on.
        def override(name, layer, i, j):
            if name in ("srfhgt", "thknss") and (i, j) == (5, 5):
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


if __name__ == "__main__":
    unittest.main()
