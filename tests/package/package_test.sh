#!/usr/bin/env bash
# The Debian package as a player meets it:
#
#   bash tests/package/package_test.sh <package build directory>
#
# builds the .deb with tools/package.sh (in the directory given, so a second
# run only rebuilds what changed), checks its control fields, unpacks it with
# dpkg-deb -x into a temporary root and checks that every file start-up loads
# is there under usr/share/torvane. Then it makes the unpacked tree read-only,
# starts the unpacked program from elsewhere with a temporary XDG_DATA_HOME,
# starts a run from the lobby, drives the tank around until the game over
# writes a best score, goes back to the lobby, quits with Q and checks: exit
# code 0, an 8-byte non-zero "best_score" in $XDG_DATA_HOME/torvane (mode
# 0700), nothing on stderr (start-up reports every missing or damaged asset
# there), and not a byte, mode or time stamp changed in the unpacked tree.
#
# Keys reach the game's window with xdotool, sent to that window alone (not
# through the keyboard focus), so other tests sharing the display are not
# disturbed. With $DISPLAY unset the play runs under its own xvfb-run.
#
# As root, chmod does not stop writes: the program then runs with the
# capabilities that override file permissions dropped (setpriv), so the
# read-only tree stops it as it stops any user of an installed package. The
# checksum listing taken before and compared after catches a write anyway.
set -euo pipefail

say() { echo "package_test: $*"; }
fail() { echo "package_test: FAIL: $*" >&2; exit 1; }

# Seconds the bot may drive before a best score must have been written: a
# run usually ends within one to two minutes of driving.
PLAY_TIMEOUT=${PLAY_TIMEOUT:-420}
# Seconds each arrow key is held while the tank drives in squares.
HOLD=3

# ---------------------------------------------------------------- the play
# Runs with a display. Reads GAME (the program), DATA (its data directory),
# XDG (its XDG_DATA_HOME) and WORK (scratch directory) from the environment.
play() {
  local runner=()
  if [ "$(id -u)" -eq 0 ]; then
    runner=(setpriv --bounding-set -dac_override,-fowner --)
  fi
  cd "$WORK/cwd"
  # OpenAL Soft's null output: no sound card needed, and no message about
  # one on stderr, which must stay empty.
  env XDG_DATA_HOME="$XDG" HOME="$WORK/home" ALSOFT_DRIVERS=null "${runner[@]}" "$GAME" \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
  local pid=$!
  # Stops the game if the play ends early (a failed check or a timeout).
  trap 'kill "$pid" 2>/dev/null || true' EXIT

  # The window is titled "Torvane" (older builds: "game"). Keys go to it
  # once it is mapped and the main loop has had time to start.
  local wid
  wid=$(timeout 60 xdotool search --sync --onlyvisible --all --pid "$pid" --name '^(Torvane|game)' |
    head -n 1) || fail "no visible window of the unpacked program within 60 s: $(cat "$WORK/stderr.txt")"
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$WORK/stderr.txt")"
  say "lobby reached (window $wid); starting a run"

  # Enter starts a run from the lobby (and again, should one have ended
  # without a best score); 1 takes the first upgrade when a level-up waits.
  # Driving in squares rams enemies before the turret finishes them, which
  # ends the run. No key follows the best score's writing, so the game is
  # then on the game-over screen.
  local keys=(Up Right Down Left) turn=0 start=$SECONDS
  local score="$XDG/torvane/best_score"
  xdotool key --window "$wid" Return
  while [ ! -e "$score" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended during the run: $(cat "$WORK/stderr.txt")"
    if [ $((SECONDS - start)) -ge "$PLAY_TIMEOUT" ]; then
      local where=""
      [ -e "$DATA/best_score" ] && where="; it was saved into the unpacked tree instead"
      fail "no best score in $XDG/torvane after $PLAY_TIMEOUT s of driving$where"
    fi
    local k=${keys[$((turn % 4))]}
    xdotool keydown --window "$wid" "$k"
    sleep "$HOLD"
    xdotool keyup --window "$wid" "$k"
    [ -e "$score" ] && break
    xdotool key --window "$wid" 1 Return
    turn=$((turn + 1))
  done
  say "best score written after $((SECONDS - start)) s of driving; back to the lobby, then Q"

  # The game-over screen takes keys once the death has played (two
  # seconds); Enter leaves it for the lobby, where Q quits at once (during
  # a run Q would ask first).
  sleep 3
  xdotool key --window "$wid" Return
  sleep 2
  xdotool key --window "$wid" q
  local status=0 waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 40 ]; do
    sleep 0.5
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not quit within 20 s of Q"
  wait "$pid" || status=$?
  trap - EXIT
  [ "$status" -eq 0 ] || fail "exit code $status after Q: $(cat "$WORK/stderr.txt")"
}

if [ "${1:-}" = "--play" ]; then
  play
  exit 0
fi

# ---------------------------------------------------------------- the package
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: package_test.sh <package build directory>}"
for tool in dpkg-deb xdotool setpriv sha256sum; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install_deps.sh installs it)"
done

