#!/usr/bin/env bash
# Alt+D in a real terminal: the monitor hands the terminal to the command processor under the notice, a command
# typed there runs, and `exit` brings the monitor back with every panel as it was.
# Usage: dos_shell_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" dos-shell

# The pane's text, taken whole before it is searched (no capture cut short by a reader that stops early).
pane() { tmx capture-pane -p -t vx; }
shows() {
  local text
  text=$(pane)
  grep -qF -- "$1" <<<"$text"
}
# What stays put from pass to pass: the labels and names. Figures and the clock become #, the status strips
# (random in demo mode) and runs of blanks go.
layout() { pane | sed -E 's/(^|[^A-Za-z0-9])[0-9][0-9.:]*/\1#/g; s/(█)+//g; s/ +/ /g; s/ $//'; }

# Waits up to $2 seconds for the pane to show the text $1.
wait_for() {
  local deadline=$((SECONDS + $2))
  until shows "$1"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $1"
      echo "---- pane ----"
      pane
      return 1
    fi
    sleep 0.2
  done
}
wait_gone() {
  local deadline=$((SECONDS + $2))
  while shows "$1"; do
    if ((SECONDS >= deadline)); then
      echo "still on the screen: $1"
      echo "---- pane ----"
      pane
      return 1
    fi
    sleep 0.2
  done
}

tmx new-session -d -s vx -x 80 -y 25 \
  "cd '$work' && env -u COMSPEC SHELL=/bin/sh PS1='vx-prompt\$ ' ./vantorix /D; echo vx-ended-\$?; sleep 60"

# Demo mode greets with its introduction window; Esc closes it and the monitor's panels show.
wait_for "Press Esc to start" 30
tmx send-keys -t vx Escape
wait_gone "Press Esc to start" 15
wait_for "VOL4" 15
# A whole pass drawn: the fourth server's panel is there.
deadline=$((SECONDS + 15))
until [ "$(layout | grep -c 'FS[1-4] # SYS VOL1 VOL2 VOL3 VOL4')" -eq 4 ]; do
  if ((SECONDS >= deadline)); then
    echo "the four panels never showed"
    pane
    exit 1
  fi
  sleep 0.2
done
before=$(layout)

tmx send-keys -t vx M-d
wait_for "Type EXIT to Return to Vantorix . . ." 15
wait_for "vx-prompt\$" 15
if shows "VOL1"; then
  echo "the monitor panels are still shown under the command processor"
  pane
  exit 1
fi

tmx send-keys -t vx -l 'echo vx-shell-$((6*7))'
tmx send-keys -t vx Enter
wait_for "vx-shell-42" 15

tmx send-keys -t vx -l 'exit'
tmx send-keys -t vx Enter
wait_for "VOL4" 15

# Every panel is back: the screen agrees with the one before the shell in all but its figures.
deadline=$((SECONDS + 20))
until [ "$(layout)" = "$before" ]; do
  if ((SECONDS >= deadline)); then
    echo "the monitor screen did not come back as it was"
    diff <(echo "$before") <(layout) || true
    exit 1
  fi
  sleep 0.3
done
if shows "Type EXIT"; then
  echo "the notice is still on the screen"
  exit 1
fi

# The monitor still answers its keys: Alt+X ends it normally.
tmx send-keys -t vx M-x
wait_for "vx-ended-0" 15
echo "dos shell e2e: passed"
