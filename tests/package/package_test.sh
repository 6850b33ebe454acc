#!/usr/bin/env bash
# The Debian packages as a player and a board's host meet them:
#
#   bash tests/package/package_test.sh <package build directory>
#
# builds the game's and the score board server's .deb with tools/package.sh
# (in the directory given, so a second run only rebuilds what changed).
#
# The game's package: checks its control fields, runs lintian
# on it, unpacks it with dpkg-deb -x into a temporary root, checks that
# every file start-up loads is there under usr/share/torvane (Liberation
# Mono as a link to fonts-liberation's file), that the changelog, copyright
# file and manual page are there and agree with the package, and validates
# the AppStream file with appstreamcli. Then it makes the unpacked tree
# read-only, starts the unpacked program from elsewhere with a temporary
# XDG_DATA_HOME, starts a run from the lobby, drives the tank around until
# the game over writes a best score, goes back to the lobby, quits with Q
# and checks: exit code 0, an 8-byte non-zero "best_score" in
# $XDG_DATA_HOME/torvane (mode 0700), nothing on stderr (start-up reports
# every missing or damaged asset there), and not a byte, mode or time stamp
# changed in the unpacked tree.
#
# The board's package (torvane-board): its control fields (the game package
# of exactly its version among its dependencies, none of the game's window,
# sound or font packages), lintian, its exact file list, a program stripped
# as the game's is, its manual page, changelog and copyright file, its
# systemd unit (through systemd-analyze verify where there is one), --help
# and --version. Unpacked alone, the server refuses to start for want of the
# game's data, naming the places it looked; unpacked into the game's root
# (before the play, so the tree's record covers it), the server started
# from there after the play takes the game's best run, posted over HTTP,
# and its re-simulation gives the score the game saved: it verified the run
# with the game package's own config.txt.
#
# lintian (errors and warnings) and appstreamcli validate --pedantic must
# have nothing to say, but for lintian's complaints about the placeholder
# maintainer address when the package was built without --maintainer.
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

# As root, the game and the board run with the capabilities that override
# file permissions dropped (see above).
unprivileged=()
if [ "$(id -u)" -eq 0 ]; then
  # shellcheck disable=SC2054 # the commas separate setpriv's capabilities
  unprivileged=(setpriv --bounding-set -dac_override,-fowner --)
fi

# ---------------------------------------------------------------- the play
# Runs with a display. Reads GAME (the program), DATA (its data directory),
# XDG (its XDG_DATA_HOME) and WORK (scratch directory) from the environment.
play() {
  cd "$WORK/cwd"
  # OpenAL Soft's null output: no sound card needed, and no message about
  # one on stderr, which must stay empty.
  env XDG_DATA_HOME="$XDG" HOME="$WORK/home" ALSOFT_DRIVERS=null "${unprivileged[@]}" "$GAME" \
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
bash "$root/tools/install_deps.sh" lintian appstream fonts-liberation curl binutils
for tool in dpkg-deb dpkg-parsechangelog lintian appstreamcli xdotool setpriv sha256sum curl \
  readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install_deps.sh installs it)"
done

tmp="$(mktemp -d)"
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT

