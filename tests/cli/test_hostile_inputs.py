"""Hostile model input to the archive plot program: array archives, packed
archives and the grid, each a table of damaged files. Each case: status 1,
its message, no GKS error line, no sanitizer report, and no picture (the
files are read before the first map)."""
import math
import os
import re
import shutil
import struct
import subprocess
import unittest

import example as ex
import fixtures as fx
from hostile import SANITIZER, HostileCase, full_deck
from qp_run import BUILD, IDM, JDM, KDM, META, TRACER

TAVIK = os.path.join(BUILD, "plot", "tavikproc_meta")

SEA = fx.example_depth(IDM, JDM)

TRACER2 = ("tracer2", "f6.2", " mg/l", "second tracer")


def drawn_pictures(d):
    """The pictures of the metafile in d as drawn (its bytes may differ
    where nothing drawn does)."""
    return subprocess.run(["ctrans", "-d", "ps.color", "gmeta"], cwd=d, capture_output=True, check=True).stdout


# A sea point of the example basin, away from every edge and the island.
SEA_I, SEA_J = 4, 3


class ArchiveTest(HostileCase):
    def test_array_archive(self):
        self.assertGreater(fx.example_depth(IDM, JDM)(SEA_I, SEA_J), 0.0)

        def nonfinite(name, layer, value):
            def mut():
                recs = ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM)
                n = [(r.name.strip(), r.layer) for r in recs].index((name, layer)) + 1
                fx.poke(os.path.join(self.d, "archv.case.a"), IDM, JDM, n, SEA_I, SEA_J, value)
            return mut

        def finite_message(name):
            return (r"(?m)^ ?error - \.a file not consistent: record %s +holds a value that is not a finite number"
                    % name)

        def one_layer():
            ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM, layers_written=1)

        two = full_deck(tracers=(TRACER, TRACER2))
        cases = [
            # A NaN is no minimum or maximum and passes the range check:
            # refused as a range mismatch is, naming the record.
            ("NaN in a layer's temperature", nonfinite("temp", 2, math.nan), full_deck(), finite_message("temp")),
            ("NaN in the barotropic velocity", nonfinite("u_btrop", 0, math.nan), full_deck(),
             finite_message("u_btrop")),
            ("NaN in the first tracer", nonfinite("tracer", 1, math.nan), full_deck(), finite_message("tracer")),
            # An infinity is the record's minimum or maximum: the range check.
            ("infinity in the sea-surface height", nonfinite("srfhgt", 0, math.inf), full_deck(),
             r"(?m)^error - \.a and \.b files not consistent:\n\.a,\.b min = .*\n\.a,\.b max = +Infinity"),
            ("minus infinity in the first tracer", nonfinite("tracer", 1, -math.inf), full_deck(),
             r"(?m)^error - \.a and \.b files not consistent:\n\.a,\.b min = +-Infinity"),
            # The header ends among the tracers of its only layer, before
            # the second tracer the deck asks for: no maps from zeros.
            ("header ends among the tracers", one_layer, two,
             r"(?m)^ error in getdat - fewer tracers than requested"),
        ]
        for name, mut, deck, message in cases:
            with self.subTest(name):
                mut()
                r = self.hostile(deck)
                self.check_stop(r, message, frames=0, on="log")


