"""The benchmarks' command lines (bench/*.py): a work folder that is
missing or a file, and an --inputs folder that is a file or lies under
one, are refused with the usage on standard error and status 2, before any
input is written; never a Python traceback."""
import os
import subprocess
import sys
import unittest

from build_paths import BUILD, SOURCE
from temp_case import TempCase

BENCH = os.path.join(SOURCE, "bench")


class BenchUsage(TempCase):
    def run_bench(self, name, *args):
        return subprocess.run([sys.executable, os.path.join(BENCH, name)] + list(args), cwd=self.d,
                              capture_output=True, text=True, timeout=60)

    def test_folders_refused_with_the_usage(self):
        afile = os.path.join(self.d, "afile")
        with open(afile, "w") as f:
            f.write("not a folder\n")
        missing = os.path.join(self.d, "missing")
        cases = []
        for name, head in (("bench_quormproc.py", []), ("bench_full.py", []), ("bench_tavikproc.py", []),
                           ("bench_tileplot.py", []), ("bench_sections.py", ["tavikproc"])):
            cases += [(name, head + [BUILD, missing], "WORK_DIR %s is missing" % missing),
                      (name, head + [BUILD, afile], "WORK_DIR %s is no folder" % afile)]
        for name in ("bench_quormproc.py", "bench_full.py"):
            cases += [(name, [BUILD, "--inputs", afile], "--inputs %s is no folder" % afile),
                      (name, [BUILD, "--inputs", os.path.join(afile, "sub")],
                       "--inputs %s: cannot make the folder: Not a directory" % os.path.join(afile, "sub"))]
        for name, args, why in cases:
            with self.subTest(name=name, args=args[1:]):
                r = self.run_bench(name, *args)
                self.assertEqual(r.returncode, 2, r.stderr[-2000:])
                self.assertNotIn("Traceback", r.stderr)
                lines = r.stderr.splitlines()
                self.assertEqual(lines[:2], [why, "usage:"])
                self.assertTrue(lines[2].startswith("    python3 bench/" + name), lines)
                self.assertEqual(r.stdout, "")
                self.assertEqual(sorted(os.listdir(self.d)), ["afile"])


if __name__ == "__main__":
    unittest.main()
