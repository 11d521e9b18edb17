#!/usr/bin/env bash
# The monitor as a job of an interactive shell in a real terminal: suspended (SIGTSTP) it gives the shell back
# its screen and modes; stopped outright (SIGSTOP, which it cannot see) the shell takes the terminal anyway.
# Either way `fg` brings back the whole screen (title bar, labels, volume names, not only changing figures),
# in raw mode (Alt+X ends the program without an Enter).
# Usage: job_control_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" job-control

# The modes of the pane's terminal as stty shows them (read from outside, changing nothing).
modes() { stty -a -F "$tty"; }
wait_raw() {
  local deadline=$((SECONDS + 15))
  until modes | grep -qw -- '-icanon' && modes | grep -qw -- '-echo' && modes | grep -qw -- '-isig'; do
    ((SECONDS < deadline)) || fail "the terminal is not in raw mode after $1: $(modes | tr '\n' ' ')"
    sleep 0.2
  done
}

tmx new-session -d -s vx -x 80 -y 25 \
  "cd '$work' && env -u COMSPEC PS1='vx-prompt\$ ' bash --norc --noprofile -i"
wait_for 'vx-prompt$' 15
tty=$(tmx display -p -t vx '#{pane_tty}')
shell_pid=$(tmx display -p -t vx '#{pane_pid}')

tmx send-keys -t vx -l './vantorix /D'
tmx send-keys -t vx Enter
wait_for "Press Esc to start" 30
tmx send-keys -t vx Escape
within 20 four_panels || fail "the four panels never showed"
# What stays put from pass to pass: the title bar, the labels and the names.
before=$(layout)
grep -qF 'VANTORIX File Options Sensors F10=MENU' <<<"$before" || fail "no title bar before the suspend"
pid=$(pgrep -P "$shell_pid" -x vantorix) || fail "the program is not a child of the pane's shell"

# SIGTSTP: the shell's own screen comes back with its prompt, the terminal in the shell's modes.
kill -TSTP "$pid"
wait_for "Stopped" 15
wait_for 'vx-prompt$' 15
if shows "VOL1"; then fail "the monitor is still on the screen while it is suspended"; fi
tmx send-keys -t vx -l 'stty -a | tr " " "\n" | grep -x -e icanon -e echo | tr "\n" " "; echo vx-modes'
tmx send-keys -t vx Enter
wait_for "icanon echo vx-modes" 15

tmx send-keys -t vx -l 'fg'
tmx send-keys -t vx Enter
wait_layout "SIGTSTP and fg"
wait_raw "SIGTSTP and fg"

# SIGSTOP: the program cannot act before it stops; the shell writes over its screen and resets the modes.
# On SIGCONT it takes the terminal again and repaints everything.
kill -STOP "$pid"
wait_for "Stopped" 15
wait_for 'vx-prompt$' 15
tmx send-keys -t vx -l 'fg'
tmx send-keys -t vx Enter
wait_layout "SIGSTOP and fg"
wait_raw "SIGSTOP and fg"

# Alt+X reaches the program as a key at once, without an Enter: it ends and the shell reads the status.
tmx send-keys -t vx M-x
wait_for 'vx-prompt$' 15
tmx send-keys -t vx -l 'echo vx-ended-$?'
tmx send-keys -t vx Enter
wait_for "vx-ended-0" 15
echo "job control e2e: passed"