tmp="$(mktemp -d)"
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT

say "building the package in $build"
deb="$(bash "$root/tools/package.sh" "$build" | tail -n 1)"
[ -f "$deb" ] || fail "tools/package.sh named no package file"
say "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = torvane ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = games ] || fail "section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "architecture '$(field Architecture)' is not this machine's"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends="$(field Depends)"
names="$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ *(.*//')"
for lib in libc6 libstdc++6 libglfw3 liblua5.4-0 libgles2 libegl1; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
# Only run-time libraries: stb is compiled into the program, and no
# development package may be needed to play.
if grep -q -e '^libstb' -e '-dev$' <<<"$names"; then
  fail "Depends names a build-time package: $depends"
fi
version="$(field Version)"

tree="$tmp/root"
dpkg-deb -x "$deb" "$tree"
share="$tree/usr/share"

# Every file start-up loads is under usr/share/torvane, byte for byte as in
# data/: all of data/ but the launcher icon and the fonts' notes and
# licences, which have their own places.
expected="$(cd "$root/data" && find . -type f | sed 's|^\./||' |
  grep -v -e '^icons/' -e '^fonts/.*\.txt$' | LC_ALL=C sort)"
installed="$(cd "$share/torvane" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$expected" != "$installed" ]; then
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  fail "usr/share/torvane differs from the start-up files of data/ (< data, > package)"
fi
while IFS= read -r f; do
  cmp -s "$root/data/$f" "$share/torvane/$f" || fail "usr/share/torvane/$f differs from data/$f"
done <<<"$expected"
for f in applications/torvane.desktop icons/hicolor/256x256/apps/torvane.png \
  metainfo/torvane.metainfo.xml doc/torvane/fonts/README.txt \
  doc/torvane/fonts/LICENSE-PoetsenOne-Regular.txt doc/torvane/fonts/LICENSE-LiberationMono-Regular.txt; do
  [ -f "$share/$f" ] || fail "usr/share/$f is missing"
done
[ -x "$tree/usr/bin/torvane" ] || fail "usr/bin/torvane is missing"
say "$(echo "$expected" | wc -l) start-up files present and equal to data/"

timeout 20 "$tree/usr/bin/torvane" --version </dev/null | grep -qF "$version" ||
  fail "--version does not print the package version $version"

# An installed program saves in the user's data directory even where it
# could write beside its data (the tree is still writable here, as
# /usr/share is for root), and its help says so.
help="$(env XDG_DATA_HOME="$tmp/xdg" timeout 20 "$tree/usr/bin/torvane" --help </dev/null)"
grep -qxF "  saves  $tmp/xdg/torvane (made at the first save)" <<<"$help" ||
  fail "--help of the installed program does not name \$XDG_DATA_HOME/torvane for saves: $help"

# Read-only, and a record of every entry to compare with after the play.
chmod -R a-w "$tree"
snapshot() {
  (cd "$tree" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
snapshot >"$tmp/before.txt"

export GAME="$tree/usr/bin/torvane" DATA="$share/torvane" XDG="$tmp/xdg" WORK="$tmp" PLAY_TIMEOUT
mkdir -p "$XDG" "$WORK/home" "$WORK/cwd"
if [ "$(id -u)" -eq 0 ]; then
  # The dropped capabilities must really stop writes into the tree.
  if setpriv --bounding-set -dac_override,-fowner -- touch "$tree/usr/probe" 2>/dev/null; then
    fail "root without CAP_DAC_OVERRIDE could still write into the read-only tree"
  fi
fi
if [ -n "${DISPLAY:-}" ]; then
  bash "$0" --play
else
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --play
fi

# The score landed in XDG_DATA_HOME, in a private directory.
saves="$XDG/torvane"
[ "$(stat -c %a "$saves")" = 700 ] || fail "$saves has mode $(stat -c %a "$saves"), not 700"
[ "$(stat -c %s "$saves/best_score")" -eq 8 ] || fail "best_score is not 8 bytes"
[ "$(tr -d '\0' <"$saves/best_score" | wc -c)" -gt 0 ] || fail "best_score is zero"
say "best score $(od -An -tu8 "$saves/best_score" | tr -d ' ') saved in \$XDG_DATA_HOME/torvane"
stray="$(cd "$WORK" && find xdg home cwd -mindepth 1 | grep -v '^xdg/torvane' || true)"
[ -z "$stray" ] || fail "files written outside \$XDG_DATA_HOME/torvane: $stray"
[ ! -s "$WORK/stderr.txt" ] || fail "the program wrote to stderr: $(cat "$WORK/stderr.txt")"

snapshot >"$tmp/after.txt"
if ! cmp -s "$tmp/before.txt" "$tmp/after.txt"; then
  diff "$tmp/before.txt" "$tmp/after.txt" >&2 || true
  fail "the play changed the unpacked tree"
fi
say "unpacked tree unchanged; passed"
