#!/usr/bin/env bash
# The installed vantorix command in a folder the user cannot write: a folder of the user's own under
# ${XDG_DATA_HOME:-$HOME/.local/share}, made on first use with links to the menu and help files and named once
# (--version only names it); without HOME, one line; the user's own VANTORIX_HOME wins; vxplot looks up days there too; a VANTORIX_HOME that cannot be used is one
# line and status 1. As root the commands run as the user nobody, so the folder is really not theirs.
# Usage: installed_command_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
build_dir=$(cd "$program_dir/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-installed-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1"
  exit 1
}

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
chmod 755 "$work"
mkdir "$work/home"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 0; }
  chown nobody "$work/home"
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
else
  chmod 555 "$prefix"
  as_user() { "$@"; }
fi
# The command as the user runs it: from the home folder, with a plain environment.
run() { (cd "$work/home" && as_user env -i HOME="$work/home" PATH="$prefix/bin:/usr/bin:/bin" "$@" </dev/null); }

own="$work/home/.local/share/vantorix"
run vantorix --version >"$work/out" 2>"$work/err" || fail "vantorix --version ended with $?"
[ "$(cat "$work/out")" = "Vantorix (tm) 92.2 Rev. C
Program folder: $prefix
Files folder (VANTORIX_HOME): $own" ] || fail "--version printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--version said: $(cat "$work/err")"
[ ! -e "$own" ] || fail "--version made $own"
# Without HOME there is no folder of one's own: one line and status 1, from both commands.
for tool in vantorix vxplot; do
  status=0
  (cd "$work/home" && as_user env -i PATH="$prefix/bin:/usr/bin:/bin" "$tool" </dev/null) >"$work/out" 2>"$work/err" ||
    status=$?
  [ "$status" = 1 ] || fail "$tool without HOME ended with $status"
  [ "$(cat "$work/err")" = "$tool: HOME is not set, so there is no folder of your own for the settings and recordings (set HOME, or VANTORIX_HOME to a folder)" ] ||
    fail "$tool without HOME said: $(cat "$work/err")"
done
# The first start that uses the folder (here the usage screen, written to a file) makes it and says so.
run vantorix '/?' >"$work/out" 2>"$work/err" || fail "vantorix /? ended with $?"
[ "$(cat "$work/err")" = "vantorix: your settings, sensors and recordings are kept in $own" ] ||
  fail "the first start said: $(cat "$work/err")"
for f in VANTORIX.MNU VANTORIX.HLP; do
  [ "$(readlink "$own/$f")" = "$prefix/$f" ] || fail "$f is not a link to the installed file"
done
[ ! -e "$prefix/VANTORIX.CFG" ] || fail "a file was written in the program folder"

# Said once; a link to the files of an older install is renewed, a file of the user's own in its place stays.
mkdir "$work/old" && echo old >"$work/old/VANTORIX.HLP"
run vantorix '/?' >/dev/null 2>"$work/err"
[ ! -s "$work/err" ] || fail "the second start said: $(cat "$work/err")"
as_user ln -sfn "$work/old/VANTORIX.HLP" "$own/VANTORIX.HLP"
as_user sh -c "echo mine >'$own/VANTORIX.MNU.new' && mv -f '$own/VANTORIX.MNU.new' '$own/VANTORIX.MNU'"
run vantorix '/?' >/dev/null 2>&1 || true  # the program itself refuses the user's menu file "mine"
[ "$(readlink "$own/VANTORIX.HLP")" = "$prefix/VANTORIX.HLP" ] || fail "the help file's link was not renewed"
[ "$(cat "$own/VANTORIX.MNU")" = mine ] || fail "the user's own menu file was replaced"

# XDG_DATA_HOME moves the folder; a VANTORIX_HOME of the user's own wins and nothing is made elsewhere.
mkdir "$work/home/xdg" "$work/home/mine"
[ "$(id -u)" != 0 ] || chown nobody "$work/home/xdg" "$work/home/mine"
run env XDG_DATA_HOME="$work/home/xdg" vantorix '/?' >/dev/null 2>&1
run env XDG_DATA_HOME="$work/home/xdg" vantorix --version 2>"$work/err" | grep -qx "Files folder (VANTORIX_HOME): $work/home/xdg/vantorix" ||
  fail "XDG_DATA_HOME was not followed"
[ -L "$work/home/xdg/vantorix/VANTORIX.MNU" ] || fail "no menu link under XDG_DATA_HOME"
run env VANTORIX_HOME=mine vantorix --version >"$work/out" 2>"$work/err"
grep -qx "Files folder (VANTORIX_HOME): $work/home/mine" "$work/out" || fail "VANTORIX_HOME: $(cat "$work/out")"
if [ -s "$work/err" ] || [ -n "$(ls -A "$work/home/mine")" ]; then fail "something was made for a VANTORIX_HOME of its own"; fi

# A folder that cannot be used: one line naming it and the reason, status 1, the terminal never reached.
status=0
run env VANTORIX_HOME="$work/home/none" vantorix /D >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "a missing VANTORIX_HOME ended with $status"
[ "$(cat "$work/err")" = "vantorix: VANTORIX_HOME $work/home/none: no such folder" ] || fail "it said: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "something was written on standard output"

# vxplot on the PATH looks up the days in the user's folder.
status=0
run vxplot 121392 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "vxplot ended with $status"
[ "$(cat "$work/err")" = "vxplot: no recording of day 121392: neither $own/121392.CPU nor $own/121392.VOL can be read" ] ||
  fail "vxplot said: $(cat "$work/err")"
echo "installed command e2e: passed"
