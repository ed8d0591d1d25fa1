#!/usr/bin/env bash
# Writes the bundled synthetic example into example/out, runs the archive
# plot program on it (metafile workstation) and renders every frame to PNG;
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
CROSS_LABEL=NONE "$build/plot/quormproc_meta" < quormproc.deck > quormproc.log
ctrans -d ps.color gmeta > frames.ps 2>/dev/null
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r80 -sOutputFile=frame-%02d.png frames.ps
echo "example: $(ls frame-*.png | wc -l) frames in $out (frame-NN.png; log in quormproc.log)"

cell=$out/cell
mkdir -p "$cell"
python3 "$here/tools/example.py" cell "$cell"
cd "$cell"
OVERLAY=CONTOUR TRACKS=track.txt NCARG_GKS_PS=tileplot.ps "$build/plot/tileplot" < tileplot.deck > tileplot.log
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r80 -sOutputFile=page-%02d.png tileplot.ps
echo "example: $(ls page-*.png | wc -l) cell plot pages in $cell (page-NN.png; log in tileplot.log)"
