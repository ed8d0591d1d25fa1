"""The arrow legend's white box paints over no pixel of the texts drawn
before it, as users see a metafile: rendered with ctrans -d ps.color and
Ghostscript at 100 dpi. The cases are layouts whose legend stands close
below or beside the longitude and latitude labels or a map's title: the
bundled example at one and two maps a frame, the five- and three-column
windows, nine maps a frame (the three-column window and the globe's band,
below its labels and above the next map's title), the 40-by-4 window and
four maps a frame with the bars inside the maps. Each frame with a legend is
rendered twice, as drawn and with every white fill left out, at several
places of the pixel grid (a fraction of a pixel apart, as pages of other
sizes and offsets place the frame); an ink pixel of a text near the legend
that the picture as drawn shows white is a pixel the box painted over."""
import os
import shutil
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

from build_paths import processors
from layout_check import legend_boxes, overlap, read_frames
from pictures import read_ppm
import test_layout_table as table

DPI = 100
# ctrans draws the square frame 510 points wide with its lower left corner
# at (50.375, 140.375) points on a letter page (its PostScript's units are
# an eighth of a point: 4080 to the frame, from 403 and 1123).
FRAME_X, FRAME_Y, FRAME_W, PAGE_H = 50.375, 140.375, 510.0, 792.0
# Shifts of the page (points, both ways) that put the frame at other places
# of the pixel grid: a pixel is 0.72 points at 100 dpi.
PHASES = (0.0, 0.12, 0.24, 0.36, 0.48, 0.60)
# Left out of the render without white fills: a fill in colour 0 draws
# nothing (ctrans sets a colour with "o" and fills with "f").
NO_WHITE = ("/nowhite false def\n/o {dup 0 eq /nowhite exch def ct exch get aload pop setrgbcolor} def\n"
            "/f {nowhite {newpath} {eofill} ifelse} def\n")
# (program, grid of the layout table, nperfr, locbar, loclab).
CASES = (("quormproc", "basin", 1, 10, 3), ("quormproc", "basin", 2, 10, 3),
         ("quormproc", "five columns", 2, 13, 2), ("quormproc", "five columns", 4, 20, 2),
         ("quormproc", "three columns", 2, 12, 2), ("tavikproc", "three columns", 1, 20, 2),
         ("tavikproc", "three columns", 9, 10, 4), ("quormproc", "globe band", 9, 12, 3),
         ("quormproc", "globe band", 9, 15, 1),
         ("quormproc", "four rows", 4, 20, 0), ("quormproc", "basin", 4, 20, 3),
         ("tavikproc", "basin", 4, 20, 2))
NEAR = 0.01  # texts this close to a legend's box are looked at


def grown(b, g):
    """A box grown by g on every side."""
    return b[0] - g, b[1] + g, b[2] - g, b[3] + g


def legends(panels):
    """The legends of a frame of read_frames: each its box and the texts
    drawn before it within NEAR of it (box, text) but those on a box of
    their own (a label block's lines: with the map's lines under them
    hidden, their pixels are left to the layout check)."""
    drawn = [d for p in panels for d in p["drawn"]]
    out = []
    for n, b in legend_boxes(panels):
        near = [(e[1], e[2]) for k, e in enumerate(drawn[:n]) if e[0] == "text" and
                overlap(e[1], grown(b, NEAR), 0.0) and
                not any(c[0] == "cover" and overlap(c[1], e[1], 0.0) for c in drawn[:k])]
        out.append((b, near))
    return out


def pixel_box(box, shift, grow):
    """A frame box (x0, x1, y0, y1) grown by grow (frame units) as pixel
    columns and rows (x0, x1, y0, y1), inclusive, on the page shifted by
    shift points (right and down)."""
    def px(fx):
        return (FRAME_X + fx * FRAME_W + shift) * DPI / 72.0

    def py(fy):
        return (PAGE_H - FRAME_Y - fy * FRAME_W + shift) * DPI / 72.0
    return (int(px(box[0] - grow)), int(px(box[1] + grow)), int(py(box[3] + grow)), int(py(box[2] - grow)))


