#!/usr/bin/env bash
# Installs what is missing, builds the game (not its tests and benchmarks),
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
TORVANE_BUILD_TARGETS=torvane bash tools/build.sh
exec ./build/bin/torvane
