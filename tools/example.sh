#!/usr/bin/env bash
# Writes the bundled synthetic example into example/out.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/example/out
mkdir -p "$out"
python3 "$here/tools/fixtures.py" example "$out"
echo "synthetic example data written to $out (no plot program is built yet)"
