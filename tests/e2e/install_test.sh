#!/usr/bin/env bash
# `cmake --install` under a temporary prefix, as a per-user install: the commands, the
# shipped data, the menu entry, icon, manual pages and metainfo; the installed program
# answers --version and starts on its own data folder outside the prefix.
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
for t in nembo nembo-almanac; do [ -x "$prefix/bin/$t" ] || fail "no $prefix/bin/$t"; done
for f in nembo.xml nemboblank.xml location.xml locationblank.xml field.xml Rpt.xml RptBlank.xml Bait.txt Species.txt Methods.txt; do
  [ -f "$prefix/share/nembo/$f" ] || fail "no share/nembo/$f"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/nembo.svg" ] || fail "no icon"
[ -f "$prefix/share/man/man1/nembo.1.gz" ] || fail "no manual page"
[ -f "$prefix/share/man/man1/nembo-almanac.1.gz" ] || fail "no manual page of the almanac"
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no metainfo"
desktop="$prefix/share/applications/nembo.desktop"
[ -f "$desktop" ] || fail "no menu entry"
# Not /usr: the menu entry starts the program by its full path.
grep -qx "Exec=\"$prefix/bin/nembo\"" "$desktop" || fail "menu entry starts $(grep ^Exec= "$desktop")"
grep -qx "Icon=nembo" "$desktop" || fail "menu entry has no icon"
grep -qx "Name=Nembo Fishing Log" "$desktop" || fail "menu entry has no name"
[ "$("$prefix/bin/nembo" --version)" = "nembo 1.0.0" ] || fail "--version says $("$prefix/bin/nembo" --version)"

# The installed program writes nothing under its prefix: it runs with the prefix read-only
# and puts the shipped files into the XDG data folder.
chmod -R a-w "$prefix"
mkdir -p "$work/home"
HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  env -u NEMBO_DATA_DIR "$prefix/bin/nembo-almanac" --location 1 --from 2025-01-01 >/dev/null 2>"$work/err"
[ $? -eq 2 ] || fail "the almanac found a location in an empty data folder"
grep -q "$work/home/data/Nembo/location.xml" "$work/err" || fail "the almanac looked elsewhere: $(cat "$work/err")"
chmod -R u+w "$prefix"

# Installing again replaces what ships; a user's data folder is elsewhere and untouched.
echo changed > "$prefix/share/nembo/Bait.txt"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "second install failed"
[ "$(cat "$prefix/share/nembo/Bait.txt")" != changed ] || fail "a reinstall kept an outdated shipped file"
echo PASS
