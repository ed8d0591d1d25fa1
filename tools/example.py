#!/usr/bin/env python3
"""The bundled synthetic example: a closed basin with an island, three
layers and one tracer, a wind-driven double gyre, written as an array-file
archive with its grid and bathymetry, and a parameter deck that draws every
kind of map of the archive plot program.

    python3 tools/example.py OUTDIR

writes into OUTDIR: regional.grid.[ab], regional.depth.[ab], regional.mask.a,
archv.example.[ab] and quormproc.deck.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures as fx  # noqa: E402

IDM, JDM, KDM = 40, 30, 3
THICK = (150.0, 450.0)  # metres of layers 1 and 2; layer 3 reaches the bottom
THETAS = (24.5, 26.0, 27.2)
ONEM = 9806.0  # pressure units per metre
ONECM = 0.09806  # height units per centimetre


def example_fields():
    """The archive's fields as functions f(i, j), by record name and layer."""
    depth = fx.example_depth(IDM, JDM)

    def sea(i, j):
        return depth(i, j) > 0.0

    def psi(x, y):
        # Double gyre: subtropical below mid-basin, subpolar above.
        return math.sin(math.pi * x) * math.sin(2.0 * math.pi * y)

    def xy(i, j):
        return (i - 1.0) / (IDM - 1.0), (j - 1.0) / (JDM - 1.0)

    def uvel(scale):
        def f(i, j):
            # u at the u point (i - 1/2, j) from -d(psi)/dy.
            x, y = xy(i - 0.5, j)
            return -scale * math.sin(math.pi * x) * math.cos(2.0 * math.pi * y)
        return f

    def vvel(scale):
        def f(i, j):
            x, y = xy(i, j - 0.5)
            return scale * 0.5 * math.cos(math.pi * x) * math.sin(2.0 * math.pi * y)
        return f

    def layer_bounds(i, j, k):
        d = depth(i, j)
        top = min(d, sum(THICK[:k - 1]))
        bot = d if k == KDM else min(d, sum(THICK[:k]))
        return top, bot

    def thick(k):
        return lambda i, j: (layer_bounds(i, j, k)[1] - layer_bounds(i, j, k)[0]) * ONEM

    def temp(k):
        return lambda i, j: 26.0 - 7.0 * (k - 1) - 6.0 * xy(i, j)[1] + 1.5 * psi(*xy(i, j))

    def saln(k):
        return lambda i, j: 35.6 - 0.3 * (k - 1) + 0.4 * xy(i, j)[0] - 0.3 * xy(i, j)[1]

    def dens(k):
        return lambda i, j: THETAS[k - 1] + 0.3 * xy(i, j)[1] - 0.2 * psi(*xy(i, j))

    def height(cm):
        return lambda i, j: cm * psi(*xy(i, j)) * ONECM

    fields = {
        "montg1": height(35.0),
        "srfhgt": height(45.0),
        "steric": height(12.0),
        "surflx": lambda i, j: 120.0 * math.cos(math.pi * xy(i, j)[1]) - 20.0,
        "salflx": lambda i, j: 2.0e-5 * math.sin(2.0 * math.pi * xy(i, j)[1]),
        "bl_dpth": lambda i, j: (30.0 + 40.0 * xy(i, j)[1]) * ONEM,
        "mix_dpth": lambda i, j: (40.0 + 60.0 * xy(i, j)[1]) * ONEM,
        "tmix": temp(1),
        "smix": saln(1),
        "thmix": dens(1),
        "umix": uvel(0.25),
        "vmix": vvel(0.25),
        "u_btrop": uvel(0.05),
        "v_btrop": vvel(0.05),
    }
    layers = {}
    for k in range(1, KDM + 1):
        s = 0.2 / k
        layers[k] = {
            "u-vel.": uvel(s),
            "v-vel.": vvel(s),
            "thknss": thick(k),
            "temp": temp(k),
            "salin": saln(k),
            "density": dens(k),
            "tracer": (lambda k: lambda i, j: 10.0 * math.exp(-((xy(i, j)[0] - 0.3) ** 2 + (xy(i, j)[1] - 0.5) ** 2) * 8.0 * k))(k),
        }
    return depth, fields, layers


def write_example_archive(outdir, base="archv.example"):
    depth, fields, layers = example_fields()
    recs = fx.archive_records(KDM, steric=True, tracers=("tracer",), thetas=list(THETAS))
    for r in recs:
        name = r.name.strip()
        f = layers[r.layer][name] if r.layer else fields[name]
        r.field = (lambda f: lambda i, j: f(i, j) if depth(i, j) > 0.0 else fx.SPVAL)(f)
    fx.write_archive(outdir, base, IDM, JDM, recs, nstep=43200, times=[37256.0] * len(recs),
                     iexpt=215, yrflag=3)


def deck_lines(archive):
    """A deck for quormproc that draws every map kind of the archive."""
    def line(value, name):
        return "%10s '%-6s'" % (value, name)

    d = [archive, "example basin"]
    d += [line(215, "iexpt"), line(3, "yrflag"), line(1, "ntracr")]
    d += ["tracer  f6.2    mg/l    passive tracer"]
    d += [line(IDM, "idm"), line(JDM, "jdm"), line(KDM, "kdm"), line("0.0", "thbase")]
    d += [line(4, "nperfr"), line(5, "lalolb"), line(5, "lalogr"), line(3, "loclab"), line(11, "locbar")]
    d += [line(4, "kpalet"), line(0, "smooth"), line(0, "mthin"), line(3, "i_th")]
    d += [line(1, "iorign"), line(1, "jorign"), line(0, "idmp"), line(0, "jdmp")]
    # Surface maps: automatic intervals; the ice maps are skipped.
    d += [line("0.0", n) for n in ("botqq", "flxqq", "empqq", "ttrqq", "strqq")]
    d += [line("-1.0", n) for n in ("icvqq", "ithqq", "ictqq")]
    d += [line("0.0", "montqq"), line("0.0", "baroqq"), line("0.0", "sshqq")]
    d += [line("0.0", "bspdqq"), line("-5.0", "bthrsh"), line("0.0", "bsfqq")]
    d += [line("10.0", "mthrsh")]
    d += [line("0.0", n) for n in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq")]
    # One layer group, layers 1 to 2 with "layer=" titles.
    d += [line(-1, "kf"), line(-2, "kl")]
    d += [line("0.0", "spdqq"), line("15.0", "vthrsh"), line("0.0", "wvelqq"), line("0.0", "infqq")]
    d += [line("0.0", n) for n in ("thkqq", "temqq", "salqq", "tthqq", "trcqq", "sfnqq")]
    d += [line(0, "kf")]
    return d


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: example.py OUTDIR\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    fx.write_example(out, IDM, JDM)
    write_example_archive(out)
    fx.write_text(os.path.join(out, "quormproc.deck"), deck_lines("archv.example.a"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
