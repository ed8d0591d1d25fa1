"""Both archive programs draw every frame readable: the bundled example's
maps (decimal bar keys such as "0.035" and "-.015", arrow maps and their
legend, line passes over colour maps) on a basin, a small grid, a band of a
periodic 2-degree globe and its seam and fold windows, a tall grid, a
narrow window of it and a large grid, and windows narrower or flatter than
the label block and the bars (five and three columns, four rows, a band),
the globe's southern rows (latitude labels closer than their height),
the basin with a field of 0.048 to 0.0486 (a range line that its formats
write "0.05 to 0.05"), a basin whose fields are all negative, and a globe
from 80S with a weak salt flux, whole, its southern rows and a window
across its periodic edge (keys short of room), and line maps of the basin
whose layer-2 salinity spans one step of 32-bit reals at that interval (an
interval line whose decimals run long), basins whose keys' short
labels read as other values, skip a level, show one value or cover a
small part of their ramp (every field near zero at a deck interval of
4e-6, a heat flux of -1.6e-9 to 1.1e-9, every scalar field 20 but one
point, heat fluxes of +-3e4 at an interval of 1000 and of +-1.5e8), with every maps-per-frame count,
every colour-bar place and every label corner, run side by side as one
table. Each run ends normally with one picture per frame advance, and the
record of what it drew (a test build of the program records its texts,
mappings and laid-out boxes) shows no text beyond the frame, over another
text, over a colour bar, over another panel's box or under a background box
drawn after it, no box (a bar's, a label block's or the arrow legend's)
reaching the ink of a text drawn before it (the arrow legend's box not within
0.0015 of it), no stacked labels touching, no range line whose ends read
alike on a field that is not constant, no interval line cut or not reading as
its interval to three digits, no bar over another,
and every pass of a map in the one box that all panels of its frame share;
and every key reads as its values: no minus sign without a gap before it,
no text crossed by a line drawn after it, no bar label beyond its box or
against its outline, no ramp narrower than its labels' height where its
box has the room, no key with fewer than two values, no label that
is not the level of its place (at its own digits), no labels of one key at
uneven steps and no key whose labels span less than half its ramp. Against the
reference of the builds before (layout_reference.txt), frame by frame, no
map is covered more by the boxes drawn on it and no key shows fewer
values, but where GROWN says why.
The full product of grids, counts, places and corners would take some
6,000 runs; the table covers every pair of them instead (see table_cases).
"""
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import example as ex
import fixtures as fx
from build_paths import processors
from layout_check import boxes_over_texts, sanitized, frame_problems, key_problems, read_frames, read_keys
from layout_check import covered_beyond, covered_shares, frame_boxes, key_values, keys_without_values, values_lost
from layout_check import UNITS, interval_problems, legend_boxes, legend_over_ink
from layout_check import key_label_problems
import layout_reference
from pictures import frames

BUILD = os.path.abspath(os.environ.get("BUILD_DIR", "build"))


def record_programs(build):
    """The record builds of both programs in a build folder."""
    return {"quormproc": os.path.join(build, "tests", "quormproc_record"),
            "tavikproc": os.path.join(build, "tests", "tavikproc_record")}


