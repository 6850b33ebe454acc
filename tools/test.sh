#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Without a
# display the suite runs under a virtual X server (Xvfb) with Mesa's software
# renderer. Then the window-free tests, the soak run and the score board's
# tests (its server built the same way) are built and run again under
# AddressSanitizer and UndefinedBehaviorSanitizer, each file
# reader is fuzzed briefly (tools/fuzz.sh runs longer campaigns), and the
# browser version is built and tested in headless Chromium
# (tools/web_test.sh). It ends with one line saying whether all passed, or
# which step failed.
set -euo pipefail
cd "$(dirname "$0")/.."
step="build"
trap 'echo "== FAILED: $step (see above) =="' ERR

bash tools/build.sh
step="CTest (unit, GL, end-to-end, sound, package and soak tests)"
jobs="$(nproc)"
(
  cd build
  if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j"$jobs"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs"
  fi
)

step="sanitizer build: unit tests, soak run and the score board"
echo "== $step =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_SANITIZE=ON \
  -DTORVANE_WERROR=ON -DTORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests soak_tests board_tests torvane-board \
  torvane_data
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan/bin && ./unit_tests && ./soak_tests && ./board_tests)

step="fuzz smoke: each file reader for 20 s"
echo "== $step =="
FUZZ_SEED=1 bash tools/fuzz.sh 20

step="the browser version"
echo "== $step =="
bash tools/web_test.sh

echo "== all tests passed =="
