#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the game, or
# the packages named as arguments (tools/web.sh and tools/web_test.sh name
# theirs). Idempotent: packages already present are left alone and apt is
# not touched.
set -euo pipefail

DESKTOP_PACKAGES=(
  build-essential cmake pkg-config
  libglfw3-dev liblua5.4-dev libstb-dev python3-glad libopenal-dev
  libgles-dev libegl-dev libgl1-mesa-dri
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool
  fonts-liberation
  clang-14 libclang-rt-14-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev
  libcurl4-openssl-dev postgresql-15 sqlite3
)

if [ $# -gt 0 ]; then PACKAGES=("$@"); else PACKAGES=("${DESKTOP_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install_deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
