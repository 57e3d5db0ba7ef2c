#!/usr/bin/env bash
# test_deb.sh - the Debian package from end to end, on this machine, as root:
# builds a Release tree, makes the package with `cpack -G DEB`, checks its
# fields, installs it with dpkg, runs wedding-show on a headless screen until
# Esc and kestrum-capture for a 1 s clip, reads `man wedding-show`, removes
# the package and checks that nothing it installed is left.
#
#     test_deb.sh SOURCE_DIR WORK_DIR VERSION HEADLESS_X
#
# Exits 77 (skipped) when not root; fails at once if wedding-show is
# installed already, so that it never removes a package it did not install.
set -euo pipefail
src=$1 work=$2 version=$3 headless_x=$4

fail() { echo "test_deb: $*" >&2; exit 1; }
installed() { [[ $(dpkg-query -W -f='${Status}' wedding-show 2>/dev/null) == *" installed" ]]; }

if ((EUID != 0)); then
  echo "test_deb: installing a package needs root; skipped"
  exit 77
fi
installed && fail "wedding-show is installed already; remove it first (dpkg --purge wedding-show)"

echo "== Release build and package"
rm -rf "$work/out" "$work/tmp"
mkdir -p "$work/out" "$work/tmp"
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build" -j"$(nproc)" --target man_pages >/dev/null
(cd "$work/build" && cpack -G DEB -B "$work/out" >/dev/null)
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one .deb in $work/out, found: ${debs[*]}"
deb=${debs[0]}

echo "== fields of $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends Recommends
[[ $(dpkg-deb -f "$deb" Package) == wedding-show ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(dpkg-deb -f "$deb" Recommends) == ffmpeg ]] || fail "ffmpeg is not recommended"
# Worked out from the programs: their GLUT and MP3 decoder libraries.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libglut* && $depends == *libmpg123* ]] || fail "Depends lacks shared libraries"
# The package's files, as "/usr/..." paths (directories end with '/').
mapfile -t contents < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's/^\.//')

trap 'installed && dpkg --purge wedding-show >/dev/null; rm -rf "$work/tmp"' EXIT
echo "== install"
dpkg -i "$deb" >/dev/null
for program in wedding-show kestrum-preview kestrum-capture kestrum-synctrack kestrum-objinfo; do
  [[ $(file -b "/usr/bin/$program") == *", stripped"* ]] || fail "$program is not stripped"
done

echo "== wedding-show until Esc, on a headless screen"
"$headless_x" run 1280x720 -- bash -c '
  cd /
  wedding-show >"$1" 2>&1 &
  show=$!
  sleep 4   # content loaded and music started; a missing file ends it sooner
  kill -0 $show || { echo "wedding-show ended early: $(cat "$1")" >&2; exit 1; }
  xdotool key Escape
  for _ in $(seq 100); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
  kill -0 $show 2>/dev/null && { kill $show; echo "Esc did not end wedding-show" >&2; exit 1; }
  wait $show || { echo "wedding-show ended with status $?" >&2; exit 1; }
  [[ ! -s $1 ]] || { echo "wedding-show printed: $(cat "$1")" >&2; exit 1; }
' show "$work/tmp/show.out"

echo "== kestrum-capture, a 1 s clip"
kestrum-capture --size 320x180 --fps 10 --length 1 --output "$work/tmp/clip.mp4" >/dev/null 2>&1 ||
  fail "kestrum-capture failed"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/tmp/clip.mp4")
awk -v s="$seconds" 'BEGIN { exit !(s > 0.9 && s < 1.2) }' || fail "the clip lasts $seconds s"

echo "== man wedding-show"
man -P cat wedding-show 2>/dev/null | grep -q "wedding-show" || fail "man wedding-show shows no page"

echo "== remove"
dpkg --purge wedding-show >/dev/null
left=()
for path in "${contents[@]}"; do
  case $path in
    */) [[ $path == */wedding-show/ && -e $path ]] && left+=("$path") ;;  # its own folders
    *) [[ -e $path || -L $path ]] && left+=("$path") ;;
  esac
done
((${#left[@]} == 0)) || fail "left after removal: ${left[*]}"
echo "test_deb: the package builds, installs, runs and removes cleanly"
