#!/usr/bin/env python3
"""The bundled synthetic example: a closed basin with an island, three
layers and one tracer, a wind-driven double gyre, written as an array-file
archive with its grid and bathymetry, and a parameter deck that draws every
kind of map of the archive plot program.

    python3 tools/example.py OUTDIR

writes into OUTDIR: regional.grid.[ab], regional.depth.[ab], regional.mask.a,
archv.example.[ab] and quormproc.deck; the same basin as a packed archive of
the older model, tavik.example.pk, and tavikproc.deck.

    python3 tools/example.py cell OUTDIR

writes the cell plot example: the same basin moved onto the Gulf of Mexico,
an array file of three records (field.a), an overlay file (over.a), a
track file and tileplot.deck.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures as fx  # noqa: E402

IDM, JDM, KDM = 40, 30, 3
ONEM = 9806.0  # pressure units per metre
ONECM = 0.09806  # height units per centimetre


def layer_thetas(kdm):
    """Target densities of the layers: 24.5, 26.0, 27.2 for three layers."""
    if kdm == 3:
        return [24.5, 26.0, 27.2]
    return [24.5 + 3.0 * (k - 1) / max(1, kdm - 1) for k in range(1, kdm + 1)]


def example_fields(idm=IDM, jdm=JDM, kdm=KDM):
    """The archive's fields as functions f(i, j): a dict of the 2-D fields
    by record name, a dict of the layer fields by layer and record name,
    and the bathymetry."""
    depth = fx.example_depth(idm, jdm)

    def xy(i, j):
        return (i - 1.0) / (idm - 1.0), (j - 1.0) / (jdm - 1.0)

    def psi(x, y):
        # Double gyre: subtropical below mid-basin, subpolar above.
        return math.sin(math.pi * x) * math.sin(2.0 * math.pi * y)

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

    def interface(i, j, k):
        # Depth of the bottom of layer k (k < kdm): 150 m, 600 m, ... for
        # three layers, lifted and lowered by the gyres.
        base = 150.0 * k * k * 9.0 / (max(kdm, 3) ** 2)
        return min(depth(i, j), base * (1.0 + 0.25 * psi(*xy(i, j))))

    def thick(k):
        def f(i, j):
            top = interface(i, j, k - 1) if k > 1 else 0.0
            bot = depth(i, j) if k == kdm else interface(i, j, k)
            return max(0.0, bot - top) * ONEM
        return f

    thetas = layer_thetas(kdm)

    def temp(k):
        return lambda i, j: 26.0 - 21.0 * (k - 1) / max(1, kdm - 1) - 6.0 * xy(i, j)[1] + 1.5 * psi(*xy(i, j))

    def saln(k):
        return lambda i, j: 35.6 - 0.9 * (k - 1) / max(1, kdm - 1) + 0.4 * xy(i, j)[0] - 0.3 * xy(i, j)[1]

    def dens(k):
        return lambda i, j: thetas[k - 1] + 0.3 * xy(i, j)[1] - 0.2 * psi(*xy(i, j))

    def height(cm):
        return lambda i, j: cm * psi(*xy(i, j)) * ONECM

    def ke(scale):
        return lambda i, j: scale * (1.0 + psi(*xy(i, j)) ** 2)

    def tracer(k):
        return lambda i, j: 10.0 * math.exp(-((xy(i, j)[0] - 0.3) ** 2 + (xy(i, j)[1] - 0.5) ** 2) * 8.0 * k)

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
        "kemix": ke(0.01),
        "covice": lambda i, j: max(0.0, min(1.0, 4.0 * (xy(i, j)[1] - 0.7))),
        "thkice": lambda i, j: max(0.0, 8.0 * (xy(i, j)[1] - 0.7)),
        "temice": lambda i, j: -1.8 - 3.0 * max(0.0, xy(i, j)[1] - 0.7),
        "u_btrop": uvel(0.05),
        "v_btrop": vvel(0.05),
        "kebtrop": ke(0.001),
    }
    layers = {}
    for k in range(1, kdm + 1):
        s = 0.2 / k
        layers[k] = {
            "u-vel.": uvel(s),
            "v-vel.": vvel(s),
            "k.e.": ke(0.02 / k),
            "thknss": thick(k),
            "temp": temp(k),
            "salin": saln(k),
            "density": dens(k),
            "tracer": tracer(k),
            "q2": tracer(k + 1),
        }
    return depth, fields, layers


def example_titles(idm=IDM, jdm=JDM, kdm=KDM, ntracr=1):
    """The four title lines of the example's archive headers: what the
    example is."""
    return ["example: a wind-driven double gyre in a closed basin with an island",
            "%d by %d points, %d layers, %d tracer%s; synthetic fields, not a model run"
            % (idm, jdm, kdm, ntracr, "" if ntracr == 1 else "s"),
            "subtropical gyre in the south, subpolar gyre in the north",
            "written by tools/example.py"]


def write_example_archive(outdir, base="archv.example", idm=IDM, jdm=JDM, kdm=KDM, artype="inst",
                          kemix=False, ice=False, tracers=("tracer",), steric=True, layers_written=None,
                          nstep=43200, times=None, iexpt=215, yrflag=3, override=None):
    """Writes the example archive base.[ab] into outdir (the grid and the
    bathymetry come from write_example). artype: "inst", "mean", "std" or
    "diff"; kemix: the kinetic-energy records; ice: the ice records;
    layers_written: the number of layers the file holds (default kdm; 1
    writes an archive of its first layer only); times: the model day of
    every record (default 37256.0); override(name, layer, i, j) may return
    a value that replaces the field's (fixtures.SPVAL for a void).
    Land points hold the data void."""
    depth, fields, layers = example_fields(idm, jdm, kdm)
    recs = fx.archive_records(kdm, steric=steric, kemix=kemix, ice=ice, tracers=tracers,
                              thetas=layer_thetas(kdm))
    if layers_written is not None:
        recs = [r for r in recs if r.layer <= layers_written]

    def field(name, layer):
        f = layers[layer][name] if layer else fields[name]

        def g(i, j):
            if override is not None:
                v = override(name, layer, i, j)
                if v is not None:
                    return v
            return f(i, j) if depth(i, j) > 0.0 else fx.SPVAL
        return g

    for r in recs:
        r.field = field(r.name.strip(), r.layer)
    times = times or [37256.0] * len(recs)
    fx.write_archive(outdir, base, idm, jdm, recs, nstep=nstep, times=times, iexpt=iexpt, yrflag=yrflag,
                     artype=artype, titles=example_titles(idm, jdm, kdm, len(tracers)))
    return recs


def write_example_packed(path, idm=IDM, jdm=JDM, kdm=KDM, ntracr=1, ice=False, time=37256.0, override=None):
    """The example as a packed archive of the main model. Packed fields
    hold no data void, except the sea-surface height, which is void on
    land so that its sea/land pattern matches the bathymetry.
    override(name, layer, a, b) may return a value that replaces the
    record's at decoded point (a, b) (fixtures.SPVAL for a void)."""
    depth, fields, layers = example_fields(idm, jdm, kdm)
    recs = fx.packed_records(idm, jdm, kdm, ntracr=ntracr, ice=ice, thetas=layer_thetas(kdm), time=time)
    names = []
    for k in range(1, kdm + 1):
        names += [(n, k) for n in ("u-vel.", "v-vel.", "thknss", "temp", "salin", "density")]
        if ntracr == 1:
            names.append(("tracer", k))
    names += [(n, 0) for n in ("u_btrop", "v_btrop", "montg1", "srfhgt", "bl_dpth", "mix_dpth", "tmix",
                               "smix", "thmix", "umix", "vmix")]
    if ice:
        names += [(n, 0) for n in ("covice", "thkice", "temice")]
    for (rec, kind), (name, layer) in zip(recs, names):
        f = layers[layer][name] if layer else fields[name]
        # Where a decoded point (a, b) lands on the grid, by placement kind.
        shift = {"u": (0, 0), "v": (0, 1), "p": (0, 0)}[kind]
        if name == "srfhgt":
            rec.values = (lambda f: lambda a, b: f(a, b) if depth(a, b) > 0.0 else fx.SPVAL)(f)
        else:
            rec.values = (lambda f, s: lambda a, b: f(a + s[0], b + s[1]))(f, shift)
        if override is not None:
            rec.values = (lambda g, key: lambda a, b: (
                lambda v: g(a, b) if v is None else v)(override(key[0], key[1], a, b)))(rec.values, (name, layer))
        rec.name = name
    fx.write_packed_archive(path, recs, iexpt=215, yrflag=3, titles=example_titles(idm, jdm, kdm, ntracr))
    return recs


