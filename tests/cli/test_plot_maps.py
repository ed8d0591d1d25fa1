"""Map panels drawn into a metafile by the test driver: frame counts for
every layout, the log, and the picture itself checked at known points
(background, below-range values, palette bands, flag holes, the two earth
colours, the coastline, the colour bar); the workstation opens."""
import os
import subprocess
import unittest

from build_paths import driver
from pictures import frames, read_ppm, render_pages
from temp_case import TempCase
import x11

DRIVER = driver("mapdriver")
DRIVER_X11 = driver("mapdriver_x11")


def run(args, cwd, env=None, timeout=120, exe=DRIVER):
    e = dict(os.environ)
    e.pop("NCARG_GKS_OUTPUT", None)
    if env:
        e.update(env)
    return subprocess.run([exe] + [str(a) for a in args], cwd=cwd, env=e, capture_output=True, text=True,
                          timeout=timeout)


class Picture:
    """One rendered page; frame coordinates mapped to pixels from the
    perimeter of a single whole-frame panel without labels (viewport
    0.04..0.96 across, top at 0.80667)."""

    def __init__(self, path):
        self.w, self.h, self.px = read_ppm(path)
        row = self.h // 2
        xs = [x for x in range(self.w) if self.rgb(x, row) != (255, 255, 255)]
        self.s = (xs[-1] - xs[0]) / 0.92
        self.x0 = xs[0] - 0.04 * self.s
        col = int(self.x0 + 0.15 * self.s)
        top = next(y for y in range(self.h) if self.rgb(col, y) != (255, 255, 255))
        self.y0 = top + 0.80667 * self.s

    def rgb(self, x, y):
        o = (y * self.w + x) * 3
        return tuple(self.px[o:o + 3])

    def at(self, fx, fy):
        return self.rgb(int(round(self.x0 + fx * self.s)), int(round(self.y0 - fy * self.s)))


# The driver's sub-domain: 61 by 41 points on a whole-frame panel.
def grid_to_frame(x, y):
    return 0.04 + (x - 1) / 59 * 0.92, 0.19333 + (y - 1) / 39 * 0.61333


def grid_rgb(pic, x, y):
    return pic.at(*grid_to_frame(x, y))


def value(i, j):
    import math
    return 15 + 14 * math.sin(i / 9) * math.cos(j / 7)


def near(c, want, tol=8):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def render(cwd):
    return [Picture(os.path.join(cwd, n)) for n in render_pages(cwd)]


class MapLayouts(TempCase):
    def test_frame_counts_in_every_layout(self):
        # nperfr, locbar, palette, panels -> frames; two maps a frame suit a
        # sub-domain at least twice as wide as it is tall.
        cases = [(1, 20, 2, 2, 2), (2, 10, 3, 3, 2), (4, 20, 4, 5, 2), (6, 11, 10, 6, 1), (9, 21, 19, 10, 2),
                 (4, 25, 0, 4, 1), (9, 26, -9, 9, 1), (2, 15, 1, 2, 1)]
        for nperfr, locbar, ipalet, panels, nframes in cases:
            with self.subTest(nperfr=nperfr, locbar=locbar, ipalet=ipalet):
                for f in os.listdir(self.d):
                    os.remove(os.path.join(self.d, f))
                env = {"MAPDRIVER_GRID": "121x41"} if nperfr == 2 else None
                r = run(["layout", nperfr, locbar, ipalet, panels, 5, 5], self.d, env=env)
                self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
                self.assertEqual(r.stderr, "(normal)\n")
                self.assertEqual(frames(self.d), nframes)
                advances = [l for l in r.stdout.splitlines() if l.startswith(" frame advance no.")]
                self.assertEqual(advances, [" frame advance no.%4d" % (k + 1) for k in range(nframes)])
                self.assertEqual(r.stdout.count(" horiz. map: panel"), panels)
                # The metafile workstation announces nothing and NCAR reports no errors.
                self.assertNotIn("calling X11", r.stdout)
                self.assertNotIn("ERROR", r.stdout)

    def test_workstation_opened_twice(self):
        r = run(["reopen"], self.d)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(frames(self.d), 1)
        self.assertNotIn("ERROR", r.stdout)

    def test_output_file_from_environment(self):
        r = run(["layout", 1, 20, 2, 1, 5, 5], self.d, env={"NCARG_GKS_OUTPUT": "other.cgm"})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.d, "other.cgm")))
        self.assertFalse(os.path.exists(os.path.join(self.d, "gmeta")))