class VoidAtSeaTest(HostileCase):
    """A data void (2^100) at a sea point of a field that the maps draw is
    no value there: it enters no range and no interval, and the point is
    left unfilled, as land is. Each case: the run draws what the reference
    run draws and ends normally, every range line of the log stays within
    the fields' values, no GKS error line, no sanitizer report."""

    HUGE = re.compile(r"[0-9][eE]\+(2[0-9]|3[0-9])")

    def check_normal(self, r, frames, warning=None):
        """A normal end, the warning line (a regular expression) when given,
        no range or label of the log beyond 1e20 (the packed archive's own
        echo of a field's base and scale aside), no GKS error line, no
        sanitizer report, and the pictures of the reference run."""
        self.assertEqual(r.rc, 0, r.err[-2000:])
        self.assertIn("(normal", r.err)
        if warning:
            self.assertTrue(any(re.fullmatch(warning, ln) for ln in r.out),
                            [ln for ln in r.out if "warning" in ln])
        own = [ln for ln in r.out if not ln.startswith(" ::")]
        self.assertEqual([ln for ln in own if self.HUGE.search(ln)], [])
        self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
        self.assertIsNone(SANITIZER.search(r.err), r.err[-3000:])
        self.assertEqual(r.frames(), frames)

    def test_void_at_sea(self):
        self.archive()
        frames = {}
        for smooth in (0, 1):
            reference = self.hostile(full_deck(smooth=smooth))
            self.assertEqual(reference.rc, 0, reference.err)
            self.assertIsNone(self.HUGE.search("\n".join(reference.out)))
            frames[smooth] = reference.frames()
        cases = [
            ("layer temperature", [("temp", 2)]),
            ("layer salinity and density", [("salin", 1), ("density", 1)]),
            ("tracer of the bottom layer", [("tracer", 3)]),
            ("Montgomery potential (and the pressure map built from it)", [("montg1", 0)]),
            ("mixed-layer temperature and salinity", [("tmix", 0), ("smix", 0)]),
            ("steric height", [("steric", 0)]),
            # Scaled fields, and the trends derived from them.
            ("boundary- and mixed-layer depths", [("bl_dpth", 0), ("mix_dpth", 0)]),
            ("surface heat and salt fluxes", [("surflx", 0), ("salflx", 0)]),
            # The array-file reader reads a void thickness as 0 (test_void_kept_at_sea: the packed archives).
            ("layer thickness", [("thknss", 2)]),
            # The smoothing of the depths and of the mixed-layer transports
            # passes over the void.
            ("boundary- and mixed-layer depths, smoothed", [("bl_dpth", 0), ("mix_dpth", 0)], 1),
            ("mixed-layer depth inside the basin, smoothed", [("mix_dpth", 0)], 1, (7, 5)),
        ]
        for name, fields, *more in cases:
            smooth, (pi, pj) = (more + [0])[0], (more[1:] or [(SEA_I, SEA_J)])[0]
            with self.subTest(name):
                ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM, override=(
                    lambda n, k, i, j, f=fields, at=(pi, pj): fx.SPVAL if (n, k) in f and (i, j) == at else None))
                self.check_normal(self.hostile(full_deck(smooth=smooth)), frames[smooth])

    def test_void_kept_at_sea(self):
        """A void in the sea-surface height, or in a layer thickness where
        the reader keeps it (packed archives of both models), at a sea
        point of both programs: a warning line names the record, the run
        ends normally, and everything built from the void (the height
        maps, interfaces, pressures, vertical velocity, thickness-weighted
        and barotropic transports, mixed layer of the older model) is no
        value there. The archive still holds water at the point, so it is
        no bathymetry mismatch."""
        # Each writer writes its archive with the void (on) or without it.
        def at_point(key):
            return lambda on: (lambda *a: fx.SPVAL if a == key else None) if on else None

        def array(name, layer):
            return lambda on: ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM,
                                                       override=at_point((name, layer, SEA_I, SEA_J))(on))

        def packed(name, layer):
            return lambda on: ex.write_example_packed(os.path.join(self.d, "archv.packed"), IDM, JDM, KDM,
                                                      override=at_point((name, layer, SEA_I, SEA_J))(on))

        def older(target, layer):
            return lambda on: ex.write_older_example(os.path.join(self.d, "tavik.pk"), IDM, JDM, KDM,
                                                     override=at_point((target, layer, SEA_I, SEA_J))(on))

        def tavik_deck(**head):
            h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
            h.update(head)
            items = ex.tavik_surface_items() + ex.group_items(1, 3, ntracr=1) + [("kf", 0)]
            return ex.tavik_deck_head("tavik.pk", **h) + ex.deck_body(4, items)

        height = r"warning - record srfhgt holds the data void at +1 of its sea points: no value there"
        thickness = r"warning - record thknss of layer +%d holds the data void at +1 of its sea points: no value there"
        quorm_packed = full_deck(archive="archv.packed")
        cases = [
            # name, program, archive writer, deck, warning
            ("quormproc, height, array archive", META, array("srfhgt", 0), full_deck(), height),
            ("quormproc, height, packed archive", META, packed("srfhgt", 0), quorm_packed, height),
            ("quormproc, thickness of layer 2", META, packed("thknss", 2), quorm_packed, thickness % 2),
            ("quormproc, thickness of layer 1, smoothed", META, packed("thknss", 1),
             full_deck(archive="archv.packed", smooth=1), thickness % 1),
            ("tavikproc, height", TAVIK, older("srfht", 0), tavik_deck(), height),
            ("tavikproc, thickness of layer 2", TAVIK, older("dp", 2), tavik_deck(), thickness % 2),
            ("tavikproc, thickness of layer 1 (the mixed layer)", TAVIK, older("dp", 1), tavik_deck(),
             thickness % 1),
            ("tavikproc, thickness of layer 2, smoothed", TAVIK, older("dp", 2), tavik_deck(smooth=1),
             thickness % 2),
        ]
        references = {}
        for name, prog, write, deck, warning in cases:
            with self.subTest(name):
                key = (prog, tuple(deck))
                if key not in references:
                    write(False)
                    ref = self.hostile(deck, prog=prog)
                    self.check_normal(ref, ref.frames())
                    self.assertFalse(any("data void" in ln for ln in ref.out))
                    references[key] = ref.frames()
                write(True)
                self.check_normal(self.hostile(deck, prog=prog), references[key], warning)


