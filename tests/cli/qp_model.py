"""What quormproc writes on its log for a deck: a model of the map
sequence (deck reads, echoes, titles, label blocks, frame advances) built
from the deck items, and the matchers that compare a real log with it.

Lines of the log that the program itself writes are picked out by
`own_lines`; `expected_lines` gives, for the same run, one matcher per
line: an exact text, or a pattern for the free-format lines and the label
texts whose numbers come from the fields."""
import math
import re
import struct

NUM = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?"
FIXED = r"(?:-?\d*\.\d*|-?\d+|\*+)"


def f32(x):
    return struct.unpack("=f", struct.pack("=f", float(x)))[0]


# Surface maps: deck unit, title, echo text, label units, interval format.
SURFACE = {
    "botqq": (" m", " bathymetry       ", None, " m"),
    "flxqq": (" w/m^2", " surf. heat flux  ", "surflx= ", " w/m^2"),
    "empqq": (" mm/day", " surf. evap-precip", "  emnp= ", " mm/day"),
    "ttrqq": (" deg/day", " surf. temp. trend", "ttrend= ", " deg/day"),
    "strqq": (" psu/day", " surf. saln. trend", "strend= ", " psu/day"),
    "icvqq": ("", "     ice coverage ", "covice = ", " "),
    "ithqq": (" m", "    ice thickness ", "thkice = ", " m"),
    "ictqq": (" deg", "   ice temperture ", None, " deg"),
    "montqq": (" cm", "  montg. height   ", "montg = ", " cm"),
    "baroqq": (" cm", "  p.baro. height  ", "pbaro = ", " cm"),
    "ssshqq": (" cm", "       steric SSH ", "steric = ", " cm"),
    "nsshqq": (" cm", "   non-steric SSH ", "pbaro = ", " cm"),
    "sshqq": (" cm", " sea surf. height ", "srfht = ", " cm"),
    "bkeqq": (" cm^2/s^2", "    baro.k.e./mass", "kebaro= ", " cm^2/s^2"),
    "bltqq": (" m", "bnd.layr.thickness", None, " m"),
    "mltqq": (" m", "mix.layr.thickness", None, " m"),
    "sstqq": (" deg", "mix.layr.temp     ", None, " deg"),
    "sssqq": (" psu", "mix.layr.saln     ", None, " psu"),
    "ssdqq": (" sig", "mix.layr.dens     ", None, " sig"),
    "mkeqq": (" cm^2/s^2", "    mixl.k.e./mass", "kemix = ", " cm^2/s^2"),
}

ECHO_TEXTS = sorted({v[2] for v in SURFACE.values() if v[2]} |
                    {"bspeed = ", "u-bvel = ", "v-bvel = ", "speed  = ", "u-mix  = ", "v-mix  = ",
                     "u-vel  = ", "v-vel  = ", "k.e./mass  = ", "srfht = "}, key=len, reverse=True)

OWN = [re.compile(p) for p in (
    r"^input    file: ", r"^tracks   file: ", r"^tracksxy file: ", r"^       region: ",
    r"^blkin[ril]: ", r"^  [ \d]\d (title |format|units |l\.name) = ", r"^extracting i =",
    r"^ chrsiz = ", r"^\.\.\. plotting", r"^sub-domain l", r"^ now plotting:", r"^ horiz\. map: ",
    r"^cu    = ", r"^textc = ", r"^textm = ", r"^ frame advance no\.", r"^ ?error - ", r"^ ?warning - ",
    r"^ ?number of topo ")]


def own_lines(log_lines):
    """The lines of a log that quormproc writes itself (the library's
    interval, panel and reader lines are left out; horplt's title line is
    kept: it shows which map was drawn)."""
    out = []
    for line in log_lines:
        if line.startswith("warning - xsecij"):
            continue  # the section panel's own warning
        if any(p.match(line) for p in OWN) or any(line.startswith(" " + t) for t in ECHO_TEXTS):
            out.append(line)
    return out


def blkinr(name, value, unit):
    return "blkinr: %-6s =%11.4f%s" % (name, f32(value), unit)