# What each record of the older model's archive becomes on the plot grid
# (the reader turns, scales and names it): per layer v, u, dp, temp,
# saln, th3d; then vbaro, ubaro, srfht.
OLDER_SOURCES = {"v": "v-vel.", "u": "u-vel.", "dp": "thknss", "temp": "temp", "saln": "salin",
                 "th3d": "density", "vbaro": "v_btrop", "ubaro": "u_btrop", "srfht": "srfhgt"}


def older_example_records(idm=IDM, jdm=JDM, kdm=KDM, time=37256.0, override=None):
    """The example's fields as the records of an older-model packed archive
    (tools/fixtures.py older_records): the same basin, gyres and layers as
    the main model's example. override(target, layer, i, j) may return a
    value that replaces the plot-grid value (target as in OLDER_SOURCES)."""
    depth, fields, layers = example_fields(idm, jdm, kdm)
    thetas = layer_thetas(kdm)
    targets = []
    for k in range(1, kdm + 1):
        targets += [(t, k) for t in ("v", "u", "dp", "temp", "saln", "th3d")]
    targets += [("vbaro", 0), ("ubaro", 0), ("srfht", 0)]

    def value(n, i, j):
        target, k = targets[n - 1]
        if override is not None:
            v = override(target, k, i, j)
            if v is not None:
                return v
        name = OLDER_SOURCES[target]
        f = layers[k][name] if k else fields[name]
        if depth(i, j) <= 0.0:
            return 0.0
        return f(i, j)

    return fx.older_records(idm, jdm, kdm, plot_value=value, thetas=thetas, time=time)


