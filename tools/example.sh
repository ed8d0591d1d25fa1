#!/usr/bin/env bash
# Writes the bundled synthetic example into example/out, runs both archive
# plot programs on it (metafile workstation) and renders every frame to PNG:
# quormproc into example/out, tavikproc (the older model) into example/out/tavik;
# then the cell plot example into example/out/cell (PostScript pages to PNG).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build=$here/$build ;; esac
out=$here/example/out
rm -rf "$out"
mkdir -p "$out"
python3 "$here/tools/example.py" "$out"
cd "$out"
"$build/plot/quormproc_meta" < quormproc.deck > quormproc.log
ctrans -d ps.color gmeta > frames.ps 2>/dev/null
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r80 -sOutputFile=frame-%02d.png frames.ps
# The README's pictures, at a size where every digit reads: a whole-frame
# map (frame 1), a frame of four maps (frame 2) and a section frame (the
# first after the maps).
pics=$here/doc/pictures
mkdir -p "$pics"
# ctrans draws the square frame 509.25 points wide with its lower left
# corner at (50.69, 140.69) points on the page; the pictures are cut to the
# frame.
small() {  # small PAGE FILE
  gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r110 -dFirstPage="$1" -dLastPage="$1" \
     -dDEVICEWIDTHPOINTS=509.25 -dDEVICEHEIGHTPOINTS=509.25 -dFIXEDMEDIA -sOutputFile="$pics/$2" \
     -c "<</PageOffset [-50.69 140.69]>> setpagedevice" -f frames.ps
}
small 1 example-one-map.png
small 2 example-four-maps.png
small 14 example-section.png
echo "example: $(ls frame-*.png | wc -l) frames in $out (frame-NN.png; log in quormproc.log)"
mkdir -p tavik
NCARG_GKS_OUTPUT=tavik/gmeta "$build/plot/tavikproc_meta" < tavikproc.deck > tavikproc.log
ctrans -d ps.color tavik/gmeta > tavik/frames.ps 2>/dev/null
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r80 -sOutputFile=tavik/frame-%02d.png tavik/frames.ps
echo "example: $(ls tavik/frame-*.png | wc -l) frames in $out/tavik (frame-NN.png; log in tavikproc.log)"

cell=$out/cell
mkdir -p "$cell"
python3 "$here/tools/example.py" cell "$cell"
cd "$cell"
OVERLAY=CONTOUR TRACKS=track.txt NCARG_GKS_PS=tileplot.ps "$build/plot/tileplot" < tileplot.deck > tileplot.log
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r80 -sOutputFile=page-%02d.png tileplot.ps
# The README's cell page: the first page.
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r90 -dFirstPage=1 -dLastPage=1 -sOutputFile="$pics/example-cell-page.png" tileplot.ps
echo "example: $(ls page-*.png | wc -l) cell plot pages in $cell (page-NN.png; log in tileplot.log)"
