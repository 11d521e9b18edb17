#!/usr/bin/env bash
# vxcollect watching this machine, round after round, and the real program on what it writes, in an 80x25 tmux
# pane: the panel shows the machine under the name the configuration gives, its utilization, and its root volume
# in short form (a root file system of today does not fit the block's figures). SIGTERM then ends vxcollect
# cleanly.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
vxcollect="$(cd "$program_dir/.." && pwd)/tools/vxcollect"
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" vxcollect prog
[ -x "$vxcollect" ] || fail "no vxcollect at $vxcollect"

cat >"$work/collect.toml" <<END
[[server]]
name = "THISBOX"
source = "local"
volumes = ["/"]
END
"$vxcollect" --config "$work/collect.toml" --out "$work/net.toml" --every 1 2>"$work/vxcollect.log" &
collector=$!
trap 'kill "$collector" 2>/dev/null; e2e_cleanup' EXIT
within 30 test -s "$work/net.toml" || fail "vxcollect wrote no description: $(cat "$work/vxcollect.log")"

tmx new-session -d -s vx -x 80 -y 25 "env PS1='vx\$ ' sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$work/prog' && NWSHELL='$work/net.toml' ./vantorix" Enter
wait_for_re '^ THISBOX +[0-9]+ +ROOT' 60
# Utilization and average are whole numbers, never "-" (the reading comes back every round).
wait_for_re '^  Util: *[0-9]{1,3} ' 30
wait_for_re '^   Avg: *[0-9]{1,3} ' 30
# The root volume's rows: directory entries and space, both in short form, three significant digits and a letter.
short='[0-9][0-9.]{1,3}[kMG] +[0-9][0-9.]{1,3}[GTP]'
wait_for_re "^  Util: *[0-9]{1,3} +$short" 30
wait_for_re "^   Avg: *[0-9]{1,3} +$short" 30
# Rounds go on under the running monitor.
before=$(stat -c %Y "$work/net.toml")
written_again() { [ "$(stat -c %Y "$work/net.toml")" != "$before" ]; }
within 30 written_again || fail "the description was not written again"

tmx send-keys -t vx M-x
wait_for_re '^vx\$ *$' 30
kill -TERM "$collector"
wait "$collector"
status=$?
[ "$status" = 0 ] || fail "vxcollect ended with status $status on SIGTERM"
echo "PASS"
