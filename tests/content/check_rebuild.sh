#!/usr/bin/env bash
# Rebuilds one content step into a temporary folder and checks that every
# file it makes equals the committed one in data/, byte for byte: the
# committed content is what its sources give.
# Usage: check_rebuild.sh STEP        (STEP is a folder content/STEP/ with a make)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
step=$1

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$top/content/$step/make" "$out" >/dev/null

status=0
for made in "$out"/*; do
  name=$(basename "$made")
  if cmp -s "$made" "$top/data/$name"; then
    echo "ok    data/$name is what content/$step makes"
  else
    echo "FAIL  data/$name differs from what content/$step makes (run: bash content/build $step)"
    status=1
  fi
done
exit $status
