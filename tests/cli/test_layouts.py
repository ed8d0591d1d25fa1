"""Every frame layout draws a whole picture: every maps-per-frame count with
every colour-bar place on a wide, a square and a tall sub-domain (and a
flat one) runs to its normal end without a GKS error, gives one picture per
frame advance, and keeps every mapping, colour bar, title and label inside
the frame (from the texts, mappings and bar boxes the test driver records);
titles of neighbouring panels do not overlap."""
import os
import shutil
import subprocess
import tempfile
import unittest

from pictures import frames

BUILD = os.environ.get("BUILD_DIR", "build")
DRIVER = os.path.join(BUILD, "tests", "mapdriver")

NPERFR = (1, 2, 4, 6, 9)
LOCBAR = (10, 20, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26)
GRIDS = {"wide": "81x31", "square": "41x41", "tall": "31x61"}
# A map title as the program writes it: 49 characters.
TITLE = "    layer=01  temperature  Jan 01, 2003 00Z [21.5Q]".ljust(49)
CELL = 16.0 / 1024.0  # PCLOQU's character advance per unit of |size|
TOL = 1e-4


def text_box(fx, fy, size, angle, centre, text):
    """Frame extent (x0, x1, y0, y1) of the characters of a PCLOQU text,
    blanks at either end left out; None for an all-blank text."""
    body = text.strip(" ")
    if not body:
        return None
    c = abs(size) * CELL
    first = len(text) - len(text.lstrip(" "))
    last = len(text.rstrip(" "))
    start = -0.5 * (centre + 1.0) * len(text) * c
    # A glyph leaves about a tenth of its cell free on either side.
    a0, a1 = start + (first + 0.1) * c, start + (last - 0.1) * c
    if angle == 0.0:
        return fx + a0, fx + a1, fy - 0.5 * c, fy + 0.5 * c
    assert angle == -90.0, angle
    return fx - 0.5 * c, fx + 0.5 * c, fy - a1, fy - a0


def read_record(path):
    texts, sets, bars = [], [], []
    with open(path) as f:
        for line in f:
            kind, rest = line.split(" ", 1)
            if kind == "text":
                head, text = rest.split("|", 1)
                fx, fy, size, angle, centre = (float(v) for v in head.split())
                texts.append((fx, fy, size, angle, centre, text.rstrip("\n")[:-1]))
            elif kind == "set":
                sets.append([float(v) for v in rest.split()])
            elif kind == "bar":
                bars.append([float(v) for v in rest.split()])
    return texts, sets, bars


class Layouts(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="layouts")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_layout(self, grid, nperfr, locbar, lalolb=5):
        for f in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, f))
        env = dict(os.environ)
        env.pop("NCARG_GKS_OUTPUT", None)
        env.update(MAPDRIVER_GRID=grid, MAPDRIVER_TITLE=TITLE, MAPDRIVER_RECORD=os.path.join(self.dir, "rec"))
        # A full frame of panels with palette 4.
        r = subprocess.run([DRIVER, "layout", str(nperfr), str(locbar), "4", str(nperfr), str(lalolb), "5"],
                           cwd=self.dir, env=env, capture_output=True, text=True, timeout=120)
        return r

    def check_whole(self, r, nperfr):
        self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
        self.assertEqual(r.stderr, "(normal)\n")
        self.assertNotIn("GKS ERROR", r.stdout)
        self.assertNotIn("outside plottable extent", r.stdout)
        advances = [ln for ln in r.stdout.splitlines() if ln.startswith(" frame advance no.")]
        self.assertEqual(len(advances), 1)
        self.assertEqual(frames(self.dir), len(advances))
        texts, sets, bars = read_record(os.path.join(self.dir, "rec"))
        self.assertEqual(len(bars), nperfr)
        for vl, vr, vb, vt in sets:
            self.assertTrue(-TOL <= vl < vr <= 1 + TOL and -TOL <= vb < vt <= 1 + TOL, (vl, vr, vb, vt))
        for xa, xb, ya, yb in bars:
            self.assertTrue(0 <= xa < xb <= 1 and 0 <= ya < yb <= 1, (xa, xb, ya, yb))
        titles = []
        for t in texts:
            box = text_box(*t)
            if box is None:
                continue
            x0, x1, y0, y1 = box
            self.assertTrue(x0 >= -TOL and x1 <= 1 + TOL and y0 >= -TOL and y1 <= 1 + TOL, (t, box))
            if t[5] == TITLE:
                titles.append(box)
        self.assertEqual(len(titles), nperfr)
        for k, a in enumerate(titles):
            for b in titles[k + 1:]:
                apart = a[1] <= b[0] + TOL or b[1] <= a[0] + TOL or a[3] <= b[2] + TOL or b[3] <= a[2] + TOL
                self.assertTrue(apart, (a, b))
        return texts, sets

    def test_every_layout_on_every_grid(self):
        for name, grid in GRIDS.items():
            for nperfr in NPERFR:
                for locbar in LOCBAR:
                    with self.subTest(grid=name, nperfr=nperfr, locbar=locbar):
                        self.check_whole(self.run_layout(grid, nperfr, locbar), nperfr)

    def test_grid_index_labels(self):
        for name, grid in GRIDS.items():
            for nperfr in NPERFR:
                with self.subTest(grid=name, nperfr=nperfr):
                    self.check_whole(self.run_layout(grid, nperfr, 10, lalolb=-10), nperfr)

    def test_flat_and_narrow_sub_domains(self):
        # Five rows (or columns): the bars of the panel's short side keep a
        # least size instead of turning their viewport over.
        for grid in ("61x5", "5x41"):
            for nperfr in (1, 9):
                for locbar in (10, 20, 11, 15, 21, 25):
                    with self.subTest(grid=grid, nperfr=nperfr, locbar=locbar):
                        self.check_whole(self.run_layout(grid, nperfr, locbar), nperfr)

    def test_two_maps_a_frame_keep_to_their_halves(self):
        for name, grid in GRIDS.items():
            with self.subTest(grid=name):
                _, sets = self.check_whole(self.run_layout(grid, 2, 11), 2)
                panels = [s for s in sets if abs((s[1] - s[0]) - (sets[0][1] - sets[0][0])) < 1e-6
                          and abs((s[3] - s[2]) - (sets[0][3] - sets[0][2])) < 1e-6]
                tops = sorted({(round(s[2], 5), round(s[3], 5)) for s in panels})
                self.assertEqual(len(tops), 2)
                (b0, t0), (b1, t1) = tops
                self.assertLessEqual(t0, 0.5)
                self.assertGreaterEqual(b1, 0.5)


if __name__ == "__main__":
    unittest.main()
