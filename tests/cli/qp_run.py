"""Running quormproc_meta in a temporary directory on the example's
fixtures (grid, bathymetry, archive) and checking a whole run against the
model of its map sequence (qp_model)."""
import os
import subprocess

from build_paths import BUILD, program
import example as ex
import fixtures as fx
import qp_model as qm
from temp_case import TempCase

META = program("quormproc_meta")
X11 = program("quormproc")

IDM, JDM, KDM = 16, 12, 3
TRACER = ("tracer", "f6.2", " mg/l", "passive tracer")
THETAS = ex.layer_thetas(KDM)
ARTYPES = {"inst": 1, "mean": 2, "std": 3, "diff": 4}
# Date and experiment texts (label columns 51-81) of the default archive:
# model day 37256 on the real calendar, experiment 215.
DATE_INST = "   Jan 01, 2003 00Z    [21.5Q] "
DATE_MEAN = "   Jan 01, 2003 MEAN   [21.5Q] "
NORMAL = "(normal: no cross-sections)"
SEA = fx.example_depth(IDM, JDM)
GRID = fx.uniform_grid_fields(IDM, JDM)
# The section-anomaly cases of both programs: name, the salinity of the
# three layers (steps of 32-bit reals around 35.0), the deck's interval
# (centre 0), and whether the anomaly is its rounding noise (constant).
STEP35 = fx.f32(35.0 + 2.0 ** -18) - 35.0
ANOMALY_CASES = [
    ("layers 8 steps apart at the deck's interval 1e-5", (35.0 + 8 * STEP35, 35.0, 35.0 - 8 * STEP35), 1e-5, False),
    ("layers 8 steps apart at the automatic interval", (35.0 + 8 * STEP35, 35.0, 35.0 - 8 * STEP35), 0.0, False),
    ("35.0 in every layer at the deck's interval 0.1", (35.0, 35.0, 35.0), 0.1, True),
    ("35.0 in every layer at the automatic interval", (35.0, 35.0, 35.0), 0.0, True),
]
# The log line of the deck's 1e-5 around 0 for the palette's 64 colours.
ANOMALY_DECK_INTERVAL = "xsecij - qq,qlo,qhi =   1.0000E-05 -3.2000E-04  3.2000E-04"


def run_environment(env, drop):
    """The environment of a program run: this one without the variables
    named in drop (or for which drop(name) is true), CROSS_LABEL "NONE",
    then env's settings (None unsets a variable)."""
    keep = (lambda k: not drop(k)) if callable(drop) else (lambda k: k not in drop)
    e = {k: v for k, v in os.environ.items() if keep(k)}
    e["CROSS_LABEL"] = "NONE"
    for k, v in (env or {}).items():
        if v is None:
            e.pop(k, None)
        else:
            e[k] = v
    return e


class Result:
    """One finished run of an archive program: status, log, stop text and
    pictures. own_lines picks the lines the program writes itself."""
    own_lines = staticmethod(qm.own_lines)

    def __init__(self, d, proc):
        self.dir = d
        self.rc = proc.returncode
        self.out = proc.stdout.splitlines()
        self.err = proc.stderr
        self.own = self.own_lines(self.out)

    def frames(self):
        """Pictures in the metafile (0 when there is none)."""
        path = os.path.join(self.dir, "gmeta")
        if not os.path.exists(path) or os.path.getsize(path) == 0:
            return 0
        r = subprocess.run(["ncgmstat", "-c", path], capture_output=True, text=True, timeout=60)
        return int(r.stdout.split()[0]) if r.stdout.strip() else 0

    def advances(self):
        return [ln for ln in self.out if ln.startswith(" frame advance no.")]

    def stop_text(self):
        lines = [ln for ln in self.err.splitlines() if ln.strip()]
        return lines[-1] if lines else ""


