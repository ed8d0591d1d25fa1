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
