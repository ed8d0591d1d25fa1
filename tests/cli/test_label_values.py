"""Both archive programs label values that their label formats cannot show:
a field of about 1e8 (its range too wide for the range format), one of
about 1e-6 (interval, range and key levels that the formats write as zero)
and one above 49 whose key steps by halves (integer labels alike) and one of
0.048 to 0.0486 (a range whose ends its formats write alike), and an
interval of 0.05 that the formats write as 0.1. In the
record of what a run draws, the label block's interval and range lines
show the log's numbers to the decimals they are written with (the
interval to all the decimals it needs to read as itself), and the key's
labels are levels one step apart that read as themselves; the log keeps
its formats; every text of the frame can be read."""
import math
import os
import re
import subprocess
import tempfile
import unittest

import example as ex
import fixtures as fx
from build_paths import driver
from layout_check import frame_problems, read_frames
from pictures import frames

IDM, JDM, KDM = 16, 12, 3
SEA = fx.example_depth(IDM, JDM)
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def pattern(off, amp):
    """A field of off + amp times a wave over the sea of the fixture world."""
    def f(i, j):
        return off + amp * math.sin(2.0 * math.pi * (i - 1.0) / (IDM - 1.0)) * math.cos(math.pi * (j - 1.0) / (JDM - 1.0))
    return f


# name: (field offset, amplitude, deck interval and centre or None for the
# automatic ones, the range line that quormproc's log keeps).
CASES = {
    "1e8": (0.0, 1e8, None, "********** to 83664504"),
    "1e-6": (0.0, 1e-6, (1e-7, 0.0), "-0 to 0"),
    "half step above 49": (65.0, 2.5, (0.1, 65.0), "62.9 to 67.1"),
    # A range that the formats' decimals write alike at both ends.
    "0.048 to 0.0486": (0.0483, 0.0003, (1e-5, 0.0483), "0 to 0"),
    # An interval that the formats' one decimal write as 0.1.
    "interval 0.05": (0.0, 0.3, (0.05, 0.0), "-0.3 to 0.3"),
}


def write_quormproc(d, field):
    """The world and an archive whose surface heat flux is the field; a deck
    of that one map."""
    def override(name, layer, i, j):
        return field(i, j) if name == "surflx" and SEA(i, j) > 0.0 else None
    ex.write_example_archive(d, "archv.case", idm=IDM, jdm=JDM, kdm=KDM, override=override)
    return ex.deck_head("archv.case.a", idm=IDM, jdm=JDM, kdm=KDM, nperfr=1, locbar=10), "flxqq", " surflx= "


def write_tavikproc(d, field):
    """The world and an older archive whose sea-surface height (in cm) is
    the field; a deck of that one map."""
    def override(target, layer, i, j):
        return field(i, j) * 0.09806 if target == "srfht" and SEA(i, j) > 0.0 else None
    ex.write_older_example(os.path.join(d, "tavik.pk"), idm=IDM, jdm=JDM, kdm=KDM, override=override)
    return ex.tavik_deck_head("tavik.pk", idm=IDM, jdm=JDM, kdm=KDM, nperfr=1, locbar=10), "sshqq", " srfht = "


PROGRAMS = {"quormproc": write_quormproc, "tavikproc": write_tavikproc}


def deck_items(program, name, given):
    """Every surface map off but the one named; no layer group."""
    if program == "quormproc":
        items = ex.surface_items(value=-1.0, heights=(("montqq", -1.0), ("baroqq", -1.0), ("sshqq", -1.0)),
                                 barotropic=(("bspdqq", -1.0), ("bthrsh", -5.0), ("bsfqq", -1.0)), mthrsh=-1.0)
    else:
        items = ex.tavik_surface_items(barotropic=(("bspdqq", -1.0), ("bthrsh", -5.0), ("bsfqq", -1.0)),
                                       mthrsh=-1.0, value=-1.0)
    qq = given[0] if given else 0.0
    return [(n, qq if n == name else v) for n, v in items] + [("kf", 0)]


