#!/usr/bin/env bash
# `cmake --install` under a temporary prefix: program directory, data, launcher, icon and
# menu entry; installing again keeps the user's data.
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
prog="$prefix/lib/nembo"
[ -x "$prog/nembo" ] || fail "no program"
for f in nembo.xml nemboblank.xml location.xml locationblank.xml field.xml Rpt.xml RptBlank.xml Bait.txt Species.txt Methods.txt; do
  [ -f "$prog/$f" ] || fail "no $f"
done
[ "$(readlink -f "$prefix/bin/nembo")" = "$(readlink -f "$prog/nembo")" ] || fail "no launcher link"
[ -f "$prefix/share/icons/hicolor/scalable/apps/nembo.svg" ] || fail "no icon"
desktop="$prefix/share/applications/nembo.desktop"
[ -f "$desktop" ] || fail "no menu entry"
grep -qx "Exec=\"$prog/nembo\"" "$desktop" || fail "menu entry starts $(grep ^Exec= "$desktop")"
grep -qx "Icon=nembo" "$desktop" || fail "menu entry has no icon"
grep -qx "Name=Nembo Fishing Log" "$desktop" || fail "menu entry has no name"

# The user's log survives a second install; a deleted file comes back.
echo '<data><nembo><NemboNo>1</NemboNo></nembo></data>' > "$prog/nembo.xml"
rm "$prog/Bait.txt"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "second install failed"
[ "$(cat "$prog/nembo.xml")" = '<data><nembo><NemboNo>1</NemboNo></nembo></data>' ] || fail "the log was replaced"
[ -f "$prog/Bait.txt" ] || fail "a missing shipped file was not put back"
echo PASS
