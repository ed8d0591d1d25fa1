"""Both archive programs draw every frame readable: the bundled example's
maps (decimal bar keys such as "0.035" and "-.015", arrow maps and their
legend, line passes over colour maps) on a basin and a small grid, with
every maps-per-frame count, every colour-bar place and every label corner,
run side by side as one table. Each run ends normally with one picture per
frame advance, and the record of what it drew (a test build of the program
records its texts, mappings and laid-out boxes) shows no text beyond the
frame, over another text, over a colour bar or over another panel's box,
no bar over another, and every pass of a map in the one box that all
panels of its frame share."""
import os
import shutil
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

import example as ex
import fixtures as fx
from layout_check import sanitized, frame_problems, read_frames
from pictures import frames

BUILD = os.path.abspath(os.environ.get("BUILD_DIR", "build"))
PROGRAMS = {"quormproc": os.path.join(BUILD, "tests", "quormproc_record"),
            "tavikproc": os.path.join(BUILD, "tests", "tavikproc_record")}
NPERFR = (1, 2, 4, 6, 9)
LOCBAR = (10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26)
LOCLAB = (1, 2, 3, 4)
# name: (idm, jdm, grid fields)
GRIDS = {
    "basin": (40, 30, None),
    "small": (12, 9, None),
}
JOBS = max(1, len(os.sched_getaffinity(0)))




def write_world(d, name):
    """Grid, bathymetry, mask and both archives of a grid shape."""
    idm, jdm, fields = GRIDS[name]
    fx.write_grid(d, idm, jdm, fields=fields)
    depth = fx.example_depth(idm, jdm)
    fx.write_depth(d, idm, jdm, depth)
    fx.write_mask(d, idm, jdm, lambda i, j: 1.0 if depth(i, j) > 0.0 else 0.0)
    ex.write_example_archive(d, idm=idm, jdm=jdm, override=ex.bundled_fluxes())
    ex.write_older_example(os.path.join(d, "tavik.example.pk"), idm=idm, jdm=jdm)


def deck(program, name, nperfr, locbar, loclab):
    idm, jdm, _ = GRIDS[name]
    if program == "quormproc":
        head = ex.deck_head("archv.example.a", tracers=[("tracer", "f6.2", " mg/l", "passive tracer")], idm=idm,
                            jdm=jdm, nperfr=nperfr, loclab=loclab, locbar=locbar)
        items = ex.surface_items() + ex.group_items(-1, -2, ntracr=1) + [("kf", 0)]
    else:
        head = ex.tavik_deck_head("tavik.example.pk", region="basin", idm=idm, jdm=jdm, nperfr=nperfr,
                                  loclab=loclab, locbar=locbar)
        items = ex.tavik_surface_items() + ex.group_items(-1, -2, velocity=(("spdqq", 0.0), ("vthrsh", 15.0)))
        items += [("kf", 0)]
    return head + ex.deck_body(4, items)


class Outcome:
    def __init__(self, r, pictures, problems):
        self.returncode, self.stdout, self.stderr = r.returncode, r.stdout, r.stderr
        self.pictures, self.problems = pictures, problems


def run_case(worlds, program, name, nperfr, locbar, loclab):
    d = tempfile.mkdtemp(prefix="table")
    try:
        for f in os.listdir(worlds[name]):
            os.symlink(os.path.join(worlds[name], f), os.path.join(d, f))
        with open(os.path.join(d, "deck"), "w") as f:
            f.write("\n".join(deck(program, name, nperfr, locbar, loclab)) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("NCARG_GKS_OUTPUT", "FRAME_WORKERS", "TRACKS")}
        env.update(RECORD_FILE=os.path.join(d, "rec"), CROSS_LABEL="NONE")
        with open(os.path.join(d, "deck")) as f:
            r = subprocess.run([PROGRAMS[program]], stdin=f, cwd=d, env=env, capture_output=True, text=True,
                               timeout=600)
        pictures = frames(d) if os.path.exists(os.path.join(d, "gmeta")) else None
        rec = os.path.join(d, "rec")
        found = None
        if os.path.exists(rec):
            found = [(n + 1, p) for n, fr in enumerate(read_frames(rec)) for p in frame_problems(fr)]
        return Outcome(r, pictures, found)
    finally:
        shutil.rmtree(d, ignore_errors=True)


class LayoutTable(unittest.TestCase):
    def test_every_layout_of_both_programs(self):
        worlds = tempfile.mkdtemp(prefix="worlds")
        try:
            dirs = {}
            for name in GRIDS:
                dirs[name] = os.path.join(worlds, name.replace(" ", "-"))
                os.makedirs(dirs[name])
                write_world(dirs[name], name)
            # Every count, place and corner on every grid and program, in a
            # table that takes each place once per count, grid and program
            # and turns the label corner with them (the sanitizer build: the
            # basin only, every third case).
            cases = []
            names = [n for n in GRIDS if not sanitized(BUILD) or n == "basin"]
            for p, program in enumerate(PROGRAMS):
                for g, name in enumerate(names):
                    for n, nperfr in enumerate(NPERFR):
                        for m, locbar in enumerate(LOCBAR):
                            if sanitized(BUILD) and (n + m) % 3:
                                continue
                            cases.append((program, name, nperfr, locbar, LOCLAB[(p + g + n + m) % len(LOCLAB)]))
            with ThreadPoolExecutor(JOBS) as pool:
                outcomes = list(pool.map(lambda c: run_case(dirs, *c), cases))
            for case, r in zip(cases, outcomes):
                with self.subTest(program=case[0], grid=case[1], nperfr=case[2], locbar=case[3], loclab=case[4]):
                    self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
                    self.assertEqual(r.stderr, "(normal: no cross-sections)\n")
                    self.assertNotIn("GKS ERROR", r.stdout)
                    advances = [ln for ln in r.stdout.splitlines() if ln.startswith(" frame advance no.")]
                    self.assertGreater(len(advances), 0)
                    self.assertEqual(r.pictures, len(advances))
                    self.assertIsNotNone(r.problems)
                    self.assertEqual(r.problems[:5], [])
        finally:
            shutil.rmtree(worlds, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