class MapPicture(TempCase):
    def setUp(self):
        super().setUp()
        # Palette 4 (blue - white - red), interval 2 from 10 to 30, no labels.
        r = run(["layout", 1, 20, 4, 1, 0, 5, 0, 2, 10, 30], self.d)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.log = r.stdout
        self.pic = render(self.d)[0]

    def test_log(self):
        self.assertIn("horplt called with idm,jdm,ii1,jj1 =    61    41    60    40", self.log)
        self.assertIn("                       qlo,qhi,qq =    10.000    30.000     2.000", self.log)
        self.assertIn("horplt calling SET with arguments    0.040    0.960    0.193    0.807", self.log)
        self.assertIn("bordplt - qlatlo,qlathi,qlatlon =      -5.00     15.00      5.00", self.log)
        self.assertIn("                      fflo,ffhi,qq =  10.000  30.000   2.000", self.log)

    def test_background_flag_hole_and_below_range(self):
        self.assertEqual(self.pic.at(0.5, 0.92), (255, 255, 255))
        self.assertEqual(self.pic.at(0.02, 0.5), (255, 255, 255))
        self.assertEqual(grid_rgb(self.pic, 52.5, 7), (255, 255, 255))  # flag hole at sea
        below = [(i, j) for i in range(14, 60) for j in range(2, 40)
                 if value(i, j) < 9.5 and not (i >= 49 and i <= 56 and j >= 4 and j <= 10)
                 and (i - 40) ** 2 + (j - 20) ** 2 > 36]
        self.assertGreater(len(below), 20)
        for i, j in below:
            self.assertEqual(grid_rgb(self.pic, i, j), (255, 255, 255), (i, j, value(i, j)))

    def test_palette_bands(self):
        checked = bad = 0
        for i in range(14, 60, 2):
            for j in range(2, 40, 2):
                v = value(i, j)
                if v < 10 or (i - 40) ** 2 + (j - 20) ** 2 <= 49 or (48 <= i <= 57 and 3 <= j <= 11):
                    continue
                band = (v - 10) / 2
                if abs(band - int(band) - 0.5) > 0.3:
                    continue
                k = int(band) + 1  # band above level k: colour k of the 2-tone palette
                f = (k - 1) / 31
                checked += 1
                if not near(grid_rgb(self.pic, i, j), (255 * f, 255 * f, 255)):
                    bad += 1
        self.assertGreater(checked, 40)
        self.assertLessEqual(bad, checked // 10, (bad, checked))

    def test_land_colours_and_coastline(self):
        tan, brown = (255, 230, 178), (191, 159, 127)
        self.assertTrue(near(grid_rgb(self.pic, 5, 35), brown), grid_rgb(self.pic, 5, 35))  # both masks land
        self.assertTrue(near(grid_rgb(self.pic, 39, 19), brown), grid_rgb(self.pic, 39, 19))  # coast-mask island
        self.assertTrue(near(grid_rgb(self.pic, 40, 16), tan), grid_rgb(self.pic, 40, 16))  # model land only
        # A black coastline between the continent (i <= 10) and the sea.
        fy = grid_to_frame(1, 35)[1]
        xs = [grid_to_frame(10 + t / 10, 35)[0] for t in range(11)]
        self.assertTrue(any(max(self.pic.at(fx, fy)) < 90 for fx in xs))

    def test_colour_bar(self):
        # Below the panel: the bar is the top 30 per cent of the inset box.
        fy = 0.19333 - 0.0625
        # Levels 10 to 30 by 2: colours 1 (blue) to 11 of the 2-tone palette.
        self.assertTrue(near(self.pic.at(0.07, fy), (0, 0, 255)), self.pic.at(0.07, fy))
        self.assertTrue(near(self.pic.at(0.93, fy), (82, 82, 255)), self.pic.at(0.93, fy))
        colours = {self.pic.at(0.06 + 0.88 * t / 40, fy) for t in range(41)}
        self.assertGreaterEqual(len(colours), 8)


class Workstations(TempCase):
    def test_x11_without_display(self):
        e = dict(os.environ)
        e.pop("DISPLAY", None)
        r = subprocess.run([DRIVER_X11, "layout", "1", "20", "2", "1", "5", "5"], cwd=self.d, env=e,
                           capture_output=True, text=True, timeout=60)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(" calling X11 version of opngks\n", r.stdout)
        self.assertIn("error in opngks - can't open the X11 window", r.stdout)
        self.assertNotIn("GKS ERROR", r.stdout)
        # The cause the log gives, then the stop text.
        self.assertEqual(r.stderr, "error in opngks - can't open the X11 window (is DISPLAY set?)\n(opngks)\n")

    def x11_run(self, depth):
        status, out, err, clicks = x11.run([DRIVER_X11, "layout", "4", "20", "2", "5", "5", "5"], cwd=self.d,
                                           depth=depth)
        self.assertEqual(status, 0, out[-2000:] + err)
        self.assertEqual(err, "(normal)\n")
        self.assertIn(" calling X11 version of opngks\n", out)
        self.assertIn(" frame advance no.   2\n", out)
        self.assertGreaterEqual(clicks, 2)

    def test_x11_24_bit(self):
        self.x11_run(24)

    def test_x11_8_bit(self):
        self.x11_run(8)


if __name__ == "__main__":
    unittest.main()
