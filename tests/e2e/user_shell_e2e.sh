#!/usr/bin/env bash
# Alt+D starts the user's own shell (SHELL, here bash) when COMSPEC is not set: its line editing works, so the
# arrow keys move in the line instead of printing escape sequences.
# Usage: user_shell_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
[ -x /bin/bash ] || { echo "SKIP: no /bin/bash"; exit 0; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" user-shell

# HOME is the test's folder, so no start-up file of the user's changes the shell.
tmx new-session -d -s vx -x 80 -y 25 \
  "cd '$work' && env -u COMSPEC HOME='$work' SHELL=/bin/bash ./vantorix /D; echo vx-ended-\$?; sleep 60"
wait_for "Press Esc to start" 30
tmx send-keys -t vx Escape
wait_for "VOL4" 15

tmx send-keys -t vx M-d
wait_for "Type EXIT to Return to Vantorix" 15
wait_for_re '[$#] ?$' 15  # the prompt, whatever the system's start-up files make of it
# Typed with a gap in it, then mended with the arrow keys: Left twice, the missing digit, End.
tmx send-keys -t vx -l 'echo vx-$((6*))'
tmx send-keys -t vx Left Left
tmx send-keys -t vx -l '7'
tmx send-keys -t vx End Enter
wait_for_re '^vx-42$' 15
if shows '^[[D'; then fail "the arrow key printed its sequence"; fi

tmx send-keys -t vx -l 'exit'
tmx send-keys -t vx Enter
wait_for "VOL4" 15
tmx send-keys -t vx M-x
wait_for "vx-ended-0" 15
echo "user shell e2e: passed"