PROGRAMS = record_programs(BUILD)
NPERFR = (1, 2, 4, 6, 9)
LOCBAR = (10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26)
LOCLAB = (0, 1, 2, 3, 4)
# The worlds the grids are cut from: name: (idm, jdm, grid fields).
WORLDS = {
    "basin": (40, 30, None),
    "small": (12, 9, None),
    # A periodic globe of 2-degree cells, the example's basin filling it.
    "globe": (180, 90, lambda: fx.uniform_grid_fields(180, 90, lon0=0.0, lat0=-89.0, dlon=2.0, dlat=2.0)),
    "tall": (24, 100, None),
    "large": (400, 300, lambda: fx.uniform_grid_fields(400, 300, lat0=-70.0, dlat=0.45)),
    # The basin with a field of 0.048 to 0.0486 that the range formats'
    # decimals write alike at both ends (see write_world).
    "flux": (40, 30, None),
    # The basin with every surface field below zero (see write_world).
    "negative": (40, 30, None),
    # A periodic globe of 2-degree cells from 0E and 80S, its salt flux weak
    # (see write_world).
    "globe86": (180, 86, lambda: fx.uniform_grid_fields(180, 86, lon0=0.0, lat0=-80.0, dlon=2.0, dlat=2.0)),
    # The basin whose layer-2 salinity rises by one step of 32-bit reals
    # from -1e-3 (see write_world), its interval that step (SALT_STEP).
    "salt step": (40, 30, None),
    # The basin with keys whose labels read as other values where they
    # are cut short (see write_world): every field between -3e-6 and 4e-6;
    # a heat flux of -1.6e-9 to 1.1e-9; every scalar field 20 but one
    # point 20.001; a heat flux of -3e4 to 3e4, and one of -1.5e8 to 1.5e8.
    "tiny": (40, 30, None),
    "tiny flux": (40, 30, None),
    "plateau": (40, 30, None),
    "wide flux": (40, 30, None),
    "huge flux": (40, 30, None),
}
# name: (world, window (iorign, jorign, idmp, jdmp), by program where they
# differ, or None for the whole grid, the share of the table it takes:
# "all" every count with every place, "some" every place once and every
# count and corner in turn, "pinned" quormproc at its pinned layouts only).
GRIDS = {
    "basin": ("basin", None, "all"),
    "small": ("small", None, "all"),
    "globe band": ("globe", (1, 31, 180, 30), "all"),
    # Across the seam: the older program takes such a window only where it
    # spans the whole circle.
    "globe seam": ("globe", {"quormproc": (161, 30, 40, 30), "tavikproc": (161, 30, 181, 30)}, "some"),
    "globe fold": ("globe", (1, 76, 40, 24), "some"),
    "tall": ("tall", None, "all"),
    "narrow": ("tall", (8, 30, 10, 40), "all"),
    "large": ("large", None, "some"),
    # Windows narrower or flatter than the label block and the bars: five
    # and three columns of the basin at full height, ten columns of the
    # globe, four rows of the basin, a band of forty rows of the large grid;
    # four columns of the basin, eight columns across the globe's periodic
    # edge.
    "five columns": ("basin", (18, 1, 5, 0), "some"),
    "three columns": ("basin", (10, 1, 3, 0), "some"),
    "globe columns": ("globe", (81, 11, 10, 70), "some"),
    "four rows": ("basin", (1, 10, 40, 4), "some"),
    "large band": ("large", (1, 101, 360, 40), "some"),
    "four columns": ("basin", (10, 1, 4, 0), "some"),
    # A narrow window across the globe's periodic edge.
    "globe edge": ("globe", {"quormproc": (176, 31, 8, 40), "tavikproc": (161, 30, 181, 30)}, "some"),
    # The globe's southern rows, at 4 maps a frame a band whose latitude
    # labels stand closer than their height.
    "globe south": ("globe", (1, 1, 180, 20), "some"),
    # The basin whose surface heat flux (the older program: its sea-surface
    # height) spans 0.048 to 0.0486, at every layout.
    "basin flux": ("flux", None, "all"),
    # Keys and bars short of room: the basin whose fields are all negative
    # (long labels), the whole 80S globe (a flat bar inside a wide, low
    # map), its southern rows and a window of it across its periodic edge.
    "basin negative": ("negative", None, "some"),
    "globe whole": ("globe86", None, "some"),
    "globe polar": ("globe86", (1, 1, 180, 20), "some"),
    "globe edge window": ("globe86", {"quormproc": (175, 30, 12, 30), "tavikproc": (1, 30, 180, 30)}, "some"),
    # Line maps of the basin whose layer-2 salinity map has an interval of
    # one step of 32-bit reals at -1e-3: an interval line whose decimals
    # run long (see deck).
    "basin salt step": ("salt step", None, "some"),
    # Keys whose labels, cut short, read as other values, skip a level,
    # show one value or cover a small part of the ramp (share "pinned":
    # quormproc at the layouts pinned for them only).
    "basin tiny": ("tiny", None, "pinned"),
    "basin tiny flux": ("tiny flux", None, "pinned"),
    "basin plateau": ("plateau", None, "pinned"),
    "basin wide flux": ("wide flux", None, "pinned"),
    "basin huge flux": ("huge flux", None, "pinned"),
}
# Layouts (nperfr, locbar) that a grid of share "some" takes besides its
# turn: those at which its window is narrowest for the block and the bars.
PINNED = {
    "five columns": ((4, 10), (9, 10), (4, 20), (9, 20)),
    "three columns": ((1, 10), (4, 10), (1, 20), (2, 20), (9, 10), (9, 20)),
    "four columns": ((4, 10), (4, 20), (9, 10), (9, 20)),
    "globe edge": ((1, 25), (9, 25), (2, 20), (9, 20)),
    "globe columns": ((4, 10), (9, 10)),
    "four rows": ((4, 20), (9, 20), (4, 10), (1, 25)),
    "large band": ((4, 20), (9, 20)),
    "globe south": ((4, 10), (4, 20)),
    "basin negative": ((9, 10), (9, 20), (4, 10)),
    "globe whole": tuple((6, locbar) for locbar in range(21, 27)),
    "globe polar": ((4, 25), (4, 21), (4, 26)),
    "globe edge window": ((2, 25), (2, 21), (4, 25)),
    "basin salt step": ((1, 10), (4, 20)),
    "basin tiny": ((9, 10), (9, 20), (4, 11)),
    "basin tiny flux": ((1, 25), (2, 25), (4, 25)),
    "basin plateau": ((9, 10), (9, 20), (4, 10)),
    "basin wide flux": ((9, 10), (9, 20)),
    "basin huge flux": ((9, 10), (9, 20)),
}
# Deck intervals of grids whose maps take them (interval line: value; a
# name "*": every map's line).
INTERVALS = {
    "basin tiny": {"*": 4e-6},
    "basin wide flux": {"flxqq": 1000.0},
}
# The arrow legend below the map (the bundled example's layout at one and
# two maps a frame; the 40-by-4 window at four) and beside it (the five-
# and three-column windows at one, two and four), next to longitude and
# latitude labels that have no box of their own: (program, grid, nperfr,
# locbar, loclab), taken besides the table's own turn.
LEGEND = (("quormproc", "basin", 1, 10, 3), ("quormproc", "basin", 2, 10, 3), ("quormproc", "four rows", 4, 20, 0),
          ("tavikproc", "three columns", 1, 20, 2), ("quormproc", "five columns", 2, 13, 2),
          ("quormproc", "three columns", 2, 12, 2), ("quormproc", "five columns", 4, 20, 2))
