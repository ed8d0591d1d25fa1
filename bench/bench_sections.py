#!/usr/bin/env python3
"""Benchmark of the cross-sections of quormproc_meta (on the 1500 by 1100
archive with 30 layers of bench_quormproc.py) or of tavikproc_meta (on the
packed archive of the same size of bench_tavikproc.py): the program's deck
(every surface map, one layer group) followed by 2 i-sections, 2 j-sections
and 1 diagonal section with every section field drawn, run once with the
sections and once without (CROSS_LABEL=NONE).

    python3 bench/bench_sections.py [quormproc|tavikproc] [BUILD_DIR] [WORK_DIR]

Prints the wall time of the whole run and of the section phase (from the
first line of the section deck to the end), the peak memory of both runs
and, for quormproc, that of the run with sections against the fields its
maps and sections read (bench_full.py's count: the sections read every
layer). A benchmark, not a test: it writes about 1.5 GB of input.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import bench_full as bf  # noqa: E402
import bench_quormproc as bq  # noqa: E402
import bench_tavikproc as bt  # noqa: E402
import example as ex  # noqa: E402

# Per program: its inputs, its metafile build and its section deck (every
# field; tavikproc's deck has no k.e. field).
PROGRAMS = {
    "quormproc": (bq.write_inputs, "quormproc_meta",
                  ex.section_items(wvelqq=(0.0, 0.0), keqq=(0.0, 0.0), tracers=(), isecs=(500, 1000),
                                   jsecs=(400, 700, (100, 1000)))),
    "tavikproc": (bt.write_inputs, "tavikproc_meta",
                  ex.section_items(wvelqq=(0.0, 0.0), tracers=(), isecs=(500, 1000), jsecs=(400, 700, (100, 1000)))),
}


def run(prog, d, env):
    """Wall time of the run, of its section phase (None without one),
    resource usage, exit status and stop text."""
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e.pop("CROSS_LABEL", None)
    e.update(env)
    t_sec = None
    with open(os.path.join(d, "deck")) as deck, open(os.path.join(d, "log"), "w") as log:
        t0 = time.time()
        p = subprocess.Popen([prog], stdin=deck, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=d, env=e,
                             text=True)
        for line in p.stdout:
            if t_sec is None and line.startswith("blkinr: depth "):
                t_sec = time.time()
            log.write(line)
        _, status, ru = os.wait4(p.pid, 0)
        t1 = time.time()
        err = p.stderr.read()
    return t1 - t0, (t1 - t_sec) if t_sec else None, ru, os.waitstatus_to_exitcode(status), err.strip()


def main(argv):
    pos = bq.arguments(argv, {}, 3, __doc__)
    name = pos.pop(0) if pos and pos[0] in PROGRAMS else "quormproc"
    if len(pos) > 2:
        bq.refuse("too many arguments: %s" % " ".join(pos), __doc__)
    write_inputs, exe, sections = PROGRAMS[name]
    build = os.path.abspath(pos[0] if pos else os.path.join(HERE, "..", "build"))
    prog = bq.program(build, exe, __doc__)
    d = bq.fresh_folder("bench_sections_", pos[1] if len(pos) > 1 else None, __doc__)
    try:
        t_in = write_inputs(d)
        with open(os.path.join(d, "deck"), "a") as f:
            f.write("\n".join(ex.section_lines(sections)) + "\n")
        print("%s: inputs %d by %d, %d layers, written in %.1f s" % (exe, bq.IDM, bq.JDM, bq.KDM, t_in))
        wall0, _, ru0, rc0, err0 = run(prog, d, {"CROSS_LABEL": "NONE"})
        print("without sections: exit %d, %s, wall %.2f s, peak memory %.1f MiB" %
              (rc0, err0.splitlines()[-1] if err0 else "", wall0, ru0.ru_maxrss / 1024.0))
        wall, sec, ru, rc, err = run(prog, d, {})
        frames = subprocess.run(["ncgmstat", "-c", os.path.join(d, "gmeta")], capture_output=True,
                                text=True).stdout.strip()
        print("with sections:    exit %d, %s, %s frames, wall %.2f s, peak memory %.1f MiB" %
              (rc, err.splitlines()[-1] if err else "", frames, wall, ru.ru_maxrss / 1024.0))
        print("section phase    %8.2f s  = %5.1f %% of the run (limit 20 %%)" % (sec, 100.0 * sec / wall))
        print("peak memory      %+8.1f %% against the run without sections, whose maps read 3 layers" %
              (100.0 * (ru.ru_maxrss - ru0.ru_maxrss) / ru0.ru_maxrss))
        if name == "quormproc":
            mib = bf.field_mib()
            print("peak memory      %8.2f times the %.1f MiB of fields the maps and sections read (every layer; "
                  "aim at most 1.2)" % (ru.ru_maxrss / 1024.0 / mib, mib))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
