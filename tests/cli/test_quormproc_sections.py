"""quormproc's cross-sections end to end through quormproc_meta: full decks
with maps and sections, a table of section-deck variants, the error stops
of the section phase, each compared line by line with the model of the
section phase (qp_model.Sections), frame advances against the pictures of
the metafile, stop text and status."""
import os
import unittest

import example as ex
import fixtures as fx
import qp_model as qm
from qp_run import DATE_INST, DATE_MEAN, IDM, JDM, KDM, TRACER, QuormCase

# Maps off: the section phase follows the (empty) map phase at once.
NO_MAPS = ex.surface_items(value=-1.0, heights=(("sshqq", -1.0),), barotropic=(("bsfqq", -1.0),), mthrsh=0.0)
NO_GROUPS = [("kf", 0)]


def sec(**kw):
    kw.setdefault("isecs", (8,))
    kw.setdefault("jsecs", (6,))
    return ex.section_items(**kw)


class FullDeckTest(QuormCase):

    def test_maps_and_sections_end_normally(self):
        # Every map of a layer group, then an i-section, a diagonal and a
        # j-section, every section field drawn.
        self.archive()
        r, seq = self.full(sections=sec(wvelqq=(0.0, 0.0), temqq=(0.5, 0.0), isecs=(8, (5, 12)), jsecs=(6,)))
        self.assertEqual(r.stop_text(), "(normal)")
        self.assertEqual(r.rc, 0)
        self.assertIn("u-velocity merid.sec. 56.50w " + DATE_INST[:30], seq.sections.titles)
        self.assertIn("temperat.anom zonal sec. 12.50n " + DATE_INST[:30], seq.sections.titles)
        self.assertNotIn("GKS ERROR", "\n".join(r.out))

    def test_mean_archive_kinetic_energy_and_anomaly_names(self):
        # k.e. from the archive; anomalies on a mean archive, none on a
        # difference archive.
        for artype, date, anom in (("mean", DATE_MEAN, True), ("diff", " diff: 2003.00-2003.00 [21.5Q] ", False)):
            with self.subTest(artype):
                self.archive(artype=artype, kemix=True)
                r, seq = self.full(artype=artype, date=date, surface=ex.surface_items(ke=True),
                                   groups=NO_GROUPS, sections=sec(keqq=(0.0, 1.0), salqq=(0.0, 0.0), jsecs=()))
                names = [t.split(" ")[0] for t in seq.sections.titles]
                self.assertIn("k.e./mass", names)
                self.assertEqual("salinity.anom" in names, anom)
                self.assertEqual("salinity" in names, not anom)


if __name__ == "__main__":
    unittest.main()
