"""Full-grid size from the head of "regional.grid.b", the timer table and
the orderly stop, run as a program does."""
import os
import re
import unittest

import fixtures
from za_run import run
from temp_case import TempCase


def grid_b(d, line1, line2, more=("    0    'mapflg' = map flag",)):
    fixtures.write_text(os.path.join(d, "regional.grid.b"), [line1, line2] + list(more))


class XcspmdTest(TempCase):
    def test_good_heads(self):
        # (line 1, line 2, idm, jdm, echo line)
        cases = [
            ("   40    'idm   ' = longitudinal array size", "   30    'jdm   ' = latitudinal  array size",
             40, 30, "xcspmd: idm,jdm =   40   30"),
            ("1500 idm", "1100 jdm", 1500, 1100, "xcspmd: idm,jdm = 1500 1100"),
            ("7 idm ! a comment", "9,jdm", 7, 9, "xcspmd: idm,jdm =    7    9"),
            # a longer name is compared by its first six characters
            ("5 'idm   longer'", "6 'jdm   x'", 5, 6, "xcspmd: idm,jdm =    5    6"),
            # too wide for the echo: asterisks, the value is kept
            ("100000 idm", "3 jdm", 100000, 3, "xcspmd: idm,jdm =*****    3"),
        ]
        for l1, l2, idm, jdm, echo in cases:
            with self.subTest(l1=l1):
                grid_b(self.d, l1, l2)
                r = run(self.d, ["xcspmd"])
                self.assertEqual(r.status, 0, r.out + r.err)
                self.assertEqual(r.log(), ["", echo, ""])
                self.assertEqual(r.results(), ["idm %d jdm %d lp 6 mnproc 1" % (idm, jdm)])

    def test_wrong_names_stop(self):
        # (line 1, line 2, message line)
        cases = [
            ("40 IDM", "30 jdm", " error in xcspmd - regional.grid.b input IDM    but should be idm"),
            ("40 'idmx'", "30 jdm", " error in xcspmd - regional.grid.b input idmx   but should be idm"),
            ("40 idm_longer", "30 jdm", " error in xcspmd - regional.grid.b input idm_lo but should be idm"),
            ("40 idm", "30 idm", " error in xcspmd - regional.grid.b input idm    but should be jdm"),
            ("40 idm", "30 Jdm", " error in xcspmd - regional.grid.b input Jdm    but should be jdm"),
        ]
        for l1, l2, msg in cases:
            with self.subTest(l1=l1, l2=l2):
                grid_b(self.d, l1, l2)
                r = run(self.d, ["xcspmd", "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertEqual(r.lines, ["", msg, ""])
                self.assertEqual(r.err, msg.strip() + "\n")

    def test_sizes_checked_after_the_echo(self):
        cases = [("0 idm", "30 jdm", "xcspmd: idm,jdm =    0   30"),
                 ("40 idm", "-3 jdm", "xcspmd: idm,jdm =   40   -3"),
                 ("50000 idm", "50000 jdm", "xcspmd: idm,jdm =5000050000"),
                 # 2^29 values per record no longer fit a 32-bit byte count
                 ("16384 idm", "32768 jdm", "xcspmd: idm,jdm =1638432768")]
        for l1, l2, echo in cases:
            with self.subTest(l1=l1, l2=l2):
                grid_b(self.d, l1, l2)
                r = run(self.d, ["xcspmd", "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertEqual(r.lines[:3], ["", echo, ""])
                self.assertEqual(len(r.lines), 6, r.lines)
                self.assertTrue(r.lines[4].startswith(" error in xcspmd - "), r.lines)
                self.assertEqual(r.lines[5], "")
        # the largest size that fits passes
        grid_b(self.d, "16384 idm", "32767 jdm")
        r = run(self.d, ["xcspmd"])
        self.assertEqual(r.status, 0, r.out)

    def test_unreadable_heads_end_with_the_io_report(self):
        for lines in (None, ["abc idm", "30 jdm"], ["40 idm"], []):
            with self.subTest(lines=lines):
                path = os.path.join(self.d, "regional.grid.b")
                if os.path.exists(path):
                    os.remove(path)
                if lines is not None:
                    fixtures.write_text(path, lines)
                r = run(self.d, ["xcspmd", "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertNotIn("= not reached", r.lines)
                self.assertTrue(any(l.startswith("error") or l.startswith(" error") for l in r.lines),
                                r.lines)


class TimerTest(TempCase):
    """The table printed by xctmrp and xcstop, on an injected clock
    (rate 1000 counts per second)."""

    HEAD = ["", "", "     timer statistics", "    ------------------", ""]
    TAIL = ["", "", ""]

    def setUp(self):
        super().setUp()
        grid_b(self.d, "40 idm", "30 jdm")

    def test_table_after_start_up_lists_total_only(self):
        r = run(self.d, ["clock 1000 1000 2147483647", "xcspmd", "clock 3500 1000 2147483647", "xctmrp"])
        self.assertEqual(r.status, 0)
        self.assertEqual(r.log()[3:], self.HEAD + [
            "     total    calls =        1   time =    2.50000   time/call =    2.50000000"] + self.TAIL)

    def test_named_and_unnamed_slots_and_restart(self):
        r = run(self.d, [
            "clock 1000 1000 2147483647", "xcspmd",
            "xctmrn 3 io", "clock 1500 1000 2147483647", "xctmr0 5", "xctmr0 3",
            "clock 1750 1000 2147483647", "xctmr1 5", "xctmr0 5",
            "clock 2250 1000 2147483647", "xctmr1 5", "xctmr1 3",
            "clock 3000 1000 2147483647", "xctmrp",
            # counts and times cleared, names kept, total restarted at 2.0 s
            "clock 4000 1000 2147483647", "xctmr0 3", "clock 4125 1000 2147483647", "xctmr1 3",
            "clock 9000 1000 2147483647", "xctmrp"])
        self.assertEqual(r.status, 0)
        self.assertEqual(r.log()[3:], self.HEAD + [
            "     io       calls =        1   time =    0.75000   time/call =    0.75000000",
            "        # 5   calls =        2   time =    0.75000   time/call =    0.37500000",
            "     total    calls =        1   time =    2.00000   time/call =    2.00000000"] + self.TAIL
            + self.HEAD + [
            "     io       calls =        1   time =    0.12500   time/call =    0.12500000",
            "     total    calls =        1   time =    6.00000   time/call =    6.00000000"] + self.TAIL)

    def test_xcstop(self):
        stars = " " + "*" * 50
        for msg, extra in (("something went wrong", [stars, " something went wrong", stars]), ("~~~", [])):
            with self.subTest(msg=msg):
                r = run(self.d, ["clock 0 1000 2147483647", "xcspmd", "clock 250 1000 2147483647",
                                 "xcstop " + msg, "say not reached"])
                self.assertEqual(r.status, 1)
                # The cause the log gives on the line before the stop text.
                self.assertEqual(r.err, ("" if msg == "~~~" else msg + "\n") + "(xcstop)\n")
                self.assertEqual(r.log()[3:], self.HEAD + [
                    "     total    calls =        1   time =    0.25000   time/call =    0.25000000"]
                    + self.TAIL + extra)

    def test_system_clock_runs_forward(self):
        r = run(self.d, ["wtime", "wtime"])
        self.assertEqual(r.status, 0)
        first, second = (float(l.split()[1]) for l in r.results())
        self.assertEqual(first, 0.0)
        self.assertGreaterEqual(second, 0.0)
        self.assertLess(second, 60.0)


if __name__ == "__main__":
    unittest.main()
