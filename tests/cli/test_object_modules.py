"""Object modules: each is one object file holding exactly its routines,
leaving to its user only what it names (nm); installed with headers that
compile alone, through which a program outside the tree links each module
(the README's example among them)."""
import os
import re
import subprocess
import tempfile
import unittest

from build_paths import BUILD, SOURCE

# Globals of the system that a module may leave for the program linking it.
PROJECT_GLOBALS = {"linepr", "extrct_p", "extrct_q", "extrct_u", "extrct_v"}

# module file: (routines it defines, names it leaves for its user)
MODULES = {
    "archive/saltery.o": ({"saltery::theta", "saltery::atg", "saltery::p80"}, set()),
    "topo/arcspan.o": ({"arcspan"}, set()),
    "osse/calwint.o": ({"older::calwint", "older::forday"},
                       {"linepr", "rt::free_write", "rt::free_message", "rt::text_flush", "rt::stop"}),
    # bindsol holds the library codec's pakk (never its unpakk) with the
    # older unpakk; bindrel holds the codec alone.
    "topo/bindsol.o": ({"older::unpakk", "pakk"}, {"rt::fmt_read", "rt::fmt_string", "rt::io_error", "rt::stop"}),
    "topo/bindrel.o": ({"pakk", "unpakk"}, {"rt::fmt_read", "rt::fmt_string", "rt::io_error", "rt::stop"}),
    # The library's routines built alone: the extraction routines, mod_floats
    # and the log record come from what they are linked with (mod_plot's
    # inline variables come along as unique definitions).
    "archive/pellune.o": ({"pellune_p", "pellune_q", "pellune_u", "pellune_v"},
                          {"extrct_p", "extrct_q", "extrct_u", "extrct_v"}),
    "osse/ranvey.o": ({"ranvey"}, {"linepr", "rt::fmt_write", "rt::fmt_message", "rt::stop"}),
    "plot/tabbrix.o": ({"tabbrix"}, {"rt::fmt_write"}),
    "osse/gosmer.o": ({"gosmer"}, {"rt::fmt_write", "rt::fmt_stop"}),
    "lagrangian/ranvex.o": ({"ranvex"}, {"linepr", "rt::fmt_write", "rt::fmt_message", "rt::stop", "mod_floats::ii",
                                         "mod_floats::jj", "mod_floats::i", "mod_floats::j", "mod_floats::k"}),
}


# The headers installed into include/: one per module, and what they share.
HEADERS = {"saltery.h", "arcspan.h", "calwint.h", "pakk.h", "bindsol.h", "pellune.h", "ranvey.h", "ranvex.h",
           "tabbrix.h", "gosmer.h", "rt/array.h", "mod_plot.h", "linepr.h", "extrct.h"}

