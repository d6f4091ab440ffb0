#!/usr/bin/env bash
# An installation into a fresh prefix and home, as a new user gets it:
# every program is installed, the menu entry names the editor by its path,
# the installed editor writes only into the user's working folder, and a
# second install (an upgrade) leaves the user's gallery and My Database as
# they were, even when the shipped files it installs have changed.
#
# The installed editor's Tools command starts the installed discovery
# program although the prefix holds a blank and a quote.
#
#   test_install_user_data.sh <build folder> <source folder> <kp_choose_menu>
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
choose_menu="$3"
tmp="$(mktemp -d)"
editor_pid=""
scout_pid=""
cleanup() {
  if [ -n "$editor_pid" ]; then kill "$editor_pid" 2> /dev/null || true; fi
  if [ -n "$scout_pid" ]; then kill "$scout_pid" 2> /dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$tmp/prefix with blank and 'quote"
export HOME="$tmp/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export ODBCINI="$HOME/.odbc.ini"
unset KP_PROGRAM_FOLDER KP_WORKING_FOLDER
mkdir -p "$HOME"
program="$prefix/share/kelvora-plus"
work="$XDG_DATA_HOME/Veltrin/Veltrin Kelvora Plus"

cmake --install "$build" --prefix "$prefix" > "$tmp/install1.log" || fail "first install"

# Every program the README lists.
for p in kelvora-plus seedmaker picship linkscout; do
  [ -x "$prefix/bin/$p" ] || fail "$p is not installed in $prefix/bin"
done
# The menu entry works without the prefix's bin on PATH.
entry="$prefix/share/applications/kelvora-plus.desktop"
grep -qxF "Exec=\"$prefix/bin/kelvora-plus\" %f" "$entry" ||
  fail "menu entry does not start $prefix/bin/kelvora-plus: $(grep Exec "$entry")"

# Every picture a help page shows is installed beside it.
pages=0
for page in "$program/help"/*.html; do
  pages=$((pages + 1))
  for img in $(grep -o '<img[^>]*src="[^"]*"' "$page" | sed 's/.*src="\([^"]*\)"/\1/'); do
    [ -s "$program/help/$img" ] || fail "$(basename "$page") shows $img, which is not installed"
  done
done
[ "$pages" -gt 10 ] || fail "the help book has $pages pages"

# The installed editor's first start fills the working folder, never the
# program folder.
before_program="$(cd "$program" && find . | sort)"
if [ -n "${DISPLAY:-}" ]; then
  "$prefix/bin/kelvora-plus" --no-splash > "$tmp/editor.out" 2>&1 &
  editor_pid=$!
  for _ in $(seq 1 240); do
    if [ -f "$work/Gallery/Gallery.dat" ] && grep -q "working folder" "$work/Message.log" 2> /dev/null; then
      break
    fi
    kill -0 "$editor_pid" 2> /dev/null || break
    sleep 0.5
  done
  # The discovery program, chosen from the Tools menu with the keyboard:
  # the installed one, with the maker word as its only argument, in the
  # program folder.
  "$choose_menu" "$editor_pid" "Veltrin Kelvora Plus" t x ||
    fail "the editor's main window did not show ($(cat "$tmp/editor.out"))"
  for _ in $(seq 1 150); do
    scout_pid="$(pgrep -P "$editor_pid" -x linkscout || true)"
    [ -n "$scout_pid" ] && break
    sleep 0.2
  done
  [ -n "$scout_pid" ] || fail "the Tools command started no discovery program"
  args="$(tr '\0' '\n' < "/proc/$scout_pid/cmdline")"
  expected="$(printf '%s\nveltrin' "$prefix/bin/linkscout")"
  [ "$args" = "$expected" ] || fail "linkscout started as: $args"
  [ "$(readlink "/proc/$scout_pid/cwd")" = "$program" ] ||
    fail "linkscout runs in $(readlink "/proc/$scout_pid/cwd")"
  kill "$scout_pid" 2> /dev/null || true
  scout_pid=""
  kill "$editor_pid" 2> /dev/null || true
  wait "$editor_pid" 2> /dev/null || true
  editor_pid=""
  [ -f "$work/Message.log" ] || fail "the editor wrote no Message.log into $work ($(cat "$tmp/editor.out"))"
  [ -f "$work/Gallery/Gallery.dat" ] || fail "the editor did not copy the gallery into $work"
  [ -d "$work/TEMP" ] || fail "no TEMP in the working folder"
  grep -qF "working folder $work" "$work/Message.log" || fail "the log names another working folder"
  after_program="$(cd "$program" && find . | sort)"
  [ "$before_program" = "$after_program" ] ||
    fail "the editor wrote into the program folder: $(diff <(echo "$before_program") <(echo "$after_program"))"
else
  echo "no display: the editor's first start is left out; the gallery is copied as run does"
  mkdir -p "$work/Gallery" && cp -r "$program/Gallery/." "$work/Gallery/"
fi

# The user's changes: the gallery gets a second set of bitmaps (18 -> 36),
# My Database a brand of the user's own, built with the installed seedmaker.
gallery="$work/Gallery/Gallery.dat"
shipped_count="$(sqlite3 "$gallery" 'SELECT COUNT(*) FROM BITMAPS')"
for f in "$work/Gallery/Bitmaps"/bmp*.png; do cp "$f" "${f%.png}_mine.png"; done
sqlite3 "$gallery" "INSERT INTO BITMAPS SELECT BMP_ID + 1000, REPLACE(BMP_FILENAME, '.png', '_mine.png') FROM BITMAPS"
mkdir -p "$work/Database"
set +e
(cd "$src/data" && "$prefix/bin/seedmaker" "$work/Database") > "$tmp/seed.out" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "seedmaker exit code $rc: $(cat "$tmp/seed.out")"
sqlite3 "$work/Database/ComponentDatabase.db" "INSERT INTO M_Brands (BrandName) VALUES ('My own brand')"
user_count="$(sqlite3 "$gallery" 'SELECT COUNT(*) FROM BITMAPS')"
[ "$user_count" -eq $((2 * shipped_count)) ] || fail "gallery has $user_count bitmaps"

snapshot() { (cd "$work" && find . -type f ! -name Message.log -print0 | sort -z | xargs -0 sha256sum); }
before="$(snapshot)"

# An upgrade whose shipped gallery differs: the install replaces the program
# folder's copy, and only that.
touch -d '2001-01-01' "$program/Gallery/Gallery.dat"
cmake --install "$build" --prefix "$prefix" > "$tmp/install2.log" || fail "second install"
grep -q "Installing: $program/Gallery/Gallery.dat" "$tmp/install2.log" ||
  fail "the second install did not replace the shipped gallery (test premise)"

after="$(snapshot)"
[ "$before" = "$after" ] || fail "the install changed user files: $(diff <(echo "$before") <(echo "$after"))"
[ "$(sqlite3 "$gallery" 'SELECT COUNT(*) FROM BITMAPS')" -eq "$user_count" ] || fail "gallery reset"
[ "$(sqlite3 "$work/Database/ComponentDatabase.db" "SELECT COUNT(*) FROM M_Brands WHERE BrandName = 'My own brand'")" -eq 1 ] ||
  fail "My Database lost the user's brand"
echo "1 passed, 0 failed"
