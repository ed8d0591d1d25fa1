#!/usr/bin/env python3
"""Benchmark of quormproc_meta on the full deck of a user: every surface map,
one layer group of every layer (1 to 30) and 2 i-, 2 j- and 1 diagonal
section with every section field, on the 1500 by 1100 archive with 30 layers
of bench_quormproc.py.

    python3 bench/bench_full.py [BUILD_DIR] [WORK_DIR] [--runs N] [--inputs DIR] [--prog PATH]
                                [--workers 1,2,4,8]

--workers defaults to 1, 2, 4 and 8 frame processes, as far as the cores
this process may run on go (with their number when it is none of these).
For each number of frame processes (FRAME_WORKERS; 1 is one process) it
prints, per run and as medians over N runs (default 1; the numbers are run
in turn, so that a change of the machine's load meets all of them):
  - wall time, CPU time (user and system, every process of the run, and of
    the main process alone: the frames wait for what it does),
  - the peak memory of the largest process and of all the run's processes
    together (proportional set size, pages shared between them counted
    once; sampled while it runs),
  - minor and major page faults (every process of the run),
  - the machine's load averages before and after the run,
and whether the log, the error text, the status and the metafile are those
of the one-process run, byte for byte. It also prints the bytes of the
fields the deck's maps and sections read against the peak memory of one
process.

After each round it measures the machine itself: the CPU time of one map
panel (bench_mappanel, a 1500 by 1100 colour fill) alone, then of as many
copies as the largest number of frame processes at once, each in a process
of its own with nothing shared. What the copies take beyond the panel alone
is what the machine charges for that many cores drawing at once, whatever
the program does; their spread shows how far the cores' speeds differ.

The inputs (about 1.5 GB) are written into a fresh folder under WORK_DIR and
removed at the end, or, with --inputs DIR, written into DIR once and kept.
A benchmark, not a test.
"""
import filecmp
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import bench_quormproc as bq  # noqa: E402
import example as ex  # noqa: E402
import fixtures as fx  # noqa: E402

SECTIONS = ex.section_items(wvelqq=(0.0, 0.0), keqq=(0.0, 0.0), tracers=(), isecs=(500, 1000),
                            jsecs=(400, 700, (100, 1000)))


