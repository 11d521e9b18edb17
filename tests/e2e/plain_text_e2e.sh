#!/usr/bin/env bash
# --help and --version print plain text and end without a terminal; the program installs into a prefix of
# its own with a vantorix command that starts it in its folder and a manual page that man finds.
# Usage: plain_text_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
build_dir=$(cd "$program_dir/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-plain-text-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

# Standard input and output are no terminal here; a network description that does not read changes nothing.
help=$(NWSHELL=/nonexistent "$program_dir/vantorix" --help </dev/null) || fail "--help ended with $?"
folder=$(cd "$program_dir" && pwd -P)
for part in " Usage: VANTORIX {option}" " /D  - Force Demo Mode" "VANTORIX_SOUND" "COMSPEC" "SHELL" \
            "Program folder: $folder" "92.2 Rev. C"; do
  grep -qF -- "$part" <<<"$help" || fail "--help does not say: $part"
done
! grep -q $'\e' <<<"$help" || fail "--help wrote escape sequences"
version=$("$program_dir/vantorix" --version </dev/null) || fail "--version ended with $?"
[ "$version" = "Vantorix (tm) 92.2 Rev. C
Program folder: $folder" ] || fail "--version printed: $version"

# Installed into a prefix of its own: the program folder with vxplot, the command in bin/, the page in share/man/man1.
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in vantorix VANTORIX.MNU VANTORIX.HLP vxplot bin/vantorix share/man/man1/vantorix.1; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for f in VANTORIX.CFG SENSORS.CFG; do [ ! -e "$prefix/$f" ] || fail "a settings file of the build was installed: $f"; done
# The command on the PATH starts the program in its folder, from wherever it is called.
version=$(cd / && PATH="$prefix/bin:$PATH" vantorix --version </dev/null)
[ "$version" = "Vantorix (tm) 92.2 Rev. C
Program folder: $prefix" ] || fail "the installed command printed: $version"
# man finds the page beside the bin/ on the PATH.
if command -v man >/dev/null && man -w man >/dev/null 2>&1; then
  page=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w vantorix) || fail "man does not find vantorix"
  [ "$page" = "$prefix/share/man/man1/vantorix.1" ] || fail "man found $page"
  env -u MANPATH PATH="$prefix/bin:$PATH" MANPAGER=cat man vantorix 2>/dev/null | grep -q "VANTORIX_SOUND" ||
    fail "the manual page does not show"
else
  echo "(man is not installed: the page's place is not checked)"
fi
echo "plain text e2e: passed"
