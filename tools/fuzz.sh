#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer.
#
#   bash tools/fuzz.sh [SECONDS] [READER ...]
#
# Builds build-fuzz/ with clang (coverage hooks, AddressSanitizer,
# UndefinedBehaviorSanitizer, and assertions on, so a library's failed
# assert() is a crash), then runs each reader's target for SECONDS
# (default 60) on a working copy of its seed corpus from tests/fuzz/corpus/.
# New interesting inputs stay in build-fuzz/corpus/<reader>/; an input that
# crashes lands in build-fuzz/findings/<reader>/ and makes the script fail.
# Copy such an input into tests/fuzz/regressions/<reader>/ once it is fixed:
# the unit tests replay every file there.
#
# FUZZ_SEED fixes libFuzzer's random seed (the smoke run in tools/test.sh
# uses 1, so it tries the same inputs on every machine).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
readers=("$@")
if [ ${#readers[@]} -eq 0 ]; then readers=(config obj png font wav layout save replay save_bundle board_request); fi

bash tools/install_deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORVANE_FUZZ=ON >/dev/null
targets=()
for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
seed_args=()
if [ -n "${FUZZ_SEED:-}" ]; then seed_args=(-seed="$FUZZ_SEED"); fi

root="$(pwd)"
failed=0
summary=()
for r in "${readers[@]}"; do
  corpus="$root/build-fuzz/corpus/$r"
  findings="$root/build-fuzz/findings/$r"
  mkdir -p "$corpus" "$findings"
  cp -n tests/fuzz/corpus/"$r"/* "$corpus"/ 2>/dev/null || true
  log="$root/build-fuzz/fuzz_$r.log"
  # Fonts are the only large inputs (the shipped ones are over 100 KB).
  max_len=65536
  if [ "$r" = font ]; then max_len=262144; fi
  # Run from bin/, where the data sits beside the program as in the game.
  run=(./fuzz_"$r" "$corpus" -max_total_time="$seconds" -timeout=10
       -rss_limit_mb=2048 -max_len="$max_len" -artifact_prefix="$findings/" -print_final_stats=1
       "${seed_args[@]}")
  # The layout reader builds real sprites and labels, so it needs a display.
  # It also leaves the GL driver's own allocations at exit: no leak check.
  if [ "$r" = layout ]; then
    run=(env ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "${run[@]}")
    if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"); fi
  fi
  (cd build-fuzz/bin && "${run[@]}") >"$log" 2>&1 || failed=1
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
  crashes="$(find "$findings" -type f | wc -l)"
  summary+=("$(printf '%-8s %8s s %12s runs %4s crash inputs' "$r" "$seconds" "$runs" "$crashes")")
  if [ "$crashes" -ne 0 ]; then failed=1; fi
done
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: a reader failed; see build-fuzz/fuzz_<reader>.log and build-fuzz/findings/" >&2
  exit 1
fi