def decimals(text):
    return len(text.split(".")[1]) if "." in text else 0


class LabelValues(unittest.TestCase):

    def check_number(self, text, value):
        """A number of the block shows value: to its decimals, and not as
        zero where it is not zero."""
        self.assertNotIn("*", text)
        v = float(text)
        self.assertAlmostEqual(v, round(value, decimals(text)), delta=1e-9 * abs(value))
        if value != 0.0:
            self.assertNotEqual(v, 0.0, text)

    def check_key(self, labels):
        """The key's labels: levels one step apart, each its own text, none
        but the zero level zero."""
        texts = [t.strip() for t in labels]
        self.assertGreater(len(texts), 3, texts)
        self.assertEqual(len(set(texts)), len(texts), texts)
        values = [float(t) for t in texts]
        steps = [b - a for a, b in zip(values, values[1:])]
        for s in steps:
            self.assertAlmostEqual(s, steps[0], delta=1e-6 * abs(steps[0]), msg=texts)
        self.assertNotEqual(steps[0], 0.0)

    def test_values_the_formats_cannot_show(self):
        for program, write in PROGRAMS.items():
            for case, (off, amp, given, logged) in CASES.items():
                with self.subTest(program=program, case=case), tempfile.TemporaryDirectory() as d:
                    fx.write_example(d, IDM, JDM)
                    head, name, log_text = write(d, pattern(off, amp))
                    deck = head + ex.deck_body(4, deck_items(program, name, given),
                                               {name: given[1]} if given else None)
                    with open(os.path.join(d, "deck"), "w") as f:
                        f.write("\n".join(deck) + "\n")
                    env = {k: v for k, v in os.environ.items() if k not in ("NCARG_GKS_OUTPUT", "TRACKS", "TRACKS_XY")}
                    env.update(RECORD_FILE=os.path.join(d, "rec"), CROSS_LABEL="NONE", FRAME_WORKERS="1")
                    with open(os.path.join(d, "deck")) as f:
                        r = subprocess.run([driver(program + "_record")], stdin=f, cwd=d, env=env,
                                           capture_output=True, text=True, timeout=300)
                    self.assertEqual((r.returncode, r.stderr), (0, "(normal: no cross-sections)\n"), r.stdout[-2000:])
                    self.assertNotIn("GKS ERROR", r.stdout)
                    log = r.stdout.splitlines()
                    # The map's log line after its deck line: range and interval.
                    at = next(n for n, ln in enumerate(log) if ln.startswith("blkinr: " + name))
                    line = next(ln for ln in log[at:] if ln.startswith(log_text))
                    amn, amx, qq = (float(x) for x in NUMBER.findall(line[len(log_text):]))
                    pictures = read_frames(os.path.join(d, "rec"))
                    self.assertEqual(len(pictures), frames(d))
                    first = pictures[0]
                    texts = [t for p in first for _, t in p["texts"]]
                    ci = next(t.strip() for t in texts if t.strip().startswith("ci "))
                    interval = NUMBER.findall(ci[3:])[0]
                    self.check_number(interval, qq)
                    # The interval reads as itself, as the lines stand apart.
                    self.assertLessEqual(abs(float(interval) - qq), 1e-6 * abs(qq), ci)
                    low, high = texts[texts.index(next(t for t in texts if t.strip() == ci)) + 1].split(" to")
                    self.check_number(low.strip(), amn)
                    self.check_number(high.strip(), amx)
                    # Ends apart where the field's are.
                    if amn != amx:
                        self.assertNotEqual(float(low), float(high), (low, high))
                    # Every deck puts the bar beside the map (locbar 10).
                    self.check_key([t for p in first for _, t in p["bar_labels"]])
                    self.assertEqual(frame_problems(first), [])
                    if program == "quormproc":
                        # The log keeps the formats' texts.
                        self.assertIn('textm = "%s"' % logged, log)


if __name__ == "__main__":
    unittest.main()
