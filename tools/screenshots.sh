#!/usr/bin/env bash
# Takes the README's pictures: builds the end-to-end tests, runs the scripted
# run (lobby, play, level-up, game over and back) under Xvfb when there is no
# display, and copies four of its screenshots into docs/.
#
#   bash tools/screenshots.sh [build directory]      (build/ by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bash "$root/tools/install_deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target e2e_tests

# The test writes its pictures into <build>/screenshots; old ones must not
# stand in for a failed run.
shots="$build/screenshots"
pictures=(run_1_lobby:lobby run_2_play:play run_3_level_up:level_up run_7_game_over:game_over)
for p in "${pictures[@]}"; do rm -f "$shots/${p%%:*}.png"; done

filter='RunE2e.LobbyPlayLevelUpDeathGameOverLobby'
cd "$build/bin"
if [ -n "${DISPLAY:-}" ]; then
  ./e2e_tests --gtest_filter="$filter"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ./e2e_tests --gtest_filter="$filter"
fi

mkdir -p "$root/docs"
for p in "${pictures[@]}"; do
  cp "$shots/${p%%:*}.png" "$root/docs/${p##*:}.png"
  echo "docs/${p##*:}.png"
done