JOBS = processors()
# The surface fields of the negative basin and the value each is near.
NEGATIVE = {"surflx": -150.0, "salflx": -360.0, "srfht": -2.0, "steric": -1.5, "montg": -1.8}


# The layer-2 salinity interval of the salt-step world: one step of 32-bit
# reals at -1e-3 (1.1641532e-10).
SALT_STEP = "1.164153218e-10"


def salt_step_field(idm):
    """A salinity of -1e-3 over the western half of the basin and one step
    of 32-bit reals more over the eastern half."""
    low = struct.unpack("<f", struct.pack("<f", -1e-3))[0]
    high = struct.unpack("<f", struct.pack("<i", struct.unpack("<i", struct.pack("<f", low))[0] - 1))[0]
    return lambda i, j: low if i <= idm // 2 else high


def narrow_field(idm, jdm):
    """A field of 0.048 to 0.0486 over the basin's sea: its range reads
    "0.05 to 0.05" at the range formats' own decimals."""
    return lambda i, j: 0.0483 + 0.0003 * math.sin(2.0 * math.pi * (i - 1.0) / (idm - 1.0)) * \
        math.cos(math.pi * (j - 1.0) / (jdm - 1.0))


def flux_world(depth, idm, jdm, lo, hi):
    """A heat flux from lo to hi over the basin's sea, the bundled salt
    flux."""
    salt = ex.bundled_fluxes(idm, jdm)

    def fluxes(field, layer, i, j):
        if field == "surflx" and depth(i, j) > 0.0:
            x, y = (i - 1.0) / (idm - 1.0), (j - 1.0) / (jdm - 1.0)
            return lo + (hi - lo) * 0.5 * (1.0 + math.sin(math.pi * (x - 0.5)) * math.cos(math.pi * (y - 0.5)))
        return salt(field, layer, i, j)
    return fluxes