class ConstantButForRoundingTest(HostileCase):
    """A salinity of 35.0 at every sea point of layer 2, whose thickness
    varies: smoothing and thin-layer averages leave it constant but for
    rounding, as does the transform of a salinity of 35.0 in every layer onto
    the section levels. Each such field is drawn as a constant field is:
    the constant-field line, no fill and no lines, and the run draws every
    picture of the run with the example's own salinity and ends normally.
    A section anomaly of a salinity of 35.0 in every layer (the rounding
    noise of its column means) is constant at the deck's interval too, its
    pictures those of the automatic interval."""

    def test_constant_after_rounding(self):
        def quorm_deck(sections=False, salqq=(0.0, 35.0), **head):
            h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
            h.update(head)
            items = ex.surface_items() + ex.group_items(-2, -2, ntracr=1) + [("kf", 0)]
            deck = ex.deck_head("archv.case.a", **h) + ex.deck_body(h.get("kpalet", 4), items)
            if sections:
                deck += ex.section_lines(ex.section_items(isecs=(8,), jsecs=(6,), salqq=salqq))
            return deck

        def tavik_deck(sections=False, salqq=(0.0, 35.0), **head):
            h = dict(tracers=(), idm=IDM, jdm=JDM, kdm=KDM)
            h.update(head)
            items = ex.tavik_surface_items() + ex.group_items(-2, -2) + [("kf", 0)]
            deck = ex.tavik_deck_head("tavik.pk", **h) + ex.deck_body(h.get("kpalet", 4), items)
            if sections:
                deck += ex.section_lines(ex.section_items(tracers=(), isecs=(8,), jsecs=(6,), salqq=salqq))
            return deck

        def array(layers):
            return lambda on: ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM, override=(
                lambda n, k, i, j: 35.0 if on and n == "salin" and k in layers else None))

        def older(layers):
            return lambda on: ex.write_older_example(os.path.join(self.d, "tavik.pk"), IDM, JDM, KDM, override=(
                lambda t, k, i, j: 35.0 if on and t == "saln" and k in layers and SEA(i, j) > 0.0 else None))

        constant_map = r" field to be contoured is constant \.\.\.  3\.50000E\+01"
        constant_section = "warning - xsecij: field is constant, no colour fill and no contour lines"
        # Each salinity anomaly panel: constant.
        constant_anomaly = r" cross section: salinity\.anom .*\n(?:(?! cross section: ).*\n)*?" + constant_section + "\n"
        every = tuple(range(1, KDM + 1))
        cases = [
            # name, program, archive writer, deck, environment, the lines the run writes (each
            # panel's, for an anomaly), the deck whose pictures the run's equal (or None)
            ("quormproc, smoothed, colour map", META, array((2,)), quorm_deck(smooth=1), {}, constant_map),
            ("quormproc, smoothed, contour lines", META, array((2,)), quorm_deck(smooth=1, kpalet=0), {},
             constant_map),
            ("quormproc, section panels", META, array((1, 2, 3)), quorm_deck(sections=True),
             {"CROSS_LABEL": None}, constant_section),
            ("tavikproc, smoothed, colour map", TAVIK, older((2,)), tavik_deck(smooth=1), {}, constant_map),
            ("tavikproc, smoothed, contour lines", TAVIK, older((2,)), tavik_deck(smooth=1, kpalet=0), {},
             constant_map),
            ("tavikproc, section panels", TAVIK, older((1, 2, 3)), tavik_deck(sections=True),
             {"CROSS_LABEL": None}, constant_section),
            ("quormproc, section anomaly at the deck's interval", META, array(every),
             quorm_deck(sections=True, salqq=(0.1, 0.0)), {"CROSS_LABEL": None}, constant_anomaly,
             quorm_deck(sections=True, salqq=(0.0, 0.0))),
            ("tavikproc, section anomaly at the deck's interval", TAVIK, older(every),
             tavik_deck(sections=True, salqq=(0.1, 0.0)), {"CROSS_LABEL": None}, constant_anomaly,
             tavik_deck(sections=True, salqq=(0.0, 0.0))),
        ]
        for name, prog, write, deck, env, line, *automatic in cases:
            with self.subTest(name):
                write(False)
                reference = self.hostile(deck, env=env, prog=prog)
                self.assertEqual(reference.rc, 0, reference.out[-5:])
                write(True)
                r = self.hostile(deck, env=env, prog=prog)
                self.assertEqual(r.rc, 0, r.out[-5:])
                self.assertIn("(normal", r.err)
                self.assertFalse(any("told apart" in ln for ln in r.out), r.out[-5:])
                log = "\n".join(r.out) + "\n"
                if automatic:
                    # Every salinity anomaly panel, and its pictures as at
                    # the automatic interval.
                    self.assertEqual(len(re.findall(line, log)), log.count("cross section: salinity.anom"), name)
                    self.assertGreater(log.count("cross section: salinity.anom"), 0)
                    drawn = drawn_pictures(self.d)
                    self.assertEqual(self.hostile(automatic[0], env=env, prog=prog).rc, 0)
                    self.assertEqual(drawn, drawn_pictures(self.d))
                else:
                    self.assertTrue(any(re.fullmatch(line, ln) for ln in r.out), name)
                self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
                self.assertIsNone(SANITIZER.search(r.err), r.err[-3000:])
                self.assertEqual(r.frames(), reference.frames())


    def test_few_steps_above_a_value(self):
        """Salinity rising along i by a number of steps of 32-bit reals above
        a value at the sea points. Where the automatic interval keeps its
        levels apart (a step or more at the field's largest magnitude) the
        field is drawn at it: a line map as the deck's own interval draws
        it, a colour map and a section unlike the constant field's. Below a
        step the field is drawn as the constant field is: the constant-field
        line and the constant field's pictures (no level of the contouring
        library's own); so too where the palette's levels reach past a power
        of two, where the steps double. A section anomaly of a constant field (its noise
        within eight steps of the values it was taken from) is constant too. The
        rule is the automatic interval's: a deck interval of a step or more
        draws its levels also over a field of 3 steps, which the contouring
        library itself takes for constant, and so does the step below a
        power of two (64, -64, 1024) over a field below it, whose palette
        levels past it fall together, on a section and on a colour map; a
        line map over a field up to the power (32, 64, 1024) is drawn at
        it too."""
        def ramp(base, steps):
            ulp = math.ulp(fx.f32(base)) * 2.0 ** 29  # the spacing of 32-bit reals at base
            return lambda i, j: fx.f32(fx.f32(base) + round(steps * (i - 3) / (IDM - 5)) * ulp)

        def array(base, steps, layers):
            v = ramp(base, steps)
            ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM, override=(
                lambda n, k, i, j: v(i, j) if n == "salin" and k in layers and SEA(i, j) > 0.0 else None))

        def older(base, steps, layers):
            # Land, and the older grid's row and column beyond the plot grid,
            # hold the base too: the packing then keeps every step.
            v = ramp(base, steps)
            recs = ex.older_example_records(IDM, JDM, KDM, override=(
                lambda t, k, i, j: (v(i, j) if SEA(i, j) > 0.0 else base) if t == "saln" and k in layers else None))
            layer = 0
            for rec, target, _ in recs:
                if target == "saln":
                    layer += 1
                    if layer in layers:
                        rec.values = lambda a, b, orig=rec.values: orig(a, b) or base
            ex.write_older_example(os.path.join(self.d, "tavik.pk"), IDM, JDM, KDM, records=recs)

        # The decks and their environments: the maps, or without the
        # salinity maps one zonal section.
        def quorm_deck(kpalet, salqq=0.0, sections=None, centre=None):
            items = ex.surface_items() + ex.group_items(-2, -2, ntracr=1) + [("kf", 0)]
            items = [(n, (salqq if sections is None else -1.0) if n == "salqq" else v) for n, v in items]
            deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM,
                                kpalet=kpalet) + ex.deck_body(kpalet, items, centre and {"salqq": centre})
            if sections is None:
                return deck, {}
            return deck + ex.section_lines(ex.section_items(isecs=(), jsecs=(6,), salqq=sections)), \
                {"CROSS_LABEL": None}

        def tavik_deck(kpalet, salqq=0.0):
            items = ex.tavik_surface_items() + ex.group_items(-2, -2) + [("kf", 0)]
            items = [(n, salqq if n == "salqq" else v) for n, v in items]
            return ex.tavik_deck_head("tavik.pk", tracers=(), idm=IDM, jdm=JDM, kdm=KDM,
                                      kpalet=kpalet) + ex.deck_body(kpalet, items), {}

        constant = r" field to be contoured is constant \.\.\.  %s"
        step35 = math.ulp(fx.f32(35.0)) * 2.0 ** 29  # 3.8146973e-06
        # The steps below 32, 64 and 1024 (half those above).
        step32, step64, step1024 = 2.0 ** -19, 2.0 ** -18, 2.0 ** -14
        three_steps = r"min  3\.50E\+01 at    3    3  max  3\.50E\+01 at   13    3  intvl\.,lines  1\.00E-06   11"
        constant_section = "warning - xsecij: field is constant, no colour fill and no contour lines"
        cases = [
            # name, program, writer, layers, deck (given interval), base, steps, the interval line or
            # constant line, the pictures: "given" as with the interval given, "constant" as the
            # constant field's, "other" unlike them
            ("quormproc, 20 steps above 35, lines", META, array, (2,), lambda q: quorm_deck(0, q), 35.0, 20,
             r"min  3\.50E\+01 at    3    3  max  3\.50E\+01 at   14    3  intvl\.,lines  5\.00E-06   15",
             "given", 5e-6),
            ("quormproc, 20 steps above 1000, lines", META, array, (2,), lambda q: quorm_deck(0, q), 1000.0, 20,
             r"min  1\.00E\+03 at    3    3  max  1\.00E\+03 at   14    3  intvl\.,lines  1\.00E-04   12",
             "given", 1e-4),
            ("quormproc, 5 steps above 35, lines", META, array, (2,), lambda q: quorm_deck(0, q), 35.0, 5,
             constant % r"3\.50000E\+01", "constant", None),
            ("quormproc, 40 steps above 35, colours: 2e-6 for 64 colours", META, array, (2,),
             lambda q: quorm_deck(4, q), 35.0, 40, constant % r"3\.50002E\+01", "constant", None),
            ("tavikproc, 20 steps above 35, lines", TAVIK, older, (2,), lambda q: tavik_deck(0, q), 35.0, 20,
             r"min  3\.50E\+01 at    3    3  max  3\.50E\+01 at   14    3  intvl\.,lines  5\.00E-06   15",
             "given", 5e-6),
            ("tavikproc, 20 steps above 1000, colours", TAVIK, older, (2,), lambda q: tavik_deck(4, q), 1000.0, 20,
             r"min  1\.00E\+03 at    3    3  max  1\.00E\+03 at   14    3  intvl\.,lines  1\.00E-04   12",
             "other", None),
            ("quormproc, 51 steps up to below 64, colours: the palette's levels past 64 fall together", META,
             array, (2,), lambda q: quorm_deck(4, q), 64.0 - 52 * 2.0 ** -18, 51, constant % r"6\.40000E\+01",
             "constant", None),
            ("quormproc, zonal section of 51 steps up to below 64: the palette's levels past 64", META, array,
             (1, 2, 3), lambda q: quorm_deck(4, sections=(q, 64.0)), 64.0 - 52 * 2.0 ** -18, 51, constant_section,
             "constant", None),
            ("quormproc, zonal section of 50 steps above 35", META, array, (1, 2, 3),
             lambda q: quorm_deck(4, sections=(q, 35.0)), 35.0, 50,
             r"xsecij - qq,qlo,qhi =   5\.0000E-06  3\.5000E\+01  3\.5000E\+01", "other", None),
            ("quormproc, section anomaly of 50 steps above 35 along the section: constant columns", META, array,
             (1, 2, 3), lambda q: quorm_deck(4, sections=(q, 0.0)), 35.0, 50, constant_section, "constant", None),
            # The deck's interval in every run of the case.
            ("quormproc, 3 steps above 35, lines at the deck's interval of one step", META, array, (2,),
             lambda q: quorm_deck(0, step35), 35.0, 3, three_steps, "other", None),
            ("quormproc, 3 steps above 35, lines at the deck's interval of two steps", META, array, (2,),
             lambda q: quorm_deck(0, 2.0 * step35), 35.0, 3, three_steps, "other", None),
            ("quormproc, 3 steps above 35, colours at the deck's interval of one step around 35", META, array,
             (2,), lambda q: quorm_deck(4, step35, centre=35.0), 35.0, 3, three_steps, "other", None),
            ("quormproc, zonal section of 3 steps above 35 at the deck's interval of one step", META, array,
             (1, 2, 3), lambda q: quorm_deck(4, sections=(step35, 35.0)), 35.0, 3,
             r"xsecij - qq,qlo,qhi =   3\.8147E-06  3\.5000E\+01  3\.5000E\+01", "other", None),
            # One step below a power of two: the palette's levels past it fall
            # together where no value lies, and the field is drawn as at 35.
            ("quormproc, zonal section of 3 steps up to 64 at the deck's interval of one step below it", META,
             array, (1, 2, 3), lambda q: quorm_deck(4, sections=(step64, 64.0)), 64.0 - 3 * step64, 3,
             r"xsecij - qq,qlo,qhi =   3\.8147E-06  6\.4000E\+01  6\.4000E\+01", "other", None),
            ("quormproc, zonal section of a step above -64 at the deck's interval of one step there", META,
             array, (1, 2, 3), lambda q: quorm_deck(4, sections=(step64, -64.0)), -64.0 + 3 * step64, 1,
             r"xsecij - qq,qlo,qhi =   3\.8147E-06 -6\.4000E\+01 -6\.4000E\+01", "other", None),
            ("quormproc, zonal section of 3 steps up to 1024 at the deck's interval of one step below it", META,
             array, (1, 2, 3), lambda q: quorm_deck(4, sections=(step1024, 1024.0)), 1024.0 - 3 * step1024, 3,
             r"xsecij - qq,qlo,qhi =   6\.1035E-05  1\.0240E\+03  1\.0240E\+03", "other", None),
            ("quormproc, zonal section of 20 steps across 64 at two steps below it: levels between the steps",
             META, array, (1, 2, 3), lambda q: quorm_deck(4, sections=(2.0 * step64, 64.0 - 3 * step64)),
             64.0 - 3 * step64, 20, r"xsecij - qq,qlo,qhi =   7\.6294E-06  6\.4000E\+01  6\.4000E\+01", "other",
             None),
            ("quormproc, 3 steps up to 64, colours at the deck's interval of one step below it around 64", META,
             array, (2,), lambda q: quorm_deck(4, step64, centre=64.0), 64.0 - 3 * step64, 3,
             r"min  6\.40E\+01 at    3    3  max  6\.40E\+01 at   13    3  intvl\.,lines  1\.00E-06   11", "other",
             None),
        ] + [
            # Lines at multiples of the step below a power of two: the
            # multiple after the field's maximum rounds onto it.
            ("quormproc, 3 steps up to %g, lines at the deck's interval of one step below it" % power, META,
             array, (2,), lambda q, step=step: quorm_deck(0, step), power - 3 * step, 3,
             r"min  %s at    3    3  max  %s at   13    3  intvl\.,lines  %s" % (shown, shown, interval), "other",
             None)
            for power, step, shown, interval in ((32.0, step32, r"3\.20E\+01", r"5\.00E-07   11"),
                                                 (64.0, step64, r"6\.40E\+01", r"1\.00E-06   11"),
                                                 (1024.0, step1024, r"1\.02E\+03", r"1\.00E-05   18"))
        ]
        for name, prog, write, layers, deck, base, steps, line, pictures, given in cases:
            with self.subTest(name):
                runs = {}
                for kind, n, q in (("ramp", steps, 0.0), ("constant", 0, 0.0), ("given", steps, given)):
                    if kind == "given" and given is None:
                        continue
                    write(base, n, layers)
                    lines, env = deck(q)
                    r = self.hostile(lines, env=env, prog=prog)
                    self.assertEqual(r.rc, 0, r.out[-5:])
                    self.assertIn("(normal", r.err)
                    self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
                    self.assertFalse(any("told apart" in ln for ln in r.out), r.out[-5:])
                    runs[kind] = (r, drawn_pictures(self.d))
                r = runs["ramp"][0]
                self.assertTrue(any(re.fullmatch(line, ln) for ln in r.out),
                                [ln for ln in r.out if ln.startswith(("min ", " field", "xsecij - qq", "warning"))])
                self.assertEqual(r.frames(), runs["constant"][0].frames())
                if pictures == "given":
                    self.assertEqual(runs["ramp"][1], runs["given"][1])
                    self.assertNotEqual(runs["ramp"][1], runs["constant"][1])
                elif pictures == "constant":
                    self.assertEqual(runs["ramp"][1], runs["constant"][1])
                else:
                    self.assertNotEqual(runs["ramp"][1], runs["constant"][1])


