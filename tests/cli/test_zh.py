"""Sequential-file helpers: opening units through FORnnn or by name,
standard output never reopened, the direct-access form check, the open
failure messages, the date text, len_trim."""
import os
import re
import time
import unittest

from za_run import framed, run
from temp_case import TempCase


class ZhTest(TempCase):
    def path(self, name):
        return os.path.join(self.d, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def test_zhopen_names(self):
        self.write("fort.14", "from fort.14\n")
        self.write("fort.07", "from fort.07\n")
        self.write("elsewhere", "from elsewhere\n")
        # (unit, environment, first line read)
        cases = [(14, None, "from fort.14"), (7, None, "from fort.07"), (7, {"FOR007": "   "}, "from fort.07"),
                 (7, {"FOR007": self.path("elsewhere")}, "from elsewhere"),
                 (14, {"FOR014": "elsewhere  "}, "from elsewhere")]
        for unit, env, want in cases:
            with self.subTest(unit=unit, env=env):
                r = run(self.d, ["zhopen %d formatted old 0" % unit, "tread %d" % unit], env)
                self.assertEqual(r.status, 0, r.out)
                self.assertEqual(r.results(), ["opened", "line " + want])

    def test_standard_output_is_never_reopened(self):
        for cmd in ("zhopen 6 formatted new 0", "zhopen 6 formatted scratch 0", "zhopen 6 UNFORMATTED new 16"):
            with self.subTest(cmd=cmd):
                r = run(self.d, [cmd, "say still on stdout"], {"FOR006": self.path("six")})
                self.assertEqual(r.status, 0, r.out)
                self.assertEqual(r.results(), ["opened", "still on stdout"])
                self.assertEqual(os.listdir(self.d), [])
        r = run(self.d, ["zhopnc 6 formatted new 0 " + self.path("six")])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.log()[:6], ["", "", "          ERROR IN ZHOPNC -  CAN'T OPEN UNIT  6.",
                                       "          CFILE = " + self.path("six"), "", ""])
        self.assertFalse(os.path.exists(self.path("six")))

    def test_write_then_read_a_formatted_unit(self):
        f = self.path("out.txt")
        r = run(self.d, ["zhopnc 21 formatted new 0 " + f, "twrite 21 hello", "zhflsh 21", "tclose 21",
                         "zhopnc 21 formatted old 0 " + f, "tread 21"])
        self.assertEqual(r.status, 0, r.out)
        self.assertEqual(r.results(), ["opened", "opened", "line hello"])

    def test_direct_access(self):
        for irlen in (1024, -1024):
            with self.subTest(irlen=irlen):
                r = run(self.d, ["zhopen 30 UNFORMATTED~~ new %d" % irlen, "zhopen 31 unformatted scratch %d"
                                 % irlen], {"FOR030": self.path("d%d" % irlen)})
                self.assertEqual(r.status, 0, r.out)
                self.assertTrue(os.path.exists(self.path("d%d" % irlen)))
        for form in ("formatted", "Unformatted", "FORMATTED"):
            with self.subTest(form=form):
                r = run(self.d, ["zhopen 7 %s new 1" % form, "say not reached"])
                self.assertEqual(r.status, 1)
                # Standard error: the message's lines as one.
                self.assertEqual(r.err, "ERROR IN ZHOPEN (UNIT 07)  - ONLY UNFORMATTED DIRECT ACCESS ALLOWED.\n")
                self.assertEqual(r.log(), framed("          ERROR IN ZHOPEN (UNIT 07)  -",
                                                 "                    ONLY UNFORMATTED DIRECT ACCESS ALLOWED."))
        r = run(self.d, ["zhopnc 123 formatted old 5 x"])
        self.assertEqual(r.log(), framed("          ERROR IN ZHOPNC (UNIT123)  -",
                                         "                    ONLY UNFORMATTED DIRECT ACCESS ALLOWED."))

    def test_open_failures(self):
        self.write("fort.15", "exists\n")
        # (command, message lines before the status line)
        cases = [
            ("zhopen 14 formatted old 0", ["          ERROR IN ZHOPEN -  CAN'T OPEN UNIT 14."], 2),
            ("zhopen 15 formatted new 0", ["          ERROR IN ZHOPEN -  CAN'T OPEN UNIT 15."], 17),
            ("zhopen 15 formatted bogus 0", ["          ERROR IN ZHOPEN -  CAN'T OPEN UNIT 15."], 22),
            ("zhopnc 9 formatted old 0 " + self.path("nofile~~"),
             ["          ERROR IN ZHOPNC -  CAN'T OPEN UNIT  9.", "          CFILE = " + self.path("nofile")], 2),
        ]
        for cmd, msg, ios in cases:
            with self.subTest(cmd=cmd):
                r = run(self.d, [cmd, "say not reached"])
                self.assertEqual(r.status, 1)
                log = r.log()
                self.assertEqual(log[:-1], framed(*msg))
                self.assertEqual(log[-1], " IOS =  %d" % ios)
                # Standard error: the message's lines (and the status) as one.
                self.assertEqual(r.err, " ".join([m.strip() for m in msg] + [log[-1].strip()]) + "\n")

    def test_stops_say_their_own_message(self):
        # An error line of the log that the run went on after is not what
        # a later stop of this module says.
        cases = [
            ("zhopen 1000 formatted old 0", "ERROR IN ZHOPEN -  UNIT 1000 IS OUTSIDE 1 TO 999."),
            ("zhopnc 0 formatted old 0 x", "ERROR IN ZHOPNC -  UNIT 0 IS OUTSIDE 1 TO 999."),
            ("zhopnc 123 formatted old 5 x", "ERROR IN ZHOPNC (UNIT123)  - ONLY UNFORMATTED DIRECT ACCESS ALLOWED."),
            ("zhopen 14 formatted old 0", "ERROR IN ZHOPEN -  CAN'T OPEN UNIT 14. IOS =  2"),
        ]
        for cmd, said in cases:
            with self.subTest(cmd=cmd):
                r = run(self.d, ["log error - kl larger than kdm", cmd, "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertIn("error - kl larger than kdm", r.out)
                self.assertEqual(r.err, said + "\n")

    def test_units_outside_1_to_999_stop(self):
        for cmd in ("zhopen 1000 formatted old 0", "zhopnc 0 formatted old 0 x"):
            with self.subTest(cmd=cmd):
                r = run(self.d, [cmd, "say not reached"])
                self.assertEqual(r.status, 1)
                self.assertIn("IS OUTSIDE 1 TO 999.", r.out)
                self.assertNotIn("not reached", r.out)

    def test_date_time_and_len_trim(self):
        before = time.strftime("%d-%b-%y")
        r = run(self.d, ["zhdate", "zhsec", "len_trim abc~~", "len_trim ~~~", "len_trim ", "len_trim ~a~b"])
        after = time.strftime("%d-%b-%y")
        res = r.results()
        m = re.fullmatch(r"date \[(.{9})\]", res[0])
        self.assertIsNotNone(m, res[0])
        date = m.group(1)
        self.assertRegex(date, r"^[ 123]\d-[A-Z][a-z][a-z]-\d\d$")
        self.assertIn(date.replace(" ", "0", 1) if date[0] == " " else date, (before, after))
        self.assertEqual(res[1:], ["sec ok", "len_trim 3", "len_trim 0", "len_trim 0", "len_trim 4"])


if __name__ == "__main__":
    unittest.main()
