#!/usr/bin/env bash
# Builds the Debian packages of the game and of its score board server:
#
#   bash tools/package.sh [--maintainer "Name <address>"] [build directory]
#
# installs what is missing (tools/install_deps.sh), configures a Release
# build without tests and benchmarks in build-package/ (or the directory
# given) with Debian's hardening flags (dpkg-buildflags with
# hardening=+all: fortified functions, stack protector, PIE, full RELRO and
# immediate binding), builds the game and the server and runs CPack. The
# packages land in that directory as
# torvane_<version>-<revision>_<architecture>.deb (the game) and
# torvane-board_<version>-<revision>_<architecture>.deb (the server, which
# depends on the game package of its own version), the version and revision
# of packaging/changelog's newest entry. The last two lines printed are
# their paths: the server's, then the game's.
#
# The Maintainer field (and the signer of the changelog entry) is the
# --maintainer option, else $TORVANE_MAINTAINER, else the placeholder
# "Torvane developers <torvane@invalid>", which lintian rejects
# (bogus-mail-host): give a real name and address for a package that
# leaves this machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

maintainer="${TORVANE_MAINTAINER:-Torvane developers <torvane@invalid>}"
build=""
while [ $# -gt 0 ]; do
  case "$1" in
  --maintainer)
    [ $# -ge 2 ] || { echo "package: --maintainer needs a value" >&2; exit 2; }
    maintainer="$2"
    shift 2
    ;;
  --maintainer=*)
    maintainer="${1#--maintainer=}"
    shift
    ;;
  -*)
    echo "package: unknown option '$1'" >&2
    echo "usage: bash tools/package.sh [--maintainer \"Name <address>\"] [build directory]" >&2
    exit 2
    ;;
  *)
    build="$1"
    shift
    ;;
  esac
done
build="${build:-$root/build-package}"
if ! [[ "$maintainer" =~ ^[^\<\>]+\ \<[^\<\>\ ]+@[^\<\>\ ]+\>$ ]]; then
  echo "package: the maintainer must read 'Name <address>', not '$maintainer'" >&2
  exit 2
fi

bash "$root/tools/install_deps.sh"

# Debian's build flags, the source tree's path mapped to "." in the debug
# information (dpkg-buildflags maps the directory it runs in). CMake has no
# CPPFLAGS, so they go in front of the compiler flags. Release still adds
# its -O3 -DNDEBUG after them. Warnings stay warnings (TORVANE_WERROR off):
# the build is to finish on any compiler, and is warning-free on Debian's.
flags="$(cd "$root" && DEB_BUILD_MAINT_OPTIONS="hardening=+all ${DEB_BUILD_MAINT_OPTIONS:-}" \
  dpkg-buildflags --export=sh)"
eval "$flags"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF \
  -DTORVANE_BENCH=OFF -DTORVANE_WERROR=OFF -DTORVANE_DEBIAN_LAYOUT=ON \
  -DTORVANE_PACKAGE_MAINTAINER="$maintainer" \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j"$(nproc)" --target torvane torvane-board
rm -f "$build"/torvane_*.deb "$build"/torvane-board_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
for name in torvane-board torvane; do
  deb=("$build"/"$name"_*.deb)
  if [ ! -f "${deb[0]}" ]; then
    echo "package: cpack wrote no ${name}_*.deb into $build" >&2
    exit 1
  fi
  echo "${deb[0]}"
done