say "building the packages in $build"
built="$(bash "$root/tools/package.sh" "$build" | tail -n 2)"
board_deb="$(head -n 1 <<<"$built")"
deb="$(tail -n 1 <<<"$built")"
[ -f "$deb" ] && [ -f "$board_deb" ] || fail "tools/package.sh did not name two package files: $built"
[ "$(basename "$board_deb")" = "torvane-board_$(basename "${deb#*/torvane_}")" ] ||
  fail "the packages' names differ in more than the package: $(basename "$board_deb") $(basename "$deb")"
say "built $(basename "$deb") and $(basename "$board_deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = torvane ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = games ] || fail "section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "architecture '$(field Architecture)' is not this machine's"
maintainer="$(field Maintainer)"
[ -n "$maintainer" ] || fail "no maintainer"
depends="$(field Depends)"
names="$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ *(.*//')"
for lib in libc6 libstdc++6 libglfw3 liblua5.4-0 libopenal1 libgles2 libegl1 fonts-liberation; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
# Only run-time libraries: stb is compiled into the program, and no
# development package may be needed to play.
if grep -q -e '^libstb' -e '-dev$' <<<"$names"; then
  fail "Depends names a build-time package: $depends"
fi
version="$(field Version)"
upstream="${version%-*}"

# lintian: nothing but, with the placeholder maintainer, its address.
lint_clean() { # <package file> <package name>
  local lint complaints allowed=""
  lint="$(lintian --fail-on none "$1" 2>"$tmp/lintian.err")" ||
    fail "lintian did not run on $2: $(cat "$tmp/lintian.err")"
  complaints="$(grep -E '^[EW]: ' <<<"$lint" || true)"
  if [ "$maintainer" = "Torvane developers <torvane@invalid>" ]; then
    complaints="$(grep -vE "^E: $2: bogus-mail-host(-in-debian-changelog)? .*torvane@invalid" \
      <<<"$complaints" || true)"
    allowed=" but on the placeholder maintainer address"
  fi
  [ -z "$complaints" ] || fail "lintian complains about $2:"$'\n'"$complaints"
  say "lintian on $2: no errors or warnings$allowed"
}
lint_clean "$deb" torvane

tree="$tmp/root"
dpkg-deb -x "$deb" "$tree"
share="$tree/usr/share"
# The board's package alone, in a root of its own.
board_tree="$tmp/board-root"
dpkg-deb -x "$board_deb" "$board_tree"
board="$board_tree/usr/bin/torvane-board"

# Every file start-up loads is under usr/share/torvane, byte for byte as in
# data/: all of data/ but the launcher icon and the fonts' notes and
# licences, which have their own places. The fonts fonts-liberation holds
# are links to its files (relative: both lie under /usr), which must be the
# same bytes.
system_fonts="fonts/LiberationMono-Regular.ttf /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"
expected="$(cd "$root/data" && find . -type f | sed 's|^\./||' |
  grep -v -e '^icons/' -e '^fonts/.*\.txt$' | LC_ALL=C sort)"
installed="$(cd "$share/torvane" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$expected" != "$installed" ]; then
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  fail "usr/share/torvane differs from the start-up files of data/ (< data, > package)"
fi
while IFS= read -r f; do
  system="$(awk -v f="$f" '$1 == f { print $2 }' <<<"$system_fonts")"
  if [ -n "$system" ]; then
    [ -L "$share/torvane/$f" ] || fail "usr/share/torvane/$f is not a link to $system"
    target="$(readlink "$share/torvane/$f")"
    [ "${target#/}" = "$target" ] || fail "usr/share/torvane/$f links to an absolute path: $target"
    [ "$(realpath -ms "/usr/share/torvane/$(dirname "$f")/$target")" = "$system" ] ||
      fail "usr/share/torvane/$f links to $target, not to $system"
    dpkg -S "$system" | grep -q '^fonts-liberation:' || fail "$system is not fonts-liberation's"
    cmp -s "$root/data/$f" "$system" || fail "$system differs from data/$f"
  else
    [ -f "$share/torvane/$f" ] && [ ! -L "$share/torvane/$f" ] || fail "usr/share/torvane/$f is not a file"
    cmp -s "$root/data/$f" "$share/torvane/$f" || fail "usr/share/torvane/$f differs from data/$f"
  fi
done <<<"$expected"
id=io.github.torvane.torvane
for f in "applications/$id.desktop" icons/hicolor/256x256/apps/torvane.png \
  "metainfo/$id.metainfo.xml" doc/torvane/copyright doc/torvane/changelog.Debian.gz \
  man/man6/torvane.6.gz doc/torvane/fonts/README.txt \
  doc/torvane/fonts/LICENSE-PoetsenOne-Regular.txt doc/torvane/fonts/LICENSE-LiberationMono-Regular.txt; do
  [ -f "$share/$f" ] || fail "usr/share/$f is missing"
done
game="$tree/usr/games/torvane"
[ -x "$game" ] || fail "usr/games/torvane is missing"
[ ! -e "$tree/usr/bin" ] || fail "the package has a usr/bin: $(ls "$tree/usr/bin")"
say "$(echo "$expected" | wc -l) start-up files present and equal to data/"

