"""Faults around a run and hostile environments: the log, the standard
descriptors, the metafile, NCAR Graphics' own data and aborts, and the
environment variables the drawing library reads. Each case: status 1, its
message, no GKS error line, no sanitizer report, and the pictures drawn
before the stop kept."""
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import example as ex
from hostile import BUILD, HostileCase, full_deck
from layout_check import sanitized
from qp_run import IDM, JDM, KDM, META, NORMAL, TRACER, run_environment

ABORT = os.path.join(BUILD, "tests", "abortdriver")
LOG_FAILED = r"error - the log \(standard output\) cannot be written"
OPEN_FAILED = r"(?m)^error - can't open (\S+): Too many open files$"
NO_LEAK_CHECK = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"} if sanitized(BUILD) else {}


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
            # Whichever write finds the reader gone, a line or a flush of
            # the log: its own cause.
            ("log a pipe closed after its first line", dict(stdout="head"),
             "(?m)" + LOG_FAILED + ": Broken pipe$", None),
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
            # Too few open files for the inputs: the stop names the file
            # the log names, and why it could not be opened. (The leak
            # checker of a sanitized build needs descriptors of its own at
            # the exit.)
            ("open files limited to 5", dict(nofile=5, env=NO_LEAK_CHECK), OPEN_FAILED, 0),
            ("open files limited to 6", dict(nofile=6, env=NO_LEAK_CHECK), OPEN_FAILED, 0),
            # NCAR Graphics' own data.
            ("NCAR Graphics database missing", dict(env={"NCARG_DATABASE": "/nonexistent"}),
             r"error - NCAR Graphics data not found: cannot read /nonexistent/PlotcharData", None),
        ]
        for name, kw, message, frames in cases:
            with self.subTest(name):
                if "memory" in kw and sanitized(BUILD):
                    self.skipTest("the sanitizers' runtime needs more address space than any such limit")
                r = self.hostile(deck, **kw)
                self.check_stop(r, message, frames=frames)
                if name == "metafile cannot be opened":
                    # Only the run's own message: not NCAR's line of its C layer.
                    self.assertNotIn("Could not open", r.err)
                if "nofile" in kw:
                    self.assertRegex(r.err.splitlines()[-1], message)
                    name_ = re.search(message, r.err).group(1)
                    self.assertTrue([ln for ln in r.out if ln.endswith(name_)], r.out[-6:])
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
                r = self.hostile([], prog=ABORT, args=[mode])
                self.assertEqual(r.rc, 1, r.err)
                self.assertIn("error - the graphics library ended the run", r.err.splitlines())
                self.assertNotIn("(normal)", r.err)
                self.assertEqual(r.frames(), 2)


