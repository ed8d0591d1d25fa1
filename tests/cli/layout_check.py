"""Whether every text of a picture can be read, from the texts, mappings
and colour-bar boxes a test driver records (in fractional frame
coordinates, in drawing order): every text lies inside the frame, no text
but a bar's own labels overlaps a colour bar's box, and nothing that a
panel draws (its texts, its bar) lies under a panel drawn after it, and no line drawn after a contour label
through its box. From a
record with the laid-out boxes and frames (record_lines.h), frame by
frame: also no text over another text or over another panel's box, no text
under a background box drawn after it, no text (a bar's labels among them)
smaller than the layouts' smallest labels, no labels stacked in a column
(row labels, the legend's) that touch, no range line whose ends read alike
on a field that is not constant, no bar over another bar or another
panel's box, and every pass of a map (every
mapping a panel sets) in its panel's box, one box size a frame. From such
a record, also: no interval line cut or not reading as its interval, and no
arrow legend's box nearer than LEGEND_CLEAR to the ink of a text drawn
before it."""

import math
import os
import re

CELL = 16.0 / 1024.0  # PCLOQU's character advance per unit of |size|
TOL = 1e-3
LEAST = 0.36 * CELL  # the height of the smallest labels the layouts draw


def text_box(fx, fy, size, angle, centre, text):
    """Frame extent (x0, x1, y0, y1) of the characters of a PCLOQU text,
    blanks at either end left out; None for an all-blank text."""
    body = text.strip(" ")
    if not body:
        return None
    c = abs(size) * CELL
    first = len(text) - len(text.lstrip(" "))
    last = len(text.rstrip(" "))
    start = -0.5 * (centre + 1.0) * len(text) * c
    # A glyph leaves about a tenth of its cell free on either side.
    a0, a1 = start + (first + 0.1) * c, start + (last - 0.1) * c
    if angle == 0.0:
        return fx + a0, fx + a1, fy - 0.5 * c, fy + 0.5 * c
    assert angle == -90.0, angle
    return fx - 0.5 * c, fx + 0.5 * c, fy - a1, fy - a0


def overlap(a, b, tol=TOL):
    """Whether two boxes (x0, x1, y0, y1) share more than a sliver."""
    return a[0] < b[1] - tol and b[0] < a[1] - tol and a[2] < b[3] - tol and b[2] < a[3] - tol


def read_panels(path):
    """The record of the map or section test driver as panels in drawing
    order: each a dict of its viewport (the mapping it leaves), its bar
    box (or None), its texts (box, text) and its bar's labels (box, text).
    A record line "bar XA XB YA YB" starts a panel and gives its bar box;
    "panel" starts a panel without one. Texts drawn while a colour bar's
    ramp is mapped (window 1..35 by 1..2, or 1..2 by 1..35) are bar labels.
    "label" (a contour label's box) and "line" (a line drawn) records keep
    their order in the panel's "drawn" list as ("label" | "line", points)."""
    panels = []
    bar_mapped = False
    with open(path) as f:
        for line in f:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind in ("bar", "panel"):
                box = [float(v) for v in rest.split()] if kind == "bar" else None
                panels.append({"viewport": None, "bar": box, "texts": [], "bar_labels": [], "drawn": []})
                bar_mapped = False
            elif kind in ("label", "line"):
                v = [float(x) for x in rest.split()[1:]]
                panels[-1]["drawn"].append((kind, list(zip(v[0::2], v[1::2]))))
            elif kind == "set":
                v = [float(x) for x in rest.split()]
                panels[-1]["viewport"] = v[:4]
                bar_mapped = len(v) == 8 and v[4] == 1.0 and v[6] == 1.0 and (v[5], v[7]) in ((35.0, 2.0), (2.0, 35.0))
            elif kind == "text":
                head, text = rest.split("|", 1)
                fx, fy, size, angle, centre = (float(x) for x in head.split())
                text = text[:-1]
                box = text_box(fx, fy, size, angle, centre, text)
                if box is not None:
                    panels[-1]["bar_labels" if bar_mapped else "texts"].append((box, text))
    return panels


def as_box(v):
    """A viewport or bar (left, right, bottom, top) as a box."""
    return v[0], v[1], v[2], v[3]


def inside(poly, x, y):
    """Whether the point lies inside the polygon (a list of (x, y))."""
    n, k, j = False, 0, len(poly) - 1
    for k in range(len(poly)):
        (xi, yi), (xj, yj) = poly[k], poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            n = not n
        j = k
    return n


