#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Without a
# display the suite runs under a virtual X server (Xvfb) with Mesa's software
# renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd build
if [ -n "${DISPLAY:-}" ]; then
  ctest --output-on-failure -j"$(nproc)"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)"
fi