# The scalar fields of the plateau world.
PLATEAU = ("montg1", "srfhgt", "steric", "surflx", "tmix", "smix", "thmix", "temp", "salin", "density", "tracer")


def write_world(d, name):
    """Grid, bathymetry, mask and both archives of a world."""
    idm, jdm, fields = WORLDS[name]
    fx.write_grid(d, idm, jdm, fields=fields() if fields else None)
    depth = fx.example_depth(idm, jdm)
    fx.write_depth(d, idm, jdm, depth)
    fx.write_mask(d, idm, jdm, lambda i, j: 1.0 if depth(i, j) > 0.0 else 0.0)
    fluxes, older = ex.bundled_fluxes(idm, jdm), None
    if name == "flux":
        narrow = narrow_field(idm, jdm)

        def fluxes(field, layer, i, j, salt=fluxes):
            if field == "surflx" and depth(i, j) > 0.0:
                return narrow(i, j)
            return salt(field, layer, i, j)

        def older(target, layer, i, j):
            # The sea-surface height in cm, as the reader derives it.
            return narrow(i, j) * 0.09806 if target == "srfht" and depth(i, j) > 0.0 else None
    if name == "globe86":
        def fluxes(field, layer, i, j, salt=fluxes):
            # A salt flux so weak that the evaporation-minus-precipitation
            # key reads in the exponent form.
            if field == "salflx" and depth(i, j) > 0.0:
                return 1.2e-8 * math.sin(2.0 * math.pi * (j - 1.0) / (jdm - 1.0)) + 2e-9
            return salt(field, layer, i, j)
    if name == "tiny":
        def fluxes(field, layer, i, j):
            # Every field but the layer thicknesses from -3e-6 to 4e-6.
            if field == "thknss" or depth(i, j) <= 0.0:
                return None
            x, y = (i - 1.0) / (idm - 1.0), (j - 1.0) / (jdm - 1.0)
            return -3e-6 + 3.5e-6 * (1.0 + math.sin(math.pi * x) * math.cos(math.pi * y))
    if name == "plateau":
        def fluxes(field, layer, i, j):
            if field not in PLATEAU or depth(i, j) <= 0.0:
                return None
            return 20.001 if (i, j) == (20, 15) else 20.0
    if name in ("tiny flux", "wide flux", "huge flux"):
        fluxes = flux_world(depth, idm, jdm, *{"tiny flux": (-1.6e-9, 1.1e-9), "wide flux": (-3e4, 3e4),
                                               "huge flux": (-1.5e8, 1.5e8)}[name])
    if name == "negative":
        def fluxes(field, layer, i, j):
            # Every surface field below zero, each over a narrow range.
            x, y = (i - 1.0) / (idm - 1.0), (j - 1.0) / (jdm - 1.0)
            wave = math.sin(math.pi * x) * math.sin(math.pi * y)
            base = NEGATIVE.get(field)
            return None if base is None or depth(i, j) <= 0.0 else base * (1.0 + 0.02 * wave)

        def older(target, layer, i, j):
            return -20.0 - 2.0 * math.sin(math.pi * i / idm) if target == "srfht" and depth(i, j) > 0.0 else None
    if name == "salt step":
        step = salt_step_field(idm)

        def fluxes(field, layer, i, j, salt=fluxes):
            if field == "salin" and layer == 2 and depth(i, j) > 0.0:
                return step(i, j)
            return salt(field, layer, i, j)

        def older(target, layer, i, j):
            return step(i, j) if target == "saln" and layer == 2 and depth(i, j) > 0.0 else None
    ex.write_example_archive(d, idm=idm, jdm=jdm, override=fluxes)
    ex.write_older_example(os.path.join(d, "tavik.example.pk"), idm=idm, jdm=jdm, override=older)


