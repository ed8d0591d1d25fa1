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