def lines_over_labels(drawn):
    """The lines of a drawn list that pass through a contour label's box
    drawn before them (the box shrunk by a tenth about its centre, so that
    a line broken at its edge does not count), looked at in steps of a
    thousandth of the frame: (label box extent, point) pairs."""
    out, boxes = [], []
    for kind, pts in drawn:
        if kind == "label":
            cx = sum(p[0] for p in pts) / len(pts)
            cy = sum(p[1] for p in pts) / len(pts)
            boxes.append([(cx + 0.9 * (x - cx), cy + 0.9 * (y - cy)) for x, y in pts])
            continue
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            steps = 1 + int(1000 * max(abs(x1 - x0), abs(y1 - y0)))
            for s in range(steps + 1):
                x, y = x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps
                hit = next((b for b in boxes if inside(b, x, y)), None)
                if hit:
                    ext = (min(p[0] for p in hit), max(p[0] for p in hit), min(p[1] for p in hit),
                           max(p[1] for p in hit))
                    out.append((ext, (round(x, 4), round(y, 4))))
                    break
    return out


def problems(panels, bar_under_panel=False):
    """Everything that cannot be read, as (what, detail) pairs.
    bar_under_panel: the panel is drawn after its own bar (sections), so its
    bar and the bar's labels keep off it too."""
    out = []
    bars = [as_box(p["bar"]) for p in panels if p["bar"] is not None]
    for k, p in enumerate(panels):
        every = p["texts"] + p["bar_labels"]
        for box, text in every:
            if not (box[0] >= -TOL and box[1] <= 1 + TOL and box[2] >= -TOL and box[3] <= 1 + TOL):
                out.append(("text leaves the frame", (text, box)))
        for box, text in p["texts"]:
            for b in bars:
                if overlap(box, b):
                    out.append(("text over a colour bar", (text, box, b)))
        later = [as_box(q["viewport"]) for q in panels[k + 1:] if q["viewport"] is not None]
        if bar_under_panel and p["viewport"] is not None:
            later.append(as_box(p["viewport"]))
            own = later[-1]
        else:
            own = None
        for v in later:
            for box, text in every:
                if own is v and (box, text) in p["texts"]:
                    continue  # a panel's own texts are drawn over it
                if overlap(box, v):
                    out.append(("text under a later panel", (text, box, v)))
            if p["bar"] is not None and overlap(as_box(p["bar"]), v):
                out.append(("colour bar under a later panel", (p["bar"], v)))
        for hit in lines_over_labels(p.get("drawn", [])):
            out.append(("a line over a contour label", hit))
    return out


def read_frames(path):
    """The record of a program run as frames, each a list of panels in
    drawing order: its box ("mark panel": every pass of a map marks one),
    its bar box ("mark bar"), the viewports of its map mappings, its texts
    and its bar's labels (box, text; their sizes in "bar_sizes" as (size,
    text)), and what it drew in order ("drawn":
    ("text", box, text) and ("cover", box) for a background box, its bar's
    or one under a label block or legend, and ("range", (amn, amx,
    constant)) for the field's range that the range line drawn next shows,
    constant 1 where the map is drawn as a constant field). Texts before a frame's first
    panel (a section frame) form a panel without a box."""
    frames, panels, bar_mapped = [], [], False
    def new_panel(box):
        panels.append({"box": box, "bar": None, "sets": [], "texts": [], "bar_labels": [], "bar_sizes": [],
                       "aligned": [], "drawn": []})
    with open(path) as f:
        for line in f:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "frame":
                frames.append(panels); panels = []; bar_mapped = False
            elif kind == "mark":
                what, *v = rest.split()
                v = [float(x) for x in v]
                if what == "panel":
                    new_panel(v); bar_mapped = False
                elif what == "bar" and panels:
                    panels[-1]["bar"] = v
                    panels[-1]["drawn"].append(("cover", v))
                elif what == "cover" and panels:
                    panels[-1]["drawn"].append(("cover", v))
                elif what == "range" and panels:
                    panels[-1]["drawn"].append(("range", v[:3]))
            elif kind == "set":
                v = [float(x) for x in rest.split()]
                bar_mapped = v[4] == 1.0 and v[6] == 1.0 and (v[5], v[7]) in ((35.0, 2.0), (2.0, 35.0))
                if panels and not bar_mapped and (v[4], v[5], v[6], v[7]) != (0.0, 1.0, 0.0, 1.0):
                    panels[-1]["sets"].append(v[:4])
            elif kind == "text":
                head, text = rest.split("|", 1)
                fx, fy, size, angle, centre = (float(x) for x in head.split())
                box = text_box(fx, fy, size, angle, centre, text[:-1])
                if box is None:
                    continue
                if not panels:
                    new_panel(None)
                panels[-1]["bar_labels" if bar_mapped else "texts"].append((box, text[:-1]))
                if bar_mapped:
                    panels[-1]["bar_sizes"].append((abs(size), text[:-1]))
                elif angle == 0.0 and abs(centre) == 1.0:
                    panels[-1]["aligned"].append((box, text[:-1]))
                panels[-1]["drawn"].append(("text", box, text[:-1]))
    if panels:
        frames.append(panels)
    return frames

