#!/usr/bin/env python3
"""Compiles every C++ unit of a build once more with clang, syntax only, so
that code another compiler refuses is found where it is written.

    python3 tools/clang_syntax.py BUILD_DIR [CLANGXX]

Reads BUILD_DIR/compile_commands.json (the build's own flags, defines and
include folders), runs CLANGXX (default clang++) with -fsyntax-only on each
C++ source, as many at once as there are processors, and prints each
refusal with the compiler's messages. Status 0 when every unit compiles, 1
otherwise (also when clang or the compile database is missing)."""
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys


# Options of GCC's own optimiser (set for some units when the build's
# compiler is GCC) that clang does not know; they change no syntax.
GCC_ONLY = ("-fvect-cost-model=",)


def clang_command(entry, clangxx):
    """The entry's compile command for clang, checking syntax only: its
    compiler replaced, no object written, GCC's own optimiser options left
    out."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [clangxx], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a == "-c" or a.startswith(GCC_ONLY):
            continue
        else:
            out.append(a)
    return out + ["-fsyntax-only"]


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: clang_syntax.py BUILD_DIR [CLANGXX]", file=sys.stderr)
        return 1
    build, clangxx = sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "clang++"
    if shutil.which(clangxx) is None:
        print(f"clang_syntax: {clangxx} not found (package clang)", file=sys.stderr)
        return 1
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path) as f:
            entries = [e for e in json.load(f) if e["file"].endswith(".cpp")]
    except (OSError, ValueError) as e:
        print(f"clang_syntax: cannot read {path}: {e}", file=sys.stderr)
        return 1
    if not entries:
        print(f"clang_syntax: no C++ unit in {path}", file=sys.stderr)
        return 1

    def check(entry):
        r = subprocess.run(clang_command(entry, clangxx), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], r.returncode, r.stderr

    failed = 0
    workers = max(1, len(os.sched_getaffinity(0)))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for src, rc, err in pool.map(check, entries):
            if rc != 0:
                failed += 1
                print(f"== {src}: refused by {clangxx}\n{err}")
    print(f"clang_syntax: {len(entries) - failed} of {len(entries)} units compile with {clangxx}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
