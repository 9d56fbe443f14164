#!/usr/bin/env bash
# The main job: set up, build, then convert the bundled sample film headless
# in both modes and say where the streams and previews went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
out="${1:-out}"
echo
echo "== attribute mode (bright auto) -> $out/attr"
build/bin/zxreel-convert -C "$out/attr" --mode attr --bright auto --window 0,31,0,23
echo
echo "== 16-colour mode -> $out/16col"
build/bin/zxreel-convert -C "$out/16col" --mode 16 --window 0,31,0,23