class OlderGridEdgeTest(HostileCase):
    """The older model's turned grid has no last column and no top row of
    the plot grid: where the bathymetry has sea there, every field holds
    the data void, no value. A basin open to the east, and a zonal channel
    drawn as a periodic sub-domain wider than the grid, with a temperature
    of 24.0 in every layer: the run ends normally, the height's void
    warning counts the points, and no temperature map, smoothed or not,
    takes in a value from there."""

    def test_last_column_at_sea(self):
        basin = fx.example_depth(IDM, JDM)

        def east_open(i, j):
            return 1000.0 if 3 <= j <= JDM - 2 and i >= IDM - 2 else basin(i, j)

        def channel(i, j):
            return 1000.0 if 3 <= j <= JDM - 2 else 0.0

        items = ex.tavik_surface_items() + ex.group_items(1, 3) + [("kf", 0)]
        cases = [
            # name, bathymetry, longitude spacing, deck head, sea points of the last column
            ("basin open to the east", east_open, 0.5, {}, JDM - 4),
            ("periodic channel, sub-domain wider than the grid", channel, 22.5,
             {"iorign": 3, "idmp": IDM + 4, "nperfr": 1}, JDM - 4),
        ]
        for name, depth, dlon, head, count in cases:
            fx.write_grid(self.d, IDM, JDM, fields=fx.uniform_grid_fields(IDM, JDM, lon0=0.0, dlon=dlon))
            fx.write_depth(self.d, IDM, JDM, depth)
            fx.write_mask(self.d, IDM, JDM, lambda i, j: 1.0 if depth(i, j) > 0.0 else 0.0)
            ex.write_older_example(os.path.join(self.d, "tavik.pk"), IDM, JDM, KDM, override=(
                lambda t, k, i, j, depth=depth: 0.0 if depth(i, j) <= 0.0 else (
                    24.0 if t == "temp" else (100.0 * k * ex.ONEM if t == "dp" else None))))
            for smooth in (0, 1):
                with self.subTest(name, smooth=smooth):
                    h = dict(tracers=(), idm=IDM, jdm=JDM, kdm=KDM, smooth=smooth)
                    h.update(head)
                    r = self.hostile(ex.tavik_deck_head("tavik.pk", **h) + ex.deck_body(4, items), prog=TAVIK)
                    self.assertEqual(r.rc, 0, r.out[-5:])
                    self.assertIn("(normal", r.err)
                    warning = "warning - record srfhgt holds the data void at%6d of its sea points: no value there"
                    self.assertTrue(warning % count in r.out, [ln for ln in r.out if "warning" in ln])
                    self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
                    self.assertIsNone(SANITIZER.search(r.err), r.err[-3000:])
                    maps = [n for n, ln in enumerate(r.out) if ln.startswith(" horiz. map: ") and " temp " in ln]
                    self.assertEqual(len(maps), KDM)
                    for n in maps:
                        scan = [ln for ln in r.out[:n] if ln.startswith(("min ", " field to be contoured"))][-1]
                        self.assertIn(scan, [" field to be contoured is constant ...  2.40000E+01"])