# The changelogs and the manual pages are compressed as gzip -9n does: no
# flags (so no name), a zero time stamp, and the "best compression" mark;
# the changelog's newest entry is this package's version.
for f in "$share/doc/torvane/changelog.Debian.gz" "$share/man/man6/torvane.6.gz" \
  "$board_tree/usr/share/doc/torvane-board/changelog.Debian.gz" \
  "$board_tree/usr/share/man/man8/torvane-board.8.gz"; do
  header="$(od -An -tx1 -N9 "$f" | tr -d ' \n')"
  [ "$header" = 1f8b08000000000002 ] || fail "${f#"$tmp"/} is not compressed with gzip -9n: $header"
done
zcat "$share/doc/torvane/changelog.Debian.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is not for $version"

timeout 20 "$game" --version </dev/null | grep -qxF "torvane $upstream" ||
  fail "--version does not print the package's upstream version $upstream"

# An installed program finds its data at ../share/torvane from usr/games
# and saves in the user's data directory even where it could write beside
# its data (the tree is still writable here, as /usr/share is for root),
# and its help says so. Every option the help lists is in the manual page.
help="$(env XDG_DATA_HOME="$tmp/xdg" timeout 20 "$game" --help </dev/null)"
grep -qxF "  data   $share/torvane" <<<"$help" ||
  fail "--help of the installed program does not name usr/share/torvane for data: $help"
grep -qxF "  saves  $tmp/xdg/torvane (made at the first save)" <<<"$help" ||
  fail "--help of the installed program does not name \$XDG_DATA_HOME/torvane for saves: $help"
# <help text> <gzipped manual page>
options_in_manual() {
  zcat "$2" >"$tmp/manual"
  for option in $(grep -oE '^ +(-[a-z], )?--[a-z-]+' <<<"$1" | grep -oE -- '--?[a-z-]+'); do
    grep -qF -- "${option//-/\\-}" "$tmp/manual" || fail "$(basename "$2") does not mention $option"
  done
}
options_in_manual "$help" "$share/man/man6/torvane.6.gz"

# AppStream: valid to the last pedantic note, naming the desktop entry it
# is installed with, and released as this version.
if ! appstream="$(appstreamcli validate --pedantic --no-net --no-color \
  "$share/metainfo/$id.metainfo.xml" 2>&1)" || grep -qE '^[EWIP]: ' <<<"$appstream"; then
  fail "appstreamcli validate --pedantic:"$'\n'"$appstream"
fi
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"
grep -qE "<release version=\"$upstream\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo's releases do not list $upstream"
say "changelog, manual page and AppStream metadata agree with $version"

# ---------------------------------------------------------------- the board
board_field() { dpkg-deb -f "$board_deb" "$1"; }
# field, value it must have
while read -r name value; do
  [ "$(board_field "$name")" = "$value" ] ||
    fail "torvane-board's $name is '$(board_field "$name")', not '$value'"
done <<EOT
Package torvane-board
Source torvane
Version $version
Architecture $(field Architecture)
Section net
Maintainer $maintainer
EOT
board_depends="$(board_field Depends)"
board_names="$(echo "$board_depends" | tr ',' '\n' | sed 's/^ *//; s/ *(.*//')"
for lib in libc6 libstdc++6 libsqlite3-0 libpq5 libssl3; do
  grep -qxF "$lib" <<<"$board_names" || fail "torvane-board's Depends lacks $lib: $board_depends"
done
grep -qE '^libcpp-httplib[0-9.]+$' <<<"$board_names" ||
  fail "torvane-board's Depends lacks cpp-httplib's library: $board_depends"
# The tunables it verifies with are the game package's config.txt: only
# the game of exactly this version will do.
echo "$board_depends" | tr ',' '\n' | sed 's/^ *//' | grep -qxF "torvane (= $version)" ||
  fail "torvane-board does not depend on torvane (= $version): $board_depends"
