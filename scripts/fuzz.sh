#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a
# bounded time, starting from the seeds made by zxreel-fuzz-seeds, the saved
# crash reproducers (fuzz/crashers/TARGET/) and what earlier runs on this
# machine found (build-fuzz/corpus/TARGET/).
#
#   bash scripts/fuzz.sh                 every target, FUZZ_SECONDS (30) each
#   bash scripts/fuzz.sh frame tables    only these targets
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh decoder
#
# A crash, a leak, undefined behaviour, a timeout (FUZZ_TIMEOUT, 10 s per
# input) or going over FUZZ_RSS_MB (2048) fails the script; the input is left
# in build-fuzz/artifacts/TARGET/. Copy it into fuzz/crashers/TARGET/ and the
# tests replay it in every build (see docs/testing.md).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
timeout=${FUZZ_TIMEOUT:-10}
rss=${FUZZ_RSS_MB:-2048}
dir=build-fuzz
all=(parse frame tables decoder video)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz: no target '$t' (targets: ${all[*]})" >&2; exit 2; }
done

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }

echo "fuzz: building ${targets[*]} in $dir"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZXREEL_FUZZ=ON \
  -DZXREEL_BUILD_GUI=OFF -DZXREEL_BUILD_BENCH=OFF -DZXREEL_BUILD_TESTS=OFF >/dev/null
build_targets=(zxreel-fuzz-seeds)
for t in "${targets[@]}"; do build_targets+=("zxreel-fuzz-$t"); done
cmake --build "$dir" --target "${build_targets[@]}"

export QT_QPA_PLATFORM=offscreen
# Leaks are checked at the end of each run; undefined behaviour stops it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}

"$dir/bin/zxreel-fuzz-seeds" "$dir/seeds" >/dev/null

failed=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$dir/seeds/$t")
  [ -d "fuzz/crashers/$t" ] && inputs+=("fuzz/crashers/$t")
  echo "fuzz: $t for ${seconds} s"
  log="$dir/fuzz-$t.log"
  if "$dir/bin/zxreel-fuzz-$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" \
       -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1; then
    # The last status line: runs, coverage, corpus size.
    grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -n 1 | sed "s/^/fuzz: $t: /" || true
  else
    failed+=("$t")
    echo "fuzz: $t FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
    ls -1 "$artifacts" | sed "s|^|fuzz: saved input $artifacts/|" >&2
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (copy the saved input into fuzz/crashers/TARGET/ to replay it in the tests)" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds} s each without a fault"
