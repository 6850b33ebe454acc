#!/usr/bin/env bash
# Shows that the test suite leaves a player's saved files alone:
#
#   bash planted_saves.sh plant|check <program directory> <state directory>
#
# The build tree's program saves beside itself, so that is where a player's
# progress lies. "plant" notes the checksum of every saved file a player
# already has there and plants the missing ones (changing none that exists);
# CTest runs it before the tests and "check" after them. "check" fails,
# naming the file, when any noted file is missing or differs by a byte, and
# removes what "plant" planted.
set -euo pipefail
mode="$1" bin="$2" state="$3"
names=(best_score skin settings migration_id)

plant() {
  rm -rf "$state"
  mkdir -p "$state"
  # Saved progress a player could have: a best score that unlocks model 1,
  # that model in colour 2, the sound muted, the version marker.
  local -A bytes=([best_score]='\x20\x4e\x00\x00\x00\x00\x00\x00' [skin]='\x01\x02'
                  [settings]='\x01' [migration_id]='\x01')
  for n in "${names[@]}"; do
    if [ -e "$bin/$n" ] || [ -L "$bin/$n" ]; then
      echo "$n" >>"$state/kept"
    else
      printf "${bytes[$n]}" >"$bin/$n"
      echo "$n" >>"$state/planted"
    fi
  done
  (cd "$bin" && sha256sum "${names[@]}") >"$state/sums"
}

check() {
  [ -f "$state/sums" ] || { echo "planted_saves: nothing was planted (run the plant step first)" >&2; exit 1; }
  local failed=0
  if ! (cd "$bin" && sha256sum --quiet -c "$state/sums"); then
    echo "planted_saves: FAIL: a test changed or removed the saved files above in $bin" >&2
    failed=1
  fi
  if [ -f "$state/planted" ]; then
    while read -r n; do rm -f "$bin/$n"; done <"$state/planted"
  fi
  rm -rf "$state"
  return "$failed"
}

case "$mode" in
  plant) plant ;;
  check) check ;;
  *) echo "usage: planted_saves.sh plant|check <program directory> <state directory>" >&2; exit 2 ;;
esac