# The server links no window, GL, sound or Lua, needs no font, and no
# development package.
if grep -qE -e '-dev$' -e '^lib(glfw|gles|egl|gl1|lua|openal)' -e '^fonts-' <<<"$board_names"; then
  fail "torvane-board depends on a package of the game's window, sound or fonts: $board_depends"
fi
lint_clean "$board_deb" torvane-board

board_files="lib/systemd/system/torvane-board.service
usr/bin/torvane-board
usr/share/doc/torvane-board/changelog.Debian.gz
usr/share/doc/torvane-board/copyright
usr/share/lintian/overrides/torvane-board
usr/share/man/man8/torvane-board.8.gz"
listed="$(cd "$board_tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$listed" != "$board_files" ]; then
  diff <(echo "$board_files") <(echo "$listed") >&2 || true
  fail "torvane-board holds other files than its own (< expected, > package)"
fi
[ -x "$board" ] && [ ! -L "$board" ] || fail "usr/bin/torvane-board is not an executable file"
# Both programs stripped as Debian's packages are: no symbols, no debug
# information, no compiler's .comment.
for program in "$game" "$board"; do
  sections="$(readelf -SW "$program" | grep -oE '\.(symtab|comment|debug_[a-z]+)' || true)"
  [ -z "$sections" ] || fail "${program#"$tmp"/} is not stripped: ${sections//$'\n'/ }"
done
# One source, one changelog; the copyright file is the board's own.
cmp -s "$share/doc/torvane/changelog.Debian.gz" \
  "$board_tree/usr/share/doc/torvane-board/changelog.Debian.gz" ||
  fail "torvane-board's changelog differs from the game's"
cmp -s "$root/packaging/torvane-board.copyright" "$board_tree/usr/share/doc/torvane-board/copyright" ||
  fail "usr/share/doc/torvane-board/copyright differs from packaging/torvane-board.copyright"

timeout 20 "$board" --version </dev/null | grep -qxF "torvane-board $upstream" ||
  fail "torvane-board --version does not print the package's upstream version $upstream"
board_help="$(timeout 20 "$board" --help </dev/null)" || fail "torvane-board --help failed"
grep -qE '^  --db ADDRESS ' <<<"$board_help" || fail "torvane-board --help lists no --db: $board_help"
options_in_manual "$board_help" "$board_tree/usr/share/man/man8/torvane-board.8.gz"

# The unit starts the installed program, as its own dynamic user.
unit="$board_tree/lib/systemd/system/torvane-board.service"
grep -qE '^ExecStart=/usr/bin/torvane-board ' "$unit" ||
  fail "the unit does not start /usr/bin/torvane-board: $(grep '^ExecStart' "$unit")"
grep -qxF DynamicUser=yes "$unit" || fail "the unit does not run the server as a dynamic user"
# systemd-analyze verify wants the program at ExecStart's path and the
# manual page of Documentation=: a copy of the unit names the unpacked
# program, and man looks in the unpacked tree. It reports an unknown key or
# a bad value on stderr without failing, so any output fails.
if command -v systemd-analyze >/dev/null; then
  mkdir "$tmp/unit"
  sed "s|^ExecStart=/usr/bin/torvane-board|ExecStart=$board|" "$unit" >"$tmp/unit/torvane-board.service"
  if ! verified="$(MANPATH="$board_tree/usr/share/man" systemd-analyze verify \
    "$tmp/unit/torvane-board.service" 2>&1)" || [ -n "$verified" ]; then
    fail "systemd-analyze verify on the unit:"$'\n'"$verified"
  fi
  say "systemd-analyze verify: the unit is clean"
fi

# Without the game's package the server has no config.txt to verify with:
# it says where it looked (beside itself, then ../share/torvane) and stops.
board_dir="$(cd "$board_tree/usr" && pwd -P)"
if alone="$(timeout 20 "$board" --db "sqlite:$tmp/alone.db" --listen 127.0.0.1:0 --workers 1 \
  </dev/null 2>&1)"; then
  fail "torvane-board started without the game's data: $alone"
fi
[ "$alone" = "engine: no game data (config.txt and shaders/) in $board_dir/bin or in $board_dir/share/torvane" ] ||
  fail "torvane-board without the game's data said: $alone"
