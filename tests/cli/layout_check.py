"""Whether every text of a picture can be read, from the texts, mappings
and colour-bar boxes a test driver records (in fractional frame
coordinates, in drawing order): every text lies inside the frame, no text
but a bar's own labels overlaps a colour bar's box, and nothing that a
panel draws (its texts, its bar) lies under a panel drawn after it."""

CELL = 16.0 / 1024.0  # PCLOQU's character advance per unit of |size|
TOL = 1e-3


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
    ramp is mapped (window 1..35 by 1..2, or 1..2 by 1..35) are bar labels."""
    panels = []
    bar_mapped = False
    with open(path) as f:
        for line in f:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind in ("bar", "panel"):
                box = [float(v) for v in rest.split()] if kind == "bar" else None
                panels.append({"viewport": None, "bar": box, "texts": [], "bar_labels": []})
                bar_mapped = False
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
    return out