def lines_meet(a, b):
    """Whether two texts side by side in x stand closer in y than the pitch
    at which lines read apart: a cell of glyph (the box's height), the
    strokes' own width of about 0.001 of the frame, and a fifth of a cell."""
    if not (a[0] < b[1] - TOL and b[0] < a[1] - TOL):
        return False
    ha, hb = a[3] - a[2], b[3] - b[2]
    if abs(ha - hb) > 1e-6 or ha > a[1] - a[0] and hb > b[1] - b[0]:
        return False  # only lines of one size along x: a block's or a column's
    pitch = 1.2 * ha + 0.001
    return abs(0.5 * (a[2] + a[3]) - 0.5 * (b[2] + b[3])) < pitch - 1e-5


RANGE = re.compile(r"^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s+to\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*$")


def range_lines(drawn):
    """The range lines of a panel's drawn list: each the first text "A to
    B" after a "range" record, with the record's (amn, amx)."""
    out, pending = [], None
    for d in drawn:
        if d[0] == "range":
            pending = d[1]
        elif d[0] == "text" and pending is not None and RANGE.match(d[2]):
            out.append((d[2], pending))
            pending = None
    return out


def alike_ends(text):
    """Whether the two ends of a range line "A to B" read as one number."""
    m = RANGE.match(text)
    return bool(m) and float(m.group(1)) == float(m.group(2))


def labels_touch(a, b):
    """Whether two texts of one size stacked in one column (sharing some of
    x) leave less than a third of their height and a stroke (0.001 of the
    frame) between their cells."""
    if not (a[0] < b[1] - TOL and b[0] < a[1] - TOL):
        return False
    ha, hb = a[3] - a[2], b[3] - b[2]
    if abs(ha - hb) > 1e-6:
        return False
    apart = abs(0.5 * (a[2] + a[3]) - 0.5 * (b[2] + b[3]))
    return ha + 1e-5 < apart < (4.0 / 3.0) * ha + 0.001 - 1e-5


def same(a, b, tol=1e-4):
    """Whether two boxes are the same (to the record's rounding)."""
    return all(abs(x - y) <= tol for x, y in zip(a, b))

def frame_problems(panels):
    """Everything that cannot be read in one frame of read_frames, as
    (what, detail...) tuples."""
    out = []
    texts = [(k, b, t) for k, p in enumerate(panels) for b, t in p["texts"] + p["bar_labels"]]
    for k, b, t in texts:
        if not (b[0] >= -TOL and b[1] <= 1 + TOL and b[2] >= -TOL and b[3] <= 1 + TOL):
            out.append(("text leaves the frame", t, b))
    for n, (k, b, t) in enumerate(texts):
        for k2, b2, t2 in texts[n + 1:]:
            if overlap(b, b2):
                out.append(("text over text", t, t2))
            elif lines_meet(b, b2):
                out.append(("lines that meet", t, t2))
    bars = [(k, p["bar"]) for k, p in enumerate(panels) if p["bar"]]
    for k, p in enumerate(panels):
        for b, t in p["texts"]:
            for k2, bar in bars:
                if overlap(b, bar):
                    out.append(("text over a colour bar", t, bar))
        for b, t in p["bar_labels"]:
            for k2, bar in bars:
                if k2 != k and overlap(b, bar):
                    out.append(("text over a colour bar", t, bar))
    boxes = [(k, p["box"]) for k, p in enumerate(panels) if p["box"]]
    for k, p in enumerate(panels):
        own = p["box"]
        for k2, box in boxes:
            if own is not None and same(box, own):
                continue
            for b, t in p["texts"] + p["bar_labels"]:
                if overlap(b, box):
                    out.append(("text over another panel's box", t, box))
            if p["bar"] and overlap(p["bar"], box):
                out.append(("bar over another panel's box", p["bar"], box))
    for n, (k, a) in enumerate(bars):
        for k2, b in bars[n + 1:]:
            if overlap(a, b):
                out.append(("bar over bar", a, b))
    # Texts are drawn no smaller than the smallest labels of the layouts
    # (size 0.36); a bar's labels, upright or turned, by their size.
    for p in panels:
        for b, t in p["texts"]:
            if b[3] - b[2] < LEAST - 1e-5:
                out.append(("text too small to read", t, b[3] - b[2]))
        for size, t in p["bar_sizes"]:
            if size < LEAST / CELL - 1e-4:
                out.append(("text too small to read", t, size))
    # A background box drawn after a text hides it.
    drawn = [d for p in panels for d in p["drawn"]]
    for n, d in enumerate(drawn):
        if d[0] != "text":
            continue
        for e in drawn[n + 1:]:
            if e[0] == "cover" and overlap(d[1], e[1]):
                out.append(("text under a box drawn after it", d[2], e[1]))
    # A range line reads as its field: where the field is not constant
    # (nor drawn as a constant one), its two ends read as different numbers.
    for p in panels:
        for what, (amn, amx, constant) in range_lines(p["drawn"]):
            if alike_ends(what) and math.isfinite(amn) and math.isfinite(amx) and amn < amx and not constant:
                out.append(("a range line whose ends read alike on a field that is not constant", what, amn, amx))
    # Labels of one size stacked in a column, aligned at one end (a map's
    # row labels, the arrow legend's), keep a third of their height and a
    # stroke clear between them.
    for p in panels:
        for n, (b, t) in enumerate(p["aligned"]):
            for b2, t2 in p["aligned"][n + 1:]:
                if labels_touch(b, b2):
                    out.append(("labels touching", t, t2))
    # One size to the record's rounding (its boxes have five decimals).
    sizes = [(p["box"][1] - p["box"][0], p["box"][3] - p["box"][2]) for p in panels if p["box"]]
    if any(abs(w - sizes[0][0]) > 2e-4 or abs(h - sizes[0][1]) > 2e-4 for w, h in sizes):
        out.append(("a frame of more than one panel size", sorted(set(sizes))))
    for p in panels:
        for v in p["sets"]:
            if p["box"] and not same(v, p["box"]):
                out.append(("a map pass outside its box", v, p["box"]))
    return out