def deck(program, name, nperfr, locbar, loclab):
    world, window, _ = GRIDS[name]
    idm, jdm, _ = WORLDS[world]
    if isinstance(window, dict):
        window = window[program]
    iorign, jorign, idmp, jdmp = window or (1, 1, 0, 0)
    cut = dict(iorign=iorign, jorign=jorign, idmp=idmp, jdmp=jdmp)
    # The salt-step world's maps are line maps (palette 0), its layer-2
    # salinity map at the interval SALT_STEP.
    salt = world == "salt step"
    kpalet = 0 if salt else 4
    if program == "quormproc":
        # Corner 0: the block at a point a third of the way in and down.
        at = dict(ilabel=max(2, (idmp or idm) // 3), jlabel=max(2, 2 * (jdmp or jdm) // 3)) if loclab == 0 else {}
        head = ex.deck_head("archv.example.a", tracers=[("tracer", "f6.2", " mg/l", "passive tracer")], idm=idm,
                            jdm=jdm, nperfr=nperfr, loclab=loclab, locbar=locbar, kpalet=kpalet, **at, **cut)
        groups = [ex.group_items(-1, -1, ntracr=1), salt_step(ex.group_items(-2, -2, ntracr=1))] if salt else \
            [ex.group_items(-1, -2, ntracr=1)]
        items = ex.surface_items() + sum(groups, []) + [("kf", 0)]
        given = INTERVALS.get(name, {})
        if "*" in given:
            v = given["*"]
            items = ex.surface_items(value=v, heights=(("montqq", v), ("baroqq", v), ("sshqq", v)),
                                     barotropic=(("bspdqq", v), ("bthrsh", -5.0), ("bsfqq", v)))
            items += ex.group_items(-1, -2, ntracr=1, value=v, velocity=(("spdqq", v), ("vthrsh", 15.0)),
                                    vertical=(("wvelqq", v), ("infqq", v))) + [("kf", 0)]
        items = [(n, given.get(n, x)) for n, x in items]
    else:
        # The older program has no corner 0: it takes corner 1 there.
        head = ex.tavik_deck_head("tavik.example.pk", region="basin", idm=idm, jdm=jdm, nperfr=nperfr,
                                  loclab=loclab or 1, locbar=locbar, kpalet=kpalet, **cut)
        velocity = (("spdqq", 0.0), ("vthrsh", 15.0))
        groups = [ex.group_items(-1, -1, velocity=velocity), salt_step(ex.group_items(-2, -2, velocity=velocity))] \
            if salt else [ex.group_items(-1, -2, velocity=velocity)]
        items = ex.tavik_surface_items() + sum(groups, []) + [("kf", 0)]
    return head + ex.deck_body(kpalet, items)


def salt_step(items):
    """A layer group's lines with the salinity interval SALT_STEP."""
    return [(n, SALT_STEP if n == "salqq" else v) for n, v in items]


def table_cases(build):
    """The table's cases (program, grid, nperfr, locbar, loclab). On a grid
    of share "all" every count meets every place, and the corners turn with
    them so that each corner meets every count and every place; on a grid
    of share "some" every place comes once, with the counts and corners in
    turn, and the layouts pinned for it. The sanitizer build takes every
    third case of the first, and the pinned ones; both take the legend's
    cases (LEGEND)."""
    cases = []
    for p, program in enumerate(PROGRAMS):
        for g, (name, (_, _, share)) in enumerate(GRIDS.items()):
            for n, nperfr in enumerate(NPERFR):
                for m, locbar in enumerate(LOCBAR):
                    pinned = (nperfr, locbar) in PINNED.get(name, ())
                    if share == "pinned" and (program != "quormproc" or not pinned):
                        continue
                    if share == "some" and (m + p + g) % len(NPERFR) != n and not pinned:
                        continue
                    if sanitized(build) and (share != "all" or (n + m + g) % 3) and not pinned:
                        continue
                    cases.append((program, name, nperfr, locbar, LOCLAB[(p + g + n + m) % len(LOCLAB)]))
    return cases + [c for c in LEGEND if c not in cases]


class Outcome:
    def __init__(self, r, pictures, problems, shown, legends=()):
        self.returncode, self.stdout, self.stderr = r.returncode, r.stdout, r.stderr
        self.pictures, self.problems, self.shown = pictures, problems, shown
        self.legends = legends  # the frames (from 1) that carry an arrow legend


def run_case(worlds, program, name, nperfr, locbar, loclab, programs=None):
    """A case run by the record build of the program (programs: the
    record builds by program, PROGRAMS by default): its outcome, the
    problems its record shows and what each frame shows (shown)."""
    d = tempfile.mkdtemp(prefix="table")
    try:
        world = worlds[GRIDS[name][0]]
        for f in os.listdir(world):
            os.symlink(os.path.join(world, f), os.path.join(d, f))
        with open(os.path.join(d, "deck"), "w") as f:
            f.write("\n".join(deck(program, name, nperfr, locbar, loclab)) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("NCARG_GKS_OUTPUT", "FRAME_WORKERS", "TRACKS")}
        env.update(RECORD_FILE=os.path.join(d, "rec"), CROSS_LABEL="NONE")
        with open(os.path.join(d, "deck")) as f:
            r = subprocess.run([(programs or PROGRAMS)[program]], stdin=f, cwd=d, env=env, capture_output=True, text=True,
                               timeout=600)
        pictures = frames(d) if os.path.exists(os.path.join(d, "gmeta")) else None
        rec = os.path.join(d, "rec")
        found = shown = None
        legends = ()
        if os.path.exists(rec):
            frs, keys = read_frames(rec), read_keys(rec)
            found = [(n + 1, p) for n, fr in enumerate(frs) for p in frame_problems(fr)]
            found += [(n + 1, p) for n, fr in enumerate(keys) for p in key_problems(fr)]
            found += [(n + 1, p) for n, fr in enumerate(frs) for p in boxes_over_texts(fr)]
            found += [(n + 1, p) for n, fr in enumerate(keys) for p in keys_without_values(fr)]
            found += [(n, p) for n, *p in interval_problems(rec, UNITS | {"mg/l"})]
            found += [(n + 1, p) for n, fr in enumerate(frs) for p in legend_over_ink(fr)]
            found += [(n + 1, p) for n, fr in enumerate(keys) for p in key_label_problems(fr)]
            shown = [(frame_boxes(a), [len(v) for v in key_values(b)]) for a, b in zip(frs, keys)]
            legends = {n + 1 for n, fr in enumerate(frs) if legend_boxes(fr)}
        return Outcome(r, pictures, found, shown, legends)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def run_table(cases, programs=None):
    """The outcomes of the cases, run side by side on worlds written once
    (programs: the record builds, PROGRAMS by default)."""
    worlds = tempfile.mkdtemp(prefix="worlds")
    try:
        dirs = {}
        used = sorted({GRIDS[c[1]][0] for c in cases})
        for name in used:
            dirs[name] = os.path.join(worlds, name)
            os.makedirs(dirs[name])
        with ProcessPoolExecutor(min(JOBS, len(used))) as pool:
            list(pool.map(write_world, [dirs[n] for n in used], used))
        with ThreadPoolExecutor(JOBS) as pool:
            return list(pool.map(lambda c: run_case(dirs, *c, programs=programs), cases))
    finally:
        shutil.rmtree(worlds, ignore_errors=True)


def against_reference(case, shown, reference):
    """Where a case's frames show less than its reference: a map covered
    more than its reference share, a key showing fewer values than its
    reference, or another count of frames; (frame, what, detail)."""
    ref = reference.get(layout_reference.case_key(case))
    if ref is None:
        return [(0, "no reference for the case", case)]
    if len(ref) != len(shown):
        return [(0, "frames other than the reference's", len(shown), len(ref))]
    out = []
    for n, ((boxes, counts), (shares, keys)) in enumerate(zip(shown, ref)):
        now = covered_shares(boxes)
        out += [(n + 1, "a map covered more than before", hit) for hit in covered_beyond(now, shares)]
        out += [(n + 1, "a key showing fewer values than before", hit) for hit in values_lost(counts, keys)]
    return out


# Cases whose maps a bar inside them covers more than their reference,
# because only there a key shows two values (at the least legible size):
# (program, grid, nperfr): (the places of the bar, why).
NARROW_KEY = "the bathymetry key's labels (-7000 to 0) all take five characters: two show only on a bar wider than half of the narrow map"
SPANNED = "keys that left out their longer negative labels read over less than half their ramp (the vertical velocity of -7144.6 to 5062.8 read 0 to 5000): labels over half of it need a bar a little wider than half of the narrow map"
GROWN = {
    ("tavikproc", "narrow", 2): (range(11, 17), NARROW_KEY),
    ("tavikproc", "narrow", 4): (range(11, 17), NARROW_KEY),
    ("quormproc", "globe polar", 1): ((24,), "the evaporation-minus-precipitation key's exponent labels show two values only on a flat bar higher than half of the low map"),
    ("quormproc", "globe polar", 2): ((25,), "a key of the low maps shows two values only on a flat bar higher than half of the map (none at 218b71b either)"),
    ("quormproc", "globe edge window", 6): ((13,), "the evaporation-minus-precipitation key shows two exponent labels only on a bar a little wider than half of the narrow map"),
    ("quormproc", "globe edge window", 9): ((14,), "the evaporation-minus-precipitation key shows two exponent labels only on a bar a little wider than half of the narrow map"),
    # Keys whose labels spanned less than half their ramp (the negative
    # labels, a character longer, left out): labels over half of it need
    # a bar a little wider than half of the narrow map.
    ("quormproc", "tall", 2): (range(11, 17), SPANNED),
    ("quormproc", "tall", 4): (range(11, 17), SPANNED),
    ("quormproc", "narrow", 2): (range(11, 17), SPANNED),
    ("quormproc", "narrow", 4): (range(11, 17), SPANNED),
    ("tavikproc", "tall", 2): (range(11, 17), SPANNED),
    ("tavikproc", "tall", 4): (range(11, 17), SPANNED),
    ("tavikproc", "four columns", 1): ((11, 16), "the mixed-layer salinity key read two labels over less than half its ramp (35.5 and 35.6); labels over half of it need a bar a little wider than half of the narrow map"),
}


# The salt-step world's layer-2 salinity map, whose interval line no longer
# runs long, has its label texts at their own place on the map in the older
# program (at the reference they stood above the map, off it).
SALT_STEP_BLOCK = "the layer-2 salinity map's label texts, their interval line shorter, stand at their own place on the map"
GROWN.update({("tavikproc", "basin salt step", 4): (range(10, 27), SALT_STEP_BLOCK),
              ("tavikproc", "basin salt step", 9): (range(10, 27), SALT_STEP_BLOCK)})
# A map with the arrow legend may be covered up to this share more than its
# reference: the legend's box, now clear of the ink of a label block's
# lines beside it, no longer overlaps the block's box.
LEGEND_GROWN = 0.001


def unexcused(case, found, legends=()):
    """What a case shows less than its reference, but where GROWN says why
    and a map with the arrow legend (on the frames legends) covered up to
    LEGEND_GROWN more."""
    places, _ = GROWN.get(case[:3], ((), ""))

    def excused(f):
        if f[1] != "a map covered more than before":
            return False
        return case[3] in places or (f[0] in legends and f[2][1] - f[2][2] <= LEGEND_GROWN + 1e-9)
    return [f for f in found if not excused(f)]


class LayoutTable(unittest.TestCase):
    def test_every_layout_of_both_programs(self):
        cases = table_cases(BUILD)
        outcomes = run_table(cases)
        reference = layout_reference.read()
        for case, r in zip(cases, outcomes):
            with self.subTest(program=case[0], grid=case[1], nperfr=case[2], locbar=case[3], loclab=case[4]):
                self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
                self.assertEqual(r.stderr, "(normal: no cross-sections)\n")
                self.assertNotIn("GKS ERROR", r.stdout)
                advances = [ln for ln in r.stdout.splitlines() if ln.startswith(" frame advance no.")]
                self.assertGreater(len(advances), 0)
                self.assertEqual(r.pictures, len(advances))
                self.assertIsNotNone(r.problems)
                self.assertEqual(r.problems[:5], [])
                self.assertEqual(unexcused(case, against_reference(case, r.shown, reference), r.legends)[:5], [])


class IntervalAndLegendRules(unittest.TestCase):
    """The layout check's rules for the interval line and the legend's box,
    on records of what the builds before drew."""

    def record(self, lines):
        d = tempfile.mkdtemp(prefix="rules")
        self.addCleanup(shutil.rmtree, d, ignore_errors=True)
        path = os.path.join(d, "rec")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def test_interval_lines(self):
        block = ["mark interval 1.16415322e-10 0 0 0", "mark range -0.001 -0.0009999999 0 0",
                 "text 0.2 0.3 -1.2 0.0 0.0 |example gyre|"]
        cases = {"ci 0.0000000001164153 ps": "an interval line cut",  # cut at 24 characters
                 "ci 0.0000000001 psu": "an interval line that does not read as the interval",
                 "ci 1.16e-10 psu": None, "ci 0.0000000001164153 psu": None}
        for text, what in cases.items():
            found = interval_problems(self.record(block + ["text 0.2 0.28 -0.9 0.0 0.0 |%s|" % text]), UNITS)
            self.assertEqual([f[1] for f in found], [what] if what else [], text)
        # Without the interval in the record, the cut alone.
        found = interval_problems(self.record(block[1:] + ["text 0.2 0.28 -0.9 0.0 0.0 |ci 0.0000000001 psu|"]))
        self.assertEqual(found, [])

    def test_legend_box_clear_of_ink(self):
        """The legend's box 0.00075 below the cells of "60W" (as drawn
        before) is too near their ink, 0.0015 below their ink it is not;
        the tails of "gyre" reach further below its cell."""
        def frame(top):
            return ["mark panel 0.005 0.834 0.183 0.799", "text 0.01969 0.17148 -0.9000 0.0 0.0 |60W|",
                    "mark cover 0.007 0.29262 0.0718 %.5f" % top, "text 0.14537 0.14686 -0.9 0.0 -1.0 |20.00 cm/s|"]
        for top, near in ((0.1637, True), (0.16445 - 0.00076 - 0.002, False)):
            fr = read_frames(self.record(frame(top)))[0]
            self.assertEqual(bool(legend_over_ink(fr)), near, top)
        # "gyre" reaches below its cell: a box 0.0025 below the cell meets its tail.
        fr = read_frames(self.record(["mark panel 0.005 0.834 0.183 0.799", "text 0.1 0.2 -0.9 0.0 0.0 |gyre|",
                                      "mark cover 0.05 0.3 0.1 %.5f" % (0.2 - 0.00703 - 0.0025),
                                      "text 0.14537 0.14686 -0.9 0.0 -1.0 |20.00 cm/s|"]))[0]
        self.assertEqual(len(legend_over_ink(fr)), 1)


class TrackTextAtTheEdge(unittest.TestCase):
    def test_text_at_the_left_edge_stays_in_the_frame(self):
        """A track text at a point by the whole globe's left edge, one map a
        frame: on every map, inside the frame and near its point."""
        d = tempfile.mkdtemp(prefix="tracktext")
        try:
            write_world(d, "globe")
            idm, jdm, _ = WORLDS["globe"]
            head = ex.deck_head("archv.example.a", idm=idm, jdm=jdm, nperfr=1, locbar=10)
            with open(os.path.join(d, "deck"), "w") as f:
                f.write("\n".join(head + ex.deck_body(4, ex.surface_items() + [("kf", 0)])) + "\n")
            with open(os.path.join(d, "track.txt"), "w") as f:
                f.write("*** seam\n1.0 30.0\n")
            env = {k: v for k, v in os.environ.items() if k not in ("NCARG_GKS_OUTPUT", "FRAME_WORKERS", "TRACKS_XY")}
            env.update(RECORD_FILE=os.path.join(d, "rec"), CROSS_LABEL="NONE", TRACKS="track.txt")
            with open(os.path.join(d, "deck")) as f:
                r = subprocess.run([PROGRAMS["quormproc"]], stdin=f, cwd=d, env=env, capture_output=True, text=True,
                                   timeout=600)
            self.assertEqual((r.returncode, r.stderr), (0, "(normal: no cross-sections)\n"), r.stdout[-2000:])
            maps = read_frames(os.path.join(d, "rec"))
            seams = [b for fr in maps for p in fr for b, t in p["texts"] if t == " seam"]
            self.assertEqual(len(seams), len(maps))
            for fr, b in zip(maps, seams):
                self.assertGreaterEqual(b[0], 0.0, b)
                # Moved in no further than the frame's edge asks: it starts there.
                self.assertLess(b[0], 1e-4, b)
                self.assertEqual([p for p in frame_problems(fr) if p[0] == "text leaves the frame"], [])
        finally:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