class PackedArchiveTest(HostileCase):
    def packed(self, edit, ntracr=1):
        recs = ex.write_example_packed(os.path.join(self.d, "archv.packed"), IDM, JDM, KDM, ntracr=ntracr)
        names = [(r.name, r.thet) for r, _ in recs]
        edit(recs, names)
        fx.write_packed_archive(os.path.join(self.d, "archv.packed"), recs, iexpt=215, yrflag=3)

    def test_packed_archive(self):
        def count(n, value):
            def edit(recs, names):
                recs[n][0].lgth = value
            return edit

        def number(n, at, text):
            # Replaces the base (at 0) or the scale (at 14) of record n.
            def edit(recs, names):
                r = recs[n][0]
                r.pack()
                r.items = r.items[:at] + text + r.items[at + 14:]
            return edit

        def plain(recs, names):
            pass

        deck = full_deck(archive="archv.packed")
        items = r"(?m)^ error in getdat - field %s +has +%d items, fewer than 1"
        unreadable = r"(?m)unreadable base or scale of a packed field: '%s'"
        overflow = r"(?m)^ error in %s - field %s +decodes to a value that is not a finite number: base, scale ="
        cases = [
            # Every item count below 1 is refused before anything is read.
            ("item count -2^31", count(2, -2 ** 31), deck, items % ("thknss", -2 ** 31)),
            ("item count 0", count(0, 0), deck, items % ("u-vel.", 0)),
            ("item count -1", count(9, -1), deck, items % ("thknss", -1)),
            # A base or a scale beyond a 32-bit real is unreadable.
            ("base 1e40", number(3, 0, " 1.0000000E+40"), deck, unreadable % r" 1\.0000000E\+40"),
            ("scale 1e40", number(4, 14, " 1.0000000E+40"), deck, unreadable % r" 1\.0000000E\+40"),
            ("base -1e39", number(1, 0, "-1.0000000E+39"), deck, unreadable % r"-1\.0000000E\+39"),
            # A base and a scale that read as 32-bit reals, whose levels
            # decode beyond one: refused, naming the record.
            ("levels decoding to infinity", number(3, 14, " 1.0000000E+38"), deck, overflow % ("getdat", "temp")),
            # A negative scale stands apart from the base.
            ("levels decoding to minus infinity", number(5, 14, "-1.0000000E+38"), deck,
             overflow % ("getdat", "density") + r" +\S*\d +-1\.0000000E\+38$"),
            # A packed archive with a tracer, read with two: the tracer
            # record stands where the next layer's u velocity belongs.
            ("tracers read with ntracr 2", plain, full_deck(archive="archv.packed", tracers=(TRACER, TRACER2)),
             r"(?m)^ error in getdat - record order: tracer found where u-vel\. of layer +2 was expected"),
        ]
        for name, edit, d, message in cases:
            with self.subTest(name):
                self.packed(edit)
                r = self.hostile(d)
                self.check_stop(r, message, frames=0)


