#!/usr/bin/env bash
# Builds the browser version (tools/web.sh) and runs its tests in headless
# Chromium (tests/web/web_test.py), installing Chromium and Python's
# WebSocket client from Debian first when missing. The tests use the desktop
# build's programs in build/bin too (the game, replay_check and
# torvane-board): tools/build.sh builds them first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/web.sh
bash tools/install_deps.sh chromium python3-websocket
echo "== browser tests =="
/usr/bin/python3 tests/web/web_test.py build-web