# module file: a program that calls every routine of the module through its
# installed header and supplies what the header says the program supplies.
# The calls run only when asked (argument "call"): linking is the check.
CALLERS = {
    "saltery.o": ('#include "saltery.h"',
                  "saltery::theta(35, 10, 100, 0); saltery::atg(35, 10, 100); saltery::p80(100, 30);"),
    "arcspan.o": ('#include "arcspan.h"', "arcspan(0, 0, 1, 1);"),
    "calwint.o": ('#include "calwint.h"\nlinepr_t linepr;',
                  "int y, m, d, h; older::calwint(1, 3, y, m, d, h); older::forday(1, 3, y, d, h);"),
    "bindrel.o": ('#include "pakk.h"',
                  "float a[4] = {}; char c[64]; int n; pakk(a, 2, 2, 2, c, n); unpakk(a, 2, 2, 2, c, n);"),
    "bindsol.o": ('#include "bindsol.h"',
                  "float a[4] = {}; char c[64]; int n; pakk(a, 2, 2, 2, c, n); older::unpakk(a, 2, 2, 2, c, n);"),
    "pellune.o": ('#include "pellune.h"\n'
                  + "".join("void extrct_%s(const float*, int, int, int, int, float*, int, int) {}\n" % k
                            for k in "pquv"),
                  "float w[4] = {}, a[4], r[4]; pellune_p(w, 2, 2, 1, 1, a, 2, 2, 1, r);"
                  " pellune_q(w, 2, 2, 1, 1, a, 2, 2, 1, r); pellune_u(w, 2, 2, 1, 1, a, 2, 2, 1, r);"
                  " pellune_v(w, 2, 2, 1, 1, a, 2, 2, 1, r);"),
    "ranvey.o": ('#include "ranvey.h"\nlinepr_t linepr;',
                 "mod_plot::ii = mod_plot::jj = 2; rt::Array2<int> m(2, 2), f(2, 99), l(2, 99); rt::Array1<int> n(2);"
                 " ranvey(m, f, l, n);"),
    "ranvex.o": ('#include "ranvex.h"\nlinepr_t linepr;\n'
                 "namespace mod_floats { int ii = 2, jj = 2, i, j, k; }",
                 "rt::Array2<int> m(2, 2), f(2, 99), l(2, 99); rt::Array1<int> n(2); ranvex(m, f, l, n);"),
    "tabbrix.o": ('#include "tabbrix.h"', "float d[4] = {}; tabbrix(d, 1);"),
    "gosmer.o": ('#include "gosmer.h"', "float a[9] = {}; gosmer(3, 3, a, a, a, a, a);"),
}


def symbols(path):
    out = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
    defined, undefined, weak = set(), set(), set()
    for line in out.splitlines():
        parts = line.split(None, 2) if not line.startswith(" ") else ["", *line.split(None, 1)]
        kind, name = parts[1], parts[2]
        base = name.split("(")[0].replace("[abi:cxx11]", "")
        if kind in "TDBR":
            defined.add(base)
        elif kind == "U":
            undefined.add(base)
        elif kind in "WVwv":
            weak.add(base)
    return defined, undefined, weak


# Routines of the runtime that its inline array code calls: the faults
# (bounds checks of debug and sanitizer builds) and the storage of large
# arrays.
ARRAY_FAULTS = {"rt::array_bounds_fault", "rt::array_size_fault", "rt::big_alloc", "rt::big_free"}


def is_platform(name):
    if name in ARRAY_FAULTS:
        return True
    if name in PROJECT_GLOBALS:
        return False
    if "::" not in name:
        return True  # C library, compiler and sanitizer runtime
    return name.startswith(("std::", "__gnu_cxx::", "__cxxabiv1::"))


def compiler():
    """The build's C++ compiler and the flags a program linking its objects needs."""
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        cache = f.read()
    cxx = next(l.split("=", 1)[1] for l in cache.splitlines() if l.startswith("CMAKE_CXX_COMPILER:"))
    return cxx, ["-fsanitize=address,undefined"] if "SANITIZE:BOOL=ON" in cache else []


