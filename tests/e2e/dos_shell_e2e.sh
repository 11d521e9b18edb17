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

# The monitor still answers its keys: Alt+X ends it normally, and the end leaves the terminal clean: nothing of
# the command processor's session (the notice, the prompt) stays on the normal screen.
tmx send-keys -t vx M-x
wait_for "vx-ended-0" 15
if shows "Type EXIT" || shows "vx-prompt"; then fail "the command processor's session stayed on the screen: $(pane)"; fi

# The terminal goes away while the command processor has it (its window closed): the hang-up signal reaches the
# shell's process group only, and the monitor must end as well rather than wait for a terminal that is gone.
# The pane's own shell stays the session leader (as a login shell would), so the hang-up does not reach the
# monitor directly: it is started by a child shell that notes its pid and becomes the program.
cat >"$work/start-gone.sh" <<'EOF'
echo $$ >vx.pid
exec env -u COMSPEC SHELL=/bin/sh PS1='vx-prompt$ ' ./vantorix /D
EOF
tmx new-session -d -s gone -x 80 -y 25 "cd '$work' && sh ./start-gone.sh; sleep 60"
pane_target=gone
close_intro
tmx send-keys -t gone M-d
wait_for "vx-prompt\$" 15
pid=$(cat "$work/vx.pid")
tmx kill-session -t gone
not_running() { ! running "$pid"; }
if ! within 15 not_running; then
  kill "$pid" 2>/dev/null || true
  echo "FAIL: the monitor kept running after its terminal went away"
  exit 1
fi
echo "dos shell e2e: passed"
