#!/usr/bin/env python3
"""Benchmark of quormproc_meta on a 1500 by 1100 archive with 30 layers and
a deck that draws every surface map and one layer group of 3 layers.

    python3 bench/bench_quormproc.py [BUILD_DIR] [WORK_DIR] [--runs N] [--inputs DIR] [--prog PATH]

Prints, for N timed runs (default 3), the wall time, the CPU time (user and
system), the page faults and the peak memory of each, their medians, and
the number of threads the program ran on (sampled while it runs); then the
same run with its frames drawn side by side (FRAME_WORKERS of the machine's
processors, at most 8): wall and CPU time, the peak memory of its largest
process and of all its processes together (sampled). A further run carries
the stack sampler (build/bench/libncar_sampler.so, LD_PRELOAD):
a sample counts as inside NCAR Graphics when any frame of its stack is a
routine of libncarg, libncarg_gks or libncarg_c (area-fill callbacks that
NCAR calls count as inside). It prints the share of CPU time outside NCAR
Graphics overall and per phase of the run (the phase is the outermost
phase routine on the stack), and the routines that share goes to.

The inputs (about 1.5 GB) are written into a fresh folder under WORK_DIR
and removed at the end, or, with --inputs DIR, written into DIR once and
kept, so that runs of two builds can be compared on the same files.
--prog runs another quormproc_meta (e.g. a copy of an earlier build) with
the same sampler. On a machine shared with other work, compare the CPU
times and the medians of several runs. A benchmark, not a test.
"""
import bisect
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import example as ex  # noqa: E402
import fixtures as fx  # noqa: E402

IDM, JDM, KDM = 1500, 1100, 30
SIDE_BY_SIDE = max(2, min(len(os.sched_getaffinity(0)), 8))  # frames drawn at once: the cores this process may use
NCAR_LIBS = ("libncarg.a", "libncarg_gks.a", "libncarg_c.a")


class Lazy:
    """A field whose values are made only when the writer takes them, so
    that one record at a time is held in memory."""

    def __init__(self, make):
        self.make = make

    def __iter__(self):
        return iter(self.make())


def write_world(d):
    """The grid, the bathymetry and the land mask of the benchmark basin;
    returns the depths (i fastest) and the indices of the land points."""
    n = IDM * JDM
    # Grid: uniform, built from rows and columns.
    lon0, lat0, dlon, dlat, deg = -60.0, 10.0, 0.02, 0.02, 111200.0
    rows = [lon0 + (i - 1) * dlon for i in range(1, IDM + 1)]
    lats = [lat0 + (j - 1) * dlat for j in range(1, JDM + 1)]

    def by_i(off=0.0):
        return Lazy(lambda: [x + off * dlon for x in rows] * JDM)

    def by_j(f):
        return Lazy(lambda: [v for v in (f(j) for j in lats) for _ in range(IDM)])

    dx = lambda lat: dlon * deg * math.cos(math.radians(lat))  # noqa: E731
    grid = {"plon": by_i(), "plat": by_j(lambda y: y), "qlon": by_i(-0.5), "qlat": by_j(lambda y: y - 0.5 * dlat),
            "ulon": by_i(-0.5), "ulat": by_j(lambda y: y), "vlon": by_i(), "vlat": by_j(lambda y: y - 0.5 * dlat),
            "pang": Lazy(lambda: [0.0] * n),
            "scpx": by_j(dx), "scpy": Lazy(lambda: [dlat * deg] * n), "scqx": by_j(lambda y: dx(y - 0.5 * dlat)),
            "scqy": Lazy(lambda: [dlat * deg] * n), "scux": by_j(dx), "scuy": Lazy(lambda: [dlat * deg] * n),
            "scvx": by_j(lambda y: dx(y - 0.5 * dlat)), "scvy": Lazy(lambda: [dlat * deg] * n)}
    fx.write_grid(d, IDM, JDM, grid)

    depthf = fx.example_depth(IDM, JDM)
    depth = [depthf(i, j) for j in range(1, JDM + 1) for i in range(1, IDM + 1)]
    fx.write_depth(d, IDM, JDM, depth)
    fx.write_mask(d, IDM, JDM, [1.0 if v > 0.0 else 0.0 for v in depth])
    land = [k for k, v in enumerate(depth) if v <= 0.0]
    return depth, land


