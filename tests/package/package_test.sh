#!/usr/bin/env bash
# The Debian package on a real machine: `make package`, lintian and hardening-check, `apt-get install` of the
# .deb, two ordinary users who each run the monitor in tmux in a folder of their own (one of them live, on the
# example description with the example sensors), the manual pages, and `apt-get remove`, which must take every
# file of the package away and leave the users' folders.
#
# It installs into the system and creates users, so it runs as root on a machine of its own (a step of .ci/run),
# never from `make test`. It installs what it needs and removes the users it made, however it ends.
# Usage: tests/package/package_test.sh
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "package test: run it as root (it installs a package and creates users)"; exit 1; }
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "FAIL: $*"
  exit 1
}
step() { echo "-- $*"; }

users=()
tmux_users=()
work=$(mktemp -d /tmp/vx-package-test.XXXXXX)
cleanup() {
  local user
  for user in "${tmux_users[@]}"; do runuser -u "$user" -- tmux -f /dev/null -L vxpkg kill-server >/dev/null 2>&1 || true; done
  for user in "${users[@]}"; do
    userdel -r "$user" >/dev/null 2>&1 || true
  done
  if [ -n "${installed_here:-}" ] && dpkg -s vantorix >/dev/null 2>&1; then apt-get remove -y -qq vantorix >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

missing=""
for p in tmux man-db lintian devscripts passwd util-linux procps; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
  step "installing:$missing"
  apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  apt-get install -y -qq $missing >/dev/null
fi
if dpkg -s vantorix >/dev/null 2>&1; then fail "vantorix is installed already: this test installs and removes it itself"; fi

step "make package"
make -C "$source_dir" package >"$work/make.log" 2>&1 || { tail -30 "$work/make.log"; fail "make package failed"; }
deb=$(find "$source_dir/build" -maxdepth 1 -name 'vantorix_*.deb' -newer "$work" | head -1)
[ -n "$deb" ] || fail "make package made no .deb in $source_dir/build"
# The .deb where apt's own user can read it.
cp "$deb" "$work/"
chmod 755 "$work"
deb="$work/$(basename "$deb")"

step "lintian $(basename "$deb")"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian finds errors"; }
cat "$work/lintian.log"
if grep -q 'hardening' "$work/lintian.log"; then fail "lintian finds the binaries unhardened"; fi

step "apt-get install $deb"
installed_here=yes
apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install failed"; }
mapfile -t files < <(dpkg -L vantorix | while read -r f; do [ -d "$f" ] && [ ! -L "$f" ] || echo "$f"; done)
for f in /usr/lib/vantorix/vantorix /usr/lib/vantorix/vxplot /usr/lib/vantorix/VANTORIX.MNU /usr/lib/vantorix/VANTORIX.HLP \
         /usr/bin/vantorix /usr/bin/vxplot /usr/share/man/man1/vantorix.1.gz /usr/share/doc/vantorix/copyright \
         /usr/share/doc/vantorix/changelog.Debian.gz /usr/share/doc/vantorix/README.md \
         /usr/share/doc/vantorix/examples/network.toml /usr/share/doc/vantorix/examples/SENSORS.CFG \
         /usr/share/doc/vantorix/examples/alert-log /usr/share/man/man5/vantorix-description.5.gz \
         /usr/bin/vxcollect /usr/share/man/man1/vxcollect.1.gz /usr/share/doc/vantorix/examples/collect.toml \
         /usr/share/doc/vantorix/examples/vxcollect.service; do
  printf '%s\n' "${files[@]}" | grep -qx -- "$f" || fail "the package does not hold $f"
done
grep -q '^License: Expat' /usr/share/doc/vantorix/copyright || fail "the copyright file names no licence"
# Every binary with the distribution's hardening: position independent, fortify, stack protector, read-only
# relocations bound at start. Control-flow protection is compiled in (-fcf-protection) but cannot show: this
# distribution's own start files carry no such mark, so no program linked here is marked, and the check of it
# is left out.
for binary in /usr/lib/vantorix/vantorix /usr/lib/vantorix/vxplot /usr/bin/vxcollect; do
  hardening-check --nocfprotection "$binary" >"$work/hardening.log" 2>&1 ||
    { cat "$work/hardening.log"; fail "hardening-check: $binary"; }
done
depends=$(dpkg-query -W -f='${Depends}' vantorix)
grep -q 'libncursesw6' <<<"$depends" || fail "no dependency on the ncurses library: $depends"
grep -q 'libcurl4' <<<"$depends" || fail "no dependency on the HTTP library of vxcollect: $depends"
# The systemd unit is shipped as an example only: nothing enables it.
[ ! -e /etc/systemd/system/vxcollect.service ] && [ ! -e /lib/systemd/system/vxcollect.service ] ||
  fail "the package installed vxcollect's unit as a service"
[ "$(dpkg-query -W -f='${Recommends}' vantorix)" = "monitoring-plugins-basic, gnuplot-nox" ] || fail "recommends: $(dpkg-query -W -f='${Recommends}' vantorix)"

# A new ordinary user, with a login shell and a home of its own.
new_user() {
  local user="vxpkg$1$$"
  useradd -m -s /bin/bash "$user"
  users+=("$user")
  echo "$user"
}
as() {
  local user=$1
  shift
  runuser -l "$user" -c "$*"
}

# The monitor in demo mode in a tmux of the user's own: the panels, the settings file in the user's folder,
# Alt+X ends it with status 0.
pane() { runuser -u "$1" -- tmux -f /dev/null -L vxpkg capture-pane -p -t vx 2>/dev/null; }
wait_pane() {
  local user=$1 text=$2 deadline=$((SECONDS + 30))
  until pane "$user" | grep -qF -- "$text"; do
    ((SECONDS <= deadline)) || { pane "$user"; fail "$user: \"$text\" never showed"; }
    sleep 0.2
  done
}
run_monitor() {
  local user=$1 home folder deadline
  home=$(getent passwd "$user" | cut -d: -f6)
  folder="$home/.local/share/vantorix"
  tmux_users+=("$user")
  as "$user" "tmux -f /dev/null -L vxpkg new-session -d -s vx -x 80 -y 25 'vantorix /D; echo \$? >~/vantorix.status'"
  wait_pane "$user" "Press Esc to start"
  runuser -u "$user" -- tmux -f /dev/null -L vxpkg send-keys -t vx Escape
  wait_pane "$user" "VOL4"
  [ "$(pane "$user" | grep -c 'FS[1-4] ')" -ge 4 ] || { pane "$user"; fail "$user: the four demo panels do not show"; }
  [ -f "$folder/VANTORIX.CFG" ] || fail "$user: no VANTORIX.CFG in $folder"
  [ "$(stat -c %U "$folder/VANTORIX.CFG")" = "$user" ] || fail "$user: VANTORIX.CFG is not the user's"
  runuser -u "$user" -- tmux -f /dev/null -L vxpkg send-keys -t vx M-x
  deadline=$((SECONDS + 30))
  until [ -s "$home/vantorix.status" ]; do
    ((SECONDS <= deadline)) || fail "$user: Alt+X did not end the program"
    sleep 0.2
  done
  [ "$(cat "$home/vantorix.status")" = 0 ] || fail "$user: the program ended with $(cat "$home/vantorix.status")"
}

step "first user"
first=$(new_user a)
first_home=$(getent passwd "$first" | cut -d: -f6)
# --version only prints: it names the user's folder and makes nothing.
as "$first" "vantorix --version" >"$work/out" 2>"$work/err" || fail "vantorix --version ended with $?"
[ "$(cat "$work/out")" = "Vantorix (tm) 92.2 Rev. C
Program folder: /usr/lib/vantorix
Files folder (VANTORIX_HOME): $first_home/.local/share/vantorix" ] || fail "vantorix --version printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "vantorix --version said: $(cat "$work/err")"
[ ! -e "$first_home/.local/share/vantorix" ] || fail "vantorix --version made $first_home/.local/share/vantorix"
# Without HOME there is no folder of one's own: one line, status 1, for both commands.
for tool in vantorix vxplot; do
  status=0
  runuser -u "$first" -- env -i PATH=/usr/bin:/bin "$tool" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$tool without HOME ended with $status"
  [ "$(cat "$work/err")" = "$tool: HOME is not set, so there is no folder of your own for the settings and recordings (set HOME, or VANTORIX_HOME to a folder)" ] ||
    fail "$tool without HOME said: $(cat "$work/err")"
done
# The first start that uses the folder makes it and says where it is.
as "$first" "vantorix '/?'" >"$work/out" 2>"$work/err" || fail "vantorix /? ended with $?"
[ "$(cat "$work/err")" = "vantorix: your settings, sensors and recordings are kept in $first_home/.local/share/vantorix" ] ||
  fail "the first start said: $(cat "$work/err")"
[ "$(readlink "$first_home/.local/share/vantorix/VANTORIX.MNU")" = /usr/lib/vantorix/VANTORIX.MNU ] ||
  fail "the menu file is not linked into the user's folder"
as "$first" "vantorix '/?'" >/dev/null 2>"$work/err"
[ ! -s "$work/err" ] || fail "the second start said again: $(cat "$work/err")"
run_monitor "$first"
as "$first" "MANPAGER=cat man vantorix" 2>/dev/null >"$work/man" || true
grep -q VANTORIX_HOME "$work/man" || fail "man vantorix does not show the page"
grep -q 'vantorix-description(5)' "$work/man" || fail "man vantorix does not point to the description's page"
as "$first" "MANPAGER=cat man 5 vantorix-description" 2>/dev/null >"$work/man" || true
grep -q 'connections_in_use' "$work/man" || fail "man 5 vantorix-description does not show the page"
as "$first" "man -w vxplot" >/dev/null 2>&1 || fail "man does not find vxplot"
as "$first" "MANPAGER=cat man vxcollect" 2>/dev/null >"$work/man" || true
grep -q 'connections_query' "$work/man" || fail "man vxcollect does not show the page"

step "live mode from the example description, with the example sensors"
# The quick start: the example description shows its servers, the example sensor set its titles.
examples=/usr/share/doc/vantorix/examples
as "$first" "cp $examples/SENSORS.CFG ~/.local/share/vantorix/"
runuser -u "$first" -- tmux -f /dev/null -L vxpkg kill-server >/dev/null 2>&1 || true
as "$first" "tmux -f /dev/null -L vxpkg new-session -d -s vx -x 80 -y 25 'NWSHELL=$examples/network.toml vantorix'"
for text in ACCOUNTS ENGINEER PRINTING "ROOT DISK" LOAD; do wait_pane "$first" "$text"; done
if pane "$first" | grep -q "Press Esc to start"; then fail "the example description started demo mode"; fi
runuser -u "$first" -- tmux -f /dev/null -L vxpkg send-keys -t vx M-x

step "this machine watched in two commands, from the package"
# As README says: vxcollect on the example configuration in the background, then the monitor on what it writes.
runuser -u "$first" -- tmux -f /dev/null -L vxpkg kill-server >/dev/null 2>&1 || true
as "$first" "tmux -f /dev/null -L vxpkg new-session -d -s vx -x 80 -y 25"
runuser -u "$first" -- tmux -f /dev/null -L vxpkg send-keys -t vx \
  "vxcollect --config $examples/collect.toml --out net.toml & sleep 3; NWSHELL=net.toml vantorix" Enter
wait_pane "$first" "ROOT"
pane "$first" | grep -qE '^ FS1 +[0-9]+ +ROOT' || { pane "$first"; fail "this machine's panel does not show as FS1"; }
pane "$first" | grep -qE '^  Util: *[0-9]{1,3} ' || { pane "$first"; fail "this machine's utilization does not show"; }
runuser -u "$first" -- tmux -f /dev/null -L vxpkg send-keys -t vx M-x
runuser -u "$first" -- tmux -f /dev/null -L vxpkg send-keys -t vx 'kill %1; wait %1; echo collector=$?' Enter
wait_pane "$first" "collector=0"

step "second user"
second=$(new_user b)
second_home=$(getent passwd "$second" | cut -d: -f6)
run_monitor "$second"
[ -f "$first_home/.local/share/vantorix/VANTORIX.CFG" ] || fail "the first user's settings went"
# The user's own VANTORIX_HOME wins: nothing is made elsewhere.
as "$second" "mkdir ~/mine && VANTORIX_HOME=~/mine vantorix --version" >"$work/out" 2>"$work/err"
grep -qx "Files folder (VANTORIX_HOME): $second_home/mine" "$work/out" || fail "VANTORIX_HOME: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "VANTORIX_HOME: $(cat "$work/err")"

step "apt-get remove vantorix"
apt-get remove -y -qq vantorix >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove failed"; }
installed_here=
for f in "${files[@]}" /usr/lib/vantorix /usr/share/doc/vantorix; do
  if [ -e "$f" ] || [ -L "$f" ]; then fail "left behind: $f"; fi
done
for user_home in "$first_home" "$second_home"; do
  [ -f "$user_home/.local/share/vantorix/VANTORIX.CFG" ] || fail "the user's folder went with the package: $user_home"
done
echo "package test: passed"
