#!/usr/bin/env bash
# test_deb.sh - the Debian packages from end to end, on this machine, as root:
# makes wedding-show and wedding-show-data from the build tree with cpack,
# twice, and checks that both runs give the same bytes; checks their control
# fields; runs lintian, which must find nothing that dist/ does not justify
# (no error or warning at all); installs them; runs every program's --help,
# a few seconds of the show on a headless screen (its window found by its
# WM_CLASS) and a 1 s clip of kestrum-capture as an ordinary user; reads a
# man page; purges both packages and checks that nothing they installed is
# left.
#
#     test_deb.sh BUILD_DIR WORK_DIR VERSION HEADLESS_X
#
# Exits 77 (skipped) when not root; fails at once if either package is
# installed already, so that it never removes a package it did not install.
# The ordinary user is "kestrum-tester", made for the test when missing and
# then removed again.
set -euo pipefail
# The show is a game, in /usr/games, which an ordinary user's PATH has.
export PATH=/usr/games:$PATH
build=$1 work=$2 version=$3 headless_x=$4
packages=(wedding-show wedding-show-data)
programs=(wedding-show kestrum-preview kestrum-capture kestrum-synctrack kestrum-objinfo)
maker=kestrum-new-show  # a Python program, beside the compiled ones
user=kestrum-tester

fail() { echo "test_deb: $*" >&2; exit 1; }
installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *" installed" ]]; }
field() { dpkg-deb --field "$1" "$2"; }

if ((EUID != 0)); then
  echo "test_deb: installing a package needs root; skipped"
  exit 77
fi
for package in "${packages[@]}"; do
  installed "$package" && fail "$package is installed already; remove it first (dpkg --purge $package)"
done

echo "== the packages, made twice"
rm -rf "$work"
mkdir -p "$work/tmp"
for run in 1 2; do
  cpack --config "$build/CPackConfig.cmake" -B "$work/out$run" >"$work/cpack$run.log" ||
    fail "cpack failed: $(cat "$work/cpack$run.log")"
  rm -rf "$work/out$run/_CPack_Packages"
done
deb=$work/out1/wedding-show_${version}_$(dpkg --print-architecture).deb
data=$work/out1/wedding-show-data_${version}_all.deb
[[ -f $deb && -f $data ]] || fail "expected $deb and $data, found: $(ls "$work/out1")"
((($(ls "$work/out1" | wc -l)) == 2)) || fail "more than two files made: $(ls "$work/out1")"
for file in "$deb" "$data"; do
  cmp "$file" "$work/out2/$(basename "$file")" || fail "two builds of $(basename "$file") differ"
  ls -l "$file"
done

echo "== fields"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Homepage Depends \
  Recommends Static-Built-Using