def write_older_example(path, idm=IDM, jdm=JDM, kdm=KDM, time=37256.0, override=None, records=None):
    """Writes the example as a packed archive of the older model (no header
    lines; the reader starts at the first record). records: cut or edited
    records in place of the full list."""
    recs = records if records is not None else older_example_records(idm, jdm, kdm, time, override)
    fx.write_packed_archive(path, [r for r, _, _ in recs], head=False)
    return recs


def deck_line(value, name):
    """One parameter line: a value and the quoted six-character name."""
    return "%10s '%-6s'" % (value, name)


# Lines that never have a centre line after them.
NO_CENTRE = {"bthrsh", "mthrsh", "vthrsh", "kf", "kl"}


def deck_body(kpalet, items, centres=None):
    """The deck lines after the head: items are (name, value) pairs in deck
    order; a centre line follows each interval line whose value is
    positive when the palette is a colour palette (kpalet >= 2), as the
    program reads it. centres: name -> centre value (default 0.0)."""
    lines = []
    for name, value in items:
        lines.append(deck_line(value, name))
        if kpalet >= 2 and name not in NO_CENTRE and float(value) > 0.0:
            lines.append(deck_line((centres or {}).get(name, "0.0"), "center"))
    return lines


def deck_head(archive, region="example gyre", iexpt=215, yrflag=3, tracers=(), tracer_form=True,
              idm=IDM, jdm=JDM, kdm=KDM, thbase="0.0", nperfr=4, lalolb=5, lalogr=5, loclab=3,
              ilabel=None, jlabel=None, locbar=11, gray=None, kpalet=4, smooth=0, mthin=0, baclin=None,
              i_th=3, iorign=1, jorign=1, idmp=0, jdmp=0):
    """The head of a quormproc deck. tracers: (title, format, units, long
    name) per tracer, written under an "ntracr" line (tracer_form true) or
    none and an "idm" line at once (tracer_form false); gray, baclin: None
    leaves their line out."""
    d = [archive, region, deck_line(iexpt, "iexpt"), deck_line(yrflag, "yrflag")]
    if tracer_form:
        d.append(deck_line(len(tracers), "ntracr"))
        d += ["%-8s%-8s%-8s%s" % t for t in tracers]
    d += [deck_line(idm, "idm"), deck_line(jdm, "jdm"), deck_line(kdm, "kdm"), deck_line(thbase, "thbase")]
    d += [deck_line(nperfr, "nperfr"), deck_line(lalolb, "lalolb"), deck_line(lalogr, "lalogr"),
          deck_line(loclab, "loclab")]
    if loclab == 0:
        d += [deck_line(ilabel, "ilabel"), deck_line(jlabel, "jlabel")]
    d.append(deck_line(locbar, "locbar"))
    if gray is not None:
        d.append(deck_line(gray, "gray"))
    d += [deck_line(kpalet, "kpalet"), deck_line(smooth, "smooth"), deck_line(mthin, "mthin")]
    if baclin is not None:
        d.append(deck_line(baclin, "baclin"))
    d += [deck_line(i_th, "i_th"), deck_line(iorign, "iorign"), deck_line(jorign, "jorign"),
          deck_line(idmp, "idmp"), deck_line(jdmp, "jdmp")]
    return d