def blkini(name, value):
    return "blkini: %-6s =%6d" % (name, value)


def blkinl(name, value):
    return "blkinl: %-6s =%6s" % (name, "T" if value else "F")


def free(text, n=3):
    """A free-format line: the text, then n numbers."""
    return re.compile(r"^ " + re.escape(text) + r"\s*" + r"\s+".join([NUM] * n) + r"\s*$")


def label_block(cu):
    return ['cu    = "%s "' % cu,
            re.compile(r'^textc = "ci ' + FIXED + re.escape(cu.rstrip()) + r'"$'),
            re.compile(r'^textm = "' + FIXED + " to " + FIXED + r'"$')]


def head_lines(archive, region, iexpt, yrflag, tracers, tracer_form, idm, jdm, kdm, nperfr, loclab,
               locbar, kpalet, smooth, mthin, i_th, gray=None, baclin=None, ilabel=None, jlabel=None,
               lalolb=5, lalogr=5, thbase=0.0, iorign=1, jorign=1, idmp=0, jdmp=0):
    """The program's lines up to "... plotting": byte for byte except the
    free-format "chrsiz = " line."""
    out = ["input    file: " + archive.rstrip()[:240], "       region: " + region[:12].ljust(12),
           blkini("iexpt", iexpt), blkini("yrflag", yrflag)]
    if tracer_form:
        out.append(blkini("ntracr", len(tracers)))
        for k, (t, f, u, n) in enumerate(tracers, 1):
            out += ['  %2d title  = "%s"' % (k, t[:8].rstrip()), '  %2d format = "%s"' % (k, f[:8].rstrip()),
                    '  %2d units  = "%s "' % (k, u[:8].rstrip()), '  %2d l.name = "%s"' % (k, n[:56].rstrip())]
    out += [blkini("idm", idm), blkini("jdm", jdm), blkini("kdm", kdm), blkinr("thbase", thbase, " sig"),
            blkini("nperfr", nperfr), blkini("lalolb", lalolb), blkini("lalogr", lalogr), blkini("loclab", loclab)]
    if loclab == 0:
        out += [blkini("ilabel", ilabel), blkini("jlabel", jlabel)]
    out.append(blkini("locbar", locbar))
    if gray is not None:
        out.append(blkini("gray", gray))
    out += [blkini("kpalet", kpalet), blkinl("smooth", smooth), blkini("mthin", mthin)]
    if baclin is not None:
        out.append(blkini("baclin", baclin))
    out += [blkini("i_th", i_th), blkini("iorign", iorign), blkini("jorign", jorign), blkini("idmp", idmp),
            blkini("jdmp", jdmp)]
    ii = idmp or idm
    jj = jdmp or jdm
    out.append("extracting i =%5d ...%5d%9sj =%5d ...%5d" % (iorign, iorign + ii - 1, "", jorign, jorign + jj - 1))
    out.append(free("chrsiz = "))
    out.append("... plotting%3d maps per frame" % nperfr)
    return out



def said(text):
    """The line on standard error of an error stop without a text of its
    own: the log's last error message, blanks cut; "" where it gave none."""
    for ln in reversed(text.splitlines()):
        if ln.strip().startswith(("error", "XERROR")):
            return ln.strip()
    return ""

