"""Parameter-deck readers run as a process: a deck on standard input, read
through the readers in the order given to tests/deckdriver, which writes a
"got" line with each reader's result. Checks the echo, the error lines, the
stop text and the exit status."""

import select
import subprocess
import unittest

from build_paths import driver

DRIVER = driver("deckdriver")

FM = "('blkinr: ',a6,' =',f11.4,' m')"
FC = "('blkinr: ',a6,' =',f11.4,' cm/s')"
FE = "('blkinr: ',a6,' =',1pe12.3)"

ERR = "error in {} - input {} but should be {}"


def run(args, deck):
    p = subprocess.run([DRIVER] + args, input=deck, capture_output=True, text=True, timeout=60)
    return p.stdout.splitlines(), p.stderr, p.returncode


def error_lines(routine, read, should):
    # One empty line, the free-format error line, one empty line.
    return ["", " " + ERR.format(routine, read, should), ""]


# (reader arguments, deck, expected log lines) for decks that read cleanly.
GOOD = [
    # Bare name followed by a comment; quoted name followed by a comment.
    (["i", "kpalet"], "2 kpalet   palette number\n", ["blkini: kpalet =     2", "got i 2"]),
    (["i", "kpalet"], "  2   'kpalet'   ! palette, 'x' \n", ["blkini: kpalet =     2", "got i 2"]),
    # Five-character name matches the expected name plus one blank.
    (["r", "sshqq ", FM], "0.5 'sshqq'\n", ["blkinr: sshqq  =     0.5000 m", "got r 0.5"]),
    (["r", "sshqq ", FM], "0.5 sshqq\n", ["blkinr: sshqq  =     0.5000 m", "got r 0.5"]),
    # Seven characters: the first six count.
    (["i", "kpalet"], "3 kpalett\n", ["blkini: kpalet =     3", "got i 3"]),
    # Comma between value and name, with or without blanks.
    (["r", "botqq ", FM], "0.5,'botqq '\n", ["blkinr: botqq  =     0.5000 m", "got r 0.5"]),
    (["r", "botqq ", FM], "0.5 , botqq comment\n", ["blkinr: botqq  =     0.5000 m", "got r 0.5"]),
    (["r", "botqq ", FM], '0.5, "botqq"\n', ["blkinr: botqq  =     0.5000 m", "got r 0.5"]),
    # Real forms: exponent E or D, no decimal point, sign.
    (["r", "qq    ", FM], "1.5E2 qq\n", ["blkinr: qq     =   150.0000 m", "got r 150"]),
    (["r", "qq    ", FM], "1.5d-1 qq\n", ["blkinr: qq     =     0.1500 m", "got r 0.150000006"]),
    (["r", "qq    ", FM], "-3 qq\n", ["blkinr: qq     =    -3.0000 m", "got r -3"]),
    (["r", "qq    ", FE], "12345.678 qq\n", ["blkinr: qq     =   1.235E+04", "got r 12345.6777"]),
    # Logical from an integer: 0 is false, anything else true.
    (["l", "smooth"], "0 smooth\n", ["blkinl: smooth =     F", "got l false"]),
    (["l", "smooth"], "1 smooth\n", ["blkinl: smooth =     T", "got l true"]),
    (["l", "smooth"], "-1 smooth\n", ["blkinl: smooth =     T", "got l true"]),
    (["l", "smooth"], "7 'smooth'\n", ["blkinl: smooth =     T", "got l true"]),
    # Two- and three-name readers: which name came.
    (["i2", "ntracr", "idm   "], "500 idm\n", ["blkini: idm    =   500", "got i2 500 2"]),
    (["i2", "ntracr", "idm   "], "2 ntracr\n", ["blkini: ntracr =     2", "got i2 2 1"]),
    (["i3", "aaaaaa", "bbbbbb", "cccccc"], "-4 cccccc\n", ["blkini: cccccc =    -4", "got i3 -4 3"]),
    (["r2", "botqq ", FM, "velqq ", FC], "2.25 velqq\n", ["blkinr: velqq  =     2.2500 cm/s", "got r2 2.25 2"]),
    (["r2", "botqq ", FM, "velqq ", FC], "2.25 botqq\n", ["blkinr: botqq  =     2.2500 m", "got r2 2.25 1"]),
    (["r3", "montqq", FC, "ssshqq", FE, "sshqq ", FM], "0.1 'sshqq'\n",
     ["blkinr: sshqq  =     0.1000 m", "got r3 0.100000001 3"]),
    (["r3", "montqq", FC, "ssshqq", FE, "sshqq ", FM], "0.1 ssshqq\n",
     ["blkinr: ssshqq =   1.000E-01", "got r3 0.100000001 2"]),
    # Empty lines before the value are passed over.
    (["i", "kpalet"], "\n\n   \n5 kpalet\n", ["blkini: kpalet =     5", "got i 5"]),
    # Value alone on its line: the name comes from the next line.
    (["i", "kpalet"], "5\n'kpalet' more\n", ["blkini: kpalet =     5", "got i 5"]),
    # A doubled apostrophe inside a quoted name stands for one; a bare name
    # ends at a slash.
    (["i", "a'b"], "1 'a''b'\n", ["blkini: a'b    =     1", "got i 1"]),
    (["i", "kpalet"], "1 kpalet/comment\n", ["blkini: kpalet =     1", "got i 1"]),
    # Integers too wide for i6 show as asterisks, the value is kept; the
    # 32-bit limits themselves are readable.
    (["i", "kpalet"], "1234567 kpalet\n", ["blkini: kpalet =******", "got i 1234567"]),
    (["i", "kpalet"], "-100000 kpalet\n", ["blkini: kpalet =******", "got i -100000"]),
    (["i", "kpalet"], "-99999 kpalet\n", ["blkini: kpalet =-99999", "got i -99999"]),
    (["i", "kpalet"], "999999 kpalet\n", ["blkini: kpalet =999999", "got i 999999"]),
    (["i", "kpalet"], "2147483647 kpalet\n", ["blkini: kpalet =******", "got i 2147483647"]),
    (["i", "kpalet"], "-2147483648 kpalet\n", ["blkini: kpalet =******", "got i -2147483648"]),
    # A sequence of calls consumes the deck one line each, in order.
    (["i", "kpalet", "r", "sshqq ", FM, "l", "smooth", "i2", "ntracr", "idm   "],
     "2 'kpalet' comment 9 'sshqq'\n0.5 'sshqq'\n1 smooth 3 kpalet\n4 'ntracr'\n",
     ["blkini: kpalet =     2", "got i 2", "blkinr: sshqq  =     0.5000 m", "got r 0.5",
      "blkinl: smooth =     T", "got l true", "blkini: ntracr =     4", "got i2 4 1"]),
]