def surface_items(ke=False, heights=(("montqq", 0.0), ("baroqq", 0.0), ("sshqq", 0.0)),
                  barotropic=(("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", 0.0)), mthrsh=10.0,
                  ice=-1.0, value=0.0):
    """The surface-map lines in deck order: every interval `value` (the ice
    maps `ice`), the height chain and the barotropic lines as given, the
    kinetic-energy lines only when ke (archives of type 2 to 4)."""
    items = [(n, value) for n in ("botqq", "flxqq", "empqq", "ttrqq", "strqq")]
    items += [(n, ice) for n in ("icvqq", "ithqq", "ictqq")]
    items += list(heights)
    if ke:
        items.append(("bkeqq", value))
    items += list(barotropic)
    items.append(("mthrsh", mthrsh))
    items += [(n, value) for n in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq")]
    if ke:
        items.append(("mkeqq", value))
    return items



# Every surface map off: the section phase follows the (empty) map phase.
NO_MAPS = surface_items(value=-1.0, heights=(("sshqq", -1.0),), barotropic=(("bsfqq", -1.0),), mthrsh=0.0)

def group_items(kf, kl, ntracr=0, ke=False, velocity=(("spdqq", 0.0), ("vthrsh", 15.0)),
                vertical=(("wvelqq", 0.0), ("infqq", 0.0)), value=0.0):
    """One layer group's lines: kf, kl, then its interval lines."""
    items = [("kf", kf), ("kl", kl)] + list(velocity) + list(vertical)
    items += [(n, value) for n in ("thkqq", "temqq", "salqq", "tthqq")]
    items += [("trcqq", value)] * ntracr
    if ke:
        items.append(("keqq", value))
    items.append(("sfnqq", value))
    return items


def section_items(topsec=None, depth=1000.0, tthovr=None, vscale=None, vstep=1.0, velqq=(0.0, 0.0),
                  vcentre=0.0, wvelqq=None, temqq=(0.0, 10.0), salqq=(0.0, 35.0), keqq=None, tthqq=(0.0, 25.0),
                  tracers=((0.0, 5.0),), mxlflg=6, nsecfr=None, kpalet=-4, isecs=(20,), jsecs=(15,)):
    """The section deck in deck order, as (name, value) pairs: every line is
    written as given (the section deck has its centre lines always).
    velqq: two intervals (u and v), or one (then the centre stands in for
    the second: only the component across each section); wvelqq, keqq:
    (interval, centre) or None for the other form; isecs, jsecs: one item
    per section, a number (straight) or a pair (diagonal ends)."""
    items = [("topsec", topsec), ("depth", depth)] if topsec is not None else [("depth", depth)]
    if tthovr is not None:
        items.append(("tthovr", tthovr))
    if vscale is not None:
        items.append(("vscale", vscale))
    items.append(("vstep", vstep))
    items += [("velqq", q) for q in velqq] + [("center", vcentre)]
    if wvelqq is not None:
        items += [("wvelqq", wvelqq[0]), ("center", wvelqq[1])]
    items += [("temqq", temqq[0]), ("center", temqq[1]), ("salqq", salqq[0]), ("center", salqq[1])]
    if keqq is not None:
        items += [("keqq", keqq[0]), ("center", keqq[1])]
    items += [("tthqq", tthqq[0]), ("center", tthqq[1])]
    for q, c in tracers:
        items += [("trcqq", q), ("center", c)]
    items.append(("mxlflg", mxlflg))
    if nsecfr is not None:
        items.append(("nsecfr", nsecfr))
    items.append(("kpalet", kpalet))
    for count, (single, first, end), secs in (("noisec", ("isec", "i1st", "iend"), isecs),
                                               ("nojsec", ("jsec", "j1st", "jend"), jsecs)):
        items.append((count, len(secs)))
        for sec in secs:
            if isinstance(sec, tuple):
                items += [(first, sec[0]), (end, sec[1])]
            else:
                items.append((single, sec))
    return items


def section_lines(items):
    """The section deck's lines."""
    return [deck_line(v, n) for n, v in items]


def deck_lines(archive):
    """A deck for quormproc that draws every map kind of the archive."""
    tracers = [("tracer", "f6.2", " mg/l", "passive tracer")]
    d = deck_head(archive, tracers=tracers)
    # Surface maps: automatic intervals; the ice maps are skipped.
    items = surface_items()
    # One layer group, layers 1 to 2 with "layer=" titles.
    items += group_items(-1, -2, ntracr=1)
    items.append(("kf", 0))
    # Sections: one at fixed i, one at fixed j and a diagonal, every field.
    sections = section_items(wvelqq=(0.0, 0.0), isecs=(20, (8, 32)), jsecs=(15,))
    return d + deck_body(4, items) + section_lines(sections)


def tavik_deck_head(archive, region="example", iexpt=215, yrflag=3, tracers=(), tracer_form=True, idm=IDM,
                    jdm=JDM, kdm=KDM, thbase="0.0", nperfr=4, lalolb=5, lalogr=5, loclab=3, locbar=11,
                    kpalet=4, smooth=0, mthin=0, baclin=None, i_th=3, iorign=1, jorign=1, idmp=0, jdmp=0):
    """The head of a tavikproc deck (as quormproc's without the track,
    label-place and gray lines; the region has 8 characters)."""
    d = [archive, region, deck_line(iexpt, "iexpt"), deck_line(yrflag, "yrflag")]
    if tracer_form:
        d.append(deck_line(len(tracers), "ntracr"))
        d += ["%-8s%-8s%-8s%s" % t for t in tracers]
    d += [deck_line(idm, "idm"), deck_line(jdm, "jdm"), deck_line(kdm, "kdm"), deck_line(thbase, "thbase")]
    d += [deck_line(nperfr, "nperfr"), deck_line(lalolb, "lalolb"), deck_line(lalogr, "lalogr"),
          deck_line(loclab, "loclab"), deck_line(locbar, "locbar"), deck_line(kpalet, "kpalet"),
          deck_line(smooth, "smooth"), deck_line(mthin, "mthin")]
    if baclin is not None:
        d.append(deck_line(baclin, "baclin"))
    d += [deck_line(i_th, "i_th"), deck_line(iorign, "iorign"), deck_line(jorign, "jorign"),
          deck_line(idmp, "idmp"), deck_line(jdmp, "jdmp")]
    return d


def tavik_surface_items(barotropic=(("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", 0.0)), mthrsh=10.0,
                        ice=-1.0, value=0.0):
    """The surface and mixed-layer lines of a tavikproc deck."""
    items = [(n, value) for n in ("botqq", "flxqq", "empqq", "ttrqq", "strqq")]
    items += [(n, ice) for n in ("icvqq", "ithqq", "ictqq")]
    items += [("sshqq", value)] + list(barotropic) + [("mthrsh", mthrsh)]
    items += [(n, value) for n in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq")]
    return items


def tavik_deck_lines(archive):
    """A deck for tavikproc that draws every map kind of the older archive,
    then a section at fixed i, a diagonal and a section at fixed j with
    every field."""
    d = tavik_deck_head(archive, region="basin")
    items = tavik_surface_items()
    items += group_items(-1, -2, velocity=(("spdqq", 0.0), ("vthrsh", 15.0)))
    items += group_items(3, 3, velocity=(("vthrsh", -10.0),))
    items.append(("kf", 0))
    sections = section_items(wvelqq=(0.0, 0.0), tracers=(), isecs=(20, (8, 32)), jsecs=(15,))
    return d + deck_body(4, items) + section_lines(sections)
# ---------------------------------------------------------------------------
# The cell plot example (tileplot)
# ---------------------------------------------------------------------------

CELL_LON0, CELL_LAT0 = -90.0, 15.0  # p point (1, 1): the basin over the Gulf


def write_cell_world(outdir, idm=IDM, jdm=JDM, records=None, overlay=None, lon0=CELL_LON0, lat0=CELL_LAT0):
    """Grid (uniform, 0.5 degrees, point (1, 1) at lon0, lat0), bathymetry
    (fx.example_depth, no mask file), the input array file field.a of the
    records (functions f(i, j) of sea points; land is the data void;
    default three records 10k + i + 0.5j) and, when given, the overlay
    file over.a."""
    os.makedirs(outdir, exist_ok=True)
    fx.write_grid(outdir, idm, jdm, fx.uniform_grid_fields(idm, jdm, lon0=lon0, lat0=lat0))
    depth = fx.example_depth(idm, jdm)
    fx.write_depth(outdir, idm, jdm, depth)

    def sea(f):
        return lambda i, j: f(i, j) if depth(i, j) > 0.0 else fx.SPVAL

    if records is None:
        records = [(lambda k: lambda i, j: 10.0 * k + i + 0.5 * j)(k) for k in (1, 2, 3)]
    fx.write_array_file(os.path.join(outdir, "field.a"), idm, jdm, [sea(f) for f in records])
    if overlay is not None:
        fx.write_array_file(os.path.join(outdir, "over.a"), idm, jdm, [sea(f) for f in overlay])


def cell_head(flnm="field.a", overlay=None, region="Gulf", proj="CE", cenlon=-80.0, cenlat=0.0, rotmap=0.0,
              jlts="CO", plm=(14.0, -91.0, 30.5, -69.0), iicell=60, jjcell=45, shape="sub", magnfy=2,
              iorign=1, jorign=1, idmp=IDM, jdmp=JDM - 1, lalogr=5, lablon=-75.0, lablat=27.0, locbar=10,
              kpalet=2):
    """The tileplot deck head. overlay: the overlay file line (with OVERLAY
    set). shape: "lalogr" (line 15 is lalogr), "magnfy" (magnfy then
    lalogr) or "sub" (magnfy and the sub-domain)."""
    d = [flnm]
    if overlay is not None:
        d.append(overlay)
    d += [region, proj, deck_line(cenlon, "cenlon"), deck_line(cenlat, "cenlat"), deck_line(rotmap, "rotmap"), jlts]
    d += [deck_line(v, n) for v, n in zip(plm, ("plm1", "plm2", "plm3", "plm4"))]
    d += [deck_line(iicell, "iicell"), deck_line(jjcell, "jjcell")]
    if shape != "lalogr":
        d.append(deck_line(magnfy, "magnfy"))
        if shape == "sub":
            d += [deck_line(iorign, "iorign"), deck_line(jorign, "jorign"), deck_line(idmp, "idmp"),
                  deck_line(jdmp, "jdmp")]
    d += [deck_line(lalogr, "lalogr"), deck_line(lablon, "lablon"), deck_line(lablat, "lablat"),
          deck_line(locbar, "locbar"), deck_line(kpalet, "kpalet")]
    return d


def cell_frame(nrec, title="", qscale=1.0, qq=1.0, center=0.0, nrec2=None, qq2=None):
    """One frame's lines: nrec (and nrec2 with an overlay), the title,
    qscale, qq, center (and qq2 for a drawn frame with an overlay)."""
    d = [deck_line(nrec, "nrec")]
    if nrec2 is not None:
        d.append(deck_line(nrec2, "nrec2"))
    d += [title, deck_line(qscale, "qscale"), deck_line(qq, "qq"), deck_line(center, "center")]
    if qq2 is not None and qq > 0:
        d.append(deck_line(qq2, "qq2"))
    return d


def cell_example(out):
    """The bundled cell plot example: a double gyre with a contour overlay
    and a track, three frames."""
    def gyre(k):
        return lambda i, j: 20.0 + 8.0 * k * math.sin(math.pi * (i - 1) / (IDM - 1)) * math.sin(
            2.0 * math.pi * (j - 1) / (JDM - 1))

    def ssh(i, j):
        return 30.0 * math.cos(math.pi * (i - 1) / (IDM - 1)) * math.sin(math.pi * (j - 1) / (JDM - 1))

    write_cell_world(out, records=[gyre(1), gyre(2), gyre(3)], overlay=[ssh])
    fx.write_text(os.path.join(out, "track.txt"),
                  ["# a drifter", "-87.0 24.0", "-85.5 25.0", "-84.0 25.5", "-82.5 25.2", "", "***start",
                   "-87.0 24.0"])
    deck = cell_head(overlay="over.a", iicell=180, jjcell=135, magnfy=4)
    deck += cell_frame(1, "double gyre, record 1", 1.0, 0.5, 20.0, nrec2=1, qq2=0.0)
    deck += cell_frame(2, "double gyre, record 2", 1.0, 0.5, 20.0, nrec2=1, qq2=5.0)
    deck += cell_frame(3, "double gyre, record 3", 1.0, 0.5, 20.0, nrec2=1, qq2=0.0)
    deck += [deck_line(-1, "nrec")]
    fx.write_text(os.path.join(out, "tileplot.deck"), deck)


def bundled_fluxes(idm=IDM, jdm=JDM):
    """The bundled example's surface salt flux, large enough for the
    salinity-trend and evaporation-minus-precipitation maps to show numbers
    on their keys and labels (about 60 mm/day and 0.04 psu/day at most),
    on the example's basin of idm by jdm points."""
    depth = fx.example_depth(idm, jdm)

    def override(name, layer, i, j):
        if name != "salflx" or depth(i, j) <= 0.0:
            return None
        return 2.5e-2 * math.sin(2.0 * math.pi * (j - 1.0) / (jdm - 1.0))
    return override


def main(argv):
    if len(argv) == 3 and argv[1] == "cell":
        cell_example(argv[2])
        return 0
    if len(argv) != 2:
        sys.stderr.write("usage: example.py OUTDIR | example.py cell OUTDIR\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    fx.write_example(out, IDM, JDM)
    write_example_archive(out, override=bundled_fluxes())
    fx.write_text(os.path.join(out, "quormproc.deck"), deck_lines("archv.example.a"))
    write_older_example(os.path.join(out, "tavik.example.pk"))
    fx.write_text(os.path.join(out, "tavikproc.deck"), tavik_deck_lines("tavik.example.pk"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
