#!/usr/bin/env bash
# What a program started from the monitor holds of it: a sensor command exactly its standard input (empty),
# output and error (the page's pipe); the command shell of Alt+D the terminal as its standard three and
# nothing else.
# Usage: descriptors_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" descriptors
pane_target=e2e

sensor_record "FDS" "exec sleep 4243" >"$work/SENSORS.CFG"
twenty_second_sampling
tmx new-session -d -x 80 -y 25 -s e2e \
  "cd '$work' && env -u COMSPEC SHELL=/bin/sh ./vantorix /D; echo vx-ended-\$?; sleep 60"
shell_pid=$(tmx display-message -p -t e2e '#{pane_pid}')
tty=$(tmx display-message -p -t e2e '#{pane_tty}')
monitor=$(child_of "$shell_pid" vantorix 30) || fail "the monitor did not start"
wait_for "Press Esc to start" 30
tmx send-keys -t e2e Escape

# The sensor command, while it runs.
sensor=$(sensor_child "$monitor" sleep) || fail "the sensor command never started"
seen=$(descriptors "$sensor")
expected=$'0 /dev/null\n1 pipe\n2 pipe'
[ "$seen" = "$expected" ] || { echo "FAIL: the sensor command holds:"; echo "$seen"; exit 1; }
tmx send-keys -t e2e C-c
within 15 not running "$sensor" || fail "Ctrl-C did not end the sensor command"

# The command shell, and a program run from it.
wait_for "VOL4"
tmx send-keys -t e2e M-d
wait_for "Type EXIT to Return to Vantorix"
tmx send-keys -t e2e "exec sleep 4244" Enter
from_shell=$(child_of "$monitor" sleep) || fail "the program typed in the shell never started"
seen=$(descriptors "$from_shell")
expected="0 $tty"$'\n'"1 $tty"$'\n'"2 $tty"
[ "$seen" = "$expected" ] || { echo "FAIL: the program run from the shell holds:"; echo "$seen"; exit 1; }
kill "$from_shell"
wait_for "VOL4"
tmx send-keys -t e2e M-x
wait_for "vx-ended-0" 30
echo "descriptors e2e: passed"
