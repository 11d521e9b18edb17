#!/usr/bin/env bash
# Alt+D in a real terminal: the monitor hands the terminal to the command processor under the notice, a command
# typed there runs, and `exit` brings the monitor back with every panel as it was.
# Usage: dos_shell_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=$1
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }

# The program writes its settings beside itself: run a copy in a directory of our own.
work=$(mktemp -d)
cp -r "$program_dir"/. "$work"/
socket="vx-dos-shell-$$"
tm() { tmux -f /dev/null -L "$socket" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

pane() { tm capture-pane -p -t vx; }
# Figures and the clock change from pass to pass; the layout and the texts do not.
layout() { pane | sed 's/[0-9]/#/g'; }

# Waits up to $2 seconds for the pane to show the text $1.
wait_for() {
  local deadline=$((SECONDS + $2))
  until pane | grep -qF -- "$1"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $1"
      echo "---- pane ----"
      pane
      return 1
    fi
    sleep 0.2
  done
}

tm new-session -d -s vx -x 80 -y 25 \
  "cd '$work' && env -u COMSPEC PS1='vx-prompt\$ ' ./vantorix /D; echo vx-ended-\$?; sleep 30"

wait_for "FS4" 20
wait_for "VANTORIX" 5
sleep 1
before=$(layout)

tm send-keys -t vx M-d
wait_for "Type EXIT to Return to Vantorix . . ." 10
wait_for "vx-prompt\$" 10
if pane | grep -qF "FS1"; then
  echo "the monitor panels are still shown under the command processor"
  pane
  exit 1
fi

tm send-keys -t vx -l 'echo vx-shell-$((6*7))'
tm send-keys -t vx Enter
wait_for "vx-shell-42" 10

tm send-keys -t vx -l 'exit'
tm send-keys -t vx Enter
wait_for "FS1" 10

# Every panel is back: the screen agrees with the one before the shell once a pass has redrawn its figures.
deadline=$((SECONDS + 15))
until [ "$(layout)" = "$before" ]; do
  if ((SECONDS >= deadline)); then
    echo "the monitor screen did not come back as it was"
    diff <(echo "$before") <(layout) || true
    exit 1
  fi
  sleep 0.3
done
if pane | grep -qF "Type EXIT"; then
  echo "the notice is still on the screen"
  exit 1
fi

# The monitor still answers its keys: Alt+X ends it normally.
tm send-keys -t vx M-x
wait_for "vx-ended-" 10
echo "dos shell e2e: passed"
