#!/usr/bin/env bash
# Regenerates the generated assets into a temporary directory and compares
# them byte for byte with the committed files under data/. Fails when a file
# differs, is missing, or is committed without being generated.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$root/tools/assets/generate.py" --out "$out" >/dev/null
status=0
while IFS= read -r f; do
  if ! cmp -s "$out/$f" "$root/data/$f"; then
    echo "differs from a fresh generation: data/$f"
    status=1
  fi
done < <(cd "$out" && find . -type f | sed 's|^\./||' | sort)
for dir in models images icons sounds music; do
  while IFS= read -r f; do
    if [ ! -e "$out/$dir/$f" ]; then
      echo "committed but not generated: data/$dir/$f"
      status=1
    fi
  done < <(cd "$root/data/$dir" && find . -type f | sed 's|^\./||' | sort)
done
if [ $status -eq 0 ]; then echo "generated assets match data/"; fi
exit $status