class Sequence:
    """The map sequence of one run, walked as the program reads its deck.

    items: the (name, value) deck items after the head (centre lines are
    added here, as the program reads them); date: the 31 characters of
    the title after the field title (date and experiment texts)."""

    def __init__(self, items, kpalet, artype, nperfr, date, kkin, thetas, tracers=(), baclin=False,
                 centres=None):
        self.items = list(items)
        self.pos = 0
        self.kpalet, self.artype, self.nperfr = kpalet, artype, nperfr
        self.date, self.kkin, self.thetas = date, kkin, thetas
        self.tracers, self.baclin = tracers, baclin
        self.centres = centres or {}
        self.out = []
        self.nquad = -1
        self.frames = 0
        self.titles = []

    # Deck reads.
    def read(self, *names):
        name, value = self.items[self.pos]
        if name not in names:
            raise AssertionError("deck item %s where the program reads %s" % (name, names))
        self.pos += 1
        return name, float(value)

    def echo(self, name, value, unit):
        self.out.append(blkinr(name, value, unit))

    def centre(self, name, value, unit):
        """The centre line read while a map with a positive interval is drawn."""
        if self.kpalet >= 2 and value > 0:
            self.out.append(blkinr("center", float(self.centres.get(name, 0.0)), unit))

    # Frames.
    def panel(self, title, echo=None, cu=None, eddy=False, centre=None):
        """One outlined panel: the echo line, the centre line (read after
        the echo, at the palette step), the title, the label block."""
        if echo:
            self.out.append(free(echo))
        if centre:
            self.centre(*centre)
        self.titles.append(title)
        text = title + self.date
        if eddy and self.artype == 3:
            # A standard-deviation archive's kinetic energy reads "eddy"
            # where its date text has "sdev".
            text = text[:19] + "eddy" + text[23:]
        self.out.append(" horiz. map: " + text)
        if cu is not None:
            self.out += label_block(cu)
        self.nquad = 0 if self.nquad < 0 else (self.nquad + 1) % self.nperfr
        if self.nquad == 0:
            self.frame()

    def frame(self):
        self.frames += 1
        self.out.append(" frame advance no.%4d" % self.frames)

    def group_break(self):
        if self.nquad > 0:
            self.frame()
            self.nquad = 0

    # The surface sequence.
    def surface_map(self, name):
        n, v = self.read(name)
        unit, title, echo, cu = SURFACE[name]
        self.echo(n, v, unit)
        if v >= 0:
            self.panel(title, echo, cu, centre=(n, v, unit))
        return v

    def surface(self):
        self.nquad = -1
        for name in ("botqq", "flxqq", "empqq", "ttrqq", "strqq"):
            self.surface_map(name)
        self.group_break()
        for name in ("icvqq", "ithqq", "ictqq"):
            self.surface_map(name)
        self.group_break()
        n, v = self.read("montqq", "ssshqq", "sshqq")
        self.pos -= 1
        if n == "montqq":
            self.surface_map("montqq")
            n2, _ = self.items[self.pos]
            if n2 == "baroqq":
                self.surface_map("baroqq")
        elif n == "ssshqq":
            self.surface_map("ssshqq")
            n2, _ = self.items[self.pos]
            if n2 == "nsshqq":
                self.surface_map("nsshqq")
        self.surface_map("sshqq")
        if self.artype >= 2:
            n, v = self.read("bkeqq")
            self.echo(n, v, " cm^2/s^2")
            if v >= 0:
                self.panel(SURFACE["bkeqq"][1], "kebaro= ", " cm^2/s^2", eddy=True, centre=(n, v, " cm^2/s^2"))
        n, v = self.read("bspdqq", "bsfqq")
        bspd, thresh = -1.0, 0.0
        if n == "bspdqq":
            bspd = v
            self.echo(n, v, " cm/s")
            self.centre(n, v, " cm/s")
            n, thresh = self.read("bthrsh")
            self.echo(n, thresh, " cm/s")
            n, qqsf = self.read("bsfqq")
            self.echo(n, qqsf, " sv")
        else:
            qqsf = v
            self.echo(n, v, " sv")
        if bspd >= 0:
            self.panel("    baro. speed   ", "bspeed = ", " cm/s")
        self.flow(thresh, ("    baro. u-vel.  ", "    baro. v-vel.  ", "    baro. speed   ", "    baro. velocity"),
                  ("u-bvel = ", "v-bvel = "))
        if qqsf >= 0:
            self.panel("barotropic strmf. ", None, " Sv", centre=("bsfqq", qqsf, " sv"))
        self.group_break()
        self.nquad = -1
        n, thresh = self.read("mthrsh")
        self.echo(n, thresh, " cm/s")
        self.flow(thresh, ("mix.l. u-velocity ", "mix.l. v-velocity ", "mixed-layer speed ", "mix.lyr. velocity "),
                  ("u-mix  = ", "v-mix  = "))
        for name in ("bltqq", "mltqq", "sstqq", "sssqq", "ssdqq"):
            self.surface_map(name)
        if self.artype >= 2:
            n, v = self.read("mkeqq")
            self.echo(n, v, " cm^2/s^2")
            if v >= 0:
                self.panel(SURFACE["mkeqq"][1], "kemix = ", " cm^2/s^2", eddy=True, centre=(n, v, " cm^2/s^2"))
        self.group_break()

    def flow(self, thresh, titles, echoes):
        if thresh < 0:
            self.panel(titles[0], echoes[0], " cm/s")
            self.panel(titles[1], echoes[1], " cm/s")
            self.panel(titles[2], "speed  = ", " cm/s")
        elif thresh > 0:
            self.panel(titles[3])

    # Layer groups.
    def title(self, k, kin, sig_word, layer_word):
        if kin > 0:
            t = "sig=%5.2f" % f32(self.thetas[k - 1]) + sig_word
        else:
            t = "layer=%s" % ("%02d" % k if k < 100 else "**") + layer_word
        return t[:18].ljust(18)

    def groups(self):
        held = {}
        while True:
            n, kin = self.read("kf")
            kin = int(kin)
            self.out.append(blkini("kf", kin))
            if kin == 0:
                break
            n, kl = self.read("kl")
            self.out.append(blkini("kl", int(kl)))
            kf, kl = abs(kin), abs(int(kl))
            if kl > self.kkin:
                self.out.append("error - kl larger than kdm")
                break
            if kl < kf:
                self.out.append("error - kl smaller than kf")
                break
            for k in range(kf, kl + 1):
                self.layer(k, kin, k == kf, held)
                self.group_break()
        self.group_break()

    def layer(self, k, kin, first, held):
        bcl = self.baclin
        if first:
            n, v = self.read("spdqq", "vthrsh")
            self.echo(n, v, " cm/s")
            if n == "spdqq":
                held["spdqq"] = v
                self.centre("spdqq", v, " cm/s")
                n, held["thresh"] = self.read("vthrsh")
                self.echo(n, held["thresh"], " cm/s")
            else:
                held["thresh"], held["spdqq"] = v, -1.0
        spd = (" bcl.spd.", "  bcl.spd.") if bcl else (" speed   ", "  speed   ")
        if held["spdqq"] >= 0:
            self.panel(self.title(k, kin, *spd), "speed  = ", " cm/s")
        thresh = held["thresh"]
        if thresh < 0:
            u = (" u-b.vel.", "  u-b.vel.") if bcl else (" u-veloc.", "  u-veloc.")
            v = (" v-b.vel.", "  v-b.vel.") if bcl else (" v-veloc.", "  v-veloc.")
            self.panel(self.title(k, kin, *u), "u-vel  = ", " cm/s")
            self.panel(self.title(k, kin, *v), "v-vel  = ", " cm/s")
            self.panel(self.title(k, kin, *spd), "speed  = ", " cm/s")
        elif thresh > 0:
            a = (" bcl.vel.", "  bcl.vel.") if bcl else (" velocity", "  velocity")
            self.panel(self.title(k, kin, *a))
        if first:
            n, v = self.read("wvelqq", "infqq")
            if n == "wvelqq":
                self.echo(n, v, " cm/day")
                held["wvelqq"] = max(v, -1.0)
            else:
                self.echo(n, v, " m")
                held["infqq"], held["wvelqq"] = v, -99.0
        if held["wvelqq"] >= 0:
            self.panel(self.title(k, kin, " w.veloc ", "  w.veloc "), None, " cm/day",
                       centre=("wvelqq", held["wvelqq"], " cm/day") if first else None)
        if first and held["wvelqq"] != -99.0:
            n, held["infqq"] = self.read("infqq")
            self.echo(n, held["infqq"], " m")
        maps = [("infqq", None, " m", ("  i.depth", "   i.depth"), " m", None)]
        maps += [("thkqq", "thkqq", " m", ("  thknss ", "   thknss "), " m", None),
                 ("temqq", "temqq", " deg", ("  temp   ", "   temp   "), " deg", None),
                 ("salqq", "salqq", " psu", (" salinity", "  salinity"), " psu", None),
                 ("tthqq", "tthqq", " sig", (" density ", "  density "), " sig", "kg/m^3")]
        for ktr, (t, f, u, nm) in enumerate(self.tracers, 1):
            title = ("sig=%5.2f " % f32(self.thetas[k - 1]) if kin > 0 else "layer=%02d  " % k) + t[:8].ljust(8)
            maps.append(("trcqq%d" % ktr, "trcqq", u[:8].rstrip() + " ", title, u[:8].rstrip(), None))
        if self.artype >= 2:
            maps.append(("keqq", "keqq", " cm^2/s^2", (" ke/mass ", "  ke/mass "), " cm^2/s^2", None))
        maps.append(("sfnqq", "sfnqq", " sv", ("   strmf ", "    strmf "), " Sv", ""))
        for key, deckname, unit, words, cu, cunit in maps:
            if first and deckname:
                n, held[key] = self.read(deckname)
                self.echo(n, held[key], unit)
            v = held[key]
            if v < 0:
                continue
            centre = (deckname or key, v, unit if cunit is None else cunit) if first else None
            title = words if isinstance(words, str) else self.title(k, kin, *words)
            if key == "keqq":
                self.panel(title, "k.e./mass  = ", cu, eddy=True, centre=centre)
            else:
                self.panel(title, None, cu, centre=centre)


