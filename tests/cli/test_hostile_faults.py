"""Faults around a run and hostile environments: the log, the standard
descriptors, the metafile, NCAR Graphics' own data and aborts, and the
environment variables the drawing library reads. Each case: status 1, its
message, no GKS error line, no sanitizer report, and the pictures drawn
before the stop kept."""
import os
import unittest

from hostile import BUILD, HostileCase, full_deck
from layout_check import sanitized
from qp_run import META, NORMAL

ABORT = os.path.join(BUILD, "tests", "abortdriver")
LOG_FAILED = r"error - the log \(standard output\) cannot be written"


class FaultTest(HostileCase):
    def test_normal_run(self):
        # The reference: the deck of every case below runs to its end.
        self.archive()
        r = self.hostile(full_deck())
        self.assertEqual(r.rc, 0, r.err)
        self.assertIn(NORMAL, r.err)
        self.assertNotIn("GKS ERROR", "\n".join(r.out))
        self.assertGreaterEqual(r.frames(), 3)

    def test_faults(self):
        self.archive()
        deck = full_deck()
        cases = [
            # The log cannot be written: never "(normal...)".
            ("log on /dev/full", dict(stdout="full"), LOG_FAILED + ": No space left on device", None),
            ("log closed", dict(stdout="closed"), r"error - standard output is closed: the log cannot be written", 0),
            ("log a broken pipe, SIGPIPE ignored", dict(stdout="pipe"), LOG_FAILED + ": Broken pipe", None),
            # The deck cannot be read.
            ("deck closed", dict(stdin="closed"), r"error - cannot read standard input: it is closed", 0),
            ("deck a directory", dict(stdin="dir"), r"error - cannot read standard input: is a directory", 0),
            # The metafile.
            ("metafile cannot be opened", dict(env={"NCARG_GKS_OUTPUT": "/nonexistent/dir/gmeta"}),
             r"error in opngks - can't open the metafile", 0),
            ("metafile on a full file system", dict(fsize=120000),
             r"error - the graphics output cannot be written \(GKS error 304", None),
            # Less memory than the contouring work space takes.
            ("memory limit below the work space", dict(memory=300 << 20),
             r"(?m)^error - the contouring work space of \d+ MB cannot be had \(the process's memory limit is 300 MB\)$",
             0),
            # NCAR Graphics' own data.
            ("NCAR Graphics database missing", dict(env={"NCARG_DATABASE": "/nonexistent"}),
             r"error - NCAR Graphics data not found: cannot read /nonexistent/PlotcharData", None),
        ]
        for name, kw, message, frames in cases:
            with self.subTest(name):
                if "memory" in kw and sanitized(BUILD):
                    continue  # the sanitizers' runtime needs more address space than any such limit
                for f in ("gmeta", "log"):
                    if os.path.exists(os.path.join(self.d, f)):
                        os.remove(os.path.join(self.d, f))
                r = self.hostile(deck, **kw)
                self.check_stop(r, message, frames=frames)
                if name == "metafile cannot be opened":
                    # Only the run's own message: not NCAR's line of its C layer.
                    self.assertNotIn("Could not open", r.err)
                if name == "memory limit below the work space":
                    # The stop before anything is drawn: the line on the log and on standard error.
                    self.assertRegex(r.out[-1], message)
                    self.assertRegex(r.err.splitlines()[-1], message)
                if name == "metafile on a full file system":
                    # The pictures that fitted stay readable.
                    self.assertGreaterEqual(r.frames(), 1)
                    self.assertNotIn("MAXIMUM NUMBER OF ERROR", "\n".join(r.out))

    def test_library_abort(self):
        # NCAR Graphics ends the run itself (a fatal CONPACK error, GKS's
        # stop after its tenth error message): status 1, the line on
        # standard error, the finished picture and the one being drawn kept.
        for mode in ("conpack", "gks"):
            with self.subTest(mode):
                if os.path.exists(os.path.join(self.d, "gmeta")):
                    os.remove(os.path.join(self.d, "gmeta"))
                r = self.hostile([], prog=ABORT, args=[mode])
                self.assertEqual(r.rc, 1, r.err)
                self.assertIn("error - the graphics library ended the run", r.err.splitlines())
                self.assertNotIn("(normal)", r.err)
                self.assertEqual(r.frames(), 2)