def write_deck(d):
    """The full deck: the benchmark's head and surface maps, every layer in
    one group, then the sections."""
    items = [(n, 0.0) for n in ("botqq", "flxqq", "empqq", "ttrqq", "strqq", "icvqq", "ithqq", "ictqq")]
    items += [("montqq", 0.0), ("baroqq", 0.0), ("sshqq", 0.0), ("bspdqq", 0.0), ("bthrsh", -5.0), ("bsfqq", 0.0),
              ("mthrsh", 10.0)]
    items += [(n, 0.0) for n in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq")]
    items += ex.group_items(1, bq.KDM) + [("kf", 0)]
    deck = ex.deck_head("archv.bench.a", tracers=(), idm=bq.IDM, jdm=bq.JDM, kdm=bq.KDM, i_th=20)
    deck += ex.deck_body(4, items) + ex.section_lines(SECTIONS)
    fx.write_text(os.path.join(d, "deck"), deck)


def field_mib():
    """The fields the deck's maps and sections read, 4 bytes a value, counted
    as bench_tavikproc.py counts them: of every layer u, v, temp, saln,
    th3d, the vertical velocity w and dp, the interfaces p(1) to p(kdm+1)
    and the bottom, and 47 fields of one sub-domain (surface, mixed-layer
    and barotropic fields, bathymetry, land, grid positions and metrics, sea
    masks, the program's work arrays)."""
    slices = 7 * bq.KDM + (bq.KDM + 1) + 1 + 47
    return slices * bq.IDM * bq.JDM * 4 / 2.0 ** 20


def run(prog, d, workers, tag):
    """One run with the given number of frame processes; its figures, and
    its log, error text and metafile kept as log.TAG, err.TAG, gmeta.TAG."""
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e.pop("CROSS_LABEL", None)
    e["FRAME_WORKERS"] = str(workers)
    e["NCARG_GKS_OUTPUT"] = "gmeta." + tag
    with open(os.path.join(d, "deck")) as deck, open(os.path.join(d, "log." + tag), "w") as log, \
            open(os.path.join(d, "err." + tag), "w") as err:
        t0 = time.time()
        p = subprocess.Popen([prog], stdin=deck, stdout=log, stderr=err, cwd=d, env=e)
        held, procs, main_cpu = 0.0, 0, 0.0
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            main_cpu = max(main_cpu, own_cpu(p.pid))
            tree = bq.descendants(p.pid)
            procs = max(procs, len(tree))
            held = max(held, bq.pss_mib(tree))
            time.sleep(0.1)
        wall = time.time() - t0
    if workers == 1:
        main_cpu = ru.ru_utime + ru.ru_stime
    return {"wall": wall, "main": main_cpu, "user": ru.ru_utime, "sys": ru.ru_stime, "cpu": ru.ru_utime + ru.ru_stime,
            "largest": ru.ru_maxrss / 1024.0, "together": max(held, ru.ru_maxrss / 1024.0),
            "procs": procs, "minflt": ru.ru_minflt, "majflt": ru.ru_majflt,
            "status": os.waitstatus_to_exitcode(status)}


def panels(build, d, n):
    """CPU time (user and system) of each of n map panels drawn at once, each
    by its own process in a folder of its own."""
    prog = os.path.join(build, "bench", "bench_mappanel")
    procs = []
    for k in range(n):
        where = os.path.join(d, "panel.%d" % (k + 1))
        os.makedirs(where, exist_ok=True)
        procs.append(subprocess.Popen([prog], cwd=where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    cpu = []
    for p in procs:
        _, status, ru = os.wait4(p.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit("bench_mappanel failed")
        cpu.append(ru.ru_utime + ru.ru_stime)
    for k in range(n):
        shutil.rmtree(os.path.join(d, "panel.%d" % (k + 1)), ignore_errors=True)
    return cpu


def own_cpu(pid):
    """CPU time (user and system) of the process itself so far, without its
    children; 0 once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def load():
    """The machine's load averages over 1, 5 and 15 minutes."""
    return " ".join(open("/proc/loadavg").read().split()[:3])


def same_as_one(d, tag, status, status1):
    if status != status1:
        return False
    return all(filecmp.cmp(os.path.join(d, "%s.%s" % (n, tag)), os.path.join(d, "%s.w1" % n), shallow=False)
               for n in ("log", "err", "gmeta"))


def default_workers():
    """1, 2, 4 and 8 as far as the side-by-side runs' cores go (2 to 8 of
    the cores this process may use), and that number itself."""
    n = bq.SIDE_BY_SIDE
    return ",".join(str(w) for w in sorted({w for w in (1, 2, 4, 8) if w <= n} | {n}))


def main(argv):
    opts = {"--runs": "1", "--inputs": None, "--prog": None, "--workers": default_workers()}
    build, prog, d, keep = bq.command_line(argv, opts, "bench_full_", __doc__)
    counts = [int(x) for x in opts["--workers"].split(",")]
    if 1 not in counts:
        counts.insert(0, 1)
    try:
        if keep and os.path.exists(os.path.join(d, "archv.bench.a")):
            print("inputs: %d by %d, %d layers, kept in %s" % (bq.IDM, bq.JDM, bq.KDM, d))
        else:
            t_in = bq.write_inputs(d)
            print("inputs: %d by %d, %d layers, written in %.1f s" % (bq.IDM, bq.JDM, bq.KDM, t_in))
        write_deck(d)
        print("program: %s" % prog)
        print("load average before: %s" % load())
        rows = {n: [] for n in counts}
        machine = []
        status1 = None
        for r in range(max(1, int(opts["--runs"]))):
            for n in counts:
                tag = "w%d" % n
                load_before = load()
                x = run(prog, d, n, tag)
                x["load"] = "%s to %s" % (load_before, load())
                if n == 1:
                    status1 = x["status"]
                x["same"] = same_as_one(d, tag, x["status"], status1)
                rows[n].append(x)
                print("run %d, %d frame process%s: exit %d, wall %6.2f s, CPU %6.2f s (user %6.2f, system %6.2f; "
                      "main process %6.2f), "
                      "peak %7.1f MiB largest, %7.1f MiB together (%d processes), page faults %d minor %d major, "
                      "%s; load %s" % (r + 1, n, "" if n == 1 else "es", x["status"], x["wall"], x["cpu"], x["user"],
                                       x["sys"], x["main"], x["largest"], x["together"], x["procs"], x["minflt"], x["majflt"],
                                       "as one process" if x["same"] else "DIFFERS from one process", x["load"]),
                      flush=True)
            alone = panels(build, d, 1)[0]
            together = sorted(panels(build, d, max(counts)))
            machine.append(bq.median(together) / alone)
            print("round %d, the machine: one map panel alone %.2f s of CPU; %d at once %.2f to %.2f s, median %.2f "
                  "(%.2f to %.2f of alone, median %.2f)" %
                  (r + 1, alone, max(counts), together[0], together[-1], bq.median(together), together[0] / alone,
                   together[-1] / alone, machine[-1]), flush=True)
        frames = subprocess.run(["ncgmstat", "-c", os.path.join(d, "gmeta.w1")], capture_output=True,
                                text=True).stdout.strip()
        print("frames %s; load average after: %s" % (frames, load()))
        print("medians of %d run%s:" % (len(rows[1]), "" if len(rows[1]) == 1 else "s"))
        print("  processes   wall s  of one   CPU s  of one  main CPU s  largest MiB  together MiB  of one  "
              "minor faults")
        one = {c: bq.median([x[c] for x in rows[1]]) for c in rows[1][0] if c not in ("same", "load")}
        for n in counts:
            m = {c: bq.median([x[c] for x in rows[n]]) for c in rows[n][0] if c not in ("same", "load")}
            print("  %9d %8.2f %6.2f %8.2f %6.2f %11.2f %12.1f %13.1f %7.2f %13d" %
                  (n, m["wall"], m["wall"] / one["wall"], m["cpu"], m["cpu"] / one["cpu"], m["main"], m["largest"],
                   m["together"], m["together"] / one["largest"], m["minflt"]))
        n = max(counts)
        cpu_n = bq.median([x["cpu"] for x in rows[n]]) / one["cpu"]
        print("the machine: %d map panels at once take %.2f times the CPU of one alone (median of %d rounds); "
              "%d frame processes take %.2f times one process's, %.2f with the machine's factor taken out"
              % (n, bq.median(machine), len(machine), n, cpu_n, cpu_n / bq.median(machine)))
        mib = field_mib()
        print("fields read: %.1f MiB; one process peaks at %.1f MiB = %.2f times that (aim at most 1.2)"
              % (mib, one["largest"], one["largest"] / mib))
    finally:
        if not keep:
            shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