def matches(matcher, line):
    if isinstance(matcher, str):
        return matcher == line
    return matcher.match(line) is not None


def compare(test, got, expected):
    """Line-by-line comparison with a readable first difference."""
    for n, (g, e) in enumerate(zip(got, expected)):
        if not matches(e, g):
            ctx = "\n".join(got[max(0, n - 3):n + 2])
            test.fail("log line %d differs:\n got:      %r\n expected: %r\nnear:\n%s" %
                      (n + 1, g, e if isinstance(e, str) else e.pattern, ctx))
    if len(got) != len(expected):
        extra = got[len(expected):len(expected) + 3] or [e if isinstance(e, str) else e.pattern
                                                         for e in expected[len(got):len(got) + 3]]
        test.fail("log has %d own lines, expected %d; first of the rest: %r" % (len(got), len(expected), extra))


# ---------------------------------------------------------------- sections

SECTION_OWN = [re.compile(p) for p in (
    r"^ next section at ", r"^ skip section at ", r"^    diag: ", r"^label,x = ", r"^ cross section: ",
    r"^mixed-layer file: ", r"^  bnd-layer file: ", r"^new ", r"^.{12},x = ")]
OWN += SECTION_OWN


def lon180(x):
    return math.fmod(f32(x) + 1260.0, 360.0) - 180.0


