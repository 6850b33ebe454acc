#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html is its page),
# installing Emscripten and fetching Lua's source first when missing.
#   bash tools/web.sh            build
#   bash tools/web.sh --serve    build, then serve it on 127.0.0.1 (PORT, default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
OUT="$ROOT/build-web"
TREE="$OUT/.build"
LUA_DIR="$OUT/.lua"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# --- Debian's packages: Emscripten, stb's headers, the GL loader generator,
# dpkg-source (for Lua's source package)
bash tools/install_deps.sh emscripten libstb-dev python3-glad cmake dpkg-dev

# --- Lua 5.4's C source, from Debian's source package ----------------------
if [ ! -f "$LUA_DIR/src/lapi.c" ]; then
  SOURCES=/etc/apt/sources.list.d/torvane-deb-src.sources
  if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -qs "^deb-src" /etc/apt/sources.list; then
    echo "web: adding Debian's source archive to apt ($SOURCES)"
    $SUDO tee "$SOURCES" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO apt-get update -qq
  fi
  fetch="$(mktemp -d)"
  echo "web: fetching Lua 5.4's source"
  (cd "$fetch" && apt-get source -qq lua5.4 >/dev/null 2>&1) || {
    (cd "$fetch" && $SUDO apt-get update -qq && apt-get source -qq lua5.4 >/dev/null)
  }
  rm -rf "$LUA_DIR"
  mkdir -p "$OUT"
  mv "$fetch"/lua5.4-*/ "$LUA_DIR"
  rm -rf "$fetch"
fi

# --- build -----------------------------------------------------------------
# Debian's Node.js modules (acorn, for the optimiser), whatever node is first
# on PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$TREE" -DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON \
  -DTORVANE_TESTS=OFF -DTORVANE_BENCH=OFF \
  -DTORVANE_LUA_SOURCE="$LUA_DIR" -DTORVANE_WEB_OUT="$OUT" >/dev/null
cmake --build "$TREE" -j"$(nproc)"
echo "web: built $OUT/index.html"

if [ "${1:-}" = "--serve" ]; then
  exec /usr/bin/python3 tools/web_serve.py "$OUT" "${PORT:-8080}"
fi