class ObjectModuleTest(unittest.TestCase):
    def test_symbols(self):
        for rel, (defines, leaves) in MODULES.items():
            with self.subTest(module=rel):
                path = os.path.join(BUILD, rel)
                self.assertTrue(os.path.isfile(path), path)
                defined, undefined, weak = symbols(path)
                self.assertEqual(defined, defines)
                self.assertEqual({u for u in undefined if not is_platform(u)}, leaves)
                # Inline helpers of the runtime headers may come along as
                # weak definitions; no routine of the system may.
                self.assertEqual({w for w in weak if w.split("::")[0] in ("older", "saltery")}, set())

    def test_install(self):
        # Programs into bin/, object modules into lib/ under the prefix.
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                           capture_output=True, check=True)
            for prog in ("endian", "tellerr"):
                self.assertTrue(os.access(os.path.join(prefix, "bin", prog), os.X_OK), prog)
            for rel in MODULES:
                self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", os.path.basename(rel))), rel)
            self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", "libplot_rt.a")))
            self.link_outside_program(prefix)

    def test_installed_headers(self):
        # Every header compiles alone with the install prefix as the only
        # include path, and each module links through its own header.
        cxx, flags = compiler()
        with tempfile.TemporaryDirectory() as tmp:
            prefix = os.path.join(tmp, "prefix")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, check=True)
            inc = os.path.join(prefix, "include")
            found = {os.path.relpath(os.path.join(d, f), inc) for d, _, fs in os.walk(inc) for f in fs}
            self.assertEqual(found, HEADERS)
            for h in sorted(HEADERS):
                with self.subTest(header=h):
                    r = subprocess.run([cxx, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-I" + inc, "-x",
                                        "c++", "-"], input='#include "%s"\n' % h, capture_output=True, text=True,
                                       cwd=tmp)
                    self.assertEqual((r.returncode, r.stderr), (0, ""))
            for module, (head, calls) in CALLERS.items():
                with self.subTest(module=module):
                    src = os.path.join(tmp, "use.cpp")
                    with open(src, "w") as f:
                        f.write("#include <cstring>\n%s\nint main(int argc, char** argv) {\n"
                                "    if (argc > 1 && std::strcmp(argv[1], \"call\") == 0) { %s }\n}\n" % (head, calls))
                    exe = os.path.join(tmp, "use")
                    r = subprocess.run([cxx, "-std=c++20", *flags, "-I" + inc, "-o", exe, src,
                                        os.path.join(prefix, "lib", module), os.path.join(prefix, "lib", "libplot_rt.a")],
                                       capture_output=True, text=True, cwd=tmp)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(subprocess.run([exe], capture_output=True).returncode, 0)

    def test_readme_example(self):
        # The README's example, built and run as it says against a fresh
        # install prefix, prints what the README shows.
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        section = readme.split("## Linking an object module\n", 1)[1].split("\n## ", 1)[0]
        blocks = [re.sub(r"^    ", "", b, flags=re.M) for b in re.findall(r"(?:^    .*\n|^\n(?=    ))+", section, re.M)]
        self.assertEqual(len(blocks), 3, blocks)
        source, commands, output = (b.strip("\n") + "\n" for b in blocks)
        _, flags = compiler()
        with tempfile.TemporaryDirectory() as tmp:
            prefix = os.path.join(tmp, "prefix")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, check=True)
            with open(os.path.join(tmp, "days.cpp"), "w") as f:
                f.write(source)
            if flags:
                commands = commands.replace("c++ ", "c++ %s " % " ".join(flags), 1)
            r = subprocess.run(["bash", "-e", "-c", commands], cwd=tmp, env=dict(os.environ, PREFIX=prefix),
                               capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stdout), (0, output), r.stderr)

    def link_outside_program(self, prefix):
        # A program of its own, outside this tree, links an installed module
        # with the installed runtime library alone: the older calendar, its
        # log record defined by the program, and its error stop.
        cxx, flags = compiler()
        src = os.path.join(prefix, "days.cpp")
        with open(src, "w") as f:
            f.write("""#include <cstdio>
#include <cstdlib>
struct linepr_t { int lp = 6; };
linepr_t linepr;
namespace older { void calwint(double, int, int&, int&, int&, int&); }
int main(int argc, char** argv) {
    int y = 0, m = 0, d = 0, h = 0;
    older::calwint(std::atof(argv[1]), std::atoi(argv[2]), y, m, d, h);
    std::printf("%d %d %d %d\\n", y, m, d, h);
}
""")
        exe = os.path.join(prefix, "days")
        subprocess.run([cxx, *flags, "-o", exe, src, os.path.join(prefix, "lib", "calwint.o"),
                        os.path.join(prefix, "lib", "libplot_rt.a")], check=True)
        run = subprocess.run([exe, "1155.5", "3"], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, "1904 2 29 12\n"))
        run = subprocess.run([exe, "10", "4"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("error in forday - unsupported yrflag value", run.stdout)
        self.assertIn("(forday)", run.stderr)


if __name__ == "__main__":
    unittest.main()