# How quormproc's section phase differs from tavikproc's (tv_model.FORM).
QUORM_FORM = dict(ke=True, vscale=True, nsecfr=True, vstep_unit="", tracer_blank=True, depth_files=True,
                  anomaly_keep=8, mirrors=True, diag_lonlat=True, max_kpalet=None, region=12, dumps=False)


class Sections:
    """The section phase of one run, walked as the program reads the
    section deck: its own log lines (deck echoes, file lines, where each
    section lies, the panel titles, axis-label and region lines) and its
    frames.

    world: ii, jj (sub-domain), sea(i, j), lon(i, j), lat(i, j); items: the
    section deck as (name, value); nquad, frames: the map phase's panel and
    frame counters when it ends; labels: the layer labels' first one
    ("NL" for CONTOUR_NL); files: {"MIXED_LAYER": (name, lines), ...}
    the file lines the program writes (two "new ..." lines each)."""

    def __init__(self, items, world, nquad, frames, date, kk, tracers=(), artype=1, baclin=False, lalolb=5,
                 loclab=3, region="example gyre", gray=0, labels="1", files=None, form=None):
        self.form = dict(QUORM_FORM, **(form or {}))
        region = region[:self.form["region"]].ljust(self.form["region"])
        self.items, self.pos = list(items), 0
        self.w = world
        self.ii1, self.jj1 = world["ii"] - 1, world["jj"] - 1
        self.nquad, self.frames = nquad, frames
        self.date, self.kk, self.tracers = date, kk, tracers
        self.artype, self.baclin, self.lalolb, self.loclab = artype, baclin, lalolb, loclab
        self.region = region
        self.gray, self.labels, self.files = gray, labels, files or {}
        self.out = []
        self.stopped = None  # the stop text when the run ends in the section phase
        self.titles = []

    def read(self, *names):
        name, value = self.items[self.pos]
        if name not in names:
            raise AssertionError("section item %s where the program reads %s" % (name, names))
        self.pos += 1
        return name, value

    def real(self, names_units):
        n, v = self.read(*[n for n, _ in names_units])
        self.out.append(blkinr(n, v, dict(names_units)[n]))
        return n, f32(v)

    def integer(self, *names):
        n, v = self.read(*names)
        self.out.append(blkini(n, int(v)))
        return n, int(v)

    def frame(self):
        self.frames += 1
        self.out.append(" frame advance no.%4d" % self.frames)

    def error(self, text):
        self.out.append(text)
        self.stopped = said(text)

    def run(self):
        if self.nquad > 0:
            self.frame()
        self.nquad = 0
        if self.labels == "NONE":
            self.stopped = "(normal: no cross-sections)"
            return self
        if not self.deck() or self.stopped is not None:
            return self
        self.sections()
        return self

    def deck(self):
        form = self.form
        ke = 1 if form["ke"] else 0
        nf = 6 + ke + len(self.tracers)
        qq, qc = [-1.0] * nf, [0.0] * nf
        names = ["u-bcl.vel." if self.baclin else "u-velocity", "v-bcl.vel." if self.baclin else "v-velocity",
                 "w-velocity", "temperature", "salinity", "density"] + ["k.e./mass"] * ke
        names += [t[3] for t in self.tracers]
        n, v = self.real([("topsec", " m"), ("depth", " m")])
        if n == "topsec":
            self.real([("depth", " m")])
        step = [("vscale", form["vstep_unit"])] if form["vscale"] else []
        step.append(("vstep", form["vstep_unit"]))
        n, v = self.real([("tthovr", " sig")] + step)
        self.tthovr = v if n == "tthovr" else 0.0
        if n == "tthovr":
            n, v = self.real(step)
        if n == "vscale":
            self.real(step[1:])
        _, qq[0] = self.real([("velqq", " cm/s")])
        n, v = self.real([("velqq", " cm/s"), ("center", " cm/s")])
        self.plotnv = n == "center"
        if n == "velqq":
            qq[1] = v
            _, qc[0] = self.real([("center", " cm/s")])
        else:
            qc[0] = v
        qc[1] = qc[0]
        n, v = self.real([("wvelqq", " cm/s"), ("temqq", " deg")])
        if n == "wvelqq":
            qq[2] = v
            _, qc[2] = self.real([("center", " cm/s")])
            _, qq[3] = self.real([("temqq", " deg")])
        else:
            qq[3] = v
        _, qc[3] = self.real([("center", " deg")])
        _, qq[4] = self.real([("salqq", " psu")])
        _, qc[4] = self.real([("center", " psu")])
        n, v = self.real(([("keqq", " cm^2/s^2")] if ke else []) + [("tthqq", " sig")])
        if n == "keqq":
            qq[6] = v
            _, qc[6] = self.real([("center", " cm^2/s^2")])
            _, qq[5] = self.real([("tthqq", " sig")])
        else:
            qq[5] = v
        _, qc[5] = self.real([("center", " sig")])
        for t, (_, _, units, _) in enumerate(self.tracers):
            unit = units[:8].rstrip() + (" " if form["tracer_blank"] else "")
            _, qq[6 + ke + t] = self.real([("trcqq", unit)])
            _, qc[6 + ke + t] = self.real([("center", unit)])
        _, mxlflg = self.integer("mxlflg")
        n, v = self.integer(*(("nsecfr", "kpalet") if form["nsecfr"] else ("kpalet",)))
        self.nsecfr, self.kpalet = (v, self.integer("kpalet")[1]) if n == "nsecfr" else (2, v)
        if form["max_kpalet"] is not None and abs(self.kpalet) > form["max_kpalet"]:
            self.error(" error - illegal kpalet")
            return False
        if self.labels == "NL" and self.kpalet >= 0:
            self.error('error - illegal kpalet for CROSS_LABEL="CONTOUR_NL"')
            return False
        if self.gray != 0 and abs(self.kpalet) >= 2:
            self.error(" error - illegal kpalet for gray case")
            return False
        for env, need, flag_values in (("MIXED_LAYER", " error - need MIXED_LAYER for mxlflg=7-10", range(7, 11)),
                                       ("BND_LAYER", " error - need BND_LAYER for mxlflg=9-10", (9, 10))):
            if mxlflg in flag_values and self.form["depth_files"]:
                if env not in self.files:
                    self.error(need)
                    return False
                self.out += self.files[env]
        files = form["depth_files"]
        self.plotml = mxlflg in ((1, 2, 5, 6, 7, 8, 9, 10) if files else (1, 2, 5, 6))
        self.plotbl = mxlflg in ((3, 4, 5, 6, 9, 10) if files else (3, 4, 5, 6))
        for n in range(3, nf):
            if self.artype != 4 and qq[n] >= 0 and qc[n] == 0:
                names[n] = (names[n].rstrip()[:form["anomaly_keep"]] + ".anom")[:56]
        self.qq, self.names = qq, names
        if form["dumps"] and self.w["ii"] >= 6 and self.w["jj"] >= 11:
            for t in range(len(self.tracers)):
                if qq[6 + ke + t] >= 0:
                    self.out += [free("trcr = ", 2 * self.kk), free("trtr = ", 80)]
        return True

    # Where a section lies.
    def point(self, first, last, pos, npos):
        return first + nint(f32(f32(float(last - first) * float(pos - 1)) / float(npos - 1)))

    def sections(self):
        _, noisec = self.integer("noisec")
        self.nsplot = 0
        self.kind(True, noisec)
        if self.stopped is not None:
            return
        _, nojsec = self.integer("nojsec")
        if not (self.nsplot < 2 and noisec == 1 and nojsec == 1):
            if self.nquad >= 1:
                self.frame()
            self.nquad = 0
        if self.plotnv:
            self.qq[1], self.qq[0] = self.qq[0], -1.0
        self.kind(False, nojsec)
        if self.stopped is not None:
            return
        if self.nquad >= 1:
            self.frame()
        self.stopped = "(normal)"

    def kind(self, fixed_i, count):
        w = self.w
        c = "i" if fixed_i else "j"
        bound = self.ii1 if fixed_i else self.jj1
        npos = self.jj1 if fixed_i else self.ii1
        for nsec in range(1, count + 1):
            n, v = self.integer(c + "sec", c + "1st")
            forward = v >= 0 or not self.form["mirrors"]
            v = abs(v) if self.form["mirrors"] else v
            if n == c + "sec":
                if not 1 <= v <= bound:
                    return self.error(" error - %ssec must be between 1 and %d" % (c, bound))
                first = last = v
                straight = True
            else:
                straight = False
                _, e = self.integer(c + "end")
                if e < 0 and not forward:
                    e = -e
                if not 1 <= v <= bound:
                    return self.error(" error - %s1st must be between 1 and %d" % (c, bound))
                if not 1 <= e <= bound:
                    return self.error(" error - %send must be between 1 and %d" % (c, bound))
                first, last = v, e
            pts = []
            for p in range(1, npos + 1):
                k = self.point(first, last, p, npos)
                pts.append((k, p) if fixed_i else (p, k))
            if straight:
                if fixed_i:
                    lon0 = math.fmod(f32(w["lon"](first, w["jj"] // 2)) + 1080.0, 360.0)
                    vals = []
                    for j in range(1, self.jj1 + 1):
                        if w["sea"](first, j):
                            x = math.fmod(f32(w["lon"](first, j)) + 1080.0, 360.0)
                            x = x - 360 if x - lon0 > 180 else x + 360 if x - lon0 < -180 else x
                            vals.append(x)
                else:
                    vals = [f32(w["lat"](i, first)) for i in range(1, self.ii1 + 1) if w["sea"](i, first)]
                if not vals:
                    self.out.append(" skip section at  %s%s%4d (all land)" % (c, " =" if fixed_i else "=", first))
                    continue
                m = sorted(vals)[(len(vals) + 1) // 2 - 1]
                x0 = x1 = lon180(m) if fixed_i else m
                self.out.append(" next section at  %s,%s=%5d%10.2f" % (c, "lon" if fixed_i else "lat", first, x0))
            else:
                every = max(3, npos // 5)
                for p, (i, j) in enumerate(pts, 1):
                    if p == npos or p % every == 1:
                        if self.form["diag_lonlat"]:
                            self.out.append("    diag: i,j,lon,lat =%5d%5d%12.4f%12.4f" %
                                            (i, j, f32(w["lon"](i, j)), f32(w["lat"](i, j))))
                        else:
                            self.out.append("    diag: i,j =%5d%5d" % (i, j))
                if not any(w["sea"](i, j) for i, j in pts):
                    self.out.append(" skip section at  %s =%4d (all land)" % (c, last))
                    continue
                if fixed_i:
                    c0, c1 = lon180(w["lon"](first, 1)), lon180(w["lon"](last, self.jj1))
                else:
                    c0, c1 = f32(w["lat"](1, first)), f32(w["lat"](self.ii1, last))
                a, b, x0, x1 = (first, last, c0, c1) if forward else (last, first, c1, c0)
                word = "lon" if fixed_i else "lat"
                self.out.append(" next section at  %s,%s=%5d%10.2f to %s,%s=%5d%10.2f" % (c, word, a, x0, c, word,
                                                                                           b, x1))
            self.draw(fixed_i, nsec, forward, x0, x1)

    def draw(self, fixed_i, nsec, forward, x0, x1):
        self.nsplot = 0
        hi = self.jj1 if fixed_i else self.ii1
        for n, q in enumerate(self.qq):
            if q < 0:
                continue
            self.nsplot += 1
            date = self.date
            if n == 6 and self.artype == 3 and self.form["ke"]:
                date = " eddy" + date[5:]
            pos, neg = ("e", "w") if fixed_i else ("n", "s")
            if x0 != x1:
                text = "%6.2f%s - %6.2f%s %s" % (abs(x0), pos if x0 >= 0 else neg, abs(x1), pos if x1 >= 0 else neg,
                                                 date[:30])
            else:
                text = "%s%6.2f%s %s" % ("merid.sec." if fixed_i else "zonal sec.", abs(x0), pos if x0 >= 0 else neg,
                                         date[:30])
            title = self.names[n].rstrip() + " " + text[:48].ljust(48)
            self.titles.append(title)
            self.out.append(" cross section: " + title)
            if self.lalolb < 0 and nsec == 1:
                s = -self.lalolb
                f = s + 1 - 1 % s
                for k in range((s + hi - f - hi % s) // s):
                    idx = f + k * s
                    x = idx if forward else hi - idx + 1
                    t = "%4d" % idx
                    self.out.append("label,x =  %s%9.3f" % (t[:3], x) if fixed_i else "label,x = %s%9.1f" % (t, x))
            if self.region.strip() and not fixed_i and nsec == 1:
                span = f32(hi - 1)
                x = hi - f32(0.08 * span) if self.loclab not in (3, 4) else 1 + f32(f32(0.08) * span)
                self.out.append("%s,x = %9.3f" % (self.region, x))
            self.nquad = {4: (self.nquad + 1) % 4, 2: (self.nquad + 2) % 4}.get(self.nsecfr, 0)
            if self.nquad == 0:
                self.frame()
        if self.nquad >= 1 and self.nsplot >= 3:
            self.frame()
            self.nquad = 0


def nint(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)
