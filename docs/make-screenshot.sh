#!/usr/bin/env bash
# Makes docs/main-window.png: the main window with a few entries, under a private X server.
# Usage: docs/make-screenshot.sh [path/to/nembo]   (default build/bin/nembo)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bin/nembo}
[ -x "$program" ] || { echo "build the program first (./scripts/build.sh)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/prog/nembo"
cp data/* "$work/prog/"

location() {
  printf '<location><LocNo>%s</LocNo><LocName>%s</LocName><LocDirections></LocDirections><LocDescription></LocDescription><LocAccess></LocAccess><LocLatt>%s</LocLatt><LocLong>%s</LocLong><LocGMT>12</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location>' "$@"
}
# entry number from to start end location tide-start tide-end prediction action
entry() {
  local -A v=([NemboNo]=$1 [StartDate]=$2 [EndDate]=$3 [StartTime]=$4 [EndTime]=$5 [LocNo]=$6
              [TideStart]=$7 [TideEnd]=$8 [Prediction]=$9 [FishAction]=${10})
  local f="" name
  for name in NemboNo StartDate EndDate StartTime EndTime LocNo TideStart TideEnd HighTide HighTideHt LowTide \
      LowTideHt SunRise SunSet MoonRise MoonSet MoonPhase Prediction AirTemp WaterTemp WindDir WindStrength \
      Weather WaterClarity TargetSpecies BaitUsed Method FishAction FishCaught AirPressure Pressure Obbos \
      Major1 Major2 Minor1 Minor2 Picture; do
    f+="<$name>${v[$name]:-}</$name>"
  done
  printf '<nembo>%s</nembo>' "$f"
}
{
  printf '<data>'
  location 1 "Harbour Wall" -36.84 174.76
  location 2 "Rangi Point" -36.79 174.80
  location 3 "Kauri Creek Mouth" -36.71 174.69
  printf '</data>'
} > "$work/prog/location.xml"
{
  printf '<data>'
  entry 1 2024-01-13 2024-01-13 05:30 09:00 1 3 0 2 1
  entry 2 2024-02-03 2024-02-03 17:45 21:15 2 0 1 3 3
  entry 3 2024-02-24 2024-02-24 06:15 10:30 3 1 2 1 0
  entry 4 2024-03-16 2024-03-16 16:00 19:30 1 2 3 2 2
  entry 5 2024-04-06 2024-04-07 22:00 02:00 2 3 1 3 3
  printf '</data>'
} > "$work/prog/nembo.xml"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  "$work/prog/nembo" >/dev/null 2>&1 &
app_pid=$!

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name "^Nembo - Fishing Log\$" 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the main window did not appear"; exit 1; }
# Wait for the splash to close itself, and for the window to settle.
sleep 3
import -window "$win" docs/main-window.png
echo "wrote docs/main-window.png"
