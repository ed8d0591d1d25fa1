#!/usr/bin/env python3
"""Fixture writer: array files, their headers, the grid and the bathymetry.

Written from the file layouts alone, with the standard library (struct),
so that a layout mistake in a reader cannot cancel itself out here.

Array files (".a"): records of idm*jdm 32-bit IEEE reals in this machine's
byte order, value (i, j) at position i + (j-1)*idm (i fastest, from 1),
each record padded with the data void 2^100 to a multiple of 4096 values.
No header, no record markers.

Command line:
    python3 tools/fixtures.py example OUTDIR
writes a small synthetic example (40 by 30 points: a basin with land
around it and an island) into OUTDIR.
"""
import array
import math
import os
import struct
import sys

# The data void of array files: 2^100 (bit pattern 0x71800000).
SPVAL = 2.0 ** 100


# ---------------------------------------------------------------------------
# Array files
# ---------------------------------------------------------------------------

def n2drec(idm, jdm):
    """Record length in values: idm*jdm rounded up to a multiple of 4096."""
    return ((idm * jdm + 4095) // 4096) * 4096


def poke(path, idm, jdm, irec, i, j, value):
    """Writes one 32-bit value at point (i, j) of record irec (from 1) of
    an array file, leaving its header (and so its range line) as it was."""
    off = ((irec - 1) * n2drec(idm, jdm) + (i - 1) + (j - 1) * idm) * 4
    with open(path, "r+b") as f:
        f.seek(off)
        f.write(struct.pack("=f", value))


def f32(x):
    """x rounded to a 32-bit real, as the file stores it."""
    return struct.unpack("=f", struct.pack("=f", x))[0]


def field_values(field, idm, jdm):
    """The idm*jdm values of a field, i fastest.

    field is either a flat sequence of idm*jdm numbers (i fastest) or a
    function f(i, j) of the 1-based point indices.
    """
    if callable(field):
        return [field(i, j) for j in range(1, jdm + 1) for i in range(1, idm + 1)]
    values = list(field)
    if len(values) != idm * jdm:
        raise ValueError("field has %d values, expected idm*jdm = %d" % (len(values), idm * jdm))
    return values


def record_bytes(values, idm, jdm, pad=SPVAL, swapped=False):
    """One record: the values as native 32-bit reals, padded to n2drec;
    swapped: in the other byte order (a file written on a machine of the
    other order)."""
    n = n2drec(idm, jdm)
    padded = list(values) + [pad] * (n - len(values))
    other = ">" if sys.byteorder == "little" else "<"
    return struct.pack("%s%df" % (other if swapped else "=", n), *padded)


def record_range(values):
    """Minimum and maximum of a record as the array-file reader reports an
    unmasked read: 32-bit values equal to 2^100 left out; (2^100, -2^100)
    when nothing is left."""
    vals = array.array("f", values).tolist()  # each value rounded to 32 bits
    data = [v for v in vals if v != SPVAL]
    if not data:
        return SPVAL, -SPVAL
    return min(data), max(data)


def write_array_file(path, idm, jdm, fields, truncate_last=0, swapped=False):
    """Writes an array file of the given fields (see field_values), one
    record each, and returns the (min, max) of every record.

    truncate_last > 0 cuts that many bytes off the end of the file (a
    damaged last record, for tests of the reader); swapped writes it in the
    other byte order (the ranges are those of the values given)."""
    ranges = []
    with open(path, "wb") as f:
        for field in fields:
            values = field_values(field, idm, jdm)
            f.write(record_bytes(values, idm, jdm, swapped=swapped))
            ranges.append(record_range(values))
        if truncate_last > 0:
            f.truncate(max(0, f.tell() - truncate_last))
    return ranges


def read_array_record(path, idm, jdm, irec):
    """Record irec (from 1) of an array file as a list of n2drec floats."""
    n = n2drec(idm, jdm)
    with open(path, "rb") as f:
        f.seek((irec - 1) * 4 * n)
        data = f.read(4 * n)
    if len(data) != 4 * n:
        raise ValueError("record %d of %s is short" % (irec, path))
    return list(struct.unpack("=%df" % n, data))


def minmax_text(hmin, hmax):
    """Minimum and maximum as a header line writes them: enough digits for
    a reader's relative test of 1e-4, an exact 0 where the value is 0."""
    return "%16.8g%16.8g" % (hmin, hmax)


def write_text(path, lines):
    """Writes text lines (a newline after each)."""
    with open(path, "w") as f:
        for line in lines:
            f.write(line + "\n")


def array_b_lines(names, ranges, preamble=()):
    """An array header (".b"): the preamble lines, then one line per record,
    "NAME:  min,max = MIN MAX", in record order."""
    return list(preamble) + ["%s:  min,max = %s" % (name, minmax_text(lo, hi))
                             for name, (lo, hi) in zip(names, ranges)]


def write_array_pair(base, idm, jdm, fields, names, preamble=()):
    """Writes base+".a" (the fields, see write_array_file) and base+".b"
    (array_b_lines); returns the ranges."""
    ranges = write_array_file(base + ".a", idm, jdm, fields)
    write_text(base + ".b", array_b_lines(names, ranges, preamble))
    return ranges


# ---------------------------------------------------------------------------
# Grid: "regional.grid.b" and "regional.grid.a"
# ---------------------------------------------------------------------------

# The 17 records of "regional.grid.a", in file order.
GRID_NAMES = ("plon", "plat", "qlon", "qlat", "ulon", "ulat", "vlon", "vlat", "pang",
              "scpx", "scpy", "scqx", "scqy", "scux", "scuy", "scvx", "scvy")


def grid_b_head(idm, jdm, mapflg=0):
    """The three head lines of "regional.grid.b": idm, jdm, map flag."""
    return ["%5d    'idm   ' = longitudinal array size" % idm,
            "%5d    'jdm   ' = latitudinal  array size" % jdm,
            "%5d    'mapflg' = map flag (-1=unknown,0=mercator,2=uniform,4=f-plane)" % mapflg]


def uniform_grid_fields(idm, jdm, lon0=-60.0, lat0=10.0, dlon=0.5, dlat=0.5):
    """The 17 grid fields of a uniform longitude/latitude grid: p point
    (i, j) at (lon0 + (i-1)*dlon, lat0 + (j-1)*dlat); q points half a step
    down-left, u points half a step left, v points half a step down; grid
    angle 0; spacings in metres (111200 m per degree, x scaled by
    cos(latitude)). A dict name -> function f(i, j)."""
    deg = 111200.0

    def lon(i, di=0.0):
        return lon0 + (i - 1 + di) * dlon

    def lat(j, dj=0.0):
        return lat0 + (j - 1 + dj) * dlat

    def dx(j, dj=0.0):
        return dlon * deg * math.cos(math.radians(lat(j, dj)))

    return {
        "plon": lambda i, j: lon(i), "plat": lambda i, j: lat(j),
        "qlon": lambda i, j: lon(i, -0.5), "qlat": lambda i, j: lat(j, -0.5),
        "ulon": lambda i, j: lon(i, -0.5), "ulat": lambda i, j: lat(j),
        "vlon": lambda i, j: lon(i), "vlat": lambda i, j: lat(j, -0.5),
        "pang": lambda i, j: 0.0,
        "scpx": lambda i, j: dx(j), "scpy": lambda i, j: dlat * deg,
        "scqx": lambda i, j: dx(j, -0.5), "scqy": lambda i, j: dlat * deg,
        "scux": lambda i, j: dx(j), "scuy": lambda i, j: dlat * deg,
        "scvx": lambda i, j: dx(j, -0.5), "scvy": lambda i, j: dlat * deg,
    }


def write_grid(outdir, idm, jdm, fields=None, mapflg=0, head=None):
    """Writes "regional.grid.a" (17 records) and "regional.grid.b" (the
    head, then one line "name:  min,max = MIN MAX" per record) into outdir.

    fields: dict name -> field (see field_values) for the names of
    GRID_NAMES; default uniform_grid_fields(idm, jdm). head: replaces the
    three head lines (e.g. a bad name, for tests). Returns the ranges."""
    fields = fields or uniform_grid_fields(idm, jdm)
    ranges = write_array_file(os.path.join(outdir, "regional.grid.a"), idm, jdm,
                              [fields[name] for name in GRID_NAMES])
    head = list(head) if head is not None else grid_b_head(idm, jdm, mapflg)
    write_text(os.path.join(outdir, "regional.grid.b"), array_b_lines(GRID_NAMES, ranges, head))
    return ranges


# ---------------------------------------------------------------------------
# Bathymetry: "regional.depth.b" / ".a", land mask "regional.mask.a"
# ---------------------------------------------------------------------------

def depth_b_lines(idm, jdm, hmin, hmax, preamble=None):
    """The bathymetry header: five preamble lines, then the min/max line
    "min,max depth = MIN MAX"."""
    if preamble is None:
        preamble = ["bathymtry synthetic basin with an island",
                    "fixture written by tools/fixtures.py",
                    "",
                    "",
                    "i/jdm = %5d %5d" % (idm, jdm)]
    if len(preamble) != 5:
        raise ValueError("the bathymetry header has five preamble lines")
    return list(preamble) + ["min,max depth = %s" % minmax_text(hmin, hmax)]


def write_depth(outdir, idm, jdm, depth, name="regional.depth", preamble=None):
    """Writes the bathymetry pair name+".a" (one record; land as the data
    void 2^100) and name+".b". depth: a field (see field_values) whose
    values <= 0 are land. Returns the (min, max) of the sea depths."""
    values = [v if v > 0.0 else SPVAL for v in field_values(depth, idm, jdm)]
    (rng,) = write_array_file(os.path.join(outdir, name + ".a"), idm, jdm, [values])
    write_text(os.path.join(outdir, name + ".b"), depth_b_lines(idm, jdm, rng[0], rng[1], preamble))
    return rng


def write_mask(outdir, idm, jdm, mask):
    """Writes "regional.mask.a": one record, one value per point, no header."""
    write_array_file(os.path.join(outdir, "regional.mask.a"), idm, jdm, [mask])


# ---------------------------------------------------------------------------
# Archives of the main model: array-file archives (".a" records, ".b" header)
# ---------------------------------------------------------------------------

# Tracer record names an array-file archive may carry after each density.
TRACER_NAMES = ("tracer  ", "q2      ", "q2l     ", "viscty  ", "t-diff  ", "s-diff  ")

# Characters 25-28 of the column-heading line per archive type.
ARTYPE_WORD = {"inst": "mode", "mean": "mean", "std": "std.", "diff": "diff"}


def marked_value(n, i, j):
    """The value a fixture record n holds at point (i, j): 1000*n + i + 0.01*j,
    so that a misplaced record or point shows in every digit."""
    return 1000.0 * n + i + 0.01 * j


def archive_heading(artype="inst"):
    """The column-heading line; its characters 25 to 28 name the type."""
    day = "model day" if artype == "inst" else ARTYPE_WORD[artype] + " day"
    return ("field       time step   " + day).ljust(24 + len(day)) + "  k  dens        min              max"


def archive_head_lines(idm, jdm, iexpt=10, yrflag=3, iversn=22, titles=None, jexpt=None, artype="inst"):
    """The header up to the column-heading line: four titles, iversn,
    (jexpt,) iexpt, yrflag, idm, jdm, headings."""
    titles = titles or ["fixture archive written by tools/fixtures.py",
                        "synthetic fields 1000*n + i + 0.01*j",
                        "", "title line 4"]
    lines = list(titles)
    lines.append("%5d    'iversn' = model version number x10" % iversn)
    if jexpt is not None:
        lines.append("%5d    'jexpt ' = second experiment number" % jexpt)
    lines.append("%5d    'iexpt ' = experiment number x10" % iexpt)
    lines.append("%5d    'yrflag' = days in year flag" % yrflag)
    lines.append("%5d    'idm   ' = longitudinal array size" % idm)
    lines.append("%5d    'jdm   ' = latitudinal  array size" % jdm)
    lines.append(archive_heading(artype))
    return lines


def archive_record_line(name, nstep, time, layer, thet, hmin, hmax):
    """One record line: the name in 8 characters, " = ", then nstep, the
    model day, the layer, the target density, minimum and maximum."""
    return "%-8s = %10d %11.3f %2d %6.3f %s" % (name, nstep, time, layer, thet, minmax_text(hmin, hmax))


class ArchiveRecord:
    """One record of an array-file archive: its name, a field f(i, j) (or a
    flat list), the layer value and target density of its line, the model
    day and, filled by the writer, its range in the ".a" file."""

    def __init__(self, name, field, layer=0, thet=0.0, time=None, nstep=None):
        self.name = "%-8s" % name
        self.field = field
        self.layer = layer
        self.thet = thet
        self.time = time
        self.nstep = nstep
        self.hmin = self.hmax = None


def archive_records(kdm, steric=True, kemix=False, ice=False, tracers=(), nodens=None,
                    mnthknss=False, thetas=None, value=marked_value, void=None):
    """The records of an array-file archive in the reader's order.

    kdm layers; steric/kemix/ice: optional records; tracers: record names
    after each layer's density (e.g. ("tracer", "q2")); nodens: None, or
    (sigver, thbase): the first line names the equation of state, and the
    archive carries no density and no mixed-layer T/S/density/velocity
    records; mnthknss: each layer's thickness is named "mnthknss" and a
    second thickness follows; thetas: per-layer target densities
    (default 20 + k). Record n (from 1) holds value(n, i, j); void(n, i, j)
    true puts the data void 2^100 there instead.
    Returns the list of ArchiveRecord."""
    recs = []
    thetas = thetas or [20.0 + k for k in range(1, kdm + 1)]

    def add(name, layer=0, thet=0.0):
        n = len(recs) + 1

        def f(i, j, n=n):
            if void is not None and void(n, i, j):
                return SPVAL
            return value(n, i, j)

        recs.append(ArchiveRecord(name, f, layer, thet))

    if nodens is None:
        add("montg1")
    else:
        add("montg1", nodens[0], nodens[1])
    add("srfhgt")
    if steric:
        add("steric")
    add("surflx")
    add("salflx")
    add("bl_dpth")
    add("mix_dpth")
    if nodens is None:
        for name in ("tmix", "smix", "thmix", "umix", "vmix"):
            add(name)
    if kemix:
        add("kemix")
    if ice:
        for name in ("covice", "thkice", "temice"):
            add(name)
    add("u_btrop")
    add("v_btrop")
    if kemix:
        add("kebtrop")
    for k in range(1, kdm + 1):
        th = thetas[k - 1]
        add("u-vel.", k, th)
        add("v-vel.", k, th)
        if kemix:
            add("k.e.", k, th)
        if mnthknss:
            add("mnthknss", k, th)
            add("thknss", k, th)
        else:
            add("thknss", k, th)
        add("temp", k, th)
        add("salin", k, th)
        if nodens is None:
            add("density", k, th)
        for t in tracers:
            add(t, k, th)
    return recs


def write_archive(outdir, base, idm, jdm, records, nstep=7200, times=None, head=None, **head_args):
    """Writes the array-file archive base+".a" / base+".b" into outdir.

    records: ArchiveRecord list (archive_records); times: model day of each
    record (default 1.0, 1.0, ... per record); head: the header lines up to
    the column headings (default archive_head_lines(idm, jdm, **head_args)).
    Fills each record's hmin/hmax and returns the ".b" lines."""
    ranges = write_array_file(os.path.join(outdir, base + ".a"), idm, jdm, [r.field for r in records])
    lines = list(head) if head is not None else archive_head_lines(idm, jdm, **head_args)
    for n, (r, (hmin, hmax)) in enumerate(zip(records, ranges)):
        r.hmin, r.hmax = hmin, hmax
        t = r.time if r.time is not None else (times[n] if times else 1.0)
        st = r.nstep if r.nstep is not None else nstep
        lines.append(archive_record_line(r.name, st, t, r.layer, r.thet, hmin, hmax))
    write_text(os.path.join(outdir, base + ".b"), lines)
    return lines


# ---------------------------------------------------------------------------
# Packed fields and packed archives (both models)
# ---------------------------------------------------------------------------

# Base-64 digits of a packed item, 0 to 63.
PACK_DIGITS = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def e14_7(x):
    """A number as the format (1p,e14.7) writes it."""
    s = "%14.7E" % x
    return s


def pack_field(values, ni, nj):
    """Packs a field given as values(a, b), a = 1..ni, b = 1..nj, into its
    items: the base and scale texts, then one two-digit level per point,
    b fastest. Returns (items text, base, scale) with base and scale the
    32-bit values the text holds."""
    vals = [[f32(values(a, b)) for b in range(1, nj + 1)] for a in range(1, ni + 1)]
    flat = [v for row in vals for v in row]
    base = f32(min(flat + [f32(1e22)]))
    rng = max([0.0] + [v - base for v in flat])
    scale = f32(rng / 4095.0)
    text = [e14_7(base), e14_7(scale)]
    for v in flat:
        if scale == 0.0:
            text.append("  ")
        else:
            n = int((v - base) / scale + 0.5)
            n = min(max(n, 0), 4095)
            text.append(PACK_DIGITS[n // 64] + PACK_DIGITS[n % 64])
    return "".join(text), float(e14_7(base)), float(e14_7(scale))


def packed_lines(items):
    """The packed lines of a field's items: 80 characters (40 items) to a
    line; one (empty) line when there are none."""
    if not items:
        return [""]
    return [items[c:c + 80] for c in range(0, len(items), 80)]


def packed_header_line(name, nstep, time, thet, ni, nj, lgth):
    """A field header line: "::" and a blank (columns 1-3, which the readers
    pass over; "::" in columns 1-2 of a file's first line marks a file
    without header), the name in 8 characters, then nstep, the model day,
    thet, the two extents and the item count."""
    return ":: %-8s %9d %12.4f %8.4f %5d %5d %9d" % (name, nstep, time, thet, ni, nj, lgth)


class PackedRecord:
    """One record of a packed archive: name, extents, values(a, b), nstep,
    model day and target density. pack() fills items, base, scale."""

    def __init__(self, name, ni, nj, values, thet=0.0, time=1.0, nstep=7200, lgth=None):
        self.name, self.ni, self.nj, self.values = name, ni, nj, values
        self.thet, self.time, self.nstep = thet, time, nstep
        self.lgth = lgth
        self.items = self.base = self.scale = None

    def pack(self):
        self.items, self.base, self.scale = pack_field(self.values, self.ni, self.nj)
        return self

    def lines(self):
        if self.items is None:
            self.pack()
        lgth = self.lgth if self.lgth is not None else 14 + self.ni * self.nj
        return [packed_header_line(self.name, self.nstep, self.time, self.thet, self.ni, self.nj, lgth)] + \
            packed_lines(self.items)


def packed_head_lines(iexpt=10, yrflag=3, iversn=22, titles=None):
    """The seven header lines of a main-model packed archive."""
    titles = titles or ["packed fixture archive written by tools/fixtures.py", "", "", "title line 4"]
    return list(titles) + ["%5d    'iversn' = version" % iversn,
                           "%5d    'iexpt ' = experiment number" % iexpt,
                           "%5d    'yrflag' = days in year flag" % yrflag]


def packed_records(idm, jdm, kdm, ntracr=0, ice=False, value=marked_value, thetas=None,
                   extents=None, time=1.0):
    """The records of a main-model packed archive in the reader's order.

    Record n holds value(n, a, b) at decoded point (a, b). Extents per kind
    (default the largest each placement allows): u kind idm-1 by jdm, v kind
    idm by jdm-1, p kind idm by jdm; extents={"u": (i, j), ...} overrides.
    Returns a list of (PackedRecord, kind)."""
    ext = {"u": (idm - 1, jdm), "v": (idm, jdm - 1), "p": (idm, jdm)}
    ext.update(extents or {})
    thetas = thetas or [20.0 + k for k in range(1, kdm + 1)]
    recs = []

    def add(name, kind, thet=0.0):
        n = len(recs) + 1
        ni, nj = ext[kind]
        recs.append((PackedRecord(name, ni, nj, lambda a, b, n=n: value(n, a, b), thet, time), kind))

    for k in range(1, kdm + 1):
        th = thetas[k - 1]
        add("u-vel.", "u", th)
        add("v-vel.", "v", th)
        add("thknss", "p", th)
        add("temp", "p", th)
        add("salin", "p", th)
        add("density", "p", th)
        if ntracr == 1:
            add("tracer", "p", th)
    for name, kind in (("u_btrop", "u"), ("v_btrop", "v"), ("montg1", "p"), ("srfhgt", "p"),
                       ("bl_dpth", "p"), ("mix_dpth", "p"), ("tmix", "p"), ("smix", "p"),
                       ("thmix", "p"), ("umix", "u"), ("vmix", "v")):
        add(name, kind)
    if ice:
        for name in ("covice", "thkice", "temice"):
            add(name, "p")
    return recs


def write_packed_archive(path, records, head=True, **head_args):
    """Writes a packed archive: the seven header lines (unless head is
    False; a list replaces them), then every record's header line and
    packed lines. records: PackedRecord or (PackedRecord, kind) items."""
    lines = []
    if head is True:
        lines += packed_head_lines(**head_args)
    elif head:
        lines += list(head)
    for r in records:
        rec = r[0] if isinstance(r, tuple) else r
        lines += rec.lines()
    write_text(path, lines)
    return lines


# ---------------------------------------------------------------------------
# Packed archives of the older model (grid turned by a quarter turn)
# ---------------------------------------------------------------------------

# Per layer: name, target field, factor the reader applies, placement at
# the top rows; then the three barotropic records.
OLDER_LAYER = (("u-vel.", "v", -0.01, True), ("v-vel.", "u", 0.01, False), ("thknss", "dp", 0.1, False),
               ("temp", "temp", 1.0, False), ("salin", "saln", 1.0, False), ("density", "th3d", 1000.0, False))
OLDER_BAROTROPIC = (("u_btrop", "vbaro", -0.01, True), ("v_btrop", "ubaro", 0.01, False),
                    ("srfhgt", "srfht", 0.0001, False))


def older_from_plot(plot, idm, jdm, factor):
    """The older-grid field (jdm rows by idm columns, first index from the
    plot grid's top) whose turned and scaled form is plot(i, j) on the plot
    grid: older(r, c) = plot(c, jdm - r) / factor for r < jdm, c < idm; the
    older grid's last row and column, which the turn drops, hold 0."""
    def older(r, c):
        if r >= jdm or c >= idm:
            return 0.0
        return plot(c, jdm - r) / factor
    return older


def older_records(idm, jdm, kdm, plot_value=marked_value, thetas=None, time=1.0, rows=None):
    """The records of an older-model packed archive, each made from the
    plot-grid field it must become: record n becomes plot_value(n, i, j)
    at plot point (i, j) (after the reader's turn and factor).

    rows: the older-grid rows a record covers (default jdm, the whole
    turned grid); a top-placed record of fewer rows holds the last rows.
    Returns a list of (PackedRecord, target name, factor)."""
    thetas = thetas or [0.020 + 0.001 * k for k in range(1, kdm + 1)]
    nrows = rows or jdm
    recs = []

    def add(name, target, factor, top, thet):
        n = len(recs) + 1
        older = older_from_plot(lambda i, j, n=n: plot_value(n, i, j), idm, jdm, factor)
        first = jdm - nrows + 1 if top else 1
        rec = PackedRecord(name, nrows, idm, lambda a, b, older=older, first=first: older(first + a - 1, b),
                           thet, time)
        recs.append((rec, target, factor))

    for k in range(1, kdm + 1):
        for name, target, factor, top in OLDER_LAYER:
            add(name, target, factor, top, thetas[k - 1])
    for name, target, factor, top in OLDER_BAROTROPIC:
        add(name, target, factor, top, 0.0)
    return recs


# ---------------------------------------------------------------------------
# The synthetic example
# ---------------------------------------------------------------------------

def example_depth(idm, jdm):
    """A basin: land on a two-point border, depths rising from 200 m at the
    coast to 4000 m in the middle, and a square island of 3 by 3 points
    north-east of the centre. A function f(i, j); 0 is land."""
    ci, cj = (idm + 1) / 2.0, (jdm + 1) / 2.0
    ii0, jj0 = int(idm * 0.65), int(jdm * 0.6)

    def depth(i, j):
        if i <= 2 or i >= idm - 1 or j <= 2 or j >= jdm - 1:
            return 0.0
        if ii0 <= i < ii0 + 3 and jj0 <= j < jj0 + 3:
            return 0.0
        r = max(abs(i - ci) / (ci - 2), abs(j - cj) / (cj - 2))
        return round(200.0 + 3800.0 * (1.0 - r * r), 1)

    return depth


def write_example(outdir, idm=40, jdm=30):
    """Writes the synthetic example grid, bathymetry and land mask."""
    os.makedirs(outdir, exist_ok=True)
    write_grid(outdir, idm, jdm)
    depth = example_depth(idm, jdm)
    write_depth(outdir, idm, jdm, depth)
    write_mask(outdir, idm, jdm, lambda i, j: 1.0 if depth(i, j) > 0.0 else 0.0)


def main(argv):
    if len(argv) == 3 and argv[1] == "example":
        write_example(argv[2])
        return 0
    sys.stderr.write("usage: fixtures.py example OUTDIR\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