def sanitized(build):
    """Whether the build directory is the sanitizer build (its tables run
    fewer cases)."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            return "SANITIZE:BOOL=ON" in f.read()
    except OSError:
        return False


# ---------------------------------------------------------------- the keys
# Whether a colour bar's key reads as its values, from the same record of a
# program run: its ramps (the mappings a bar sets over 1..2 by 1..35 or
# 1..35 by 1..2), its box, its labels, the maps' boxes and every text, in
# drawing order.

def read_keys(path):
    """The record as frames, each a dict: "panels" (map boxes, one per
    map), "texts" (every text in drawing order: dict of box, text, size,
    angle, the panel it was drawn on (index), the bar it labels (index or
    None) and whether it came before the panel's bar or label block), and
    "bars" (dicts of box, ramp, panel index and the key's range: (qlo,
    qhi) where the record holds it ("mark key"), else None)."""
    frames = []
    def new():
        return {"panels": [], "texts": [], "bars": []}
    fr, bar_mapped, after = new(), False, False
    with open(path) as f:
        for line in f:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "frame":
                frames.append(fr); fr, bar_mapped = new(), False
            elif kind == "mark":
                what, *v = rest.split()
                v = [float(x) for x in v]
                if what == "panel":
                    if not fr["panels"] or fr["panels"][-1] != v:
                        fr["panels"].append(v)
                    after = False
                elif what == "bar":
                    fr["bars"].append({"box": v, "ramp": None, "panel": len(fr["panels"]) - 1, "range": None})
                    after = True
                elif what == "key" and fr["bars"]:
                    fr["bars"][-1]["range"] = v[:2]
                elif what == "cover":
                    after = True
            elif kind == "set":
                v = [float(x) for x in rest.split()]
                bar_mapped = v[4] == 1.0 and v[6] == 1.0 and (v[5], v[7]) in ((35.0, 2.0), (2.0, 35.0))
                if bar_mapped and fr["bars"]:
                    fr["bars"][-1]["ramp"] = v[:4]
            elif kind == "text":
                head, text = rest.split("|", 1)
                fx, fy, size, angle, centre = (float(x) for x in head.split())
                text = text[:-1]
                box = text_box(fx, fy, size, angle, centre, text)
                if box is None:
                    continue
                fr["texts"].append({"box": box, "text": text, "size": abs(size), "angle": angle,
                                    "panel": len(fr["panels"]) - 1, "after": after,
                                    "bar": len(fr["bars"]) - 1 if bar_mapped else None})
    if fr["panels"] or fr["texts"]:
        frames.append(fr)
    return frames


def edges(box):
    """The four sides of a box as segments: ("x", X, lo, hi) for an upright
    side at X from lo to hi, ("y", Y, lo, hi) for a flat one."""
    x0, x1, y0, y1 = box[:4]
    return [("x", x0, y0, y1), ("x", x1, y0, y1), ("y", y0, x0, x1), ("y", y1, x0, x1)]


def first_ink(t):
    """Where a text's first character's cell starts (its ink, for a minus
    sign drawn to its cell's edge), along the way it reads: the frame x of
    an upright text, the frame y of one reading down."""
    c = t["size"] * CELL
    return t["box"][0] - 0.1 * c if t["angle"] == 0.0 else t["box"][3] + 0.1 * c


def minus_without_gap(fr, gap=0.3):
    """Texts that start with a minus sign with less than gap cells of clear
    space before it to a line (a map's border, a bar's outline, a ramp's
    edge), or a line across the sign itself: it would read as a tick."""
    out = []
    lines = [e for p in fr["panels"] for e in edges(p)]
    for b in fr["bars"]:
        lines += edges(b["box"])
        if b["ramp"]:
            lines += edges(b["ramp"])
    for t in fr["texts"]:
        if not t["text"].strip().startswith("-"):
            continue
        c, at, (x0, x1, y0, y1) = t["size"] * CELL, first_ink(t), t["box"]
        for way, v, lo, hi in lines:
            if t["angle"] == 0.0 and way == "x" and lo < y1 - TOL and hi > y0 + TOL and at - gap * c + 1e-5 < v < at + c:
                out.append(("a minus with no gap before it", t["text"], v))
                break
            if t["angle"] != 0.0 and way == "y" and lo < x1 - TOL and hi > x0 + TOL and at - c < v < at + gap * c - 1e-5:
                out.append(("a minus with no gap before it", t["text"], v))
                break
    return out


def crosses(t, seg, shrink=0.1):
    """Whether a segment passes through a text's ink: its box (shrunk by a
    tenth of a cell on every side), a leading minus sign out to its cell's
    edge."""
    c = t["size"] * CELL * shrink
    x0, x1, y0, y1 = t["box"][0] + c, t["box"][1] - c, t["box"][2] + c, t["box"][3] - c
    if t["text"].strip().startswith("-"):
        if t["angle"] == 0.0:
            x0 = first_ink(t) + 0.5 * c
        else:
            y1 = first_ink(t) - 0.5 * c
    way, v, lo, hi = seg
    if way == "x":
        return x0 < v < x1 and lo < y1 and hi > y0
    return y0 < v < y1 and lo < x1 and hi > x0


def texts_under_later_lines(fr):
    """Texts crossed by a line drawn after them: a bar's labels by its
    ramp's outline (drawn after them), a map's own texts (title, row and
    column labels) by its border (drawn after them, before its bar and its
    label block)."""
    out = []
    for t in fr["texts"]:
        later = []
        if t["bar"] is not None and fr["bars"][t["bar"]]["ramp"]:
            later += edges(fr["bars"][t["bar"]]["ramp"])
        elif t["bar"] is None and not t["after"] and t["panel"] >= 0:
            later += edges(fr["panels"][t["panel"]])
        for seg in later:
            if crosses(t, seg):
                out.append(("a text crossed by a line drawn after it", t["text"], seg))
                break
    return out


def labels_beyond_box(fr, tol=2e-5, after=0.2):
    """Bar labels that reach out of their bar's box (its outline crosses
    or touches them), or whose last character's cell ends closer to the
    box's far side (right of an upright label, below one reading down)
    than after cells: a digit's strokes reach its cell's end, which lies a
    tenth of a cell beyond the text's box."""
    out = []
    for t in fr["texts"]:
        if t["bar"] is None:
            continue
        x0, x1, y0, y1 = fr["bars"][t["bar"]]["box"]
        b, c = t["box"], t["size"] * CELL
        if b[0] < x0 - tol or b[1] > x1 + tol or b[2] < y0 - tol or b[3] > y1 + tol:
            out.append(("a label beyond its box", t["text"], b, (x0, x1, y0, y1)))
        elif (b[1] + (0.1 + after) * c > x1 + tol) if t["angle"] == 0.0 else (b[2] - (0.1 + after) * c < y0 - tol):
            out.append(("a label against its box's outline", t["text"], b, (x0, x1, y0, y1)))
    return out


