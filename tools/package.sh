#!/usr/bin/env bash
# Builds the Debian package of the game:
#
#   bash tools/package.sh [build directory]
#
# installs what is missing (tools/install_deps.sh), configures a Release
# build without tests and benchmarks in build-package/ (or the directory
# given), builds the game and runs CPack. The package lands in that
# directory as torvane_<version>_<architecture>.deb; its path is the last
# line printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"
bash "$root/tools/install_deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF \
  -DTORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target torvane
rm -f "$build"/torvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/torvane_*.deb)
if [ ! -f "${deb[0]}" ]; then
  echo "package: cpack wrote no torvane_*.deb into $build" >&2
  exit 1
fi
echo "${deb[0]}"
