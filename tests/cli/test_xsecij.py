"""Section panels drawn into a metafile by the section test driver
(tests/drivers/xsecdriver.cpp), counted and rendered: frames of 1, 2 and 4
panels, the interface log lines, and the ground colour below a known
bottom and not above it in the rendered picture."""
import os
import subprocess
import unittest

from build_paths import driver
from layout_check import LEAST, problems, read_panels
from pictures import frames, read_ppm, render_pages
from temp_case import TempCase

DRIVER = driver("xsecdriver")


def draw(d, *args, env=None):
    proc = subprocess.run([DRIVER] + [str(a) for a in args], cwd=d, capture_output=True, text=True,
                          timeout=120, env=dict(os.environ, NCARG_GKS_OUTPUT="gmeta", **(env or {})))
    return proc


class SectionPictures(TempCase):
    def test_frames(self):
        # (panels per frame, panels, pictures)
        for nsecfr, n, nframes in [(1, 2, 2), (2, 3, 2), (4, 4, 1), (4, 5, 2)]:
            with self.subTest(nsecfr=nsecfr, n=n):
                if os.path.exists(os.path.join(self.d, "gmeta")):
                    os.remove(os.path.join(self.d, "gmeta"))
                p = draw(self.d, nsecfr, n, 2)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(frames(self.d), nframes)
                self.assertEqual(p.stdout.count(" frame advance no."), nframes)

    def test_interface_lines(self):
        p = draw(self.d, 1, 1, 2)
        lines = [l for l in p.stdout.splitlines() if l.startswith("xsecij - interface:")]
        self.assertEqual(lines, [
            "xsecij - interface:  -2  3.0  1",
            "xsecij - interface:  -1  3.0  1",
            "xsecij - interface:   0  3.0  1",
            "xsecij - interface:   1  3.0  1",
            "xsecij - interface:   2  1.0  2",
            "xsecij - interface:   3  1.0  3",
            "xsecij - interface:   4  1.0  4",
            "xsecij - interface:   5  1.0  5",
            "xsecij - interface:   6  1.0  BOTT",
        ])
        # With isolines the interior interfaces are left out.
        p = draw(self.d, 1, 1, 2, 0, 1000, 0.5)
        self.assertEqual(sum(l.startswith("xsecij - interface:") for l in p.stdout.splitlines()), 5)

    def test_ground_below_the_bottom(self):
        p = draw(self.d, 1, 1, 2)
        self.assertEqual(p.returncode, 0, p.stderr)
        rgb = [l for l in p.stdout.splitlines() if l.startswith("colors set to")][0].split()[3:6]
        tan = tuple(round(float(c) * 255) for c in rgb)
        w, h, px = read_ppm(os.path.join(self.d, render_pages(self.d)[0]))

        def is_tan(x, y):
            o = 3 * (y * w + x)
            return all(abs(px[o + c] - tan[c]) <= 3 for c in range(3))

        cols = [x for x in range(w) if any(is_tan(x, y) for y in range(h))]
        rows = [y for y in range(h) if any(is_tan(x, y) for x in range(w))]
        # The ground spans the panel and reaches its bottom edge (0.08);
        # ctrans draws the frame 509.25 points wide.
        left, right, bottom = cols[0], cols[-1], rows[-1]
        scale = 509.25 * 60 / 72

        def fy(y):  # pixel row to fraction of the frame
            return 0.08 + (bottom - y) / scale

        def tan_top(x):
            ys = [y for y in range(h) if is_tan(x, y)]
            return fy(ys[0])

        # Bottom 900 - 550 exp(-((n-21)/6)^2) m in a 1000 m panel: at the
        # middle 350 m (frame y 0.08 + 0.84 * 0.65), at the ends 900 m.
        mid = (left + right) // 2
        self.assertAlmostEqual(tan_top(mid), 0.08 + 0.84 * 0.65, delta=0.01)
        self.assertAlmostEqual(tan_top(left + 2), 0.08 + 0.84 * 0.1, delta=0.01)
        # Above the bottom line there is no ground colour in those columns.
        for x in (mid, left + 2, right - 2):
            ys = [y for y in range(h) if is_tan(x, y)]
            self.assertEqual(ys, list(range(ys[0], ys[-1] + 1)))

    def test_rounded_range_has_no_negative_zero(self):
        # A field from just below 0: its minimum rounds to a multiple of
        # twice the interval that is 0, written as the integer rounding
        # gives it (no "-0.0000E+00").
        p = draw(self.d, 1, 1, -4, 0, 1000, 0, 5)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("xsecij - contour    =   1.0000E+00 -2.3652E-01  2.1050E+01", p.stdout.splitlines())
        self.assertIn("xsecij - amn,amx    =   0.0000E+00  2.1000E+01", p.stdout.splitlines())
        self.assertNotIn("-0.0000E+00", p.stdout)

    def test_every_text_readable(self):
        # One, two and four panels a frame, sections 1000 and 5000 m deep,
        # colour palettes with and without lines over the fill, bar labels
        # at the sizes of every maps-per-frame count: every text (depth
        # labels, titles, bar labels) inside the frame, none over a colour
        # bar but the bar's own, no bar or its labels under its own
        # panel or one drawn after it, and the mixed and boundary layer
        # lines broken at the labels of the contour lines and density
        # isolines under them.
        rec = os.path.join(self.d, "rec")
        cases = [(nsecfr, depth, kpalet, nperfr, 0.0) for nsecfr in (1, 2, 4) for depth in (1000, 5000)
                 for kpalet in (2, -4, 4) for nperfr in (1, 4, 9)]
        cases += [(nsecfr, depth, 2, 4, 0.5) for nsecfr in (1, 2, 4) for depth in (1000, 5000)]
        for nsecfr, depth, kpalet, nperfr, qqiso in cases:
            with self.subTest(nsecfr=nsecfr, depth=depth, kpalet=kpalet, nperfr=nperfr, qqiso=qqiso):
                p = draw(self.d, nsecfr, nsecfr, kpalet, 0, depth, qqiso,
                         env={"XSECDRIVER_RECORD": rec, "XSECDRIVER_NPERFR": str(nperfr)})
                self.assertEqual(p.returncode, 0, p.stderr)
                panels = read_panels(rec)
                self.assertEqual(len(panels), nsecfr)
                self.assertTrue(all(q["bar"] for q in panels))
                depths = [t for q in panels for _, t in q["texts"] if t.strip().isdigit()]
                self.assertGreater(len(depths), 0)
                self.assertEqual(problems(panels, bar_under_panel=True), [])

    def test_long_field_names_cut_not_shrunk(self):
        # A field name of 80 characters in the titles of 1, 2 and 4 panels a
        # frame: each title at the least legible size or larger, inside its
        # column, the name cut at its end where the title would not fit,
        # the section's place and date whole. A short name keeps its title.
        rec = os.path.join(self.d, "rec")
        long_name = "passive tracer of the deep western boundary current, released at the sill, ppbv."
        self.assertEqual(len(long_name), 80)
        for name in (long_name, "temp."):
            for nsecfr in (1, 2, 4):
                with self.subTest(name=name[:8], nsecfr=nsecfr):
                    p = draw(self.d, nsecfr, nsecfr, 2, env={"XSECDRIVER_RECORD": rec, "XSECDRIVER_TITLE": name})
                    self.assertEqual(p.returncode, 0, p.stderr)
                    panels = read_panels(rec)
                    titles = [(b, t) for q in panels for b, t in q["texts"] if "jan 15 2001" in t]
                    self.assertEqual(len(titles), nsecfr)
                    logged = [ln[len(" cross section: "):] for ln in p.stdout.splitlines()
                              if ln.startswith(" cross section: ")]
                    for (box, text), full in zip(titles, logged):
                        self.assertGreaterEqual(box[3] - box[2], LEAST - 1e-6, text)
                        self.assertTrue(box[0] >= 0.0 and box[1] <= 1.0, text)
                        place = full[len(name):]
                        self.assertTrue(text.endswith(place), text)
                        self.assertTrue(name.startswith(text[:-len(place)]), text)
                        if nsecfr == 1 or name != long_name:
                            self.assertEqual(text, full)
                        if nsecfr == 4 and name == long_name:
                            self.assertLess(len(text), len(full))
                    self.assertEqual(problems(panels, bar_under_panel=True), [])

    def test_pictures_render(self):
        draw(self.d, 4, 4, -5)
        self.assertEqual(len(render_pages(self.d, "png16m", "png")), 1)


if __name__ == "__main__":
    unittest.main()
