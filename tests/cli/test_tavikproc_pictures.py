"""tavikproc's pictures: a metafile run rendered and read (land in the earth
colour, a colour fill with its bar, arrows drawn; section panels with their
ground and colour bars), and one run of the X11 program with maps and
sections on a real display, its frames advanced by clicks."""
import os
import subprocess
import unittest

import example as ex
from build_paths import driver
import pictures
import x11
from tv_run import IDM, JDM, KDM, TRACER, X11, TavikCase

LAND = (191, 159, 127)  # the darker earth colour


def one_map_per_frame():
    """Bathymetry, the barotropic stream function, the mixed-layer arrows,
    one map per frame, everything else skipped."""
    items = ex.tavik_surface_items(barotropic=(("bsfqq", 0.0),), mthrsh=30.0, value=-1.0)
    items = [(n, 0.0 if n == "botqq" else v) for n, v in items]
    return items + [("kf", 0)]


class Pictures(TavikCase):

    def test_rendered_maps(self):
        deck = ex.tavik_deck_head("tavik.pk", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=1)
        r = self.run_deck(deck + ex.deck_body(4, one_map_per_frame()))
        self.assertEqual(r.rc, 0, r.err)
        self.assertEqual(r.frames(), 3)
        pages = pictures.render_pages(self.d)
        self.assertEqual(len(pages), 3)

        def colours(page):
            w, h, px = pictures.read_ppm(os.path.join(self.d, page))
            return [tuple(px[n:n + 3]) for n in range(0, len(px), 3)]

        bathymetry, strmf, arrows = (colours(p) for p in pages)
        # Land in the earth colour, the basin filled in many colours (the
        # fill and its bar).
        self.assertGreater(bathymetry.count(LAND), 200)
        self.assertGreater(len(set(bathymetry)), 8)
        # The arrow map: no fill, but black strokes over the white sea.
        dark = sum(1 for c in arrows if max(c) < 60)
        self.assertGreater(dark, 200)
        self.assertLess(len(set(arrows)), 12)
        # The stream function in colours, with land.
        self.assertGreater(strmf.count(LAND), 200)
        self.assertGreater(len(set(strmf)), 8)


    def test_section_pictures(self):
        # The bundled example of the older model: its first section frame
        # (u and v along i = 20) with the ground at both ends and the colour
        # bars beside the panels.
        d = self.d
        subprocess.run(["python3", os.path.join(os.path.dirname(ex.__file__), "example.py"), d], check=True)
        deck = open(os.path.join(d, "tavikproc.deck")).read().splitlines()
        r = self.run_deck(deck, {"CROSS_LABEL": None})
        self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"))
        self.assertEqual(len(r.advances()), 25)
        pages = pictures.render_pages(d, dpi=40)
        self.assertEqual(len(pages), 25)
        pictures.check_section_frame(self, os.path.join(d, pages[16]), LAND)


class LabelValues(TavikCase):

    def test_values_too_wide_for_their_format_are_written_whole(self):
        # The bundled example's vertical velocity (interval 200 cm/day, range
        # -1275.8 to 1180.1) is too wide for the label formats F5.2 and F6.1:
        # its label block shows the numbers, not asterisks.
        d = self.d
        subprocess.run(["python3", os.path.join(os.path.dirname(ex.__file__), "example.py"), d], check=True)
        deck = open(os.path.join(d, "tavikproc.deck")).read().splitlines()
        rec = os.path.join(d, "rec")
        r = self.run_deck(deck, {"CROSS_LABEL": None, "RECORD_FILE": rec}, prog=driver("tavikproc_record"))
        self.assertEqual((r.rc, r.stop_text()), (0, "(normal)"))
        texts = [ln.rstrip("\n").split("|", 1)[1][:-1] for ln in open(rec) if ln.startswith("text ")]
        self.assertIn("ci 200.00 cm/day", texts)
        self.assertIn("-1275.8 to 1180.1", texts)
        self.assertEqual([t for t in texts if "*" in t], [])


class X11Run(TavikCase):
    """One run on a real X11 display: frames advanced by clicks."""

    def test_x11_run(self):
        # Three maps, then a section at fixed i and one at fixed j of two
        # panels each: one frame per section, the run ends "(normal)".
        self.assertTrue(os.path.exists(X11), "tavikproc not built")
        deck = ex.tavik_deck_head("tavik.pk", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM, nperfr=1)
        deck += ex.deck_body(4, one_map_per_frame())
        deck += ex.section_lines(ex.section_items(velqq=(0.0, -1.0), salqq=(-1.0, 0.0), tthqq=(-1.0, 0.0),
                                                  tracers=((-1.0, 0.0),), isecs=(8,), jsecs=(6,)))
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        env = {k: v for k, v in os.environ.items() if k != "CROSS_LABEL"}
        status, out, err, clicks = x11.run([X11], cwd=self.d, stdin_path=os.path.join(self.d, "deck"), env=env,
                                           timeout=120)
        self.assertEqual(status, 0, out[-2000:] + err)
        self.assertEqual(err.strip().splitlines()[-1], "(normal)")
        self.assertIn(" calling X11 version of opngks", out.splitlines())
        adv = [ln for ln in out.splitlines() if ln.startswith(" frame advance no.")]
        self.assertEqual(len(adv), 5)
        self.assertEqual(len([ln for ln in out.splitlines() if ln.startswith(" cross section: ")]), 4)
        self.assertNotIn("GKS ERROR", out)
        self.assertGreaterEqual(clicks, 5)


if __name__ == "__main__":
    unittest.main()
