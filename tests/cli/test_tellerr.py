"""tellerr: its arguments on standard error, exactly."""
import subprocess
import unittest

from build_paths import utility

TELLERR = utility("tellerr")

CASES = [
    ([], b"\n"),
    (["-n"], b""),
    (["hello"], b"hello\n"),
    (["two", "words"], b"two words\n"),
    (["-n", "no", "newline"], b"no newline"),
    (["a", "", "b"], b"a  b\n"),
    ([""], b"\n"),
    (["-n", ""], b""),
    (["-nx", "word"], b"-nx word\n"),
    (["-n-", "word"], b"-n- word\n"),
    (["-", "n"], b"- n\n"),
    (["word", "-n"], b"word -n\n"),
    (["-n", "-n"], b"-n"),
    (["back\\slash", "\\n", "%s%d", "tab\there"], b"back\\slash \\n %s%d tab\there\n"),
    (["  spaced  "], b"  spaced  \n"),
]


class TellerrTest(unittest.TestCase):
    def test_table(self):
        for args, expect in CASES:
            with self.subTest(args=args):
                r = subprocess.run([TELLERR, *args], stdin=subprocess.DEVNULL, capture_output=True)
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr, expect)

    def test_many_words(self):
        # More words than a 16-bit counter holds.
        words = ["w%d" % (k % 10) for k in range(40000)]
        r = subprocess.run([TELLERR, *words], capture_output=True)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, (" ".join(words) + "\n").encode())

    def test_standard_error_that_cannot_take_the_text(self):
        # A full file, or a file past the file-size limit (SIGXFSZ at its
        # default action, as `ulimit -f` leaves it): status 1, not 0 and not
        # the signal; the part that fitted stays.
        import os
        import resource
        import signal
        import tempfile

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

        with tempfile.TemporaryDirectory() as d:
            for name, path, preexec, kept in (("/dev/full", "/dev/full", None, None),
                                              ("file-size limit", os.path.join(d, "err"), limited, 1024)):
                with self.subTest(name):
                    with open(path, "wb") as err:
                        r = subprocess.run([TELLERR, "x" * 5000], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=err, preexec_fn=preexec)
                    self.assertEqual(r.returncode, 1)
                    if kept is not None:
                        self.assertEqual(os.path.getsize(path), kept)

    def test_stdin_not_read(self):
        r = subprocess.run([TELLERR, "x"], input=b"ignored\n", capture_output=True)
        self.assertEqual((r.stdout, r.stderr), (b"", b"x\n"))


if __name__ == "__main__":
    unittest.main()
