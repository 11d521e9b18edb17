#!/usr/bin/env bash
# The watch goes on under an open menu, in a real terminal: live mode, a pass every second and a recording line
# every 2 seconds; with the File menu held open 10 seconds the recording grows by at least 4 lines, a server
# taken down in the description meanwhile reaches the alert command while the menu is still open, and its strip
# is red as soon as the menu closes.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" watch prog

network="$work/network.toml"
describe() {  # BETA down (true/false)
  cat >"$network.new" <<END
[[connection]]
number = 1
server = "ALPHA"
version = 2
connections_in_use = 5
utilization = 20
[[connection]]
number = 2
server = "BETA"
version = 2
connections_in_use = 7
utilization = 10
down = $1
END
  mv "$network.new" "$network"
}
# Thresholds nothing here breaks, a pass every second, a sample every 2 seconds.
python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<8f", .25, .25, .12, .12, 60, 85, 1, 2))' \
  >"$work/prog/VANTORIX.CFG"
strip_colour() {  # BETA's server strip, row 11 columns 2-14: one background colour (ANSI: 1 red, 2 green)
  local colours
  colours=$(cells 11 | sed -n '2,14p' | cut -d' ' -f1 | sort -u)
  if [ "$(wc -l <<<"$colours")" -eq 1 ]; then echo "$colours"; else echo mixed; fi
}
lines() { cat "$work"/prog/*.CPU 2>/dev/null | wc -l; }

describe false
tmx new-session -d -s vx -x 80 -y 25 "env PS1='vx\$ ' sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$work/prog' && NWSHELL='$network' VANTORIX_IDLE=0 VANTORIX_ALERT_GAP=1 VANTORIX_ALERT='cat >> alerts.txt' ./vantorix /R" Enter
wait_for_re '^ BETA        7' 60
within 15 test "$(strip_colour)" = 2 || fail "BETA's strip is $(strip_colour), not green"
within 15 test "$(lines)" -ge 1 || fail "no recording line before the menu opened"

tmx send-keys -t vx M-f
wait_for "DOS shell"
opened=$(lines)
sleep 2
describe true
# Told while the menu is open.
within 8 grep -qs 'BETA not answering' "$work/prog/alerts.txt" || fail "the alert command was not told under the menu"
shows "DOS shell" || fail "the menu closed by itself"
sleep 6
during=$(( $(lines) - opened ))
shows "DOS shell" || fail "the menu closed by itself"
[ "$during" -ge 4 ] || fail "only $during recording lines in the 10 seconds the menu was open"
[ "$(strip_colour)" = 2 ] || fail "something was drawn under the open menu: BETA's strip is $(strip_colour)"

# The pull-down, then the bar.
tmx send-keys -t vx Escape
wait_gone "DOS shell"
tmx send-keys -t vx Escape
wait_for "F10=MENU"
# Red once the menu is gone (the headless tests pin down that it is drawn at the close itself).
within 5 test "$(strip_colour)" = 1 || fail "BETA's strip is $(strip_colour) after the menu closed, not red"
shows_re '^ BETA +-1' || fail "BETA's panel does not show -1 after the menu closed"

tmx send-keys -t vx M-x
within 30 not shows_re '^ BETA' || fail "Alt+X did not end the program"
echo "watch under menu e2e: passed"
