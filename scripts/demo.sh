#!/usr/bin/env bash
# The main job: set up, build, convert the bundled sample film headless in
# both modes, then decode the streams back into pictures and sound, and say
# where everything went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
out="${1:-out}"
for mode in attr 16; do
  dir="$out/$mode"
  echo
  echo "== converting the sample film in $([ $mode = attr ] && echo "attribute mode (bright auto)" || echo "16-colour mode") into $dir"
  build/bin/zxreel-convert -C "$dir" --mode "$mode" --bright auto --window 0,31,0,23
  echo "-- decoding $dir as the player will show it"
  build/bin/zxreel-play -C "$dir"
done
echo
echo "Done. Animated previews: $out/attr/decoded.gif and $out/16/decoded.gif"
echo "(contact sheets decoded-sheet.png, sound decoded.wav, streams bytes/attrs/stands beside them)"