def narrow_ramps(fr, spare=0.005):
    """Ramps narrower across than their labels' height (a colour cannot be
    told from a hairline) where the box has the room: a bar beside or
    below its map whose box, with the free room beyond its far side (to the
    next map, text or the frame's edge), would hold a ramp of that height
    with its labels beside it."""
    out = []
    for k, b in enumerate(fr["bars"]):
        box, ramp = b["box"], b["ramp"]
        labels = [t for t in fr["texts"] if t["bar"] == k]
        if not ramp or not labels or any(overlap(box, p, 0.0) for p in fr["panels"]):
            continue
        c = max(t["size"] for t in labels) * CELL
        upright = ramp[3] - ramp[2] > ramp[1] - ramp[0]
        others = [p for p in fr["panels"]] + [t["box"] for t in fr["texts"] if t["bar"] != k]
        if upright:
            across, far = ramp[1] - ramp[0], box[1]
            free = min([1.0] + [o[0] for o in others if o[0] >= far - 1e-5 and o[2] < box[3] and o[3] > box[2]])
            need = ramp[0] + c + (max(t["box"][1] for t in labels) - ramp[1]) + spare
            room = need <= free
        else:
            across, far = ramp[3] - ramp[2], box[2]
            free = max([0.0] + [o[3] for o in others if o[3] <= far + 1e-5 and o[0] < box[1] and o[1] > box[0]])
            need = ramp[3] - c - (ramp[2] - min(t["box"][2] for t in labels)) - spare
            room = need >= free
        if room and across < 0.99 * c:
            out.append(("a ramp narrower than its labels' height", round(across, 5), round(c, 5)))
    return out


