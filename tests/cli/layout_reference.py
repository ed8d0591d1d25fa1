"""The layout table's reference: for every case of the table, frame by
frame, the share of each map that boxes drawn inside it covered and the
values each colour key showed, as the builds before a layout change drew
them. The layout table holds every case against it: no map covered more,
no key showing fewer values, unless an exception of the table says why.

Run as a program it writes the reference anew from two record builds:

    python3 tests/cli/layout_reference.py OLDER_BUILD BEFORE_BUILD > tests/cli/layout_reference.txt

and, for cases added to the table, it extends the reference by the lines
of the cases that have none, from one record build (the other lines stay
as they are):

    python3 tests/cli/layout_reference.py --extend BUILD

BEFORE_BUILD is the build before the change; OLDER_BUILD one before that
whose flat bars inside a map covered less of it (the covers of BEFORE_BUILD
are kept, its flat bars inside a map at the older build's box where that
covers less, and such a map may be covered as the older build covered
it). A key's reference is the fewer of the values the two showed. A line of the file: program|grid|nperfr|locbar|loclab|frames, the
frames separated by ";", each the maps' shares (four decimals, rounded
up) and, after "/", the keys' value counts, both in drawing order, and
"*N" after a frame that N frames alike show."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "layout_reference.txt")


def case_key(case):
    return "|".join(str(x) for x in case)


def up4(x):
    """A share rounded up to four decimals."""
    return math.ceil(round(x * 1e4, 3)) / 1e4


def reference_frame(before, older):
    """The reference of one frame from its boxes and key counts at the
    build before the change and the older build: ((maps, bars, covers),
    counts) each, as run_case gives them."""
    from layout_check import overlap, shares_of
    (maps, bars, covers), counts = before
    (maps_old, bars_old, covers_old), counts_old = older if older else ((maps, bars, covers), counts)
    boxes, restored = list(covers), set()
    for n, (bar, own) in enumerate(bars):
        if own is not None and bar[1] - bar[0] > bar[3] - bar[2] and overlap(bar, maps[own]) and n < len(bars_old):
            old = bars_old[n][0]
            if shares_of([maps[own]], [old])[0] < shares_of([maps[own]], [bar])[0]:
                bar = old
                restored.add(own)
        boxes.append(bar)
    shares = shares_of(maps, boxes)
    # A map whose flat bar takes its older box again may be covered as it
    # was then (a label block moves back beside that bar).
    if len(maps_old) == len(maps):
        then = shares_of(maps_old, [b for b, _ in bars_old] + covers_old)
        shares = [max(s, then[k]) if k in restored else s for k, s in enumerate(shares)]
    keys = [min(a, b) for a, b in zip(counts, counts_old)] if len(counts_old) == len(counts) else list(counts)
    return [up4(s) for s in shares], keys


def read(path=PATH):
    """The reference: case key -> list of frames (shares, key counts)."""
    out = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            *head, frames = line.rstrip("\n").split("|")
            got = []
            for fr in frames.split(";") if frames else []:
                fr, _, times = fr.partition("*")
                a, b = fr.split("/")
                got += [([float(x) for x in a.split(",") if x], [int(x) for x in b.split(",") if x])] * int(times or 1)
            out["|".join(head)] = got
    return out


def frames_text(shown, older=None):
    """The frames of a case's line from what its frames show (and what the
    older build's showed, where given)."""
    frames = []
    for n, fr in enumerate(shown):
        shares, keys = reference_frame(fr, older[n] if older and n < len(older) else None)
        text = ",".join(short(s) for s in shares) + "/" + ",".join(str(k) for k in keys)
        if frames and frames[-1][0] == text:
            frames[-1][1] += 1
        else:
            frames.append([text, 1])
    return ";".join(t if n == 1 else "%s*%d" % (t, n) for t, n in frames)


def extend(build, path=PATH):
    """Appends to the reference the lines of the table's cases that have
    none, as the build draws them."""
    import test_layout_table as t
    have = read(path)
    cases = [c for c in t.table_cases(build) if case_key(c) not in have]
    runs = t.run_table(cases, t.record_programs(build))
    with open(path, "a") as f:
        for case, new in zip(cases, runs):
            if new.shown is not None:
                f.write(case_key(case) + "|" + frames_text(new.shown) + "\n")


def write(older_build, before_build, out):
    import test_layout_table as t
    cases = t.table_cases(before_build)
    runs = {}
    for build in (older_build, before_build):
        runs[build] = t.run_table(cases, t.record_programs(build))
    out.write("# The layout table's reference (tests/cli/layout_reference.py): per case, frame by frame,\n"
              "# the maps' covered shares and the keys' value counts.\n")
    for case, old, new in zip(cases, runs[older_build], runs[before_build]):
        if new.shown is None:
            continue
        out.write(case_key(case) + "|" + frames_text(new.shown, old.shown) + "\n")


def short(share):
    """A share's four decimals without trailing zeros."""
    return ("%.4f" % share).rstrip("0").rstrip(".")


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    if sys.argv[1] == "--extend":
        extend(os.path.abspath(sys.argv[2]))
    else:
        write(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.stdout)
