#!/usr/bin/env bash
# Alt+D in a real terminal: the monitor hands the terminal to the command processor under the notice, a command
# typed there runs, and `exit` brings the monitor back with every panel as it was.
# Usage: dos_shell_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" dos-shell

tmx new-session -d -s vx -x 80 -y 25 \
  "cd '$work' && env -u COMSPEC SHELL=/bin/sh PS1='vx-prompt\$ ' ./vantorix /D; echo vx-ended-\$?; sleep 60"

# Demo mode greets with its introduction window; Esc closes it and the monitor's panels show.
close_intro
# A whole pass drawn: the fourth server's panel is there.
within 15 four_panels || fail "the four panels never showed"
# What stays put from pass to pass: the labels and names.
before=$(layout)

tmx send-keys -t vx M-d
wait_for "Type EXIT to Return to Vantorix . . ." 15
wait_for "vx-prompt\$" 15
if shows "VOL1"; then fail "the monitor panels are still shown under the command processor"; fi

tmx send-keys -t vx -l 'echo vx-shell-$((6*7))'
tmx send-keys -t vx Enter
wait_for "vx-shell-42" 15

tmx send-keys -t vx -l 'exit'
tmx send-keys -t vx Enter
wait_for "VOL4" 15

# Every panel is back: the screen agrees with the one before the shell in all but its figures.
wait_layout "the command processor"
if shows "Type EXIT"; then fail "the notice is still on the screen"; fi

# The monitor still answers its keys: Alt+X ends it normally.
tmx send-keys -t vx M-x
wait_for "vx-ended-0" 15
echo "dos shell e2e: passed"