dpkg-deb --field "$data" Package Architecture Multi-Arch
[[ $(field "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(field "$deb" Section) == games && $(field "$data" Section) == games ]] || fail "section"
[[ -n $(field "$deb" Homepage) ]] || fail "no Homepage"
[[ $(field "$data" Architecture) == all ]] || fail "the data package is not Architecture all"
[[ $(field "$data" Multi-Arch) == foreign ]] || fail "the data package is not Multi-Arch foreign"
[[ $(field "$deb" Static-Built-Using) == imgui\ \(=*libstb\ \(=*glm\ \(=* ]] ||
  fail "Static-Built-Using does not name imgui, libstb and glm"
[[ $(field "$deb" Recommends) == "ffmpeg, "*python3-opencv*opencv-data* ]] ||
  fail "ffmpeg and the show maker's face detector are not recommended"
# Worked out from the programs: their GLUT and MP3 decoder libraries.
depends=$(field "$deb" Depends)
[[ $depends == *"wedding-show-data (= $version)"* ]] || fail "Depends lacks wedding-show-data"
[[ $depends == *libglut* && $depends == *libmpg123* ]] || fail "Depends lacks shared libraries"

echo "== lintian"
# Every tag lintian shows, at any level, fails: what remains is overridden in
# dist/debian/*.lintian-overrides, each with its reason. An override left
# unused is only shown: the false positive it silences comes and goes with
# the layout of the program's bytes.
lintian --pedantic --display-info --display-level '>=pedantic' --tag-display-limit 0 \
  "$deb" "$data" >"$work/lintian.txt" 2>&1 || true
grep ': unused-override ' "$work/lintian.txt" || true
said=$(grep -v -e '^N:' -e '^running with root privileges' -e ': unused-override ' \
  "$work/lintian.txt" || true)
[[ -z $said ]] || fail "lintian: $said"

# The package's files, as "/usr/..." paths (directories end with '/').
mapfile -t contents < <(for file in "$deb" "$data"; do
  dpkg-deb -c "$file" | awk '{print $6}' | sed 's/^\.//'
done)

made_user=
cleanup() {
  for package in "${packages[@]}"; do installed "$package" && dpkg --purge "$package" >/dev/null; done
  [[ -n $made_user ]] && userdel --remove "$user" 2>/dev/null
  rm -rf "$work/tmp"
}
trap cleanup EXIT
echo "== install"
dpkg --install "$data" "$deb" >/dev/null
for program in "${programs[@]}"; do
  [[ $(file -b "$(command -v "$program")") == *", stripped"* ]] || fail "$program is not stripped"
done
if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
  made_user=yes
fi
as_user() {
  runuser -u "$user" -- env -u XDG_RUNTIME_DIR HOME="$(getent passwd "$user" | cut -d: -f6)" "$@"
}
chmod 0777 "$work/tmp"

echo "== --help of each program, as $user"
for program in "${programs[@]}" "$maker"; do
  help=$(cd / && as_user "$program" --help) || fail "$program --help failed"
  [[ $help == "usage: $program "* || $help == "usage:"$'\n'"  $program "* ]] ||
    fail "$program --help does not name $program: ${help%%$'\n'*}"
done

echo "== wedding-show for a few seconds on a headless screen, as $user"
"$headless_x" run 1280x720 -- bash -c '
  user=$1 out=$2
  cd /
  runuser -u "$user" -- env -u XDG_RUNTIME_DIR wedding-show >"$out" 2>&1 &
  show=$!
  sleep 4   # content loaded and music started; a missing file ends it sooner
  kill -0 $show || { echo "wedding-show ended early: $(cat "$out")" >&2; exit 1; }
  xdotool search --class "^wedding-show\$" >/dev/null ||
    { echo "no window of WM_CLASS wedding-show" >&2; exit 1; }
  xdotool key Escape
  for _ in $(seq 100); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
  kill -0 $show 2>/dev/null && { kill $show; echo "Esc did not end wedding-show" >&2; exit 1; }
  wait $show || { echo "wedding-show ended with status $?" >&2; exit 1; }
  [[ ! -s $out ]] || { echo "wedding-show printed: $(cat "$out")" >&2; exit 1; }
' show "$user" "$work/tmp/show.out"

echo "== kestrum-capture, a 1 s clip, as $user"
(cd / && as_user kestrum-capture --size 320x180 --fps 10 --length 1 \
  --output "$work/tmp/clip.mp4" >/dev/null 2>&1) || fail "kestrum-capture failed"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/tmp/clip.mp4")
awk -v s="$seconds" 'BEGIN { exit !(s > 0.9 && s < 1.2) }' || fail "the clip lasts $seconds s"

echo "== $maker: a show of $user's own from a photograph, a capture of it"
photo=/usr/lib/python3/dist-packages/skimage/data/astronaut.png
if [[ -f $photo ]]; then
  (cd / && as_user "$maker" "$work/tmp/our-show" --groom "$photo" --bride "$photo" \
    --names "Anna & Ben" >/dev/null 2>&1) || fail "$maker failed"
  (cd / && as_user kestrum-capture --show "$work/tmp/our-show" --size 320x180 --still 1280 \
    "$work/tmp/stills" >/dev/null 2>&1) || fail "kestrum-capture --show failed"
  [[ -f $work/tmp/stills/row-1280.png ]] || fail "no still of the made show"
else
  echo "(no $photo: python3-skimage is not installed; skipped)"
fi

echo "== man wedding-show"
page=$(man -P cat wedding-show 2>/dev/null)
for section in SYNOPSIS DESCRIPTION OPTIONS FILES "SEE ALSO"; do
  grep -q "^$section" <<<"$page" || fail "man wedding-show has no $section"
done

echo "== purge"
dpkg --purge "${packages[@]}" >/dev/null
left=()
for path in "${contents[@]}"; do
  case $path in
    */) [[ $path == */wedding-show*/ && -e $path ]] && left+=("$path") ;;  # its own folders
    *) [[ -e $path || -L $path ]] && left+=("$path") ;;
  esac
done
((${#left[@]} == 0)) || fail "left after purging: ${left[*]}"
echo "test_deb: the packages build reproducibly, pass lintian, install, run and purge cleanly"
