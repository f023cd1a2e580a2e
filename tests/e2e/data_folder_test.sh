#!/usr/bin/env bash
# The built program on the command line: --help and --version without a display, the
# refusals of a bad command line or an unusable data folder (one line, status 1 or 2, no
# window), a missing --data-dir folder made, and two programs on two folders at once.
set -uo pipefail
program=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset NEMBO_DATA_DIR
# No display at all: --help and --version must not need one.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

out=$("$program" --version) || fail "--version failed"
[ "$out" = "nembo 1.0.0" ] || fail "--version says $out"
out=$("$program" --help) || fail "--help failed"
for w in "--data-dir DIR" "--help" "--version" "NEMBO_DATA_DIR" ".local/share/Nembo"; do
  printf '%s' "$out" | grep -qF -- "$w" || fail "--help does not mention $w"
done
[ -e "$XDG_DATA_HOME" ] && fail "--help made a data folder"

export QT_QPA_PLATFORM=offscreen
# expect STATUS TEXT ARGS...: the program ends at once with STATUS and one line on
# standard error containing TEXT, prints nothing, and makes no data folder of its own.
expect() {
  local status=$1 text=$2
  shift 2
  timeout 20 "$program" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$status" ] || fail "$* ended with $rc, not $status: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$* printed $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$* said: $(cat "$work/err")"
  grep -qF -- "$text" "$work/err" || fail "$* said $(cat "$work/err"), not $text"
}
touch "$work/afile"
mkdir -p "$work/locked"
chmod 555 "$work/locked"
expect 2 "nembo: --data-dir has no value" --data-dir
expect 2 'nembo: unknown option "--bogus"' --bogus
expect 1 "nembo: cannot use the data folder $work/afile: it is a file, not a folder" --data-dir "$work/afile"
expect 1 "nembo: cannot use the data folder $work/afile/Nembo: Not a directory" --data-dir "$work/afile/Nembo"
NEMBO_DATA_DIR="$work/afile" expect 1 "cannot use the data folder $work/afile: it is a file" 
# No permission: as root, run the case as nobody; the folder is not writable either way.
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null &&
      setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$program"; then
    chmod 755 "$work" "$work/home"
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/locked" XDG_RUNTIME_DIR=/nonexistent \
      "$program" --data-dir "$work/locked/Nembo" >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "an unwritable parent gave $rc: $(cat "$work/err")"
    grep -qF "cannot use the data folder $work/locked/Nembo: Permission denied" "$work/err" || fail "said $(cat "$work/err")"
    chmod 700 "$work"
  else
    echo "SKIP: no way to run as another user"
  fi
else
  expect 1 "cannot use the data folder $work/locked/Nembo: Permission denied" --data-dir "$work/locked/Nembo"
  expect 1 "cannot use the data folder $work/locked: Permission denied" --data-dir "$work/locked"
fi
# A read-only file system, in a mount namespace of its own when the system allows one.
mkdir -p "$work/ro"
if unshare -m --propagation private true 2>/dev/null &&
    unshare -m --propagation private mount -t tmpfs -o ro tmpfs "$work/ro" 2>/dev/null; then
  unshare -m --propagation private sh -c 'mount -t tmpfs -o ro tmpfs "$1" && exec "$2" --data-dir "$1/Nembo"' sh \
    "$work/ro" "$program" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "a read-only file system gave $rc: $(cat "$work/err")"
  grep -qF "cannot use the data folder $work/ro/Nembo: Read-only file system" "$work/err" || fail "said $(cat "$work/err")"
else
  echo "SKIP: no private mount for a read-only file system"
fi
[ -e "$XDG_DATA_HOME" ] && fail "a refused start made the default data folder"

# A --data-dir that does not exist is made, with the shipped files; two programs on two
# folders run side by side, each on its own log.
for n in a b; do
  "$program" --data-dir "$work/logs/$n/Nembo" >"$work/app-$n.log" 2>&1 &
  pids+=($!)
done
for n in a b; do
  for _ in $(seq 200); do [ -f "$work/logs/$n/Nembo/nembo.xml" ] && break; sleep 0.1; done
  [ -f "$work/logs/$n/Nembo/field.xml" ] || fail "no data folder $n: $(cat "$work/app-$n.log")"
done
sleep 1
for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || fail "a second program on another folder ended: $(cat "$work"/app-*.log)"; done
[ -e "$XDG_DATA_HOME" ] && fail "the default data folder was made as well"
echo PASS
