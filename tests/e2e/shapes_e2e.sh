#!/usr/bin/env bash
# Status strips readable without colour, in a real terminal: on TERM=vt100 (no colours) a volume in alarm shows
# full blocks, one in warning shaded blocks and a normal one a thin line; with NO_COLOR=1 on xterm-256color the
# same shapes show and no colour rendition (SGR 30-38, 40-48, 90-97, 100-107) reaches the terminal.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" shapes prog

network="$work/network.toml"
volume() {  # number name free-of-1000 (directory entries and blocks alike)
  cat <<END
  [[connection.volume]]
  number = $1
  name = "$2"
  total_blocks = 1000
  free_blocks = $3
  total_dir_entries = 1000
  free_dir_entries = $3
END
}
{
  printf '[[connection]]\nnumber = 1\nserver = "ALPHA"\nversion = 2\nconnections_in_use = 5\nutilization = 20\n'
  volume 0 NORMAL 500   # half free: normal
  volume 1 WARN 200     # a fifth free: below the warning of .25
  volume 2 ALARM 50     # a twentieth free: below the alarm of .12
} >"$network"

thin=$(printf '─%.0s' $(seq 12))
shade=$(printf '▒%.0s' $(seq 12))
full=$(printf '█%.0s' $(seq 12))
# The strip row of ALPHA's panel (row 6): the server strip and the three volume strips.
strips_shown() {
  local row
  row=$(line 6)
  [[ $row == " ${thin:0:13}─ $thin $shade $full"* ]]
}

run_on() {  # session name, environment assignments...
  local name=$1
  shift
  tmx -u new-session -d -s "$name" -x 80 -y 25 "cd '$work/prog' && env $* NWSHELL='$network' ./vantorix; echo STATUS=\$?; sleep 30"
}

# A terminal without colours.
pane_target=mono
LANG=C.UTF-8 run_on mono TERM=vt100
appears "ALARM" 60 || fail "vt100: the panels did not appear"
within 20 strips_shown || fail "vt100: the strips do not show thin line, shade and full block: $(line 6)"
tmx send-keys -t mono M-x
wait_for "STATUS=0" 30

# NO_COLOR on a colour terminal: the bytes the program sends are recorded.
pane_target=plain
LANG=C.UTF-8 run_on plain TERM=xterm-256color NO_COLOR=1
tmx pipe-pane -O -t plain "cat >> '$work/bytes.raw'"
appears "ALARM" 60 || fail "NO_COLOR: the panels did not appear"
within 20 strips_shown || fail "NO_COLOR: the strips do not show their shapes: $(line 6)"
tmx send-keys -t plain M-o  # a menu and its chosen item drawn too
wait_for "Alert thresholds"
tmx send-keys -t plain Escape Escape
wait_gone "Alert thresholds"
tmx send-keys -t plain M-x
wait_for "STATUS=0" 30
[ -s "$work/bytes.raw" ] || fail "NO_COLOR: nothing was recorded"
colours=$(grep -aoE $'\x1b\\[[0-9;]*m' "$work/bytes.raw" | tr -d $'\x1b[m' | tr ';' '\n' |
  grep -xE '3[0-8]|4[0-8]|9[0-7]|10[0-7]' | sort -u | tr '\n' ' ')
[ -z "$colours" ] || fail "NO_COLOR: colour renditions reached the terminal: $colours"
grep -aq $'\x1b\\[' "$work/bytes.raw" || fail "NO_COLOR: the recording holds no sequences at all"
echo "1 passed, 0 failed"