class OlderPackedArchiveTest(HostileCase):
    """The older model's packed archive, read by tavikproc through the same
    field checks."""

    def test_older_packed_archive(self):
        def deck():
            h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
            items = ex.tavik_surface_items() + ex.group_items(1, 1, ntracr=1) + [("kf", 0)]
            return ex.tavik_deck_head("tavik.pk", **h) + ex.deck_body(4, items)

        def count(n, value):
            def edit(r):
                r.lgth = value
            return n, edit

        def number(n, at, text):
            def edit(r):
                r.pack()
                r.items = r.items[:at] + text + r.items[at + 14:]
            return n, edit

        cases = [
            ("item count -2^31", count(2, -2 ** 31), r"(?m)^ error in getdtm - field thknss +has -2147483648 items, "
                                                     r"fewer than 1"),
            ("item count 0", count(0, 0), r"(?m)^ error in getdtm - field u-vel\. +has 0 items, fewer than 1"),
            ("scale 1e40", number(4, 14, " 1.0000000E+40"),
             r"(?m)unreadable base or scale of a packed field: ' 1\.0000000E\+40'"),
            # Levels that decode beyond a 32-bit real, in layer 1 and in a
            # layer held back (read again when a map needs it).
            ("levels decoding to infinity", number(3, 14, " 1.0000000E+38"),
             r"(?m)^ error in getdtm - field temp +decodes to a value that is not a finite number"),
            ("levels decoding to infinity, layer 2", number(9, 14, " 1.0000000E+38"),
             r"(?m)^ error in getdtm - field temp +decodes to a value that is not a finite number"),
            # Densities that decode finite but pass a real with the reader's
            # factor 1000.
            ("density beyond a real with its factor", number(5, 14, " 1.0000000E+34"),
             r"(?m)^ error in getdtm - field density +decodes to a value that is not a finite number with the "
             r"factor 1000\.0000: base, scale = +\S+ +1\.0000000E\+34$"),
        ]
        for name, (n, edit), message in cases:
            with self.subTest(name):
                recs = ex.older_example_records(IDM, JDM, KDM)
                edit(recs[n][0])
                ex.write_older_example(os.path.join(self.d, "tavik.pk"), records=recs)
                r = self.hostile(deck(), prog=TAVIK)
                self.check_stop(r, message, frames=0)


