#!/usr/bin/env python3
"""Benchmark of tileplot on a 1500 by 1100 field magnified by 2 and binned
into 1000 by 800 screen cells, ten frames.

    python3 bench/bench_tileplot.py [BUILD_DIR] [WORK_DIR]

Prints the wall time of the run, its start-up (a run of no frame) and the
time per frame, the peak memory, and the share of the CPU time spent
outside NCAR Graphics' own routines (a third run under the stack sampler
of bench_quormproc.py: a sample counts as inside when any frame of its
stack is a routine of libncarg, libncarg_gks or libncarg_c). A benchmark,
not a test: it writes about 200 MB of input.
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

IDM, JDM, NFRAMES = 1500, 1100, 10
LON0, LAT0, DLON, DLAT = -98.0, 10.0, 0.02, 0.02


def write_inputs(d):
    t0 = time.time()
    lons = [LON0 + (i - 1) * DLON for i in range(1, IDM + 1)]
    lats = [LAT0 + (j - 1) * DLAT for j in range(1, JDM + 1)]
    deg = 111200.0
    by_i = lambda off=0.0: bq.Lazy(lambda: [x + off * DLON for x in lons] * JDM)  # noqa: E731
    by_j = lambda f: bq.Lazy(lambda: [v for v in (f(y) for y in lats) for _ in range(IDM)])  # noqa: E731
    dx = lambda lat: DLON * deg * math.cos(math.radians(lat))  # noqa: E731
    const = lambda v: bq.Lazy(lambda: [v] * (IDM * JDM))  # noqa: E731
    grid = {"plon": by_i(), "plat": by_j(lambda y: y), "qlon": by_i(-0.5), "qlat": by_j(lambda y: y - 0.5 * DLAT),
            "ulon": by_i(-0.5), "ulat": by_j(lambda y: y), "vlon": by_i(), "vlat": by_j(lambda y: y - 0.5 * DLAT),
            "pang": const(0.0), "scpx": by_j(dx), "scpy": const(DLAT * deg), "scqx": by_j(lambda y: dx(y - 0.5 * DLAT)),
            "scqy": const(DLAT * deg), "scux": by_j(dx), "scuy": const(DLAT * deg),
            "scvx": by_j(lambda y: dx(y - 0.5 * DLAT)), "scvy": const(DLAT * deg)}
    fx.write_grid(d, IDM, JDM, grid)
    depthf = fx.example_depth(IDM, JDM)
    depth = [depthf(i, j) for j in range(1, JDM + 1) for i in range(1, IDM + 1)]
    fx.write_depth(d, IDM, JDM, depth)
    land = [k for k, v in enumerate(depth) if v <= 0.0]
    sx = [math.sin(math.pi * (i - 1) / (IDM - 1)) for i in range(1, IDM + 1)]
    sy = [math.sin(2.0 * math.pi * (j - 1) / (JDM - 1)) for j in range(1, JDM + 1)]

    def record(k):
        def make():
            v = [20.0 + 2.0 * k * a * b for b in sy for a in sx]
            for q in land:
                v[q] = fx.SPVAL
            return v
        return bq.Lazy(make)

    fx.write_array_file(os.path.join(d, "field.a"), IDM, JDM, [record(k) for k in range(1, NFRAMES + 1)])
    return time.time() - t0


def deck_lines(nframes):
    lines = ex.cell_head(region="bench", cenlon=-83.0, plm=(9.0, -99.0, 33.0, -67.0), iicell=1000, jjcell=800,
                         shape="magnfy", magnfy=2, lablon=-75.0, lablat=30.0)
    for k in range(1, nframes + 1):
        lines += ex.cell_frame(k, "record %d" % k, 1.0, 1.0, 20.0)
    return lines + [ex.deck_line(-1, "nrec")]


def run(prog, d, nframes, env):
    fx.write_text(os.path.join(d, "deck"), deck_lines(nframes))
    e = {"NCARG_GKS_PS": os.path.join(d, "pages.ps")}
    e.update(env)
    return bq.run(prog, d, e)


def sampled(prog, d, nframes, sampler):
    """Samples outside NCAR Graphics and in all of a run under the sampler."""
    samples = os.path.join(d, "samples")
    run(prog, d, nframes, {"LD_PRELOAD": sampler, "NCAR_SAMPLER_OUT": samples})
    share, total, top, _ = bq.share_outside(prog, samples)
    return share * total, total, top


def main(argv):
    pos = bq.arguments(argv, {}, 2, __doc__)
    build = os.path.abspath(pos[0] if pos else os.path.join(HERE, "..", "build"))
    prog = bq.program(build, "tileplot", __doc__)
    sampler = os.path.join(build, "bench", "libncar_sampler.so")
    work = pos[1] if len(pos) > 1 else None
    d = bq.fresh_folder("bench_tileplot_", work, __doc__)
    try:
        t_in = write_inputs(d)
        print("inputs: %d by %d, magnfy 2, 1000 by 800 cells, %d frames, written in %.1f s" % (IDM, JDM, NFRAMES, t_in))
        wall0, _, rc0, _, _ = run(prog, d, 0, {})
        wall, ru, rc, err, _ = run(prog, d, NFRAMES, {})
        with open(os.path.join(d, "pages.ps"), "rb") as f:
            pages = f.read().count(b"%%Page:")
        print("tileplot: exit %d, %s, %d pages" % (rc, err.strip().splitlines()[-1] if err.strip() else "", pages))
        print("wall time      %8.2f s  (user %.2f s, system %.2f s)" % (wall, ru.ru_utime, ru.ru_stime))
        print("start-up       %8.2f s  (the same deck without frames, exit %d)" % (wall0, rc0))
        print("per frame      %8.3f s" % ((wall - wall0) / NFRAMES))
        print("peak memory    %8.1f MiB" % (ru.ru_maxrss / 1024.0))
        if not os.path.exists(sampler):
            print("outside NCAR   (sampler %s not built)" % sampler)
            return 0
        out0, n0, _ = sampled(prog, d, 0, sampler)
        out, n, top = sampled(prog, d, NFRAMES, sampler)
        print("outside NCAR   %8.1f %%  of the CPU time of the whole run (%d samples)" % (100.0 * out / n, n))
        if n > n0:
            print("outside NCAR   %8.1f %%  of the CPU time of the frames (the run less its start-up, %d samples)"
                  % (100.0 * (out - out0) / (n - n0), n - n0))
        print("where, outside NCAR (innermost routine of the program, samples, whole run):")
        for name, count in top:
            name = subprocess.run(["c++filt", name or "?"], capture_output=True, text=True).stdout.strip()
            print("  %6d  %s" % (count, name[:100]))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