# (reader arguments, deck, expected log lines) for a wrong name: exit 1,
# the message also on standard error.
WRONG = [
    # Echo first, then the error (single-name and integer readers).
    (["i", "kpalet"], "2 'kpale'\n", ["blkini: kpale  =     2"] + error_lines("blkini", "kpale ", "kpalet")),
    (["i", "kpalet"], "2 KPALET\n", ["blkini: KPALET =     2"] + error_lines("blkini", "KPALET", "kpalet")),
    (["r", "sshqq ", FM], "0.5 'ssshqq'\n",
     ["blkinr: ssshqq =     0.5000 m"] + error_lines("blkinr", "ssshqq", "sshqq ")),
    (["l", "smooth"], "0 smoot\n", ["blkinl: smoot  =     F"] + error_lines("blkinl", "smoot ", "smooth")),
    (["i2", "ntracr", "idm   "], "3 jdm\n",
     ["blkini: jdm    =     3"] + error_lines("blkini2", "jdm   ", "ntracr or idm   ")),
    (["i3", "aaaaaa", "bbbbbb", "cccccc"], "3 dddd\n",
     ["blkini: dddd   =     3"] + error_lines("blkini3", "dddd  ", "aaaaaa or bbbbbb or cccccc")),
    # The two- and three-name real readers write no echo.
    (["r2", "botqq ", FM, "velqq ", FC], "2.25 topqq\n", error_lines("blkinr2", "topqq ", "botqq  or velqq ")),
    (["r3", "montqq", FC, "ssshqq", FE, "sshqq ", FM], "0.1 srfqq\n",
     error_lines("blkinr3", "srfqq ", "montqq or ssshqq or sshqq ")),
    # A name left out: the next line's first item is taken as the name.
    (["i", "kpalet", "i", "nperfr"], "2\n3 'nperfr'\n", ["blkini: 3      =     2"] + error_lines("blkini", "3     ", "kpalet")),
    # Earlier lines were read and echoed before the wrong one.
    (["i", "kpalet", "r", "sshqq ", FM], "2 kpalet\n0.5 sshq\n",
     ["blkini: kpalet =     2", "got i 2", "blkinr: sshq   =     0.5000 m"] + error_lines("blkinr", "sshq  ", "sshqq ")),
]

