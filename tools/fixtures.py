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


def record_bytes(values, idm, jdm, pad=SPVAL):
    """One record: the values as native 32-bit reals, padded to n2drec."""
    n = n2drec(idm, jdm)
    padded = list(values) + [pad] * (n - len(values))
    return struct.pack("=%df" % n, *padded)


def record_range(values):
    """Minimum and maximum of a record as the array-file reader reports an
    unmasked read: 32-bit values equal to 2^100 left out; (2^100, -2^100)
    when nothing is left."""
    vals = [f32(v) for v in values]
    data = [v for v in vals if v != SPVAL]
    if not data:
        return SPVAL, -SPVAL
    return min(data), max(data)


def write_array_file(path, idm, jdm, fields, truncate_last=0):
    """Writes an array file of the given fields (see field_values), one
    record each, and returns the (min, max) of every record.

    truncate_last > 0 cuts that many bytes off the end of the file (a
    damaged last record, for tests of the reader)."""
    ranges = []
    with open(path, "wb") as f:
        for field in fields:
            values = field_values(field, idm, jdm)
            f.write(record_bytes(values, idm, jdm))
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
