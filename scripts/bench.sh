#!/usr/bin/env bash
# Speed and memory of the batch converter on a 1000-frame film, and the
# per-phase benchmarks.
#
#   scripts/bench.sh            build, convert the film in both modes, run the benchmarks
#   BENCH_PHASES=0 scripts/bench.sh   leave out the per-phase benchmarks
#
# Builds into build-perf/ (Release, no window, 2 jobs), makes the film in
# /tmp/zxreel-film1000/ once (the 100 frames of the sample film, linked to
# frame numbers 0..999, so that they stay in the page cache), converts it
# with a full-screen window in attribute mode (bright "auto") and in
# 16-colour mode RUNS times each (default 3), and prints for each run the
# converter's own frames per second (frames loaded, converted and written),
# the wall time of the whole process and its peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-perf}
runs=${RUNS:-3}
film=${BENCH_FILM_DIR:-/tmp/zxreel-film1000}
out=${BENCH_OUT_DIR:-/tmp/zxreel-bench-out}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZXREEL_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target zxreel-convert zxreel-sample zxreel_bench

if [ ! -f "$film/film0999.bmp" ]; then
  echo "bench: making the 1000-frame film in $film"
  mkdir -p "$film"
  "$build/bin/zxreel-sample" "$film/base" >/dev/null
  for i in $(seq 0 999); do
    src=$(printf '%s/base%04d.bmp' "$film" $((i % 100)))
    dst=$(printf '%s/film%04d.bmp' "$film" "$i")
    ln -f "$src" "$dst" 2>/dev/null || cp "$src" "$dst"
  done
  cp "$film/base.wav" "$film/film.wav"
fi
cat "$film"/film*.bmp >/dev/null  # into the page cache

echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%e %M')
for mode in attr 16; do
  args=(--mode "$mode" --window 0,31,0,23)
  [ "$mode" = attr ] && args+=(--bright auto)
  for run in $(seq 1 "$runs"); do
    rm -rf "$out/$mode"
    log=$("${timer[@]}" "$build/bin/zxreel-convert" -C "$out/$mode" --film "$film/film" --first 0 --last 999 \
      --no-progress --no-previews "${args[@]}" 2>&1)
    speed=$(sed -n 's/^converted \([0-9]*\) frame(s) in .* (\(.*\) s, \([0-9]*\) frames\/s)$/\1 frames, \3 frames\/s/p' <<<"$log")
    if ((${#timer[@]})); then
      read -r wall peak < <(tail -n 1 <<<"$log")
      printf '%-5s run %d: %s; process %s s wall, peak memory %d MB\n' "$mode" "$run" "$speed" "$wall" $((peak / 1024))
    else
      printf '%-5s run %d: %s\n' "$mode" "$run" "$speed"
    fi
  done
done

if [ "${BENCH_PHASES:-1}" != 0 ]; then
  echo
  "$build/bin/zxreel_bench" --benchmark_min_time=0.5 --benchmark_counters_tabular=true
fi