class EnvironmentTest(HostileCase):
    def test_environment(self):
        self.archive()
        deck = full_deck()
        pal = os.path.join(self.d, "pal")
        track = os.path.join(self.d, "track")
        with open(track, "w") as f:
            f.write("-58.0 11.0\n-54.0 14.0\n")
        deck20 = full_deck(kpalet=20)

        def palette(text):
            with open(pal, "w") as f:
                f.write(text)
            return pal

        cases = [
            ("TRACKS a directory", deck, {"TRACKS": self.d}, r"error - cannot open track file " + self.d),
            ("TRACKS /dev/zero", deck, {"TRACKS": "/dev/zero"},
             r"error - a line of /dev/zero is longer than 1048576 characters"),
            # Longer than the file name buffer: named, not cut to a missing file.
            ("TRACKS longer than 240", deck, {"TRACKS": "/tmp/" + "t" * 236},
             r"(?m)^error - environment variable TRACKS longer than 240 characters$"),
            ("TRACKS_XY longer than 240", deck, {"TRACKS_XY": "x" * 241},
             r"(?m)^error - environment variable TRACKS_XY longer than 240 characters$"),
            ("TRACKS_PLTHICK negative", deck, {"TRACKS": track, "TRACKS_PLTHICK": "-1"},
             r"(?m)^error in tracks - TRACKS_PLTHICK = -1 out of range$"),
            ("TRACKS_TXTSIZE 0", deck, {"TRACKS": track, "TRACKS_TXTSIZE": "0"},
             r"(?m)^error in tracks - TRACKS_TXTSIZE = 0 out of range$"),
            ("TRACKS_XEDGE nan", deck, {"TRACKS": track, "TRACKS_XEDGE": "nan"},
             r"error in tracks - cannot read TRACKS_XEDGE = nan"),
            # NCAR Graphics' path buffers hold 1024 characters, the database's
            # file names included: refused before the library sees the value.
            ("NCARG_DATABASE longer than 1008", deck, {"NCARG_DATABASE": "/" * 1100},
             r"(?m)^error - environment variable NCARG_DATABASE longer than 1008 characters$"),
            ("NCARG_ROOT longer than 1023", deck, {"NCARG_ROOT": "/" * 5000},
             r"(?m)^error - environment variable NCARG_ROOT longer than 1023 characters$"),
            # NCAR adds "/database/Earth..3.areas" to NCARG_NCARG in the same
            # buffer: a value of 1015 to 1023 characters would abort it.
            ("NCARG_NCARG of 1020 characters", deck, {"NCARG_NCARG": "/tmp/" + "n" * 1015},
             r"(?m)^error - environment variable NCARG_NCARG longer than 999 characters$"),
            ("PALETTE a directory", deck20, {"PALETTE": self.d}, r"(?m)^error - can't open palette file " + self.d + "$"),
            ("PALETTE missing", deck20, {"PALETTE": "/nonexistent/pal"},
             r"(?m)^error - can't open palette file /nonexistent/pal$"),
            ("PALETTE /dev/zero", deck20, {"PALETTE": "/dev/zero"},
             r"error - a line of /dev/zero is longer than 1048576 characters"),
        ]
        for bad in ("x y z", "nan 0 0", "inf 1 1", "1e40 0 0", "10 20"):
            cases.append(("palette line " + bad, deck20, {"PALETTE": None, "_pal": "0 0 0\n%s\n255 255 255\n" % bad},
                          r"error - palette file %s line 2: cannot read three colour values" % pal))
        for name, d, env, message in cases:
            with self.subTest(name):
                env = dict(env)
                if "_pal" in env:
                    env["PALETTE"] = palette(env.pop("_pal"))
                r = self.hostile(d, env=env)
                self.check_stop(r, message)
                self.assertNotRegex("\n".join(r.out), r"error - error - ")

    def test_palette_files(self):
        # Blank lines hold no colour: a palette file with them draws the
        # pictures of the same file without them. A file without a colour
        # stops before graphics open (no picture).
        self.archive()
        pal = os.path.join(self.d, "pal")
        colours = "".join("%d %d %d\n" % (12 * n, 255 - 12 * n, 128) for n in range(20))

        # The file read through a pipe, or through a named FIFO whose writer
        # offers it once and then only empty files: the program reads it
        # once.
        through = {
            "file": None,
            "pipe": 'PALETTE=<(cat "$PAL") exec "$PROG"',
            "fifo": 'fifo=$PWD/pal.fifo; rm -f "$fifo"; mkfifo "$fifo"; '
                    '{ cat "$PAL" > "$fifo"; while :; do : > "$fifo"; done; } & w=$!; '
                    'PALETTE=$fifo "$PROG"; s=$?; kill $w; wait $w 2>/dev/null; exit $s',
        }

        def run(text, deck, how="file"):
            with open(pal, "w") as f:
                f.write(text)
            for f in ("gmeta", "log"):
                if os.path.exists(os.path.join(self.d, f)):
                    os.remove(os.path.join(self.d, f))
            if through[how] is None:
                r = self.hostile(deck, env={"PALETTE": pal})
            else:
                r = self.hostile(deck, env={"PALETTE": None, "PAL": pal, "PROG": META}, prog="/bin/bash",
                                 args=["-c", through[how]])
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                return r, f.read()

        deck20 = full_deck(kpalet=20)
        reference, pictures = run(colours, deck20)
        self.assertEqual(reference.rc, 0, reference.err)
        self.assertGreaterEqual(reference.frames(), 3)
        for name, text, how in (("a trailing empty line", colours + "\n", "file"),
                                ("blank lines among the colours",
                                 "\n  \n" + "".join(line + "\t\n\r\n" for line in colours.splitlines(True)) + "\n",
                                 "file"),
                                ("the file through a pipe", colours, "pipe"),
                                ("the file through a named FIFO", colours, "fifo")):
            with self.subTest(name):
                r, got = run(text, deck20, how)
                self.assertEqual(r.rc, 0, r.err)
                self.assertIn(NORMAL, r.err)
                self.assertEqual(r.out, reference.out)
                self.assertEqual(got, pictures)
        empty = r"(?m)^ ?error - palette +20 has no colours \(PALETTE names an empty file\)$"
        for name, text in (("an empty file", ""), ("blank lines only", "\n   \n\t\n")):
            with self.subTest(name):
                with open(pal, "w") as f:
                    f.write(text)
                if os.path.exists(os.path.join(self.d, "gmeta")):
                    os.remove(os.path.join(self.d, "gmeta"))
                r = self.hostile(deck20, env={"PALETTE": pal})
                self.check_stop(r, empty, frames=0)

    def test_track_files(self):
        # The track file read through a pipe or a named FIFO (whose writer
        # offers it once and then only empty files), also with the frames
        # drawn side by side, draws the maps of the plain file: the program
        # reads it once. A line of tabs is a separator, as a blank line is.
        self.archive()
        track = os.path.join(self.d, "track")
        lines = ["5 5", "9 8", "14 9", "", "***A", "7 12", ">>>2", "12 4", "+++3", "4 10", "8 11"]
        through = {
            "file": None,
            "pipe": 'TRACKS_XY=<(cat "$TRACK") exec "$PROG"',
            "fifo": 'fifo=$PWD/track.fifo; rm -f "$fifo"; mkfifo "$fifo"; '
                    '{ cat "$TRACK" > "$fifo"; while :; do : > "$fifo"; done; } & w=$!; '
                    'TRACKS_XY=$fifo "$PROG"; s=$?; kill $w; wait $w 2>/dev/null; exit $s',
        }

        def run(text, how="file", workers="1"):
            with open(track, "w") as f:
                f.write(text)
            for f in ("gmeta", "log"):
                if os.path.exists(os.path.join(self.d, f)):
                    os.remove(os.path.join(self.d, f))
            env = {"FRAME_WORKERS": workers}
            if through[how] is None:
                r = self.hostile(full_deck(), env=dict(env, TRACKS_XY=track))
            else:
                r = self.hostile(full_deck(), env=dict(env, TRACK=track, PROG=META), prog="/bin/bash",
                                 args=["-c", through[how]])
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                return r, f.read()

        text = "\n".join(lines) + "\n"
        reference, pictures = run(text)
        self.assertEqual(reference.rc, 0, reference.err)
        self.assertIn("tracksxy file: " + track, reference.out)
        _, without = run("")
        self.assertNotEqual(pictures, without)  # the tracks are drawn
        for name, text_, how, workers in (("the file through a pipe", text, "pipe", "1"),
                                          ("the file through a named FIFO", text, "fifo", "1"),
                                          ("through a pipe, frames side by side", text, "pipe", "3"),
                                          ("a line of tabs for the blank line", text.replace("\n\n", "\n\t\t\n"),
                                           "file", "1")):
            with self.subTest(name):
                r, got = run(text_, how, workers)
                self.assertEqual(r.rc, 0, r.err)
                self.assertIn(NORMAL, r.err)
                # The log names the file as the program got it.
                out = ["tracksxy file: " + track if ln.startswith("tracksxy file: ") else ln for ln in r.out]
                self.assertEqual(out, reference.out)
                self.assertEqual(got, pictures)


if __name__ == "__main__":
    unittest.main()
