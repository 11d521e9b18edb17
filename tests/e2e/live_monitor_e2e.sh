#!/usr/bin/env bash
# The real program in live mode (NWSHELL) in an 80x25 tmux pane: the panels of a network description; the file
# emptied and then replaced by a crafted, far too deeply nested one while the monitor runs (it keeps the last
# good figures and takes the next good file); the refused change told on the normal screen after Alt+X; and
# the terminal usable again after the running program is killed with SIGSEGV.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" live prog

pane_flags=-J  # wrapped lines joined

network="$work/network.toml"
describe() {  # connections in use of ALPHA
  cat >"$network.new" <<END
[[connection]]
number = 1
server = "ALPHA"
version = 2
connections_in_use = $1
utilization = 20
  [[connection.volume]]
  number = 0
  name = "SYS"
  total_blocks = 1000
  free_blocks = 500
  total_dir_entries = 100
  free_dir_entries = 50
[[connection]]
number = 2
server = "BETA"
version = 2
connections_in_use = 7
utilization = 30
END
  mv "$network.new" "$network"
}
# The panels as they must stay while the description is refused: ALPHA with 23 connections and its SYS
# volume, BETA with 7, and none of the demo figures.
panels_unchanged() {
  local text
  text=$(pane)
  [[ $(sed -n 3p <<<"$text") == " ALPHA      23     SYS"* ]] || return 1
  [[ $(sed -n 8p <<<"$text") == " BETA        7"* ]] || return 1
  ! grep -q 'VOL2' <<<"$text"
}
# Watches the panels for eight seconds (passes of the 3-second refresh, the file examined every second),
# failing on any change.
watch_panels() {
  local until=$((SECONDS + 8))
  while ((SECONDS < until)); do
    panels_unchanged || fail "the panels changed while the description was refused ($1)"
    sleep 0.3
  done
}

describe 23
tmx new-session -d -s vx -x 80 -y 25 "env PS1='vx\$ ' sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$work/prog' && NWSHELL='$network' ./vantorix" Enter
appears_re '^ BETA        7' 60 || fail "the live panels did not appear"
panels_unchanged || fail "the panels do not show the description"

# Emptied, as a script regenerating the file leaves it for a moment.
: >"$network"
watch_panels "emptied"

# Crafted: a dotted key 160,000 parts deep, well under the size limit.
{ printf 'a'; yes '.a' | head -n 160000 | tr -d '\n'; printf ' = 1\n'; } >"$network.new"
mv "$network.new" "$network"
watch_panels "crafted"

# The next good description is taken: the monitor kept running.
describe 42
appears_re '^ ALPHA      42' 60 || fail "the good description after the refused ones was not taken"

# Alt+X: the prompt comes back, and the normal screen names the refused change.
tmx send-keys -t vx M-x
appears_re 'vantorix: a change of the network description was refused, and a later one taken: ' 60 ||
  fail "no closing line about the refused change"
pane | grep -q 'network.toml:1: a key or table name has more than 8 parts' || fail "the closing line lacks the fault"
tmx send-keys -t vx "echo \"rc=\$? sum=\$((40+2))\"" Enter
appears_re 'rc=0 sum=42' 60 || fail "no usable shell after Alt+X"

# A crash: SIGSEGV sent to the running program. The terminal must come back in its normal modes.
tmx send-keys -t vx "clear; NWSHELL='$network' ./vantorix" Enter
appears_re '^ BETA        7' 60 || fail "the live panels did not appear the second time"
shell_pid=$(tmx display-message -p -t vx '#{pane_pid}')
program_pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ' | head -n 1)
[[ -n $program_pid ]] || fail "no program process under the pane's shell"
kill -SEGV "$program_pid"
tmx send-keys -t vx "echo \"rc=\$?\"; stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon | sort | tr '\\n' ' '; echo end" Enter
appears_re 'rc=139' 60 || fail "the program did not end with 128 + SIGSEGV"
appears_re '^echo icanon end' 60 || fail "echo and line editing are not back on"
[[ $(tmx display-message -p -t vx '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
[[ $(tmx display-message -p -t vx '#{cursor_flag}') == 1 ]] || fail "the cursor is hidden"
pane | grep -q 'echo "rc=' || fail "typed commands are not echoed"
echo "PASS"