class ArchiveThroughPipeTest(HostileCase):
    """A packed archive that is a FIFO (a pipe from a decompressor, say)
    cannot be read again by file position: it is read in one pass and
    draws the pictures of the same archive as a file, smoothed (every
    layer read) or not (layers read as the maps need them)."""

    def test_fifo_archive(self):
        def tavik_deck(archive, smooth):
            h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, smooth=smooth)
            items = ex.tavik_surface_items() + ex.group_items(1, 3, ntracr=1) + [("kf", 0)]
            return ex.tavik_deck_head(archive, **h) + ex.deck_body(4, items)

        def quorm_deck(archive, smooth):
            return full_deck(archive=archive, smooth=smooth)

        cases = [
            ("tavikproc", TAVIK, lambda p: ex.write_older_example(p, IDM, JDM, KDM), tavik_deck),
            ("quormproc, packed archive", META, lambda p: ex.write_example_packed(p, IDM, JDM, KDM), quorm_deck),
        ]
        for name, prog, write, deck in cases:
            for smooth in (0, 1):
                with self.subTest(name, smooth=smooth):
                    path = os.path.join(self.d, "archive.pk")
                    write(path)
                    ref = self.hostile(deck("archive.pk", smooth), prog=prog)
                    self.assertEqual(ref.rc, 0, ref.err)
                    with open(os.path.join(self.d, "gmeta"), "rb") as f:
                        pictures = f.read()
                    fifo = os.path.join(self.d, "fifo.pk")
                    if os.path.exists(fifo):
                        os.remove(fifo)
                    os.mkfifo(fifo)
                    feeder = subprocess.Popen(["sh", "-c", 'exec cat "$0" > "$1"', path, fifo])
                    try:
                        r = self.hostile(deck("fifo.pk", smooth), prog=prog)
                    finally:
                        feeder.kill()
                        feeder.wait()
                    self.assertEqual(r.rc, 0, r.out[-5:])
                    self.assertEqual([ln.replace("fifo.pk", "archive.pk") for ln in r.out], ref.out)
                    with open(os.path.join(self.d, "gmeta"), "rb") as f:
                        self.assertEqual(f.read(), pictures)


class ArrayFileThroughPipeTest(HostileCase):
    """An array file is read by the place of its records: through a pipe or
    a named FIFO it is refused at its first record, the log's message
    saying which record and unit, standard error the file and why."""

    def test_array_archive_through_a_fifo(self):
        self.archive()
        fifo = os.path.join(self.d, "fifo.a")
        os.rename(os.path.join(self.d, "archv.case.a"), os.path.join(self.d, "archive.a"))
        os.rename(os.path.join(self.d, "archv.case.b"), os.path.join(self.d, "fifo.b"))
        os.mkfifo(fifo)
        feeder = subprocess.Popen(["sh", "-c", 'exec cat "$0" > "$1" 2>/dev/null', os.path.join(self.d, "archive.a"),
                                   fifo])
        try:
            r = self.hostile(full_deck(archive="fifo.a"))
        finally:
            feeder.kill()
            feeder.wait()
        self.check_stop(r, r"(?m)^          error in zaiord -  can't read record   1 on array I/O unit  14\.$",
                        frames=0, on="log")
        self.assertEqual(r.err.splitlines()[-1:], ["error - can't read record 1 of fifo.a: it is a pipe or FIFO, "
                                                  "and an array file is read by the place of its records"])

    def test_fifo_without_a_writer(self):
        # A FIFO that no process writes: refused at its first record as
        # well, not waited on at its open for ever (the optional mask, the
        # archive).
        self.archive()
        for name, deck in (("regional.mask.a", full_deck()), ("fifo.a", full_deck(archive="fifo.a"))):
            with self.subTest(name):
                path = os.path.join(self.d, name)
                if os.path.lexists(path):
                    os.remove(path)
                os.mkfifo(path)
                if name == "fifo.a":
                    shutil.copy(os.path.join(self.d, "archv.case.b"), os.path.join(self.d, "fifo.b"))
                r = self.hostile(deck)
                self.check_stop(r, r"(?m)^          error in zaiord -  can't read record   1 on array I/O unit +\d+\.$",
                                frames=0, on="log")
                self.assertEqual(r.err.splitlines()[-1:], ["error - can't read record 1 of %s: it is a pipe or FIFO, "
                                                          "and an array file is read by the place of its records"
                                                          % name])
                os.remove(path)