# (reader arguments, deck, log lines before the report) for decks the
# free-format reader cannot read: the run ends with its report.
UNREADABLE = [
    (["i", "kpalet"], ""),
    (["i", "kpalet"], "\n\n"),
    (["i", "kpalet"], "2\n"),
    (["r", "sshqq ", FM], "abc sshqq\n"),
    (["i", "kpalet"], "2.5 kpalet\n"),
    (["l", "smooth"], "T smooth\n"),
    (["i2", "ntracr", "idm   "], "x idm\n"),
    (["r2", "botqq ", FM, "velqq ", FC], "1..5 botqq\n"),
    # Outside the 32-bit range: unreadable, not wrapped.
    (["i", "kpalet"], "2147483648 kpalet\n"),
    (["i", "kpalet"], "-2147483649 kpalet\n"),
    (["l", "smooth"], "4294967296 smooth\n"),
    (["i3", "aaaaaa", "bbbbbb", "cccccc"], "99999999999999999999 aaaaaa\n"),
]


class DeckReaders(unittest.TestCase):
    def test_good_lines(self):
        for args, deck, want in GOOD:
            with self.subTest(args=args, deck=deck):
                out, err, rc = run(args, deck)
                self.assertEqual(out, want)
                self.assertEqual(err, "")
                self.assertEqual(rc, 0)

    def test_wrong_names(self):
        for args, deck, want in WRONG:
            with self.subTest(args=args, deck=deck):
                out, err, rc = run(args, deck)
                self.assertEqual(out, want)
                # The log's message also on standard error.
                self.assertEqual(err, [ln.strip() for ln in want if ln.strip()][-1] + "\n")
                self.assertEqual(rc, 1)

    def test_unreadable_decks(self):
        for args, deck in UNREADABLE:
            with self.subTest(args=args, deck=deck):
                out, err, rc = run(args, deck)
                self.assertNotEqual(rc, 0)
                # No echo, no "got" line: the I/O layer's report instead.
                self.assertFalse(any(l.startswith(("blkin", "got")) for l in out), out)
                self.assertTrue(any(l.lstrip().startswith("error") for l in out), out)

    def test_unreadable_after_good_lines(self):
        out, err, rc = run(["i", "kpalet", "i", "nperfr"], "2 kpalet\n")
        self.assertNotEqual(rc, 0)
        self.assertEqual(out[:2], ["blkini: kpalet =     2", "got i 2"])
        self.assertTrue(any(l.lstrip().startswith("error") for l in out[2:]), out)

    def test_echo_flushed_before_next_read(self):
        # Each echo reaches the log before the next deck line is read: feed
        # one line, wait for its echo on the pipe, then feed the next.
        cases = [
            (["i", "kpalet"], "2 kpalet\n", "blkini: kpalet =     2"),
            (["r", "sshqq ", FM], "0.5 sshqq\n", "blkinr: sshqq  =     0.5000 m"),
            (["l", "smooth"], "1 smooth\n", "blkinl: smooth =     T"),
            (["r2", "botqq ", FM, "velqq ", FC], "2.25 velqq\n", "blkinr: velqq  =     2.2500 cm/s"),
            (["i2", "ntracr", "idm   "], "500 idm\n", "blkini: idm    =   500"),
        ]
        for args, line, echo in cases:
            with self.subTest(args=args):
                # The driver's own "got" lines are not flushed: the second
                # read blocks on the deck, so only a flushed echo shows.
                p = subprocess.Popen([DRIVER] + args + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                try:
                    p.stdin.write(line)
                    p.stdin.flush()
                    ready, _, _ = select.select([p.stdout], [], [], 30)
                    self.assertTrue(ready, "no echo on the log while the deck stays open")
                    self.assertEqual(p.stdout.readline().rstrip("\n"), echo)
                    p.stdin.write(line)
                    p.stdin.close()
                    rest = p.stdout.read().splitlines()
                    self.assertEqual(p.wait(timeout=60), 0)
                    self.assertEqual(rest.count(echo), 1)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.wait()
                    p.stdout.close()
                    p.stderr.close()


if __name__ == "__main__":
    unittest.main()