class FileSizeLimitTest(HostileCase):
    """Under a file-size limit (`ulimit -f`) a write past it fails as on a
    full disk: each program names the file that cannot take it and "File
    too large", with a non-zero status, instead of dying by SIGXFSZ."""

    def test_file_size_limit(self):
        import example as ex
        from build_paths import program, utility
        self.archive()
        ex.write_older_example(os.path.join(self.d, "tavik.pk"), idm=IDM, jdm=JDM, kdm=KDM)
        tavik = ex.tavik_deck_head("tavik.pk", tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        tavik += ex.deck_body(4, ex.tavik_surface_items() + ex.group_items(1, 1, ntracr=1) + [("kf", 0)])
        cell = ex.cell_head(kpalet=4) + ex.cell_frame(1, "record 1") + ex.cell_frame(2, "record 2") \
            + [ex.deck_line(-1, "nrec")]
        with open(os.path.join(self.d, "words"), "wb") as f:
            f.write(bytes(range(256)) * 1024)
        metafile = r"(?m)^error - the graphics output cannot be written \(GKS error 304: input/output error\): " \
                   r"File too large$"
        cases = [
            ("quormproc, the metafile", META, full_deck(), (), 60000, metafile, 1),
            ("quormproc, the log", META, full_deck(), (), 3000,
             r"(?m)^error - the log \(standard output\) cannot be written: File too large$", 1),
            ("tavikproc, the metafile", program("tavikproc_meta"), tavik, (), 60000, metafile, 1),
            # The utility's own message: the error number of "File too large".
            ("endian, the output file", utility("endian"), [], ("words", "out"), 100000,
             r"(?m)^error writing output file 27$", 6),
            # Last: the cell world takes the place of the archive world.
            ("tileplot, the PostScript file", program("tileplot"), cell, (), 40000,
             r"(?m)^error in opngks - can't write the PostScript file gmeta1\.ps: File too large", 1),
        ]
        for name, prog, deck, args, limit, message, status in cases:
            with self.subTest(name):
                if prog == program("tileplot"):
                    ex.write_cell_world(self.d)
                r = self.hostile(deck, prog=prog, args=args, fsize=limit, fsize_signal=True,
                                 remove=("gmeta", "gmeta1.ps", "log", "out"))
                self.check_stop(r, message, status=status)


class EarlierErrorLineTest(unittest.TestCase):
    """A log that fills after an error line the run went on after: the
    stop says the log's failure alone, not that line. The bundled example:
    quormproc's deck with a kl line of -5 ("error - kl larger than kdm",
    the groups end, the sections follow), tavikproc's deck as it is (the
    notice "error -- contur=0 in colbar" at its constant maps). The log
    goes on a 24 KiB tmpfs where the test may mount one, else into a pipe
    of one page whose reader goes after 24 KiB: the same failed write of
    the log alone, "Broken pipe" in place of "No space left on device"."""

    def setUp(self):
        self.d = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.d, ignore_errors=True)
        ex.main(["example.py", self.d])
        self.logs = os.path.join(self.d, "logs")
        os.mkdir(self.logs)
        self.mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=24k", "tmpfs", self.logs], capture_output=True).returncode == 0
        if self.mounted:
            self.addCleanup(subprocess.run, ["umount", self.logs], check=True)
        print("\nlog on a %s" % ("24 KiB tmpfs" if self.mounted else "pipe whose reader goes after 24 KiB"),
              file=sys.stderr)

    def run_log_full(self, prog, deck, env):
        e = run_environment(env, ("TRACKS", "TRACKS_XY", "PALETTE", "DISPLAY"))
        with open(os.path.join(self.d, deck)) as fin:
            if self.mounted:
                log = os.path.join(self.logs, "log")
                with open(log, "w") as fout:
                    p = subprocess.run([prog], stdin=fin, stdout=fout, stderr=subprocess.PIPE, cwd=self.d,
                                       timeout=300, env=e)
                with open(log, errors="replace") as f:
                    return p.returncode, f.read(), p.stderr.decode(errors="replace")
            rd, wr = os.pipe()
            fcntl.fcntl(wr, 1031, 4096)  # F_SETPIPE_SZ: one page in the pipe
            p = subprocess.Popen([prog], stdin=fin, stdout=wr, stderr=subprocess.PIPE, cwd=self.d, env=e,
                                 preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
            os.close(wr)
            got = b""
            while len(got) < 24 << 10:
                b = os.read(rd, (24 << 10) - len(got))
                if not b:
                    break
                got += b
            os.close(rd)
            _, err = p.communicate(timeout=300)
            return p.returncode, got.decode(errors="replace"), err.decode(errors="replace")

    def test_the_stop_says_the_logs_failure_alone(self):
        from build_paths import program
        with open(os.path.join(self.d, "quormproc.deck")) as f:
            lines = f.read().splitlines()
        n = next(i for i, ln in enumerate(lines) if ln.split()[1:] == ["'kl", "'"])
        end = next(i for i in range(n, len(lines)) if lines[i].split() == ["0", "'kf", "'"])
        with open(os.path.join(self.d, "kl5.deck"), "w") as f:
            f.write("\n".join(lines[:n] + ["        -5 'kl    '"] + lines[end + 1:]) + "\n")
        failure = "error - the log (standard output) cannot be written: " + (
            "No space left on device" if self.mounted else "Broken pipe")
        for prog, deck, env, notice in (
                (META, "kl5.deck", {"CROSS_LABEL": None}, "error - kl larger than kdm"),
                (program("tavikproc_meta"), "tavikproc.deck", {"CROSS_LABEL": None, "NCARG_GKS_OUTPUT": "tmeta"},
                 "error -- contur=0 in colbar  0.0E+00  0.0E+00")):
            with self.subTest(deck):
                rc, log, err = self.run_log_full(prog, deck, env)
                self.assertEqual(rc, 1, err)
                # The notice was written, the run went on, then the log filled.
                self.assertIn("\n" + notice + "\n", log)
                self.assertGreater(len(log), log.index(notice) + 1000 if self.mounted else 0)
                self.assertEqual(err, failure + "\n")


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
            ("TRACKS_PLTHICK negative", deck, {"TRACKS": track, "TRACKS_PLTHICK": "-1"},
             r"(?m)^error in tracks - TRACKS_PLTHICK = -1 out of range$"),
            ("TRACKS_TXTSIZE 0", deck, {"TRACKS": track, "TRACKS_TXTSIZE": "0"},
             r"(?m)^error in tracks - TRACKS_TXTSIZE = 0 out of range$"),
            ("TRACKS_XEDGE nan", deck, {"TRACKS": track, "TRACKS_XEDGE": "nan"},
             r"error in tracks - cannot read TRACKS_XEDGE = nan"),
            ("TRACKS_PLTHICK abc", deck, {"TRACKS": track, "TRACKS_PLTHICK": "abc"},
             r"(?m)^error in tracks - cannot read TRACKS_PLTHICK = abc$"),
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
                if env.get("TRACKS") == track:
                    # A setting is checked at start-up, with the track file's
                    # name: nothing read after it, nothing drawn.
                    self.assertEqual(r.frames(), 0)
                    after = r.out[r.out.index("tracks   file: " + track) + 1:]
                    self.assertEqual(after[0], "")
                    self.assertRegex(after[1], message)

    def test_values_too_long(self):
        # A value longer than its reader takes: named, not cut to a missing
        # file, on the log and on standard error, before anything is drawn.
        # (MIXED_LAYER and BND_LAYER are checked where the sections read
        # them: test_quormproc_sections.)
        self.archive()
        deck = full_deck()
        cases = [
            # Longer than the file name buffers.
            ("TRACKS", "/tmp/" + "t" * 236, deck, 240),
            ("TRACKS_XY", "x" * 241, deck, 240),
            ("CROSS_LABEL", "c" * 241, deck, 240),
            ("PALETTE", "p" * 257, full_deck(kpalet=20), 256),
            # NCAR Graphics' path buffers hold 1024 characters, the database's
            # file names included: refused before the library sees the value.
            ("NCARG_DATABASE", "/" * 1100, deck, 1008),
            ("NCARG_ROOT", "/" * 5000, deck, 1023),
            # NCAR adds "/database/Earth..3.areas" to NCARG_NCARG in the same
            # buffer: a value of 1015 to 1023 characters would abort it.
            ("NCARG_NCARG", "/tmp/" + "n" * 1015, deck, 999),
        ]
        for variable, value, d, limit in cases:
            with self.subTest(variable):
                r = self.hostile(d, env={variable: value})
                message = "error - environment variable %s longer than %d characters" % (variable, limit)
                self.check_stop(r, "(?m)^" + re.escape(message) + "$", frames=0, on="log")
                self.assertEqual(r.err.splitlines()[-1:], [message])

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
                r = self.hostile(deck20, env={"PALETTE": pal})
                self.check_stop(r, empty, frames=0)

    def test_palette_room(self):
        # Every palette of a run shares the 256 entries of the colour table:
        # 5 fixed, and each selection one black entry, the palette's colours
        # when it is new, one black entry. Runs whose palettes fit are drawn
        # whole. With sections to follow, the maps' palette 20 is refused
        # before the first picture only where it fits beside no section
        # palette (more than 247 colours: a section palette already held
        # adds its two black entries only). A section palette that does not
        # fit beside it stops the run where the sections select it, naming
        # both sizes and the room, every map frame kept: the metafile holds
        # the pictures the log counts, also with the frames drawn side by
        # side. Palette 20 first chosen by the sections likewise.
        import example as ex
        self.archive()
        pal = os.path.join(self.d, "pal")

        def sections(kpalet):
            return ex.section_lines(ex.section_items(kpalet=kpalet, isecs=(8,), jsecs=(6,)))

        room = r"(?m)^error in color - color table full: palette %d has %d colours, room for %d%s$"
        maps20 = full_deck(kpalet=20)
        cases = [
            # name, colours, deck, environment, end: "(normal..." or (message, where: "start" or "sections")
            ("147 colours beside section palette -4", 147, maps20 + sections(-4), {"CROSS_LABEL": None}, "(normal)"),
            ("150 colours beside section palette -4", 150, maps20 + sections(-4), {"CROSS_LABEL": None}, "(normal)"),
            ("183 colours beside section palette -4: the table full to index 255", 183, maps20 + sections(-4),
             {"CROSS_LABEL": None}, "(normal)"),
            ("241 colours beside section palette 0", 241, maps20 + sections(0), {"CROSS_LABEL": None}, "(normal)"),
            ("242 colours beside palette 20 again", 242, maps20 + sections(-20), {"CROSS_LABEL": None}, "(normal)"),
            ("249 colours without sections", 249, maps20, {}, NORMAL),
            ("248 colours fit beside no section palette", 248, maps20 + sections(-20), {"CROSS_LABEL": None},
             (room % (20, 248, 247, " beside the section palette"), "start")),
            ("184 colours beside section palette -4", 184, maps20 + sections(-4), {"CROSS_LABEL": None},
             (room % (4, 64, 63, " beside palette 20 of 184 colours"), "sections")),
            ("148 colours on the sections after palette 10", 148, full_deck(kpalet=10) + sections(-20),
             {"CROSS_LABEL": None}, (room % (20, 148, 147, " beside palette 10 of 100 colours"), "sections")),
        ]
        for name, n, deck, env, end in cases:
            with self.subTest(name):
                with open(pal, "w") as f:
                    f.write("".join("%d %d %d\n" % (255 - k % 256, k % 256, (7 * k) % 256) for k in range(n)))
                r = self.hostile(deck, env=dict(env, PALETTE=pal))
                advances = [ln for ln in r.out if ln.startswith(" frame advance no.")]
                if isinstance(end, str):
                    self.assertEqual(r.rc, 0, r.err)
                    self.assertEqual(r.err.splitlines()[-1], end)
                    self.assertNotIn("GKS ERROR", "\n".join(r.out))
                    self.assertGreaterEqual(r.frames(), 3)
                    self.assertEqual(r.frames(), len(advances))
                    if n in (147, 183):
                        self.palette_drawn(n)
                    continue
                message, where = end
                self.check_stop(r, message, on="log")
                self.assertEqual(r.err.splitlines()[-1:], ["(colors)"])
                maps = [ln for ln in r.out if ln.startswith(" now plotting:")]
                if where == "start":
                    self.assertEqual((r.frames(), maps, advances), (0, [], []))
                    continue
                # Every map frame kept: the sections' stop comes after the
                # last map frame, and the metafile holds each frame the log
                # counts, also with the frames drawn side by side.
                self.assertGreaterEqual(r.frames(), 3)
                self.assertEqual(r.frames(), len(advances))
                self.assertFalse(any(ln.startswith(" cross section:") for ln in r.out))
                with open(os.path.join(self.d, "gmeta"), "rb") as f:
                    pictures = f.read()
                side = self.hostile(deck, env=dict(env, PALETTE=pal, FRAME_WORKERS="4"))
                self.assertEqual((side.rc, side.out, side.err), (r.rc, r.out, r.err))
                with open(os.path.join(self.d, "gmeta"), "rb") as f:
                    self.assertEqual(f.read(), pictures)

    def palette_drawn(self, n):
        """The pictures of the palette file's run: the first map is filled
        with the file's colours, the last picture (a section) with the
        section palette's blues and reds."""
        from pictures import read_ppm, render_pages
        pages = render_pages(self.d)
        file_colours = {(255 - k % 256, k % 256, (7 * k) % 256) for k in range(n)}

        def count(page, test):
            w, h, pix = read_ppm(os.path.join(self.d, page))
            return sum(1 for o in range(0, 3 * w * h, 3) if test(tuple(pix[o:o + 3])))

        self.assertGreater(count(pages[0], lambda c: c in file_colours and len(set(c)) > 1), 500)
        two_tone = lambda c: len(set(c)) > 1 and (c[2] == 255 and c[0] == c[1] or c[0] == 255 and c[1] == c[2])
        self.assertGreater(count(pages[-1], two_tone), 500)

    def test_palette_file_no_map_uses(self):
        # A palette file matters only to a run that selects palette 20: one
        # that cannot be opened or holds a line that is no colour draws the
        # maps and sections of the run without PALETTE, its log the same
        # but for the count lines.
        import example as ex
        self.archive()
        deck = full_deck() + ex.section_lines(ex.section_items(kpalet=-4, isecs=(8,), jsecs=(6,)))

        def run(env):
            r = self.hostile(deck, env=dict(env, CROSS_LABEL=None))
            with open(os.path.join(self.d, "gmeta"), "rb") as f:
                return r, f.read()

        reference, pictures = run({})
        self.assertEqual((reference.rc, reference.err.splitlines()[-1]), (0, "(normal)"), reference.err)
        bad = os.path.join(self.d, "bad.pal")
        with open(bad, "w") as f:
            f.write("0 0 0\nx y z\n255 255 255\n")
        for name, path, count in (("missing", os.path.join(self.d, "missing.pal"), 0), ("a directory", self.d, 0),
                                  ("a line not a colour", bad, 3)):
            with self.subTest(name):
                r, got = run({"PALETTE": path})
                self.assertEqual((r.rc, r.err.splitlines()[-1]), (0, "(normal)"), r.err)
                counts = [ln for ln in r.out if ln.startswith(" cntrs(20) = ")]
                self.assertGreater(len(counts), 1)  # at start-up and at every section panel
                self.assertEqual(set(counts), {" cntrs(20) =  %d" % count})
                self.assertEqual([ln for ln in r.out if ln not in counts], reference.out)
                self.assertEqual(got, pictures)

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
