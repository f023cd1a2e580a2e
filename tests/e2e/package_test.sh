#!/usr/bin/env bash
# The Debian package: built from this build, checked by dpkg-deb, lintian, appstreamcli
# and man, unpacked into a temporary root and run from there, read-only, with HOME and
# the XDG folders private: the main window opens, an entry saved through it lands in the
# XDG data folder, and nothing is written anywhere else.
set -uo pipefail
build=$1
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
deb=$(ls "$work"/pkg/nembo_1.0.0_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no nembo_1.0.0_<arch>.deb: $(ls "$work/pkg")"
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "nembo_1.0.0_$arch.deb" ] || fail "package named $(basename "$deb")"

# Depends: the libraries found in the binaries, and what is loaded at run time.
info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for p in libqt6widgets6 libqt6core6 libpugixml1v5 libc6 libstdc++6 libqt6gui6 libqt6svg6 qt6-image-formats-plugins \
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation; do
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$p" || fail "Depends lacks $p: $depends"
done
printf '%s\n' "$info" | grep -q '^ Recommends: xtide-data' || fail "no Recommends xtide-data"

# The files where Debian wants them.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/nembo ./usr/bin/nembo-almanac ./usr/share/nembo/nemboblank.xml ./usr/share/nembo/field.xml \
    ./usr/share/applications/nembo.desktop ./usr/share/icons/hicolor/scalable/apps/nembo.svg \
    ./usr/share/man/man1/nembo.1.gz ./usr/share/man/man1/nembo-almanac.1.gz ./usr/share/man/man1/nembo-csv.1.gz \
    ./usr/share/man/man1/nembo-stats.1.gz ./usr/share/man/man1/nembo-tides.1.gz \
    ./usr/share/metainfo/org.nembo.Nembo.metainfo.xml ./usr/share/doc/nembo/copyright; do
  printf '%s\n' "$contents" | grep -qx -- "$f" || fail "the package lacks $f"
done

lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
grep -q '^E: ' "$work/lintian.log" && fail "lintian errors: $(grep '^E: ' "$work/lintian.log")"
grep -q 'no-manual-page' "$work/lintian.log" && fail "a command without a manual page: $(grep 'no-manual-page' "$work/lintian.log")"

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "cannot unpack"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.nembo.Nembo.metainfo.xml" >"$work/as.log" 2>&1 ||
  fail "appstreamcli: $(cat "$work/as.log")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/nembo.desktop" || fail "desktop entry is invalid"
fi
grep -qx 'Exec=nembo' "$root/usr/share/applications/nembo.desktop" || fail "the menu entry does not start nembo"
for page in nembo nembo-almanac nembo-csv nembo-stats nembo-tides; do
  out=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err")
  [ -s "$work/man.err" ] && fail "man $page: $(cat "$work/man.err")"
  printf '%s' "$out" | grep -q "^NAME" || fail "man $page has no NAME"
  printf '%s' "$out" | grep -q -- "--data-dir" || fail "man $page does not explain --data-dir"
done

# Run from the unpacked root, read-only, with a private home.
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
chmod -R a-w "$root"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$work/runtime"
unset NEMBO_DATA_DIR
data="$XDG_DATA_HOME/Nembo"
snapshot() { (cd "$1" && find . -path "./.local/share/Nembo" -prune -o -printf '%p %y %m %s\n' | sort &&
  find . -path "./.local/share/Nembo" -prune -o -type f -print0 | sort -z | xargs -0 -r md5sum); }
mkdir -p "$XDG_DATA_HOME"  # its parents are the home; the program makes Nembo in it
snapshot "$root" >"$work/root.before"
snapshot "$home" >"$work/home.before"

[ "$("$root/usr/bin/nembo" --version)" = "nembo 1.0.0" ] || fail "--version: $("$root/usr/bin/nembo" --version 2>&1)"
"$root/usr/bin/nembo" --help | grep -q -- "--data-dir" || fail "--help does not name --data-dir"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
wait_window() {
  local w=""
  for _ in $(seq 150); do
    w=$(find_window "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_gone() { for _ in $(seq 100); do [ -z "$(find_window "$1")" ] && return 0; sleep 0.1; done; return 1; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
start() {
  QT_QPA_PLATFORM=xcb "$root/usr/bin/nembo" >"$work/app.log" 2>&1 &
  app_pid=$!
  main_win=$(wait_window "Nembo - Fishing Log") || fail "no main window: $(cat "$work/app.log")"
  wait_gone "About Nembo Fishing Log" || fail "the splash stayed"
  eval "$(xdotool getwindowgeometry --shell "$main_win")"
  MX=$X MY=$Y MW=$WIDTH MH=$HEIGHT
}
stop() {
  click $((MX + MW - 50)) $((MY + MH - 20))
  wait_window "Going Fishing Again." >/dev/null || fail "Exit asked no question"
  xdotool key --clearmodifiers y
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  wait "$app_pid"
  local rc=$?
  app_pid=""
  [ "$rc" -eq 0 ] || fail "exit status $rc: $(cat "$work/app.log")"
}

# First start: the data folder is made and the shipped files copied into it.
start
stop
for f in nembo.xml nemboblank.xml location.xml locationblank.xml field.xml Rpt.xml RptBlank.xml Bait.txt Species.txt Methods.txt; do
  cmp -s "$root/usr/share/nembo/$f" "$data/$f" || fail "$f was not copied into the data folder"
done

# The angler's spot, then an entry added through the window.
cat >"$data/location.xml" <<'XML'
<data><location><LocNo>1</LocNo><LocName>Harbour Wall</LocName><LocDirections></LocDirections><LocDescription></LocDescription><LocAccess></LocAccess><LocLatt>-36.84</LocLatt><LocLong>174.76</LocLong><LocGMT>12</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location></data>
XML
start
click $((MX + 24)) $((MY + 30))  # Add
editor=$(wait_window "Nembo Log Entry") || fail "Add opened no editor"
eval "$(xdotool getwindowgeometry --shell "$editor")"
click $((X + 351)) $((Y + 271))  # Fishing action: Slow
click $((X + 507)) $((Y + 470))  # Save
click $((X + 593)) $((Y + 470))  # Close
wait_gone "Nembo Log Entry" || fail "the editor did not close"
stop

grep -q '<NemboNo>1</NemboNo>' "$data/nembo.xml" || fail "no entry saved in $data/nembo.xml: $(head -c 300 "$data/nembo.xml")"
grep -q '<LocNo>1</LocNo>' "$data/nembo.xml" || fail "the entry has no location"
[ -e "$data/Nembo.log" ] && fail "errors were logged: $(cat "$data/Nembo.log")"

snapshot "$root" >"$work/root.after"
snapshot "$home" >"$work/home.after"
diff "$work/root.before" "$work/root.after" >"$work/d" || fail "the program folder changed: $(cat "$work/d")"
diff "$work/home.before" "$work/home.after" >"$work/d" || fail "files outside the data folder changed: $(cat "$work/d")"
echo PASS
