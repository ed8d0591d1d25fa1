"""Metafile pictures for the program tests: the picture count of a
metafile, and the pictures rendered through ctrans and Ghostscript."""
import os
import subprocess


def frames(cwd, name="gmeta"):
    """The number of pictures in the metafile."""
    out = subprocess.run(["ncgmstat", "-c", name], cwd=cwd, capture_output=True, text=True).stdout
    return int(out.split()[0])


def render_pages(cwd, device="ppmraw", ext="ppm", name="gmeta", dpi=60):
    """Renders every picture of the metafile at dpi; the file names, in order."""
    with open(os.path.join(cwd, "f.ps"), "wb") as f:
        subprocess.run(["ctrans", "-d", "ps.color", name], cwd=cwd, stdout=f, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=" + device, "-r%d" % dpi, "-sOutputFile=f-%02d." + ext,
                    "f.ps"], cwd=cwd, check=True, capture_output=True)
    return sorted(n for n in os.listdir(cwd) if n.startswith("f-") and n.endswith("." + ext))


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM file."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6", fields[0]
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def check_section_frame(test, path, land_colour):
    """A rendered frame of two section panels of a basin: the ground fills
    the land at both ends of the section (none in the middle), and a colour
    bar left of the panels holds red above blue."""
    w, h, pix = read_ppm(path)

    def at(x, y):
        o = 3 * (y * w + x)
        return tuple(pix[o:o + 3])

    land = [(x, y) for y in range(h) for x in range(w) if all(abs(a - b) <= 3 for a, b in zip(at(x, y), land_colour))]
    test.assertGreater(len(land), 100)
    xs = sorted({x for x, _ in land})
    test.assertLess(xs[0], w * 0.3)
    test.assertGreater(xs[-1], w * 0.7)
    test.assertFalse(any(w * 0.4 < x < w * 0.6 for x in xs))
    found = False
    for x in range(w // 4):
        col = [at(x, y) for y in range(h)]
        red = [y for y, c in enumerate(col) if c[0] > 200 and c[1] < 80 and c[2] < 80]
        blue = [y for y, c in enumerate(col) if c[2] > 200 and c[0] < 80 and c[1] < 80]
        if red and blue and min(red) < min(blue):
            found = True
            break
    test.assertTrue(found)


def section_panels(test, cwd, log, title):
    """The section panels whose title begins with title, in log order: for
    each, its log lines and the rows (from the top) of its rendered panel
    where the middle of the section holds the blue-white-red palette's red
    and its blue (land, lines and white left out). A two-panel frame: the
    first panel after a frame advance is the upper one."""
    pages = render_pages(cwd)
    panels, frame, upper = [], 0, True
    for n, line in enumerate(log):
        if line.startswith(" frame advance no."):
            frame, upper = frame + 1, True
        elif line.startswith(" cross section: "):
            if line.startswith(" cross section: " + title):
                end = next((m for m in range(n + 1, len(log)) if log[m].startswith((" cross section: ",
                                                                                     " frame advance no."))),
                           len(log))
                panels.append((log[n:end], frame, upper))
            upper = False
    out = []
    for lines, frame, upper in panels:
        w, h, pix = read_ppm(os.path.join(cwd, pages[frame]))
        # The plot square spans the page's width, centred; the panel's
        # viewport 0.5001..0.9201 (upper) or 0.0001..0.4201 (lower).
        vb, vt = (0.5001, 0.9201) if upper else (0.0001, 0.4201)
        top = (h - w) / 2.0
        y0, y1 = int(top + w * (1.0 - vt)) + 2, int(top + w * (1.0 - vb)) - 2
        red, blue = [], []
        for y in range(y0, y1):
            row = [tuple(pix[3 * (y * w + x):3 * (y * w + x) + 3]) for x in range(int(0.35 * w), int(0.65 * w))]
            if any(r == 255 and g == b and g < 250 for r, g, b in row):
                red.append(y)
            if any(b == 255 and r == g and r < 250 for r, g, b in row):
                blue.append(y)
        out.append((lines, red, blue))
    test.assertTrue(out, "no panel " + title)
    return out


def check_section_fill(test, cwd, log, title, constant, lines_hold=()):
    """Every section panel titled title (at least one): drawn as a constant
    field (its warning, no fill) when constant, else its fill red at the top
    of the section and blue at its bottom, its log holding lines_hold."""
    warning = "warning - xsecij: field is constant, no colour fill and no contour lines"
    for lines, red, blue in section_panels(test, cwd, log, title):
        test.assertEqual(warning in lines, constant, lines)
        if constant:
            test.assertEqual((red, blue), ([], []))
            continue
        for line in lines_hold:
            test.assertIn(line, lines)
        test.assertTrue(red and blue, lines)
        test.assertLess(min(red), min(blue))
        test.assertLess(max(red), max(blue))
