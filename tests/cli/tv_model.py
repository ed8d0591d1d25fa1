"""What tavikproc writes on its log for a deck: a model of its deck head and
map sequence (deck reads, echoes, titles, tracer formats, frame advances)
built from the deck items, and the pick of the log lines the program writes
itself. Matchers and the comparison come from qp_model."""
import re

import qp_model as qm
from qp_model import blkini, blkinl, blkinr, f32, free

ECHO_TEXTS = sorted({"srfht = ", "surflx= ", "  emnp= ", "ttrend= ", "strend= ", "covice = ", "thkice = ",
                     "bspeed = ", "u-bvel = ", "v-bvel = ", "speed  = ", "u-mix  = ", "v-mix  = ", "u-vel  = ",
                     "v-vel  = "}, key=len, reverse=True)

OWN = [re.compile(p) for p in (
    r"^input file: ", r"^    region: ", r"^blkin[ril]: ", r"^  [ \d]\d (title |format|units |l\.name) = ",
    r"^extracting i =", r"^ chrsiz = ", r"^\.\.\. plotting", r"^sub-domain ", r"^ now plotting:",
    r"^ horiz\. map: ", r"^ frame advance no\.", r"^ ?error - ", r"^ ?number of topo ",
    r'^\("ci ",', r'^\([FEGIfegi]\d', r"^.{8},x = ", r"^ trcr = ", r"^ trtr = ")] + qm.SECTION_OWN

# How tavikproc's section phase differs from quormproc's (qp_model.Sections):
# no k.e. field, no vscale or nsecfr line, the vstep unit one blank, the
# tracer units straight after the number, no depth files, whole names
# before ".anom", no mirrored sections, the diagonal echo without
# longitude and latitude, palettes up to 8, an 8-character region, the
# tracer dumps at point (6, 11).
FORM = dict(ke=False, vscale=False, nsecfr=False, vstep_unit=" ", tracer_blank=False, depth_files=False,
            anomaly_keep=56, mirrors=False, diag_lonlat=False, max_kpalet=8, region=8, dumps=True)


def own_lines(log_lines):
    """The lines of a log that tavikproc writes itself (the readers' and the
    library's lines are left out; horplt's title line is kept: it shows
    which map was drawn)."""
    return [ln for ln in log_lines
            if any(p.match(ln) for p in OWN) or any(ln.startswith(" " + t) for t in ECHO_TEXTS)]


def head_lines(archive, region="example", iexpt=215, yrflag=3, tracers=(), tracer_form=True, idm=16, jdm=12,
               kdm=3, thbase=0.0, nperfr=4, lalolb=5, lalogr=5, loclab=3, locbar=11, kpalet=4, smooth=0,
               mthin=0, baclin=None, i_th=3, iorign=1, jorign=1, idmp=0, jdmp=0, upto=None):
    """The program's lines up to "... plotting": byte for byte except the
    free-format "chrsiz = " line. upto: stop after the line that begins so."""
    out = ["input file: " + archive.rstrip()[:240], "    region: " + region[:8].ljust(8),
           blkini("iexpt", iexpt), blkini("yrflag", yrflag)]
    if tracer_form:
        out.append(blkini("ntracr", len(tracers)))
        for k, (t, f, u, n) in enumerate(tracers, 1):
            out += ['  %2d title  = "%s"' % (k, t[:8].rstrip()), '  %2d format = "%s"' % (k, f[:8].rstrip()),
                    '  %2d units  = "%s"' % (k, u[:8].rstrip()), '  %2d l.name = "%s"' % (k, n[:56].rstrip())]
    out += [blkini("idm", idm), blkini("jdm", jdm), blkini("kdm", kdm), blkinr("thbase", thbase, " sig"),
            blkini("nperfr", nperfr), blkini("lalolb", lalolb), blkini("lalogr", lalogr), blkini("loclab", loclab),
            blkini("locbar", locbar), blkini("kpalet", kpalet), blkinl("smooth", smooth), blkini("mthin", mthin)]
    if baclin is not None:
        out.append(blkini("baclin", baclin))
    ii, jj = idmp or idm, jdmp or jdm
    out += [blkini("i_th", i_th), blkini("iorign", iorign), blkini("jorign", jorign), blkini("idmp", idmp),
            blkini("jdmp", jdmp),
            "extracting i =%5d ...%5d%9sj =%5d ...%5d" % (iorign, iorign + ii - 1, "", jorign, jorign + jj - 1),
            free("chrsiz = "), "... plotting%3d maps per frame" % nperfr]
    if upto:
        for n, ln in enumerate(out):
            if isinstance(ln, str) and ln.startswith(upto):
                return out[:n + 1]
    return out


