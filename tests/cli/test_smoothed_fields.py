"""Smoothing of a world whose layer fields are constant over the sea and
whose currents are uniform, in both archive programs, on sub-domains whose
edges lie on land and on sub-domains whose edges cut through the sea: the
smoothed fields equal the unsmoothed ones exactly, so a run with smooth 1
writes the log (but its smooth line) and the pictures of the run with
smooth 0. A smoother that read a point holding no value of its field (a
transport never formed on the last column, a product left from the layer
above) would show there."""
import os
import unittest

import example as ex
import fixtures as fx
from hostile import HostileCase
from qp_run import IDM, JDM, KDM, META, TRACER

TAVIK = os.path.join(os.path.dirname(META), "tavikproc_meta")
SEA = fx.example_depth(IDM, JDM)

# Per layer: temperature, salinity, density, tracer, thickness (m), and the
# velocity components (m/s); the same in every layer's mixed layer.
LAYER = {1: (24.0, 35.5, 24.4, 3.0, 40.0), 2: (12.0, 35.1, 26.1, 2.0, 150.0), 3: (4.0, 34.7, 27.2, 1.0, 600.0)}
U, V = 0.1, -0.05


def constant(name, layer, i, j):
    """The array archive's value at a sea point (None: the example's own)."""
    if SEA(i, j) <= 0.0:
        return None
    if layer:
        t, s, d, c, h = LAYER[layer]
        return {"temp": t, "salin": s, "density": d, "tracer": c, "thknss": h * ex.ONEM, "u-vel.": U,
                "v-vel.": V}.get(name)
    t, s, d, _, h = LAYER[1]
    return {"tmix": t, "smix": s, "thmix": d, "umix": U, "vmix": V, "u_btrop": 0.0, "v_btrop": 0.0,
            "bl_dpth": 0.5 * h * ex.ONEM, "mix_dpth": h * ex.ONEM}.get(name)


def older_constant(target, layer, i, j):
    """The older archive's value at a sea point, by its target field."""
    names = {"temp": "temp", "saln": "salin", "th3d": "density", "dp": "thknss", "u": "u-vel.", "v": "v-vel.",
             "ubaro": "u_btrop", "vbaro": "v_btrop"}
    return constant(names[target], layer, i, j) if target in names else None


# (iorign, jorign, idmp, jdmp) on the basin of 16 by 12 points (a land
# border two points wide, an island at i 10..12, j 7..9).
SUB_DOMAINS = [
    ("the whole grid: edges on land", (1, 1, 0, 0)),
    ("every edge in the sea", (4, 4, 8, 6)),
    ("first column and row beside the sea, last column and row in it", (5, 4, 10, 7)),
    ("last column on the coast, top and bottom rows in the sea", (1, 4, 14, 5)),
]


class ConstantWorldTest(HostileCase):
    def check(self, prog, deck):
        runs = []
        for smooth in (0, 1):
            r = self.hostile(deck(smooth), prog=prog)
            self.assertEqual(r.rc, 0, r.out[-5:])
            self.assertNotIn("GKS ERROR", "\n".join(r.out))
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                runs.append(([ln for ln in r.out if not ln.startswith("blkinl: smooth")], f.read(), r.frames()))
        (log0, pictures0, frames0), (log1, pictures1, frames1) = runs
        self.assertGreater(frames0, 3)
        self.assertEqual(log1, log0)
        self.assertEqual(frames1, frames0)
        self.assertEqual(pictures1, pictures0)

    def test_quormproc(self):
        ex.write_example_archive(self.d, "archv.case", IDM, JDM, KDM, override=constant)
        for name, (io, jo, ni, nj) in SUB_DOMAINS:
            with self.subTest(name):
                def deck(smooth):
                    items = ex.surface_items() + ex.group_items(
                        1, 3, ntracr=1, vertical=(("wvelqq", -1.0), ("infqq", 0.0))) + [("kf", 0)]
                    return ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, smooth=smooth,
                                        iorign=io, jorign=jo, idmp=ni, jdmp=nj) + ex.deck_body(4, items)
                self.check(META, deck)

    def test_tavikproc(self):
        ex.write_older_example(os.path.join(self.d, "tavik.pk"), IDM, JDM, KDM, override=older_constant)
        for name, (io, jo, ni, nj) in SUB_DOMAINS:
            with self.subTest(name):
                def deck(smooth):
                    items = ex.tavik_surface_items() + ex.group_items(
                        1, 3, ntracr=1, vertical=(("wvelqq", -1.0), ("infqq", 0.0))) + [("kf", 0)]
                    return ex.tavik_deck_head("tavik.pk", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM,
                                              smooth=smooth, iorign=io, jorign=jo, idmp=ni,
                                              jdmp=nj) + ex.deck_body(4, items)
                self.check(TAVIK, deck)


if __name__ == "__main__":
    unittest.main()
