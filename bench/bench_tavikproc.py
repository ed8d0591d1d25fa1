#!/usr/bin/env python3
"""Benchmark of tavikproc_meta on a packed archive of the older model of 1500
by 1100 points with 30 layers and a deck that draws every surface and
mixed-layer map and one layer group of 3 layers.

    python3 bench/bench_tavikproc.py [BUILD_DIR] [WORK_DIR]

Prints the wall time and peak memory of the run, the size of the arrays the
maps read, the same run with its frames drawn side by side (wall time, the
largest process and all processes together), and the share of its CPU time
spent outside NCAR Graphics' own routines (the stack sampler of
bench_quormproc.py). A benchmark, not a test:
it writes about 700 MB of input.

The archive is written on the older model's turned grid: record row a,
column b holds the plot-grid point (b, jdm - a) divided by the reader's
factor (the last row and column, which the reader's turn drops, hold the
pattern's lowest level). Each record is a field A + B*P of one of a few
patterns P whose packed levels are made once.
"""
import math
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, HERE)
import bench_quormproc as bq  # noqa: E402
import example as ex  # noqa: E402
import fixtures as fx  # noqa: E402

IDM, JDM, KDM = bq.IDM, bq.JDM, bq.KDM


class Pattern:
    """The packed levels of a plot-grid pattern p(i, j) with values in
    [0, 1], in the older grid's item order, cut into the lines of a record
    (the first line holds the 28 characters of base and scale)."""

    def __init__(self, p):
        digits = fx.PACK_DIGITS
        pair = [digits[n // 64] + digits[n % 64] for n in range(4096)]
        rows = []
        for a in range(1, JDM + 1):
            j = JDM - a
            if j == 0:
                rows.append(pair[0] * IDM)
                continue
            rows.append("".join([pair[int(p(i, j) * 4095.0 + 0.5)] for i in range(1, IDM)]) + pair[0])
        levels = "".join(rows)
        self.first = levels[:52]
        self.rest = "\n".join(levels[c:c + 80] for c in range(52, len(levels), 80))


def record(out, name, pattern, base, scale, thet, factor):
    """One record of value base + scale*p on the plot grid."""
    out.write(fx.packed_header_line(name, 43200, 37256.0, thet, JDM, IDM, 14 + IDM * JDM) + "\n")
    out.write(fx.e14_7(base / factor) + fx.e14_7(scale / 4095.0 / factor) + pattern.first + "\n")
    out.write(pattern.rest + "\n")


def write_inputs(d):
    t0 = time.time()
    depth, _ = bq.write_world(d)
    dmax = max(depth)

    def x(i):
        return (i - 1.0) / (IDM - 1.0)

    def y(j):
        return (j - 1.0) / (JDM - 1.0)

    psi = Pattern(lambda i, j: 0.5 + 0.5 * math.sin(math.pi * x(i)) * math.sin(2.0 * math.pi * y(j)))
    ugyre = Pattern(lambda i, j: 0.5 - 0.5 * math.sin(math.pi * x(i)) * math.cos(2.0 * math.pi * y(j)))
    vgyre = Pattern(lambda i, j: 0.5 + 0.5 * math.cos(math.pi * x(i)) * math.sin(2.0 * math.pi * y(j)))
    north = Pattern(lambda i, j: y(j))
    bottom = Pattern(lambda i, j: depth[(i - 1) + (j - 1) * IDM] / dmax)
    thetas = ex.layer_thetas(KDM)
    weights = [(2 * k - 1) / float(KDM * KDM) for k in range(1, KDM + 1)]
    with open(os.path.join(d, "tavik.pk"), "w") as out:
        for k in range(1, KDM + 1):
            s = (k - 1) / (KDM - 1.0)
            th = thetas[k - 1]
            record(out, "u-vel.", vgyre, -0.1 / k, 0.2 / k, th, -0.01)
            record(out, "v-vel.", ugyre, -0.2 / k, 0.4 / k, th, 0.01)
            record(out, "thknss", bottom, 0.0, weights[k - 1] * dmax * ex.ONEM, th, 0.1)
            record(out, "temp", psi, 24.5 - 21.0 * s, 3.0, th, 1.0)
            record(out, "salin", north, 35.6 - 0.9 * s, 0.3, th, 1.0)
            record(out, "density", north, th, 0.3, th, 1000.0)
        record(out, "u_btrop", vgyre, -0.025, 0.05, 0.0, -0.01)
        record(out, "v_btrop", ugyre, -0.05, 0.1, 0.0, 0.01)
        record(out, "srfhgt", psi, -45.0 * ex.ONECM, 90.0 * ex.ONECM, 0.0, 0.0001)

    items = ex.tavik_surface_items(barotropic=(("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", 0.0)), mthrsh=10.0,
                                   ice=0.0)
    items += ex.group_items(1, 3) + [("kf", 0)]
    deck = ex.tavik_deck_head("tavik.pk", idm=IDM, jdm=JDM, kdm=KDM, i_th=20) + ex.deck_body(4, items)
    fx.write_text(os.path.join(d, "deck"), deck)
    return time.time() - t0


def map_arrays_mib():
    """The arrays the maps of the deck read, 4 bytes a value: of the layer
    fields those of the 3 layers drawn (u, v, temp, saln, th3d, the vertical
    velocity w and dp: 3 each; the interfaces p(1) to p(4) and the bottom),
    and 47 fields of one sub-domain: 28 of the plot data (surface,
    mixed-layer and barotropic fields, bathymetry, land, grid positions), 6
    grid metrics, 4 sea masks and the program's 9 work arrays. The layers
    below stay in the archive (the reader reads them again when a map needs
    them), and the second slots of the layer fields are filled only for
    sections."""
    drawn = 3
    slices = 7 * drawn + (drawn + 1) + 1 + 47
    return slices * IDM * JDM * 4 / 2.0 ** 20


def main(argv):
    pos = bq.arguments(argv, {}, 2, __doc__)
    build = os.path.abspath(pos[0] if pos else os.path.join(HERE, "..", "build"))
    prog = bq.program(build, "tavikproc_meta", __doc__)
    sampler = os.path.join(build, "bench", "libncar_sampler.so")
    work = pos[1] if len(pos) > 1 else None
    d = bq.fresh_folder("bench_tavikproc_", work, __doc__)
    try:
        t_in = write_inputs(d)
        size = os.path.getsize(os.path.join(d, "tavik.pk")) / 2.0 ** 20
        print("inputs: %d by %d, %d layers (archive %.0f MiB), written in %.1f s" % (IDM, JDM, KDM, size, t_in))
        wall, ru, rc, err, _ = bq.run(prog, d, {"CROSS_LABEL": "NONE"})
        mem = []
        side = bq.run(prog, d, {"CROSS_LABEL": "NONE", "FRAME_WORKERS": str(bq.SIDE_BY_SIDE)}, mem)
        frames = subprocess.run(["ncgmstat", "-c", os.path.join(d, "gmeta")], capture_output=True,
                                text=True).stdout.strip()
        print("tavikproc_meta: exit %d, %s, %s frames" % (rc, err.strip().splitlines()[-1] if err.strip() else "",
                                                          frames))
        print("wall time      %8.2f s  (user %.2f s, system %.2f s)" % (wall, ru.ru_utime, ru.ru_stime))
        peak = ru.ru_maxrss / 1024.0
        maps = map_arrays_mib()
        print("peak memory    %8.1f MiB  (%.2f times the %.0f MiB of arrays the maps read)" % (peak, peak / maps, maps))
        print("side by side   %8.2f s  (FRAME_WORKERS=%d; user %.2f s, system %.2f s, every process)"
              % (side[0], bq.SIDE_BY_SIDE, side[1].ru_utime, side[1].ru_stime))
        print("  its memory   %8.1f MiB  the largest process, %.1f MiB all processes together (%.2f times the "
              "arrays; up to %d at once, sampled)" % (side[1].ru_maxrss / 1024.0, mem[0], mem[0] / maps, mem[1]))
        if os.path.exists(sampler):
            samples = os.path.join(d, "samples")
            bq.run(prog, d, {"CROSS_LABEL": "NONE", "LD_PRELOAD": sampler, "NCAR_SAMPLER_OUT": samples,
                             "FRAME_WORKERS": "1"})
            share, n, top, _ = bq.share_outside(prog, samples)
            print("outside NCAR   %8.1f %%  of the CPU time (%d profiling-timer samples)" % (100.0 * share, n))
            print("where, outside NCAR (innermost routine of the program, samples):")
            for name, count in top:
                name = subprocess.run(["c++filt", name or "?"], capture_output=True, text=True).stdout.strip()
                print("  %6d  %s" % (count, name[:100]))
        else:
            print("outside NCAR   (sampler %s not built)" % sampler)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