def key_problems(fr):
    """Everything about a frame's keys that does not read (a frame of
    read_keys)."""
    return minus_without_gap(fr) + texts_under_later_lines(fr) + labels_beyond_box(fr) + narrow_ramps(fr)


# ------------------------------------------------ labels and their levels
# A key's labels stand at the levels of their places along the ramp: read
# as numbers, each is its level (the digits a short label leaves out are
# zeros of it), they stand at even steps of the levels, and the first and
# the last stand at least half the ramp apart, so that the key tells the
# range of its colours.

def key_labels(fr, k):
    """The labels of bar k of a frame of read_keys that read as numbers,
    as (place along the ramp, value, text) by place, and the ramp's ends
    along it (None without a ramp)."""
    ramp = fr["bars"][k]["ramp"]
    if not ramp:
        return [], None
    upright = ramp[3] - ramp[2] > ramp[1] - ramp[0]
    out = []
    for t in fr["texts"]:
        v = label_value(t["text"]) if t["bar"] == k else None
        if v is not None:
            b = t["box"]
            out.append((0.5 * (b[2] + b[3]) if upright else 0.5 * (b[0] + b[1]), v, t["text"].strip()))
    return sorted(out), ((ramp[2], ramp[3]) if upright else (ramp[0], ramp[1]))


def labels_off_their_levels(fr, share=0.002):
    """Keys with a label that does not read as the level of its place:
    where the record holds the key's range, the level at the label's place
    along the ramp (qlo at its start, qhi at its end); with three labels or
    more, also the line through the first and the last label (levels lie on
    a line along the ramp). A label off by more than share of the key's
    range (of its labels' span: far more than the record's rounding of the
    places) reads as another value: "1.2e5" for 1.25e5 on a key of 0 to 1e6."""
    out = []
    for k, bar in enumerate(fr["bars"]):
        ls, ends = key_labels(fr, k)
        if not ls:
            continue
        wrong = []
        if bar["range"] is not None and ends[1] > ends[0]:
            lo, hi = bar["range"]
            for at, v, text in ls:
                level = lo + (at - ends[0]) / (ends[1] - ends[0]) * (hi - lo)
                if abs(v - level) > share * abs(hi - lo):
                    wrong.append((text, "%.6g" % level))
        if len(ls) >= 3 and ls[-1][0] > ls[0][0]:
            (a0, v0, _), (a1, v1, _) = ls[0], ls[-1]
            for at, v, text in ls[1:-1]:
                line = v0 + (at - a0) / (a1 - a0) * (v1 - v0)
                if abs(v - line) > share * abs(v1 - v0):
                    wrong.append((text, "%.6g" % line))
        if wrong:
            out.append(("a label that is not its level", [t for _, _, t in ls], wrong[0]))
    return out


def labels_at_uneven_steps(fr, share=0.01):
    """Keys whose labels do not stand at even steps of their levels (a
    label left out between two others): the values neighbours read as, in
    the order along the ramp, apart by steps that differ by more than share
    of the least of them."""
    out = []
    for k in range(len(fr["bars"])):
        ls, _ = key_labels(fr, k)
        steps = [b[1] - a[1] for a, b in zip(ls, ls[1:])]
        if len(steps) >= 2 and max(steps) - min(steps) > share * abs(min(steps, key=abs)):
            out.append(("labels of one key at uneven steps", [t for _, _, t in ls]))
    return out


def labels_short_of_ramp(fr, least=0.5):
    """Keys of two values or more whose first and last labels stand less
    than least of the ramp apart: such a key does not tell the range of its
    colours."""
    out = []
    for k in range(len(fr["bars"])):
        ls, ends = key_labels(fr, k)
        if len({v for _, v, _ in ls}) < 2:
            continue
        if ls[-1][0] - ls[0][0] < least * (ends[1] - ends[0]) - 1e-4:
            out.append(("a key whose labels span less than half its ramp", [t for _, _, t in ls],
                        round((ls[-1][0] - ls[0][0]) / (ends[1] - ends[0]), 3)))
    return out


def key_label_problems(fr):
    """The keys of a frame of read_keys whose labels do not read as their
    levels, at even steps and over half the ramp at least."""
    return labels_off_their_levels(fr) + labels_at_uneven_steps(fr) + labels_short_of_ramp(fr)