class Sequence(qm.Sequence):
    """The map sequence of one tavikproc run, walked as the program reads
    its deck (items after the head; centre lines added as it reads them)."""

    def __init__(self, items, kpalet, nperfr, date, kk, thetas, tracers=(), baclin=False, centres=None):
        super().__init__(items, kpalet, 1, nperfr, date, kk, thetas, tracers, baclin, centres)

    def panel(self, title, echo=None, cu=None, eddy=False, centre=None, after=()):
        """One outlined panel: the echo line, the centre line, the title,
        the lines written after the panel (a tracer's formats), then the
        frame advance when the frame is full."""
        if echo:
            self.out.append(free(echo))
        if centre:
            self.centre(*centre)
        self.titles.append(title)
        self.out.append(" horiz. map: " + title + self.date)
        self.out += list(after)
        self.nquad = 0 if self.nquad < 0 else (self.nquad + 1) % self.nperfr
        if self.nquad == 0:
            self.frame()

    def map(self, name, unit, title, echo=None, centre_unit=None):
        n, v = self.read(name)
        self.echo(n, v, unit)
        if v >= 0:
            self.panel(title, echo, None, centre=(n, v, centre_unit or unit))
        return v

    def flow(self, thresh, titles, echoes):
        if thresh < 0:
            self.panel(titles[0], echoes[0])
            self.panel(titles[1], echoes[1])
            self.panel(titles[2], "speed  = ")
        elif thresh > 0:
            self.panel(titles[3])

    def surface(self):
        self.nquad = -1
        self.map("botqq", " m", " bathymetry       ")
        self.map("flxqq", " w/m^2", " surf. heat flux  ", "surflx= ")
        self.map("empqq", " mm/day", " surf. evap-precip", "  emnp= ")
        self.map("ttrqq", " deg/day", " surf. temp. trend", "ttrend= ")
        self.map("strqq", " psu/day", " surf. saln. trend", "strend= ")
        self.group_break()
        self.map("icvqq", " ", "     ice coverage ", "covice = ")
        self.map("ithqq", " m", "    ice thickness ", "thkice = ")
        self.map("ictqq", " deg", "   ice temperture ")
        self.group_break()
        self.map("sshqq", " cm", " sea surf. height ", "srfht = ")
        n, v = self.read("bspdqq", "bsfqq")
        spd, thresh = -1.0, 0.0
        if n == "bspdqq":
            spd = v
            self.echo(n, v, " cm/s")
            self.centre(n, v, " cm/s")
            n, thresh = self.read("bthrsh")
            self.echo(n, thresh, " cm/s")
            n, qqsf = self.read("bsfqq")
            self.echo(n, qqsf, " sv")
        else:
            qqsf = v
            self.echo(n, v, " sv")
        if spd >= 0:
            self.panel("    baro. speed   ", "bspeed = ")
        self.flow(thresh, ("    baro. u-vel.  ", "    baro. v-vel.  ", "    baro. speed   ", "    baro. velocity"),
                  ("u-bvel = ", "v-bvel = "))
        if qqsf >= 0:
            self.panel("barotropic strmf. ", None, None, centre=("bsfqq", qqsf, " sv"))
        self.group_break()

        self.nquad = -1
        n, thresh = self.read("mthrsh")
        self.echo(n, thresh, " cm/s")
        self.flow(thresh, ("mix.l. u-velocity ", "mix.l. v-velocity ", "mixed-layer speed ", "mix.lyr. velocity "),
                  ("u-mix  = ", "v-mix  = "))
        self.map("bltqq", " m", "bnd.layr.thickness")
        self.map("mltqq", " m", "mix.layr.thickness")
        self.map("sstqq", " deg", "mix.layr.temp     ")
        self.map("sssqq", " psu", "mix.layr.saln     ")
        self.map("ssdqq", " sig", "mix.layr.dens     ")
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
            self.panel(self.title(k, kin, *spd), "speed  = ")
        thresh = held["thresh"]
        if thresh < 0:
            u = (" u-b.vel.", "  u-b.vel.") if bcl else (" u-veloc.", "  u-veloc.")
            v = (" v-b.vel.", "  v-b.vel.") if bcl else (" v-veloc.", "  v-veloc.")
            self.panel(self.title(k, kin, *u), "u-vel  = ")
            self.panel(self.title(k, kin, *v), "v-vel  = ")
            self.panel(self.title(k, kin, *spd), "speed  = ")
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
            self.panel(self.title(k, kin, " w.veloc ", "  w.veloc "), None, None,
                       centre=("wvelqq", held["wvelqq"], " cm/day") if first else None)
        if first and held["wvelqq"] != -99.0:
            n, held["infqq"] = self.read("infqq")
            self.echo(n, held["infqq"], " m")
        if held["infqq"] >= 0:
            self.panel(self.title(k, kin, "  i.depth", "   i.depth"), None, None,
                       centre=("infqq", held["infqq"], " m") if first else None)
        maps = [("thkqq", " m", ("  thknss ", "   thknss "), " m"),
                ("temqq", " deg", ("  temp   ", "   temp   "), " deg"),
                ("salqq", " psu", (" salinity", "  salinity"), " psu"),
                ("tthqq", " sig", (" density ", "  density "), "kg/m^3")]
        for name, unit, words, cunit in maps:
            self.scalar(name, name, unit, self.title(k, kin, *words), cunit, first, held)
        for ktr, (t, f, u, nm) in enumerate(self.tracers, 1):
            title = ("sig=%5.2f " % f32(self.thetas[k - 1]) if kin > 0 else "layer=%02d  " % k) + t[:8].ljust(8)
            units = u[:8].rstrip()
            f8 = f[:8].ljust(8)
            formats = [('("ci ",' + f8 + ',1x,"' + units + '")').rstrip(), ("(" + f8 + '," to",' + f8 + ")").rstrip()]
            self.scalar("trcqq%d" % ktr, "trcqq", units, title, units, first, held, formats)
        self.scalar("sfnqq", "sfnqq", " sv", self.title(k, kin, "   strmf ", "    strmf "), " ", first, held)

    def scalar(self, key, name, unit, title, cunit, first, held, after=()):
        if first:
            n, held[key] = self.read(name)
            self.echo(n, held[key], unit)
        v = held[key]
        if v < 0:
            return
        self.panel(title, None, None, centre=(name, v, cunit) if first else None, after=after)

    def end(self):
        """The end without sections: the last frame finished."""
        if self.nquad > 0:
            self.frame()
        self.nquad = 0
