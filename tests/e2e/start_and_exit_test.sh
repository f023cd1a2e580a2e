#!/usr/bin/env bash
# Starts the program on a fresh data folder under its own X server, waits for the main
# window and the splash over it, starts it a second time on the same folder (refused: it
# says so and ends), then ends the first through Exit and its question.
set -uo pipefail
program=$1
data=$2

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
second_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$second_pid" ] && kill "$second_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Waits up to ten seconds for a started program to end; its exit status goes to $status.
await_end() {
  local pid=$1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$2"
  wait "$pid"
  status=$?
}

mkdir -p "$work/prog/bin" "$work/prog/share/nembo" "$work/config" "$work/runtime" "$work/xdg/Nembo"
chmod 700 "$work/runtime"
cp "$program" "$work/prog/bin/nembo"
cp "$data"/* "$work/prog/share/nembo/"
data_dir="$work/xdg/Nembo"
# Two entries, so the list has rows to show.
cat > "$data_dir/location.xml" <<'XML'
<data><location><LocNo>1</LocNo><LocName>Harbour Wall</LocName><LocDirections></LocDirections><LocDescription></LocDescription><LocAccess></LocAccess><LocLatt>-36.84</LocLatt><LocLong>174.76</LocLong><LocGMT>12</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location></data>
XML
entry() {
  local no=$1 date=$2 f=""
  for name in NemboNo StartDate EndDate StartTime EndTime LocNo TideStart TideEnd HighTide HighTideHt LowTide \
      LowTideHt SunRise SunSet MoonRise MoonSet MoonPhase Prediction AirTemp WaterTemp WindDir WindStrength \
      Weather WaterClarity TargetSpecies BaitUsed Method FishAction FishCaught AirPressure Pressure Obbos \
      Major1 Major2 Minor1 Minor2 Picture; do
    local v=""
    case $name in
      NemboNo) v=$no ;; StartDate|EndDate) v=$date ;; StartTime) v=06:00 ;; EndTime) v=09:30 ;;
      LocNo) v=1 ;; Prediction) v=2 ;; FishAction) v=3 ;;
    esac
    f+="<$name>$v</$name>"
  done
  printf '<nembo>%s</nembo>' "$f"
}
printf '<data>%s%s</data>' "$(entry 1 2024-03-02)" "$(entry 2 2024-03-09)" > "$data_dir/nembo.xml"
cp "$data_dir/nembo.xml" "$work/nembo.before"

# A private display: Xvfb picks a free number and writes it to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# Run in the background, the function's shell becomes the program, so $! is its pid.
run_nembo() {
  exec env -u NEMBO_DATA_DIR XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/xdg" \
    QT_QPA_PLATFORM=xcb "$work/prog/bin/nembo"
}
run_nembo >"$work/app.log" 2>&1 &
app_pid=$!

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

main_win=""
for _ in $(seq 150); do
  main_win=$(find_window "Nembo - Fishing Log")
  [ -n "$main_win" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/app.log")"
  sleep 0.1
done
[ -n "$main_win" ] || fail "no main window"
echo "main window $main_win"
splash=""
for _ in $(seq 15); do
  splash=$(find_window "About Nembo Fishing Log")
  [ -n "$splash" ] && break
  sleep 0.1
done
[ -n "$splash" ] || fail "no splash over the main window"

# The splash closes itself after 2 seconds.
for _ in $(seq 60); do
  [ -z "$(find_window "About Nembo Fishing Log")" ] && break
  sleep 0.1
done
[ -z "$(find_window "About Nembo Fishing Log")" ] || fail "the splash stayed open"

# A second start on the same log: its own box says the log is open elsewhere, and after OK
# it ends without a main window of its own; the first window goes on.
run_nembo >"$work/second.log" 2>&1 &
second_pid=$!
refusal=""
for _ in $(seq 150); do
  refusal=$(xdotool search --all --onlyvisible --pid "$second_pid" --name "^Nembo\$" 2>/dev/null | head -n1)
  [ -n "$refusal" ] && break
  kill -0 "$second_pid" 2>/dev/null || fail "the second start ended without a word: $(cat "$work/second.log")"
  sleep 0.1
done
[ -n "$refusal" ] || fail "the second start showed no refusal"
[ -z "$(xdotool search --all --onlyvisible --pid "$second_pid" --name "^Nembo - Fishing Log\$" 2>/dev/null)" ] ||
  fail "the second start opened a main window"
xdotool key --clearmodifiers Return
await_end "$second_pid" "the second start is still running after OK"
second_pid=""
[ "$status" -eq 1 ] || fail "the refused start ended with status $status"
kill -0 "$app_pid" 2>/dev/null || fail "the first window ended with the second"
[ -n "$(find_window "Nembo - Fishing Log")" ] || fail "the first main window is gone"

# Exit sits in the bottom right corner of the window.
eval "$(xdotool getwindowgeometry --shell "$main_win")"
xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 20)) click 1
question=""
for _ in $(seq 50); do
  question=$(find_window "Going Fishing Again.")
  [ -n "$question" ] && break
  sleep 0.1
done
[ -n "$question" ] || fail "Exit asked no question"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the answer"
# Y answers Yes.
xdotool key --clearmodifiers y
await_end "$app_pid" "the program is still running after Yes"
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/app.log")"
[ -e "$data_dir/Nembo.log" ] && fail "errors were logged: $(cat "$data_dir/Nembo.log")"
cmp -s "$work/nembo.before" "$data_dir/nembo.xml" || fail "the entries file changed"
[ -f "$data_dir/field.xml" ] || fail "the shipped files were not copied into the data folder"
echo "PASS"
