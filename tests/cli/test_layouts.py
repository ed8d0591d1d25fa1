"""Every frame layout draws a whole picture: every maps-per-frame count with
every colour-bar place on a wide, a square and a tall sub-domain (and a
flat one) runs to its normal end without a GKS error, gives one picture per
frame advance, and keeps every mapping, colour bar, title and label inside
the frame (from the texts, mappings and bar boxes the test driver records);
titles of neighbouring panels do not overlap, no text lies over a colour
bar, and nothing of a panel lies under a panel drawn after it. The driver
runs of a table run side by side, then each is checked; in the sanitizer
build the table of every grid takes each layout on one grid, the grids
taken in turn."""
import os
import shutil
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

from build_paths import processors
from layout_check import sanitized, problems, read_panels, text_box
from pictures import frames

BUILD = os.environ.get("BUILD_DIR", "build")
DRIVER = os.path.join(BUILD, "tests", "mapdriver")

NPERFR = (1, 2, 4, 6, 9)
LOCBAR = (10, 20, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26)
GRIDS = {"wide": "81x31", "square": "41x41", "tall": "31x61"}
# A map title as the program writes it: 49 characters.
TITLE = "    layer=01  temperature  Jan 01, 2003 00Z [21.5Q]".ljust(49)
TOL = 1e-4
JOBS = processors()




SANITIZED = sanitized(BUILD)


def read_record(path):
    texts, sets, bars = [], [], []
    with open(path) as f:
        for line in f:
            kind, _, rest = line.partition(" ")
            if kind == "text":
                head, text = rest.split("|", 1)
                fx, fy, size, angle, centre = (float(v) for v in head.split())
                texts.append((fx, fy, size, angle, centre, text.rstrip("\n")[:-1]))
            elif kind == "set":
                sets.append([float(v) for v in rest.split()][:4])
            elif kind == "bar":
                bars.append([float(v) for v in rest.split()])
    return texts, sets, bars


class Outcome:
    """One driver run: status, output, picture count, its record and what
    of it cannot be read."""

    def __init__(self, r, pictures, record, unreadable):
        self.returncode, self.stdout, self.stderr = r.returncode, r.stdout, r.stderr
        self.pictures, self.record, self.unreadable = pictures, record, unreadable


def run_layout(grid, nperfr, locbar, lalolb=5):
    """Draws a full frame of panels with palette 4 in a folder of its own."""
    d = tempfile.mkdtemp(prefix="layouts")
    try:
        env = dict(os.environ)
        env.pop("NCARG_GKS_OUTPUT", None)
        env.update(MAPDRIVER_GRID=grid, MAPDRIVER_TITLE=TITLE, MAPDRIVER_RECORD=os.path.join(d, "rec"))
        r = subprocess.run([DRIVER, "layout", str(nperfr), str(locbar), "4", str(nperfr), str(lalolb), "5"],
                           cwd=d, env=env, capture_output=True, text=True, timeout=600)
        pictures = frames(d) if os.path.exists(os.path.join(d, "gmeta")) else None
        rec = os.path.join(d, "rec")
        if not os.path.exists(rec):
            return Outcome(r, pictures, None, None)
        return Outcome(r, pictures, read_record(rec), problems(read_panels(rec)))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def run_all(cases):
    """The outcomes of the cases (argument tuples of run_layout), run side by side, in order."""
    with ThreadPoolExecutor(JOBS) as pool:
        return list(pool.map(lambda c: run_layout(*c), cases))


class Layouts(unittest.TestCase):
    def check_whole(self, r, nperfr):
        self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
        self.assertEqual(r.stderr, "(normal)\n")
        self.assertNotIn("GKS ERROR", r.stdout)
        self.assertNotIn("outside plottable extent", r.stdout)
        advances = [ln for ln in r.stdout.splitlines() if ln.startswith(" frame advance no.")]
        self.assertEqual(len(advances), 1)
        self.assertEqual(r.pictures, len(advances))
        self.assertIsNotNone(r.record)
        texts, sets, bars = r.record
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
        # Every text can be read: none over a colour bar, none under a
        # panel drawn after it, no bar under a later panel.
        self.assertEqual(r.unreadable, [])
        for k, a in enumerate(titles):
            for b in titles[k + 1:]:
                apart = a[1] <= b[0] + TOL or b[1] <= a[0] + TOL or a[3] <= b[2] + TOL or b[3] <= a[2] + TOL
                self.assertTrue(apart, (a, b))
        return texts, sets

    def check_table(self, cases, labels, check):
        """Runs the cases side by side, then check(outcome, case) for each as a subtest."""
        for case, label, r in zip(cases, labels, run_all(cases)):
            with self.subTest(**label):
                check(r, case)

    def test_every_layout_on_every_grid(self):
        names = list(GRIDS)
        cases, labels = [], []
        for n, nperfr in enumerate(NPERFR):
            for m, locbar in enumerate(LOCBAR):
                for g, name in enumerate(names):
                    if SANITIZED and g != (n + m) % len(names):
                        continue
                    cases.append((GRIDS[name], nperfr, locbar))
                    labels.append(dict(grid=name, nperfr=nperfr, locbar=locbar))
        self.check_table(cases, labels, lambda r, case: self.check_whole(r, case[1]))

    def test_grid_index_labels(self):
        cases = [(grid, nperfr, 10, -10) for grid in GRIDS.values() for nperfr in NPERFR]
        labels = [dict(grid=name, nperfr=nperfr) for name in GRIDS for nperfr in NPERFR]
        self.check_table(cases, labels, lambda r, case: self.check_whole(r, case[1]))

    def test_flat_and_narrow_sub_domains(self):
        # Five rows (or columns): the bars of the panel's short side keep a
        # least size instead of turning their viewport over; three columns
        # and four rows: a bar beside a flat map or below a narrow one
        # stands below or beside it instead.
        cases = [(grid, nperfr, locbar) for grid in ("61x5", "5x41", "4x41", "41x5") for nperfr in (1, 4, 9)
                 for locbar in (10, 20, 11, 15, 21, 25)]
        labels = [dict(grid=c[0], nperfr=c[1], locbar=c[2]) for c in cases]
        self.check_table(cases, labels, lambda r, case: self.check_whole(r, case[1]))

    def test_two_maps_a_frame_keep_to_their_halves(self):
        cases = [(grid, 2, 11) for grid in GRIDS.values()]
        labels = [dict(grid=name) for name in GRIDS]

        def halves(r, _):
            _, sets = self.check_whole(r, 2)
            panels = [s for s in sets if abs((s[1] - s[0]) - (sets[0][1] - sets[0][0])) < 1e-6
                      and abs((s[3] - s[2]) - (sets[0][3] - sets[0][2])) < 1e-6]
            tops = sorted({(round(s[2], 5), round(s[3], 5)) for s in panels})
            self.assertEqual(len(tops), 2)
            (b0, t0), (b1, t1) = tops
            self.assertLessEqual(t0, 0.5)
            self.assertGreaterEqual(b1, 0.5)

        self.check_table(cases, labels, halves)

if __name__ == "__main__":
    unittest.main()