# ------------------------------------------------------- boxes over texts
# A glyph's strokes (about 0.001 of the frame wide) reach half their width
# past its cell; a box drawn after a text (a colour bar's, the background
# box of a label block or of the arrow legend) keeps clear of that ink, or
# it paints the text's edge over. The record's five decimals leave a
# rounding of up to 2e-5.
INK = 0.0005


def boxes_over_texts(panels):
    """Texts of a frame of read_frames whose ink a box drawn after them
    reaches (the bars and background boxes of every panel's drawn list, in
    drawing order), as (what, text, box) tuples: one for each text, the
    first box that reaches it."""
    out = []
    drawn = [d for p in panels for d in p["drawn"]]
    for n, d in enumerate(drawn):
        if d[0] != "text":
            continue
        b = d[1]
        ink = (b[0] - INK, b[1] + INK, b[2] - INK, b[3] + INK)
        for e in drawn[n + 1:]:
            if e[0] == "cover" and overlap(ink, e[1], -2e-5):
                out.append(("a box drawn over a text drawn before it", d[2], e[1]))
                break
    return out


# ------------------------------------------------------ what a frame shows
# What each key and each map of a frame show, to be held against the same
# deck drawn before a change: the values a colour key's labels read, and
# the share of a map that boxes drawn inside it (a bar's box, the white box
# under a label block or legend) cover.

def label_value(text):
    """The value a bar label reads (None for a text that reads as none)."""
    try:
        v = float(text.strip())
    except ValueError:
        return None
    return v if math.isfinite(v) else None


def key_values(fr):
    """The distinct values each colour key of a frame of read_keys shows,
    one sorted list a bar, in drawing order."""
    out = []
    for k in range(len(fr["bars"])):
        vs = {label_value(t["text"]) for t in fr["texts"] if t["bar"] == k}
        out.append(sorted(v for v in vs if v is not None))
    return out


def keys_without_values(fr, least=2):
    """Colour keys of a frame of read_keys that show fewer than least
    distinct values: a key no value can be read from."""
    return [("a colour key with fewer than two values", k, vs) for k, vs in enumerate(key_values(fr))
            if len(vs) < least]


def covered_area(boxes, area):
    """The area of the part of the box area (x0, x1, y0, y1) that the boxes
    cover, each counted once where they overlap."""
    cut = [(max(b[0], area[0]), min(b[1], area[1]), max(b[2], area[2]), min(b[3], area[3])) for b in boxes]
    cut = [b for b in cut if b[0] < b[1] and b[2] < b[3]]
    xs = sorted({x for b in cut for x in b[:2]})
    total = 0.0
    for x0, x1 in zip(xs, xs[1:]):
        spans = sorted((b[2], b[3]) for b in cut if b[0] <= x0 and b[1] >= x1)
        length, top = 0.0, -math.inf
        for lo, hi in spans:
            if hi > top:
                length += hi - max(lo, top)
                top = hi
        total += (x1 - x0) * length
    return total


def covered_shares(boxes):
    """The share of each map of a frame that the boxes drawn on it (bars
    and the covers under label blocks and legends) cover, one value a map
    in drawing order, to five decimals (boxes: frame_boxes of the frame)."""
    maps, bars, covers = boxes
    return shares_of(maps, [b for b, _ in bars] + covers)


def frame_boxes(panels):
    """A frame of read_frames as its maps (their boxes, one a map, in
    drawing order), its bars (box, the map it belongs to) and the other
    boxes drawn on it (covers under label blocks and legends)."""
    maps, bars, covers = [], [], []
    for p in panels:
        if p["box"] and not any(same(p["box"], m) for m in maps):
            maps.append(p["box"])
        own = next((k for k, m in enumerate(maps) if p["box"] and same(p["box"], m)), None)
        if p["bar"]:
            bars.append((p["bar"], own))
        covers += [d[1] for d in p["drawn"] if d[0] == "cover" and d[1] is not p["bar"]]
    return maps, bars, covers


def shares_of(maps, boxes):
    """The share of each map that the boxes cover, to five decimals."""
    return [round(covered_area(boxes, m) / ((m[1] - m[0]) * (m[3] - m[2])), 5) for m in maps]


def covered_beyond(shares, reference, tol=1e-4):
    """The maps (index, share, reference share) covered more than their
    reference share."""
    return [(k, s, r) for k, (s, r) in enumerate(zip(shares, reference)) if s > r + tol]


def values_lost(counts, reference):
    """The keys (index, values shown, reference) that show fewer values
    than their reference, or fewer than two."""
    return [(k, n, r) for k, (n, r) in enumerate(zip(counts, reference)) if n < r]