def render(d, ps, pages, shift, tag):
    """The pages of a PostScript file at DPI on a letter page shifted by
    shift points: (width, height, pixels) a page, in the order asked."""
    out = os.path.join(d, tag + "-%d.ppm")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r%d" % DPI, "-sPAPERSIZE=letter",
                    "-dFIXEDMEDIA", "-sPageList=" + ",".join(str(p) for p in pages), "-sOutputFile=" + out,
                    "-c", "<</PageOffset [%g %g]>> setpagedevice" % (shift, shift), "-f", ps],
                   check=True, capture_output=True)
    return [read_ppm(out % (k + 1)) for k in range(len(pages))]


def painted_over(drawn, white, box, legend, shift):
    """The ink pixels of a text that the legend's box (legend) paints over:
    dark where white fills are left out, white in the picture as drawn, and
    in the legend's box; and the count of the text's ink pixels. The text's
    box (its glyphs' strokes run along its edges) and the legend's are grown
    by a pixel."""
    w, h, a = white
    _, _, b = drawn
    pixel = 72.0 / DPI / FRAME_W
    x0, x1, y0, y1 = pixel_box(box, shift, pixel)
    lx0, lx1, ly0, ly1 = pixel_box(legend, shift, pixel)
    ink, over = 0, []
    for y in range(max(y0, 0), min(y1, h - 1) + 1):
        for x in range(max(x0, 0), min(x1, w - 1) + 1):
            o = 3 * (y * w + x)
            if sum(a[o:o + 3]) >= 200:
                continue
            ink += 1
            if sum(b[o:o + 3]) > 700 and lx0 <= x <= lx1 and ly0 <= y <= ly1:
                over.append((x, y))
    return over, ink


def check_case(case):
    """Runs a case; its problems as (frame, text, phase, pixels) and the
    count of texts looked at."""
    d = tempfile.mkdtemp(prefix="legendpix")
    try:
        program, name = case[0], case[1]
        table.write_world(d, table.GRIDS[name][0])
        with open(os.path.join(d, "deck"), "w") as f:
            f.write("\n".join(table.deck(*case)) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("NCARG_GKS_OUTPUT", "FRAME_WORKERS", "TRACKS")}
        env.update(RECORD_FILE=os.path.join(d, "rec"), CROSS_LABEL="NONE")
        with open(os.path.join(d, "deck")) as f:
            r = subprocess.run([table.PROGRAMS[program]], stdin=f, cwd=d, env=env, capture_output=True, text=True,
                               timeout=600)
        if r.returncode != 0:
            return [(0, "run failed", r.stderr, 0)], 0
        found = {n + 1: legends(fr) for n, fr in enumerate(read_frames(os.path.join(d, "rec")))}
        found = {n: ls for n, ls in found.items() if ls}
        if not found:
            return [(0, "no legend drawn", None, 0)], 0
        ps = os.path.join(d, "f.ps")
        with open(ps, "wb") as f:
            subprocess.run(["ctrans", "-d", "ps.color", "gmeta"], cwd=d, stdout=f, stderr=subprocess.DEVNULL,
                           check=True)
        with open(ps) as f:
            text = f.read()
        if "/o {" not in text or "/f {eofill} def" not in text:
            return [(0, "ctrans's PostScript sets colours and fills otherwise", None, 0)], 0
        at = text.index("\n", text.index("/o {")) + 1
        ps_white = os.path.join(d, "white.ps")
        with open(ps_white, "w") as f:
            f.write(text[:at] + NO_WHITE + text[at:])
        pages = sorted(found)
        problems, looked = [], 0
        for shift in PHASES:
            drawn = render(d, ps, pages, shift, "drawn")
            white = render(d, ps_white, pages, shift, "white")
            for page, a, b in zip(pages, drawn, white):
                for box, near in found[page]:
                    for tb, t in near:
                        over, ink = painted_over(a, b, tb, box, shift)
                        looked += 1
                        if ink == 0:
                            problems.append((page, t, shift, "no ink found"))
                        elif over:
                            problems.append((page, t, shift, len(over)))
        return problems, looked
    finally:
        shutil.rmtree(d, ignore_errors=True)


class LegendPictures(unittest.TestCase):
    def test_the_legend_box_paints_over_no_text(self):
        with ThreadPoolExecutor(processors()) as pool:
            outcomes = list(pool.map(check_case, CASES))
        for case, (problems, looked) in zip(CASES, outcomes):
            with self.subTest(case=case):
                self.assertEqual(problems[:5], [])
                # Each case has texts near its legend to look at.
                self.assertGreater(looked, 0)


if __name__ == "__main__":
    unittest.main()