[ ! -e "$tmp/alone.db" ] || fail "torvane-board made its database before finding the game's data"
say "torvane-board: $(wc -l <<<"$board_files") files, stripped, --help and --version right, no start without the game"

# Both packages in one root, as dpkg installs them.
dpkg-deb -x "$board_deb" "$tree"
board="$tree/usr/bin/torvane-board"

# fonts-liberation's file where an installed system has it (the package
# depends on it), for the links into it to resolve in the unpacked tree.
while read -r _ system; do
  mkdir -p "$tree$(dirname "$system")"
  cp "$system" "$tree$system"
done <<<"$system_fonts"

# Read-only, and a record of every entry to compare with after the play.
chmod -R a-w "$tree"
snapshot() {
  (cd "$tree" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
snapshot >"$tmp/before.txt"

export GAME="$game" DATA="$share/torvane" XDG="$tmp/xdg" WORK="$tmp" PLAY_TIMEOUT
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

# The board, started from the read-only root the game played from, finds
# the game's config.txt at ../share/torvane and takes the game's best run:
# its re-simulation gives the score the game saved. A board verifying with
# other tunables than the game's would refuse the run (422).
best="$(od -An -tu8 "$saves/best_score" | tr -d ' ')"
best_run="$saves/replays/best.tvr"
[ -s "$best_run" ] || fail "no replay of the best run in $saves/replays"
mkdir "$tmp/board"
(cd "$tmp/board" && exec "${unprivileged[@]}" "$board" --db sqlite:board.db --listen 127.0.0.1:0 \
  --workers 1 </dev/null >"$tmp/board/stdout.txt" 2>"$tmp/board/stderr.txt") &
board_pid=$!
trap 'kill "$board_pid" 2>/dev/null; chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
startup=""
for _ in $(seq 300); do
  startup="$(grep -m 1 ': listening on ' "$tmp/board/stderr.txt" || true)"
  [ -n "$startup" ] && break
  kill -0 "$board_pid" 2>/dev/null ||
    fail "torvane-board ended at start-up: $(cat "$tmp/board/stderr.txt")"
  sleep 0.2
done
[ -n "$startup" ] || fail "torvane-board printed no startup line: $(cat "$tmp/board/stderr.txt")"
port="$(sed -nE 's|^torvane-board [^ ]+: listening on http://127\.0\.0\.1:([0-9]+), .*|\1|p' <<<"$startup")"
[[ "$startup" == "torvane-board $upstream: listening on http://127.0.0.1:$port, database "* ]] ||
  fail "torvane-board's startup line: $startup"
answer="$(curl -sS --max-time 120 -w '\n%{http_code}' -X POST \
  -H 'X-Torvane-Key: package-test-key-0123456789abcdef' \
  -H 'Content-Type: application/octet-stream' --data-binary "@$best_run" \
  "http://127.0.0.1:$port/v1/runs?name=package")" || fail "no answer from torvane-board"
status="$(tail -n 1 <<<"$answer")"
body="$(sed '$d' <<<"$answer")"
[ "$status" = 201 ] || fail "torvane-board refused the game's best run ($status): $body"
grep -qE "\"score\":${best}[,}]" <<<"$body" ||
  fail "torvane-board's re-simulation disagrees with the game's best score $best: $body"
kill -TERM "$board_pid"
board_status=0
wait "$board_pid" || board_status=$?
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
[ "$board_status" -eq 0 ] || fail "torvane-board ended with $board_status on SIGTERM: $(cat "$tmp/board/stderr.txt")"
tail -n 1 "$tmp/board/stderr.txt" | grep -qxF 'torvane-board: stopped' ||
  fail "torvane-board did not say it stopped: $(cat "$tmp/board/stderr.txt")"
say "torvane-board from the same root took the game's best run: $body"

snapshot >"$tmp/after.txt"
if ! cmp -s "$tmp/before.txt" "$tmp/after.txt"; then
  diff "$tmp/before.txt" "$tmp/after.txt" >&2 || true
  fail "the play changed the unpacked tree"
fi
say "unpacked tree unchanged; passed"
