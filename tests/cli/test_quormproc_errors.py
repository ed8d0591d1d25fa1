"""quormproc's error stops: each message (between blank lines), status 1,
and the pictures drawn before the stop still in the metafile."""
import os
import re
import unittest

import example as ex
import fixtures as fx
import qp_model as qm
from qp_run import DATE_INST, IDM, JDM, KDM, NORMAL, THETAS, TRACER, QuormCase


class ErrorStopTest(QuormCase):
    """Each error stop: its message, status 1, and the pictures drawn
    before it still in the metafile."""

    def head(self, **kw):
        h = dict(tracers=(TRACER,), idm=IDM, jdm=JDM, kdm=KDM)
        h.update(kw)
        return ex.deck_head("archv.case.a", **h)

    def body(self, items, kpalet=4):
        return ex.deck_body(kpalet, items)

    def check(self, r, message, frames=0, blank_around=True, partial=False):
        """The stop: status 1, the message (between blank lines), the frame
        advances, and the pictures in the metafile: the finished frames
        and, when the stop came with a frame partly drawn, that one too
        (graphics are closed on every stop)."""
        self.assertEqual(r.rc, 1, r.err)
        self.assertNotIn(NORMAL, r.err)
        lines = [ln for ln in r.out if re.match(message, ln)]
        self.assertTrue(lines, "no line %r in the log" % message)
        if blank_around:
            n = r.out.index(lines[0])
            self.assertEqual((r.out[n - 1], r.out[n + 1]), ("", ""))
        self.assertEqual(len(r.advances()), frames)
        self.assertEqual(r.frames(), frames + (1 if partial else 0))

    def test_deck_head_errors(self):
        self.archive()
        tracer = [TRACER]
        cases = [
            ("wrong deck name", self.head()[:4] + ["  1 'ntracX'"], r"^ error in blkini2 - input ntracX but should be ntracr or idm"),
            ("ntracr above 99", self.head()[:4] + [ex.deck_line(100, "ntracr")], r"^ error - ntracr must be between 0 and 99"),
            ("ntracr negative", self.head()[:4] + [ex.deck_line(-1, "ntracr")], r"^ error - ntracr must be between 0 and 99"),
            ("tracer format", self.head(tracers=[("tr", "a8", " u", "name")]), r"^ error - tracer +1 format must be"),
            ("tracer format too wide", self.head(tracers=[("tr", "f12.3", " u", "name")]), r"^ error - tracer +1 format"),
            # Formats that cannot write a number.
            ("tracer format f10.10", self.head(tracers=[("tr", "f10.10", " u", "name")]),
             r"^ error - tracer +1 format must be .* that can write a number: f10\.10 \(decimals not below the width\)$"),
            ("tracer format e1.0", self.head(tracers=[("tr", "e1.0", " u", "name")]),
             r"^ error - tracer +1 format .*: e1\.0 \(no decimals\)$"),
            ("tracer format e5.1", self.head(tracers=[("tr", "e5.1", " u", "name")]),
             r"^ error - tracer +1 format .*: e5\.1 \(too narrow for its decimals and exponent\)$"),
            ("tracer format g7.1e4", self.head(tracers=[("tr", "g7.1e4", " u", "name")]),
             r"^ error - tracer +1 format .*: g7\.1e4 \(too narrow for its decimals and exponent\)$"),
            ("tracer format 2f5.1", self.head(tracers=[("tr", "2f5.1", " u", "name")]),
             r"^ error - tracer +1 format .*: 2f5\.1 \(not one edit descriptor\)$"),
            ("tracer format a8", self.head(tracers=[("tr", "a8", " u", "name")]),
             r"^ error - tracer +1 format .*: a8 \(not an F, E, G or I item\)$"),
            ("wrong idm", self.head(idm=IDM + 1), r"^ error - wrong idm or jdm \(should be:\s*16\s+12\s*\)$"),
            ("kdm 0", self.head(kdm=0), r"^ error - kdm must be between 1 and 99, kdm = 0$"),
            # A bound far inside 32 bits for every layer-array size.
            ("kdm 100", self.head(kdm=100), r"^ error - kdm must be between 1 and 99, kdm = 100$"),
            ("kdm 2^30", self.head(kdm=2 ** 30), r"^ error - kdm must be between 1 and 99, kdm = 1073741824$"),
            ("kdm 2^31-1", self.head(kdm=2 ** 31 - 1), r"^ error - kdm must be between 1 and 99, kdm = 2147483647$"),
            ("kdm -2^31", self.head(kdm=-2 ** 31), r"^ error - kdm must be between 1 and 99, kdm = -2147483648$"),
            ("gray with kpalet 2", self.head(gray=1, kpalet=2), r"^ error - illegal kpalet for gray case"),
            ("kpalet 21", self.head(kpalet=21), r"^ error - illegal kpalet$"),
            ("kpalet -1", self.head(kpalet=-1), r"^ error - illegal kpalet$"),
            ("iorign 0", self.head(iorign=0), r"^ error - \[ij\]orign must be positive"),
            ("jorign -2^31", self.head(jorign=-2 ** 31), r"^ error - \[ij\]orign must be positive"),
            # The top row in 64 bits, also in the message.
            ("jorign 2^31-1", self.head(jorign=2 ** 31 - 1),
             r"^ error - the sub-domain reaches beyond the top-edge fold, jorign\+jj-1 = 2147483658$"),
            ("jdmp 2^31-1", self.head(jdmp=2 ** 31 - 1),
             r"^ error - the sub-domain reaches beyond the top-edge fold, jorign\+jj-1 = 2147483647$"),
            ("idmp -2^31", self.head(idmp=-2 ** 31), r"^ error - idmp and jdmp must not be negative"),
            ("idmp negative", self.head(idmp=-4), r"^ error - idmp and jdmp must not be negative"),
            ("sub-domain 2 wide", self.head(idmp=2), r"^ error - the sub-domain must be at least 3 by 3"),
            # Wider than the grid (a periodic sub-domain may be), 2 rows.
            ("2-row window", self.head(idmp=40, jdmp=2),
             r"^ error - the sub-domain must be at least 3 by 3 points, ii,jj = 40 2$"),
            ("loclab 7", self.head(loclab=7), r"^ error - unknown loclab =\s+7"),
        ]
        del tracer
        for name, deck, message in cases:
            with self.subTest(name):
                r = self.run_deck(deck)
                self.check(r, message)
                self.assertFalse(os.path.exists(os.path.join(self.d, "gmeta")) and r.frames())
                if "3 by 3" in message:
                    # Said on standard error too: the log's line.
                    self.assertEqual(" " + r.stop_text(), [ln for ln in r.out if re.match(message, ln)][0])
        # The deck's idm one too large: jdm and kdm still read, thbase not.
        r = self.run_deck(self.head(idm=IDM + 1))
        self.assertIn(qm.blkini("kdm", KDM), r.out)
        self.assertFalse(any(ln.startswith("blkinr: thbase") for ln in r.out))
        # kpalet 21: the smooth, mthin and i_th lines are read first.
        r = self.run_deck(self.head(kpalet=21))
        self.assertIn(qm.blkini("i_th", 3), r.out)
        # loclab 7: the chrsiz line is written before the stop.
        r = self.run_deck(self.head(loclab=7))
        self.assertTrue(any(ln.startswith(" chrsiz = ") for ln in r.out))

    def test_sub_domain_beyond_the_fold(self):
        # The grid has more than 6 rows: rows past the top come from the
        # fold; a window reaching beyond it is refused at the head.
        self.archive()
        # 12 rows: rows 13 to 22 fold back onto rows 11 to 2; jorign 11
        # with 12 rows ends on row 22 and is accepted, jorign 12 is not.
        r = self.run_deck(self.head(jorign=11, jdmp=12) + self.body([("botqq", -1.0)]))
        self.assertTrue(any(ln.startswith("blkinr: botqq") for ln in r.out), r.out[-5:])
        r = self.run_deck(self.head(jorign=12, jdmp=12))
        self.check(r, r"^ error - the sub-domain reaches beyond the top-edge fold")

    def test_bathymetry_mismatch_stops(self):
        # A sea point of the bathymetry where the archive is land: no
        # height and no water in any layer (a height missing over water is
        # a data void, see test_hostile_inputs).
        for name, point, counts in (("sea point land in the archive", (5, 5), ("1", "0")),
                                    ("land point valued", (1, 1), ("0", "1"))):
            with self.subTest(name):
                self.archive(override=lambda n, k, i, j, p=point: (
                    (fx.SPVAL if p == (5, 5) else 0.5) if n in ("srfhgt", "thknss") and (i, j) == p else None))
                deck = self.head() + self.body(ex.surface_items() + [("kf", 0)])
                r = self.run_deck(deck)
                self.check(r, r"^ error - wrong bathymetry for this archive file", blank_around=False)
                n = r.out.index(" error - wrong bathymetry for this archive file")
                self.assertEqual((r.out[n - 1], r.out[n + 3]), ("", ""))
                self.assertTrue(r.out[n + 1].split()[-1] == counts[0] and r.out[n + 2].split()[-1] == counts[1])
                self.assertFalse(any(ln.startswith(" now plotting:") for ln in r.out))

    def test_archive_layer_void_under_mthin(self):
        # A sea point of the bathymetry where the archive holds no layer
        # thickness at all (its voids read as 0).
        self.archive(override=lambda n, k, i, j: fx.SPVAL if n == "thknss" and (i, j) == (6, 6) else None)
        deck = self.head(mthin=1) + self.body(ex.surface_items() + [("kf", 0)])
        r = self.run_deck(deck)
        self.check(r, r"^error - subregion point i,j =    6    6 is sea in the bathymetry but land in the archive",
                   blank_around=False)
        n = r.out.index("error - subregion point i,j =    6    6 is sea in the bathymetry but land in the archive")
        self.assertEqual(r.out[n - 1:n + 3][0::2], ["", ""])
        self.assertEqual(r.out[n + 2], "")

    def test_stops_after_pictures(self):
        # Errors in the middle of the map sequence: the pictures finished
        # before the stop stay in the metafile.
        self.archive()
        items = ex.surface_items() + ex.group_items(1, 1, ntracr=1) + [("kf", 0)]
        wrong = [(n if n != "thkqq" else "thkqX", v) for n, v in items]
        r = self.run_deck(self.head() + self.body(wrong))
        self.check(r, r"^ error in blkinr - input thkqX  but should be thkqq", **self.frames_before(wrong))
        # i_th 0 stops at the first arrow map (here the mixed layer's).
        r = self.run_deck(self.head(i_th=0) + self.body(items))
        self.check(r, r"^ error - i_th must be at least 1 for velocity arrows", frames=4)
        # The same deck without arrows is not affected.
        no_arrows = ex.surface_items(mthrsh=0.0) + ex.group_items(1, 1, ntracr=1, velocity=(("vthrsh", 0.0),)) \
            + [("kf", 0)]
        r = self.run_deck(self.head(i_th=0) + self.body(no_arrows))
        self.assertEqual((r.rc, r.stop_text()), (0, NORMAL))
        # kl lines on an instantaneous archive: the deck's keqq line is a
        # wrong name for the sfnqq reader.
        ke_items = ex.surface_items() + ex.group_items(1, 1, ntracr=1, ke=True) + [("kf", 0)]
        r = self.run_deck(self.head() + self.body(ke_items))
        self.check(r, r"^ error in blkinr - input keqq   but should be sfnqq", **self.frames_before(ke_items))

    def frames_before(self, items):
        """Frames the model finishes before the deck item it cannot read,
        and whether a frame is partly drawn then."""
        seq = qm.Sequence(items, 4, 1, 4, DATE_INST, KDM, THETAS, (TRACER,))
        try:
            seq.surface()
            seq.groups()
        except AssertionError:
            return dict(frames=seq.frames, partial=seq.nquad > 0)
        self.fail("the deck items hold no wrong name")

    def test_palette_file_missing(self):
        # Palette 20 passes the head checks, then the colour table stops.
        self.archive()
        r = self.run_deck(self.head(kpalet=20) + self.body(ex.surface_items()), env={"PALETTE": None})
        self.assertEqual(r.rc, 1)
        self.assertFalse(any(ln.startswith(" now plotting:") for ln in r.out))
        self.assertEqual(r.frames(), 0)

    def test_tracer_exponent_and_integer_formats(self):
        # An E or I tracer format is accepted and its range text is never
        # trimmed of zeros.
        for fmt, pattern in (("e10.3", r'^textm = "0\.\d{3}E[-+]\d\d to 0\.\d{3}E[-+]\d\d"$'),
                             ("i5", r'^textm = "\d+ to \d+"$')):
            with self.subTest(fmt):
                self.archive()
                tr = ("tracer", fmt, " u", "passive tracer")
                items = [(n, -1.0) for n, _ in ex.surface_items(barotropic=(("bsfqq", -1.0),), mthrsh=0.0)]
                items = [(n, 0.0 if n == "mthrsh" else v) for n, v in items]
                grp = ex.group_items(1, 1, ntracr=1, velocity=(("vthrsh", 0.0),), vertical=(("infqq", -1.0),),
                                     value=-1.0)
                grp = [(n, 0.0 if n == "trcqq" else v) for n, v in grp] + [("kf", 0)]
                r = self.run_deck(self.head(tracers=[tr]) + self.body(items + grp))
                self.assertEqual(r.rc, 0, r.err)
                textm = [ln for ln in r.out if ln.startswith("textm = ")]
                self.assertEqual(len(textm), 1)
                self.assertRegex(textm[0], pattern)


if __name__ == "__main__":
    unittest.main()
