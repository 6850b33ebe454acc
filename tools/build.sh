#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/: every
# target, or only those named in TORVANE_BUILD_TARGETS (tools/run.sh builds
# just the game).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON "$@" >/dev/null
targets=()
for t in ${TORVANE_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