def write_inputs(d):
    t0 = time.time()
    depth, land = write_world(d)

    # Patterns every record is made from: x, y and the double gyre.
    xs = [(i - 1.0) / (IDM - 1.0) for i in range(1, IDM + 1)]
    sx = [math.sin(math.pi * x) for x in xs]
    cx = [math.cos(math.pi * x) for x in xs]
    ys = [(j - 1.0) / (JDM - 1.0) for j in range(1, JDM + 1)]
    psi = [a * math.sin(2.0 * math.pi * y) for y in ys for a in sx]
    ugyre = [-a * math.cos(2.0 * math.pi * y) for y in ys for a in sx]
    vgyre = [0.5 * a * math.sin(2.0 * math.pi * y) for y in ys for a in cx]
    yy = [y for y in ys for _ in xs]

    def field(base, scale, pattern):
        def make():
            v = [base + scale * p for p in pattern]
            for k in land:
                v[k] = fx.SPVAL
            return v
        return Lazy(make)

    thetas = ex.layer_thetas(KDM)
    weights = [(2 * k - 1) / float(KDM * KDM) for k in range(1, KDM + 1)]
    recs = fx.archive_records(KDM, thetas=thetas)
    twod = {"montg1": field(0.0, 35.0 * ex.ONECM, psi), "srfhgt": field(0.0, 45.0 * ex.ONECM, psi),
            "steric": field(0.0, 12.0 * ex.ONECM, psi), "surflx": field(-20.0, 120.0, yy),
            "salflx": field(0.0, 2.0e-5, psi), "bl_dpth": field(30.0 * ex.ONEM, 40.0 * ex.ONEM, yy),
            "mix_dpth": field(40.0 * ex.ONEM, 60.0 * ex.ONEM, yy), "tmix": field(26.0, 1.5, psi),
            "smix": field(35.6, -0.3, yy), "thmix": field(thetas[0], 0.3, yy), "umix": field(0.0, 0.25, ugyre),
            "vmix": field(0.0, 0.25, vgyre), "u_btrop": field(0.0, 0.05, ugyre), "v_btrop": field(0.0, 0.05, vgyre)}

    def thickness(k):
        w = weights[k - 1] * ex.ONEM

        def make():
            v = [w * z for z in depth]
            for q in land:
                v[q] = fx.SPVAL
            return v
        return Lazy(make)

    for r in recs:
        name, k = r.name.strip(), r.layer
        if not k:
            r.field = twod[name]
        elif name == "thknss":
            r.field = thickness(k)
        else:
            s = (k - 1) / (KDM - 1.0)
            r.field = {"u-vel.": field(0.0, 0.2 / k, ugyre), "v-vel.": field(0.0, 0.2 / k, vgyre),
                       "temp": field(26.0 - 21.0 * s, 1.5, psi), "salin": field(35.6 - 0.9 * s, -0.3, yy),
                       "density": field(thetas[k - 1], 0.3, yy)}[name]
    fx.write_archive(d, "archv.bench", IDM, JDM, recs, nstep=43200, times=[37256.0] * len(recs), iexpt=215,
                     yrflag=3)

    items = [(n, 0.0) for n in ("botqq", "flxqq", "empqq", "ttrqq", "strqq", "icvqq", "ithqq", "ictqq")]
    items += [("montqq", 0.0), ("baroqq", 0.0), ("sshqq", 0.0), ("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", 0.0),
              ("mthrsh", 10.0)]
    items += [(n, 0.0) for n in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq")]
    items += ex.group_items(1, 3) + [("kf", 0)]
    deck = ex.deck_head("archv.bench.a", tracers=(), idm=IDM, jdm=JDM, kdm=KDM, i_th=20) + ex.deck_body(4, items)
    fx.write_text(os.path.join(d, "deck"), deck)
    return time.time() - t0


def threads_of(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    """pid and the processes below it (the frames' processes)."""
    out, todo = [], [pid]
    while todo:
        q = todo.pop()
        out.append(q)
        try:
            for t in os.listdir("/proc/%d/task" % q):
                with open("/proc/%d/task/%s/children" % (q, t)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return out


def pss_mib(pids):
    """The memory the processes hold together (proportional set size:
    pages shared between them counted once)."""
    total = 0
    for q in pids:
        try:
            with open("/proc/%d/smaps_rollup" % q) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024.0


def run(prog, d, env, memory=None):
    """One run in d; wall time, resource use, exit status, standard error
    and the largest number of threads seen. memory, a list, gets the
    largest memory the run's processes held together and the largest
    number of them seen at once (sampled)."""
    e = dict(os.environ)
    e.update(env)
    e.pop("DISPLAY", None)
    with open(os.path.join(d, "deck")) as deck, open(os.path.join(d, "log"), "w") as log, \
            tempfile.TemporaryFile() as errf:
        t0 = time.time()
        p = subprocess.Popen([prog], stdin=deck, stdout=log, stderr=errf, cwd=d, env=e)
        nthreads, held, procs = 0, 0.0, 0
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            nthreads = max(nthreads, threads_of(p.pid))
            if memory is not None:
                tree = descendants(p.pid)
                procs = max(procs, len(tree))
                held = max(held, pss_mib(tree))
            time.sleep(0.05)
        if memory is not None:
            memory[:] = [held, procs]
        wall = time.time() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        errf.seek(0)
        err = errf.read().decode()
    return wall, ru, p.returncode, err, nthreads


def ncar_names():
    names = set()
    for lib in NCAR_LIBS:
        path = os.path.join("/usr/lib/x86_64-linux-gnu", lib)
        out = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True).stdout
        for line in out.splitlines():
            f = line.split()
            if len(f) == 3 and f[1] in "Tt":
                names.add(f[2])
    return names


PHASES = ("input_and_graphics", "derived_fields", "title_text", "surface_maps", "layer_groups", "sections")


def phase_of(name):
    for ph in PHASES:
        if name and ("%d%s" % (len(ph), ph)) in name:
            return ph
    return None


def share_outside(prog, samples_path):
    syms = []
    out = subprocess.run(["nm", "-n", "--defined-only", prog], capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        # Weak symbols too: template and inline functions, which would
        # otherwise count for the routine before them.
        if len(f) == 3 and f[1] in "TtWw":
            syms.append((int(f[0], 16), f[2]))
    addrs = [a for a, _ in syms]
    ncar = ncar_names()
    exe = os.path.realpath(prog)
    base = None
    inside = outside = 0
    where = {}
    phases = {}
    with open(samples_path) as f:
        for line in f:
            if line.startswith("map "):
                parts = line.split()
                if base is None and len(parts) >= 7 and os.path.realpath(parts[-1]) == exe and int(parts[3], 16) == 0:
                    base = int(parts[1].split("-")[0], 16)
                continue
            pcs = [int(x, 16) for x in line.split()[1:]]
            hit = False
            first = None
            phase = None
            for pc in pcs[1:]:  # the first address is the signal handler's
                a = pc - 1 - (base or 0)
                k = bisect.bisect_right(addrs, a) - 1
                if 0 <= k < len(syms) - 1 and a < addrs[k + 1]:
                    if first is None:
                        first = syms[k][1]
                    if syms[k][1] in ncar:
                        hit = True
                    phase = phase_of(syms[k][1]) or phase  # the outermost one counts
            inside += hit
            outside += not hit
            if not hit:
                where[first] = where.get(first, 0) + 1
            ph = phases.setdefault(phase or "(other)", [0, 0])
            ph[0 if hit else 1] += 1
    total = inside + outside
    return (outside / total if total else float("nan"), total, sorted(where.items(), key=lambda x: -x[1])[:12],
            phases)


def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2] if len(xs) % 2 else 0.5 * (xs[len(xs) // 2 - 1] + xs[len(xs) // 2])


# Checks of the options that take a number or a list of numbers.
NUMBERS = {"--runs": lambda v: int(v) >= 1, "--workers": lambda v: all(int(x) >= 1 for x in v.split(","))}


def refuse(why, doc):
    """Says why, then the usage of doc (its indented command lines), on
    standard error, and ends with status 2."""
    usage = next(b for b in doc.split("\n\n") if b.startswith("    python3"))
    sys.stderr.write("%s\nusage:\n%s\n" % (why, usage))
    sys.exit(2)


def arguments(argv, opts, npos, doc):
    """The options (opts: name -> default, updated) and at most npos
    positional arguments of argv. An unknown option, an option without its
    value or with a bad one, or an argument too many is refused with the
    usage of doc, before any input is written."""
    pos = []
    k = 1
    while k < len(argv):
        a = argv[k]
        if a in opts:
            if k + 1 >= len(argv):
                refuse("option %s needs a value" % a, doc)
            try:
                good = NUMBERS.get(a, lambda v: True)(argv[k + 1])
            except ValueError:
                good = False
            if not good:
                refuse("option %s: bad value %s" % (a, argv[k + 1]), doc)
            opts[a] = argv[k + 1]
            k += 2
        elif a.startswith("-"):
            refuse("unknown option %s" % a, doc)
        else:
            pos.append(a)
            k += 1
    if len(pos) > npos:
        refuse("too many arguments: %s" % " ".join(pos), doc)
    return pos


def program(build, name, doc, path=None):
    """The program to time: path, or build/plot/name; refused with the usage
    of doc when it is not there."""
    prog = os.path.abspath(path or os.path.join(build, "plot", name))
    if not os.access(prog, os.X_OK):
        refuse("no program %s" % prog, doc)
    return prog


def fresh_folder(prefix, work, doc):
    """A fresh folder for the inputs under the folder work (None: the
    system's temporary folder); a work folder that is missing or no folder,
    or one that takes no new folder, is refused with the usage of doc."""
    if work is not None and not os.path.isdir(work):
        refuse("WORK_DIR %s is %s" % (work, "no folder" if os.path.exists(work) else "missing"), doc)
    try:
        return tempfile.mkdtemp(prefix=prefix, dir=work)
    except OSError as e:
        refuse("WORK_DIR %s: cannot make a folder in it: %s" % (work, e.strerror), doc)


def kept_folder(path, doc):
    """The folder --inputs names, made when missing; a path that is no
    folder, or where none can be made, is refused with the usage of doc."""
    d = os.path.abspath(path)
    if os.path.exists(d) and not os.path.isdir(d):
        refuse("--inputs %s is no folder" % path, doc)
    try:
        os.makedirs(d, exist_ok=True)
    except OSError as e:
        refuse("--inputs %s: cannot make the folder: %s" % (path, e.strerror), doc)
    return d


def command_line(argv, opts, prefix, doc):
    """Options (opts: name -> default, updated) and positional arguments
    [BUILD_DIR] [WORK_DIR]: the build, the program, the inputs' folder and
    whether it is kept."""
    pos = arguments(argv, opts, 2, doc)
    build = os.path.abspath(pos[0] if pos else os.path.join(HERE, "..", "build"))
    prog = program(build, "quormproc_meta", doc, opts.get("--prog"))
    keep = opts.get("--inputs")
    work = pos[1] if len(pos) > 1 else None
    d = kept_folder(keep, doc) if keep else fresh_folder(prefix, work, doc)
    return build, prog, d, bool(keep)


def main(argv):
    opts = {"--runs": "3", "--inputs": None, "--prog": None}
    build, prog, d, keep = command_line(argv, opts, "bench_quormproc_", __doc__)
    sampler = os.path.join(build, "bench", "libncar_sampler.so")
    try:
        if keep and os.path.exists(os.path.join(d, "deck")):
            print("inputs: %d by %d, %d layers, kept in %s" % (IDM, JDM, KDM, d))
        else:
            t_in = write_inputs(d)
            print("inputs: %d by %d, %d layers, written in %.1f s" % (IDM, JDM, KDM, t_in))
        print("program: %s" % prog)
        rows = []
        for r in range(max(1, int(opts["--runs"]))):
            wall, ru, rc, err, nth = run(prog, d, {"CROSS_LABEL": "NONE"})
            rows.append((wall, ru.ru_utime, ru.ru_stime, ru.ru_minflt, ru.ru_majflt, ru.ru_maxrss / 1024.0, nth))
            print("run %d: exit %d (%s), wall %6.2f s, CPU %6.2f s (user %6.2f, system %5.2f), "
                  "page faults %d minor %d major, peak %7.1f MiB, threads %d"
                  % (r + 1, rc, err.strip().splitlines()[-1] if err.strip() else "", wall, ru.ru_utime + ru.ru_stime,
                     ru.ru_utime, ru.ru_stime, ru.ru_minflt, ru.ru_majflt, ru.ru_maxrss / 1024.0, nth))
        side_mem = []
        side = run(prog, d, {"CROSS_LABEL": "NONE", "FRAME_WORKERS": str(SIDE_BY_SIDE)}, side_mem)
        frames = subprocess.run(["ncgmstat", "-c", os.path.join(d, "gmeta")], capture_output=True,
                                text=True).stdout.strip()
        med = [median([row[c] for row in rows]) for c in range(7)]
        print("frames         %8s" % frames)
        print("wall time      %8.2f s  (median of %d runs)" % (med[0], len(rows)))
        print("CPU time       %8.2f s  (user %.2f s, system %.2f s)" % (med[1] + med[2], med[1], med[2]))
        print("page faults    %8d minor, %d major" % (med[3], med[4]))
        print("peak memory    %8.1f MiB" % med[5])
        print("threads        %8d  (largest number seen while running; one thread: the run above)" % max(
            row[6] for row in rows))
        print("side by side   %8.2f s  wall (FRAME_WORKERS=%d), CPU %.2f s (every process), peak %.1f MiB "
              "(the largest process; all processes together %.1f MiB, up to %d at once)"
              % (side[0], SIDE_BY_SIDE, side[1].ru_utime + side[1].ru_stime, side[1].ru_maxrss / 1024.0,
                 side_mem[0], side_mem[1]))
        if os.path.exists(sampler):
            # In one process: a frame's process ends without writing its samples.
            samples = os.path.join(d, "samples")
            _, sru, _, _, _ = run(prog, d, {"CROSS_LABEL": "NONE", "LD_PRELOAD": sampler, "NCAR_SAMPLER_OUT": samples,
                                            "FRAME_WORKERS": "1"})
            share, n, top, phases = share_outside(prog, samples)
            os.remove(samples)
            print("outside NCAR   %8.1f %%  of the CPU time (%d profiling-timer samples)" % (100.0 * share, n))
            # The kernel's time is counted where the program entered it: most
            # of it is the first touch of fresh memory while the archive is read.
            print("system time    %8.1f %%  of the CPU time of the same run (the kernel, inside NCAR or not)"
                  % (100.0 * sru.ru_stime / max(sru.ru_utime + sru.ru_stime, 1e-9)))
            print("per phase      samples  share of run  outside NCAR (of the phase)")
            for ph in PHASES + ("(other)",):
                if ph in phases:
                    a, b = phases[ph]
                    print("  %-20s %7d  %6.1f %%  %6.1f %%" % (ph, a + b, 100.0 * (a + b) / n,
                                                               100.0 * b / (a + b)))
            print("where, outside NCAR (innermost routine of the program, samples):")
            for name, count in top:
                name = subprocess.run(["c++filt", name or "?"], capture_output=True, text=True).stdout.strip()
                print("  %6d  %s" % (count, name[:100]))
        else:
            print("outside NCAR   (sampler %s not built)" % sampler)
    finally:
        if not keep:
            shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
