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
# Fetched with an apt configuration of the build's own under build-web/.apt
# (its source list, package lists and cache): the system's apt folders are
# left as they are, and no root is needed.
# An earlier version of this script added a source file of its own to the
# system's apt; it is removed, and only that file, by its exact name.
STALE_SOURCES=/etc/apt/sources.list.d/torvane-deb-src.sources
if [ -f "$STALE_SOURCES" ]; then
  echo "web: removing $STALE_SOURCES, which an earlier tools/web.sh added"
  $SUDO rm -f "$STALE_SOURCES"
fi
if [ ! -f "$LUA_DIR/src/lapi.c" ]; then
  APT_DIR="$OUT/.apt"
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$APT_DIR/sources.list.d"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian $suite main" >"$APT_DIR/sources.list"
  apt_own=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list"
           -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
           -o "Dir::State::Lists=$APT_DIR/lists"
           -o "Dir::Cache=$APT_DIR/cache"
           -o "APT::Sandbox::User=$(id -un)")
  echo "web: fetching Lua 5.4's source"
  apt-get "${apt_own[@]}" update -qq
  fetch="$(mktemp -d "$OUT/.lua-fetch.XXXXXX")"
  (cd "$fetch" && apt-get "${apt_own[@]}" source -qq lua5.4 >/dev/null)
  rm -rf "$LUA_DIR"
  mv "$fetch"/lua5.4-*/ "$LUA_DIR"
  rm -rf "$fetch"
fi

# --- build -----------------------------------------------------------------
# Debian's Node.js modules (acorn, for the optimiser), whatever node is first
# on PATH.
export NODE_PATH=/usr/share/nodejs
# Configured once, and again when the options below change; otherwise the
# build checks its own inputs (CMake re-runs itself when a CMakeLists.txt or
# cmake/ file changed) and does nothing when nothing changed, so a second
# --serve starts at once.
options=(-DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON -DTORVANE_TESTS=OFF
         -DTORVANE_BENCH=OFF -DTORVANE_LUA_SOURCE="$LUA_DIR" -DTORVANE_WEB_OUT="$OUT")
if [ ! -f "$TREE/Makefile" ] || [ "$(cat "$TREE/.web-options" 2>/dev/null)" != "${options[*]}" ]; then
  emcmake cmake -S . -B "$TREE" "${options[@]}" >/dev/null
  printf '%s' "${options[*]}" > "$TREE/.web-options"
fi
cmake --build "$TREE" -j"$(nproc)"
echo "web: built $OUT/index.html"

if [ "${1:-}" = "--serve" ]; then
  exec /usr/bin/python3 tools/web_serve.py "$OUT" "${PORT:-8080}"
fi
