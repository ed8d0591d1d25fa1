"""What quormproc writes on its log for a deck: a model of the map
sequence (deck reads, echoes, titles, label blocks, frame advances) built
from the deck items, and the matchers that compare a real log with it.

Lines of the log that the program itself writes are picked out by
`own_lines`; `expected_lines` gives, for the same run, one matcher per
line: an exact text, or a pattern for the free-format lines and the label
texts whose numbers come from the fields."""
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
    r"^ ?number of topo ", r"^cross-sections are not drawn yet")]


def own_lines(log_lines):
    """The lines of a log that quormproc writes itself (the library's
    interval, panel and reader lines are left out; horplt's title line is
    kept: it shows which map was drawn)."""
    out = []
    for line in log_lines:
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
