"""quormproc's pictures: the bundled example rendered and checked at known
points, and one run on a real X11 display (under Xvfb) with frames advanced
by clicks."""
import os
import shutil
import subprocess
import unittest

import example as ex
from pictures import check_section_frame, read_ppm, render_pages
import x11
from qp_run import IDM, JDM, KDM, NORMAL, TRACER, X11, QuormCase


class PictureTest(QuormCase):
    """The bundled example, rendered: land colour, a band colour and the
    colour bar at known places."""

    LAND = (191, 159, 127)  # colour index 3: 0.75, 0.625, 0.5

    def test_example_pictures(self):
        self.assertTrue(shutil.which("ctrans") and shutil.which("gs"), "ctrans and gs are needed")
        d = self.d
        subprocess.run(["python3", os.path.join(os.path.dirname(ex.__file__), "example.py"), d], check=True)
        deck = open(os.path.join(d, "quormproc.deck")).read().splitlines()
        r = self.run_deck(deck)
        self.assertEqual((r.rc, r.stop_text()), (0, NORMAL))
        pages = render_pages(d, dpi=40)
        self.assertEqual(len(pages), r.frames())
        self.assertEqual(len(pages), 13)
        w, h, pix = read_ppm(os.path.join(d, pages[0]))

        def at(x, y):
            o = 3 * (y * w + x)
            return tuple(pix[o:o + 3])

        def close(c, ref, tol=3):
            return all(abs(a - b) <= tol for a, b in zip(c, ref))

        # The map panel of the whole-frame bathymetry map: the bounding box
        # of the land colour (the coast ring of two grid points).
        land = [(x, y) for y in range(h) for x in range(w) if close(at(x, y), self.LAND)]
        self.assertGreater(len(land), 500)
        x0, x1 = min(x for x, _ in land), max(x for x, _ in land)
        y0, y1 = min(y for _, y in land), max(y for _, y in land)

        def grid(i, j):
            # Grid point (i, j) of the 40 by 30 example, window 1..39 by 1..29.
            return (round(x0 + (i - 1) / 38.0 * (x1 - x0)), round(y1 - (j - 1) / 28.0 * (y1 - y0)))

        # Land: the island (26..28, 18..20) and the corner.
        self.assertTrue(close(at(*grid(27, 19)), self.LAND), at(*grid(27, 19)))
        self.assertTrue(close(at(*grid(1.5, 1.5)), self.LAND), at(*grid(1.5, 1.5)))
        # Bands of the two-tone palette: the deep middle of the basin is at
        # the red end, the shallow shelf near the coast at the blue end.
        rr, gg, bb = at(*grid(20, 12))
        self.assertTrue(rr > 200 and gg < 60 and bb < 60, (rr, gg, bb))
        rr, gg, bb = at(*grid(4, 6))
        self.assertTrue(bb > 200 and rr < 150, (rr, gg, bb))
        # The colour bar: a column right of the map's centre holding a ramp
        # from blue to red, top down red first.
        reds = blues = 0
        for x in range(w):
            col = [at(x, y) for y in range(y0, y1)]
            red = [y for y, c in enumerate(col) if c[0] > 200 and c[1] < 60 and c[2] < 60]
            blue = [y for y, c in enumerate(col) if c[2] > 200 and c[0] < 60 and c[1] < 60]
            if red and blue and max(red) < min(blue) and x > (x0 + x1) // 2:
                reds, blues = len(red), len(blue)
                break
        self.assertGreater(reds, 3)
        self.assertGreater(blues, 3)


class X11Test(QuormCase):
    """One run on a real X11 display: frames advanced by clicks."""

    def test_x11_run(self):
        self.assertTrue(os.path.exists(X11), "quormproc not built")
        self.archive()
        items = ex.surface_items(barotropic=(("bsfqq", -1.0),), mthrsh=0.0)
        items = [(n, -1.0 if n not in ("botqq", "flxqq", "mthrsh") else v) for n, v in items]
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=1)
        deck += ex.deck_body(4, items + [("kf", 0)])
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("TRACKS", "TRACKS_XY", "PALETTE")}
        env.update(CROSS_LABEL="NONE")
        status, out, err, clicks = x11.run([X11], cwd=self.d, stdin_path=os.path.join(self.d, "deck"), env=env,
                                           timeout=120)
        self.assertEqual(status, 0, out[-2000:] + err)
        self.assertEqual(err.strip().splitlines()[-1], NORMAL)
        adv = [ln for ln in out.splitlines() if ln.startswith(" frame advance no.")]
        self.assertEqual(len(adv), 2)
        self.assertGreaterEqual(clicks, 2)

    def test_x11_run_with_sections(self):
        # Two maps, then an i-section and a j-section of two panels each:
        # one frame per section.
        self.assertTrue(os.path.exists(X11), "quormproc not built")
        self.archive()
        items = ex.surface_items(barotropic=(("bsfqq", -1.0),), mthrsh=0.0)
        items = [(n, -1.0 if n not in ("botqq", "flxqq", "mthrsh") else v) for n, v in items]
        deck = ex.deck_head("archv.case.a", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=1)
        deck += ex.deck_body(4, items + [("kf", 0)])
        deck += ex.section_lines(ex.section_items(velqq=(0.0, -1.0), salqq=(-1.0, 0.0), tthqq=(-1.0, 0.0),
                                                  tracers=((-1.0, 0.0),), isecs=(8,), jsecs=(6,)))
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("TRACKS", "TRACKS_XY", "PALETTE", "CROSS_LABEL")}
        status, out, err, clicks = x11.run([X11], cwd=self.d, stdin_path=os.path.join(self.d, "deck"), env=env,
                                           timeout=120)
        self.assertEqual(status, 0, out[-2000:] + err)
        self.assertEqual(err.strip().splitlines()[-1], "(normal)")
        adv = [ln for ln in out.splitlines() if ln.startswith(" frame advance no.")]
        self.assertEqual(len(adv), 4)
        self.assertEqual(len([ln for ln in out.splitlines() if ln.startswith(" cross section: ")]), 4)
        self.assertNotIn("GKS ERROR", out)
        self.assertGreaterEqual(clicks, 4)


class SectionPictureTest(QuormCase):
    """The bundled example with its sections, rendered: the ground below
    the bottom in the earth colour, the colour bars beside the panels."""

    LAND = (191, 159, 127)

    def test_section_pictures(self):
        d = self.d
        subprocess.run(["python3", os.path.join(os.path.dirname(ex.__file__), "example.py"), d], check=True)
        deck = open(os.path.join(d, "quormproc.deck")).read().splitlines()
        r = self.run_deck(deck, {"CROSS_LABEL": None})
        self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"))
        self.assertEqual(len(r.advances()), 25)
        pages = render_pages(d, dpi=40)
        self.assertEqual(len(pages), 25)
        # The first section frame: two panels of the section at i = 20 (u
        # and v).
        check_section_frame(self, os.path.join(d, pages[13]), self.LAND)

if __name__ == "__main__":
    unittest.main()