class QuormCase(TempCase):
    """A temporary directory with the grid, the bathymetry and an archive."""

    def setUp(self):
        super().setUp()
        fx.write_example(self.d, IDM, JDM)

    def archive(self, base="archv.case", **kw):
        kw.setdefault("idm", IDM)
        kw.setdefault("jdm", JDM)
        kw.setdefault("kdm", KDM)
        ex.write_example_archive(self.d, base, **kw)
        return base + ".a"

    def run_deck(self, deck, env=None, prog=META, timeout=120):
        shown = {"DISPLAY": os.environ["DISPLAY"]} if prog == X11 and "DISPLAY" in os.environ else {}
        e = run_environment(dict(shown, **(env or {})), ("TRACKS", "TRACKS_XY", "CROSS_LABEL", "PALETTE", "DISPLAY"))
        with open(os.path.join(self.d, "deck"), "w") as f:
            f.write("\n".join(deck) + "\n")
        with open(os.path.join(self.d, "deck")) as f:
            p = subprocess.run([prog], stdin=f, cwd=self.d, capture_output=True, text=True, timeout=timeout,
                               env=e)
        return Result(self.d, p)

    # A whole run: deck, expected own lines, frame counts.
    def full(self, archive="archv.case.a", artype="inst", kpalet=4, nperfr=4, tracers=(TRACER,),
             tracer_form=True, surface=None, groups=None, head=None, date=DATE_INST, kkin=KDM, baclin=None,
             centres=None, env=None, stop=NORMAL, after_ranges=(), sections=None, files=None, labels="1"):
        """sections: the section deck as (name, value) items (then CROSS_LABEL
        is unset unless env sets it, and the run ends as the section model
        says); files, labels: see qp_model.Sections."""
        ke = ARTYPES[artype] >= 2
        h = dict(tracers=tracers, tracer_form=tracer_form, idm=IDM, jdm=JDM, kdm=KDM, nperfr=nperfr,
                 kpalet=kpalet, baclin=baclin)
        h.update(head or {})
        deck = ex.deck_head(archive, **h)
        items = surface if surface is not None else ex.surface_items(ke=ke)
        if groups is None:
            groups = ex.group_items(-1, -2, ntracr=len(tracers), ke=ke) + [("kf", 0)]
        items = list(items) + list(groups)
        deck += ex.deck_body(kpalet, items, centres)
        if sections is not None:
            deck += ex.section_lines(sections)
            env = dict({"CROSS_LABEL": None}, **(env or {}))
        r = self.run_deck(deck, env)

        hk = dict(archive=archive, region="example gyre", iexpt=215, yrflag=3, tracers=tracers,
                  tracer_form=tracer_form, idm=IDM, jdm=JDM, kdm=KDM, nperfr=nperfr, loclab=3, locbar=11,
                  kpalet=kpalet, smooth=0, mthin=0, i_th=3, baclin=baclin)
        hk.update({k: v for k, v in (head or {}).items() if k in (
            "yrflag", "loclab", "ilabel", "jlabel", "locbar", "gray", "smooth", "mthin", "i_th", "iorign",
            "jorign", "idmp", "jdmp", "iexpt", "lalolb")})
        expected = qm.head_lines(**hk)
        expected += ["sub-domain longitude range =   -60.00  -52.50", "sub-domain latitude  range =    10.00   15.50",
                     ] + list(after_ranges) + [qm.free("srfht = "), " now plotting:" + date[:30]]
        seq = qm.Sequence(items, kpalet, ARTYPES[artype], nperfr, date, kkin, THETAS, tracers,
                          baclin=baclin == 1, centres=centres)
        seq.surface()
        seq.groups()
        expected += seq.out
        frames = seq.frames
        if sections is not None:
            world = dict(ii=hk.get("idmp") or IDM, jj=hk.get("jdmp") or JDM, sea=lambda i, j: SEA(i, j) > 0.0,
                         lon=lambda i, j: GRID["plon"](i, j), lat=lambda i, j: GRID["plat"](i, j))
            sec = qm.Sections(sections, world, seq.nquad, seq.frames, date, KDM, tracers, ARTYPES[artype],
                              baclin == 1, lalolb=(head or {}).get("lalolb", 5), loclab=hk["loclab"],
                              gray=(head or {}).get("gray", 0), labels=labels, files=files).run()
            expected += sec.out
            frames = sec.frames
            stop = sec.stopped
            seq.sections = sec
        qm.compare(self, r.own, expected)
        self.assertEqual(r.stop_text(), stop, r.err)
        self.assertEqual(r.rc, 0 if stop in (NORMAL, "(normal)") else 1)
        self.assertEqual(len(r.advances()), frames)
        self.assertEqual(r.frames(), frames)
        return r, seq


