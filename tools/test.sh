#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Without a
# display the suite runs under a virtual X server (Xvfb) with Mesa's software
# renderer. Then the window-free tests and the soak run are built and run
# again under AddressSanitizer and UndefinedBehaviorSanitizer, each file
# reader is fuzzed briefly (tools/fuzz.sh runs longer campaigns), and the
# browser version is built and tested in headless Chromium
# (tools/web_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
jobs="$(nproc)"
(
  cd build
  if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j"$jobs"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs"
  fi
)

echo "== sanitizer build: unit tests and soak run =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_SANITIZE=ON \
  -DTORVANE_WERROR=ON -DTORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests soak_tests torvane_data
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan/bin && ./unit_tests && ./soak_tests)

echo "== fuzz smoke: each file reader for 20 s =="
FUZZ_SEED=1 bash tools/fuzz.sh 20

echo "== the browser version =="
bash tools/web_test.sh