class DeckTest(HostileCase):
    """32-bit extremes of the deck-head values that pass their checks: the
    run draws what the reference deck draws and ends normally, with no GKS
    error line and no sanitizer report. (The values that are refused stand
    in each program's deck-head table.)"""

    B = 2 ** 31
    VALUES = [("i_th", B - 1), ("i_th", B // 2), ("lalolb", -B), ("lalolb", B - 1), ("lalogr", -B),
              ("lalogr", B - 1), ("iexpt", -B), ("iexpt", B - 1), ("mthin", B - 1), ("mthin", -B),
              ("baclin", -B)]

    def passes(self, prog, deck):
        reference = self.hostile(deck({}), prog=prog)
        self.assertEqual(reference.rc, 0, reference.err)
        frames = reference.frames()
        self.assertGreaterEqual(frames, 3)
        values = list(self.VALUES)
        if prog != TAVIK:
            values += [("ilabel", -self.B), ("jlabel", self.B - 1), ("iorign", self.B - 1)]
        for name, value in values:
            with self.subTest("%s %d" % (name, value)):
                head = {name: value}
                if name in ("ilabel", "jlabel"):
                    head = dict({"loclab": 0, "ilabel": 3, "jlabel": 3}, **head)
                r = self.hostile(deck(head), prog=prog)
                self.assertEqual(r.rc, 0, r.err[-2000:])
                self.assertIn("(normal", r.err)
                self.assertNotIn("GKS ERROR", "\n".join(r.out) + r.err)
                self.assertIsNone(SANITIZER.search(r.err), r.err[-3000:])
                self.assertEqual(r.frames(), frames)

    def test_quormproc(self):
        self.archive()
        self.passes(META, lambda head: full_deck(**head))

    def test_tavikproc(self):
        ex.write_older_example(os.path.join(self.d, "tavik.pk"), idm=IDM, jdm=JDM, kdm=KDM)

        def deck(head):
            h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
            h.update(head)
            items = ex.tavik_surface_items(barotropic=(("bspdqq", 0.0), ("bthrsh", 5.0), ("bsfqq", 0.0)))
            items += ex.group_items(1, 1, ntracr=1) + [("kf", 0)]
            return ex.tavik_deck_head("tavik.pk", **h) + ex.deck_body(4, items)
        self.passes(TAVIK, deck)


class GridTest(HostileCase):
    def test_grid(self):
        self.archive()

        def spacing(name, value, at=(SEA_I, SEA_J)):
            def mut():
                fields = dict(fx.uniform_grid_fields(IDM, JDM))
                f = fields[name]
                fields[name] = lambda i, j: value if at is None or (i, j) == at else f(i, j)
                fx.write_grid(self.d, IDM, JDM, fields=fields)
            return mut

        message = r"(?m)^error in getdepth - grid spacing %s not positive in regional\.grid\.b: min = +%s"
        cases = [
            # A zero or negative spacing makes the derived fields infinite.
            ("scpx 0 at one point", spacing("scpx", 0.0), message % ("scpx", r"0\.000000E\+00")),
            ("scpy negative at one point", spacing("scpy", -5.0), message % ("scpy", r"-5\.000000E\+00")),
            ("scux 0 everywhere", spacing("scux", 0.0, None), message % ("scux", r"0\.000000E\+00")),
            ("scvy negative everywhere", spacing("scvy", -1.0e4, None), message % ("scvy", r"-1\.000000E\+04")),
        ]
        for name, mut, msg in cases:
            with self.subTest(name):
                mut()
                r = self.hostile(full_deck())
                self.check_stop(r, msg, frames=0, on="log")

    def test_mask(self):
        # regional.mask.a is optional: absent (also a link to nothing), the
        # bathymetry gives the mask. One that is there but cannot be opened
        # stops at its open, naming the file and why on standard error.
        self.archive()
        mask = os.path.join(self.d, "regional.mask.a")
        os.remove(mask)
        reference = self.hostile(full_deck())
        self.assertEqual(reference.rc, 0, reference.err)
        self.assertTrue([ln for ln in reference.out if ln.startswith("mask ") and ln.endswith(" into coast   ")])

        def link(target):
            def mut():
                os.symlink(target, mask)
            return mut

        def loop():
            os.symlink("mask.loop", mask)
            os.symlink("regional.mask.a", os.path.join(self.d, "mask.loop"))

        cases = [
            ("a link to nothing", link("nowhere.a"), None),
            ("a link into a loop", loop, "Too many levels of symbolic links"),
            ("a link to itself", link("regional.mask.a"), "Too many levels of symbolic links"),
            ("a directory", lambda: os.mkdir(mask), "Is a directory"),
        ]
        for name, mut, why in cases:
            with self.subTest(name):
                for f in (mask, os.path.join(self.d, "mask.loop")):
                    if os.path.isdir(f) and not os.path.islink(f):
                        os.rmdir(f)
                    elif os.path.lexists(f):
                        os.remove(f)
                mut()
                r = self.hostile(full_deck())
                if why is None:
                    self.assertEqual((r.rc, r.out, r.frames()), (0, reference.out, reference.frames()))
                    continue
                self.check_stop(r, r"(?m)^          error in zaiopf -  can't open unit   9, for array I/O\.\n"
                                   r"          cfile = regional\.mask\.a$", frames=0, on="log")
                self.assertEqual(r.err.splitlines()[-1:], ["error - can't open regional.mask.a: " + why])


if __name__ == "__main__":
    unittest.main()