# ------------------------------------------------------ the interval line
# The interval line of a label block or of the label texts ("ci ", the
# interval, its units) reads as the interval the map was drawn with (the
# record's "interval" mark before the "range" mark): its number to three
# digits at least, its units whole.

# The units the programs' interval lines end in ("" for ice coverage).
UNITS = frozenset({"m", "cm", "cm/s", "cm/day", "cm^2/s^2", "Sv", "sv", "deg", "psu", "sig", "w/m^2", "mm/day",
                   "deg/day", "psu/day", ""})
INTERVAL = re.compile(r"^\s*ci\s+([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)(.*)$")
LINE = 24  # the length a cut line was cut to


def reads_to_three_digits(text, value):
    """Whether a number's text reads as value to three significant digits
    at least (0.0000000001 does not read as 1.164e-10, 1.16e-10 does)."""
    v = float(text)
    if value == 0.0 or not math.isfinite(value):
        return v == value or not math.isfinite(value)
    half = 0.5 * 10.0 ** (math.floor(math.log10(abs(value))) - 2)
    return abs(v - value) <= half * (1.0 + 1e-6)


def interval_problems(path, units=UNITS):
    """The interval lines of a record (each the first text "ci ..." after
    a "range" mark) that are cut (what follows the number is none of the
    units, or nothing on a line of the cut length) or whose number does not
    read to three digits as the interval of the "interval" mark before them
    (a record without one: the cut alone): (frame, what, text, interval)
    tuples, frames counted from 1."""
    out, frame, interval, pending = [], 1, None, False
    with open(path) as f:
        for line in f:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "frame":
                frame, interval, pending = frame + 1, None, False
            elif kind == "mark" and rest.startswith("interval "):
                interval = float(rest.split()[1])
            elif kind == "mark" and rest.startswith("range "):
                pending = True
            elif kind == "text" and pending:
                text = rest.split("|", 1)[1][:-1].rstrip()
                if not re.match(r"^\s*ci\s", text):
                    continue
                m = INTERVAL.match(text)
                unit = m.group(2).strip() if m else None
                if m is None or unit not in units or (unit == "" and len(text) >= LINE):
                    out.append((frame, "an interval line cut", text, interval))
                elif interval is not None and not reads_to_three_digits(m.group(1), interval):
                    out.append((frame, "an interval line that does not read as the interval", text, interval))
                interval, pending = None, False
    return out


# ------------------------------------------------------ the legend's box
# The arrow legend's background box, drawn after the texts around it,
# keeps LEGEND_CLEAR of their ink: as ctrans renders a metafile, digits
# and capitals reach a little past their cell, brackets further, the tails
# of g, j, p, q, y, Q and the comma below it, each stroke half its width
# beyond; at 100 dpi a box nearer than a pixel paints the glyphs' edge
# over.
LEGEND_CLEAR = 0.0015
LEGEND_LABEL = re.compile(r"^\s*\d+\.\d\d cm/s$")


def ink_of(box, text):
    """The ink of a text whose box (text_box) is box."""
    up = down = 0.54
    for c in text:
        if c in "[](){}|$_":
            up, down = max(up, 0.58), max(down, 0.58)
        if c in ",;Q":
            down = max(down, 0.65)
        if c in "gjpqy":
            down = max(down, 0.8)
    h, mid, stroke = box[3] - box[2], 0.5 * (box[2] + box[3]), INK
    return box[0] - stroke, box[1] + stroke, mid - down * h - stroke, mid + up * h + stroke


def legend_boxes(panels):
    """The arrow legends' boxes of a frame of read_frames, each with the
    index in the frame's drawn list: the boxes drawn before a legend label
    with no other box between them (the region name of an arrow map may be
    written between the legend's box and its labels)."""
    drawn = [d for p in panels for d in p["drawn"]]
    out = []
    for n, d in enumerate(drawn):
        if d[0] != "cover":
            continue
        for e in drawn[n + 1:]:
            if e[0] != "text":
                break
            if LEGEND_LABEL.match(e[2]):
                out.append((n, d[1]))
                break
    return out


def legend_over_ink(panels):
    """Texts of a frame of read_frames whose ink an arrow legend's box
    drawn after them comes nearer than LEGEND_CLEAR: (what, text, box)."""
    drawn = [d for p in panels for d in p["drawn"]]
    out = []
    for n, box in legend_boxes(panels):
        for d in drawn[:n]:
            if d[0] != "text":
                continue
            x0, x1, y0, y1 = ink_of(d[1], d[2])
            g = LEGEND_CLEAR - 2e-5  # the record's rounding
            if overlap((x0 - g, x1 + g, y0 - g, y1 + g), box, 0.0):
                out.append(("an arrow legend's box nearer a text's ink than %g" % LEGEND_CLEAR, d[2], box))
    return out
