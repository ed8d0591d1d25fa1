"""A track file drawn over a panel by the track test driver
(tests/drivers/trackdriver.cpp) into a metafile, as a program draws it:
one picture, the text-size line and the warnings on the log, and a
missing track file ending the run with an error."""
import os
import subprocess
import unittest

from build_paths import driver
from pictures import frames
from temp_case import TempCase

DRIVER = driver("trackdriver")

TRACK = """# a polyline in colour 2
+++ 2
5 5
10 8
15 6
>+> 5

22 20
>>> 2
25 22
*** Station A
30 25
+++ 999
3 25
8 27
"""


class TrackPicture(TempCase):
    def run_driver(self, name, mode="xy", **env):
        return subprocess.run([DRIVER, name, mode], cwd=self.d, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, NCARG_GKS_OUTPUT="gmeta", **env))

    def test_picture(self):
        with open(os.path.join(self.d, "track.txt"), "w") as f:
            f.write(TRACK)
        p = self.run_driver("track.txt", TRACKS_TXTSIZE="-1.2")
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertIn(" txtsize =  -1.2", lines)
        self.assertIn("warning - track line colour index 999 outside 0 to 255, using 1", lines)
        self.assertEqual(frames(self.d), 1)

    def test_missing_file_and_bad_setting(self):
        p = self.run_driver("no-such-file")
        self.assertEqual(p.returncode, 1)
        self.assertIn("no-such-file", p.stdout)
        with open(os.path.join(self.d, "track.txt"), "w") as f:
            f.write(TRACK)
        p = self.run_driver("track.txt", TRACKS_PLTHICK="thick")
        self.assertEqual(p.returncode, 1)
        self.assertIn("error in tracks - cannot read TRACKS_PLTHICK = thick", p.stdout)


if __name__ == "__main__":
    unittest.main()
