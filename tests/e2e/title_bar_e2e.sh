#!/usr/bin/env bash
# The real program in a real terminal (tmux at 80x25): the title bar's text and colours, Ctrl-C arriving as a
# key, Alt+X ending the program with the terminal given back, and /? leaving its help screen on the normal
# screen with status 0.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
# One tmux server per terminal type: a new server on the socket of one just killed can meet it still exiting.
e2e_setup "$program_dir" title-bar
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to 15 s for a pattern (extended regex) in the pane's text.
wait_for() {
  local pattern=$1
  for _ in $(seq 150); do
    tmx capture-pane -p -t main | grep -Eq -- "$pattern" && return 0
    sleep 0.1
  done
  return 1
}

for term in tmux-256color screen; do
  tmx kill-server >/dev/null 2>&1
  socket="vx-e2e-$$-$term"
  tmx new-session -d -s main -x 80 -y 25 \
    "cd '$work' && TERM=$term ./vantorix /D; echo \"EXIT=\$?\"; PS1='$ ' exec sh"
  if ! wait_for 'VANTORIX  File  Options  Sensors'; then
    fail "[$term] no title bar; the pane shows:"
    tmx capture-pane -p -t main
    continue
  fi
  # Demo mode may greet with a help window over the monitor; Esc closes it.
  wait_for 'Press Esc|^ FS1 '
  if tmx capture-pane -p -t main | grep -q 'Press Esc'; then
    tmx send-keys -t main Escape
    for _ in $(seq 150); do
      tmx capture-pane -p -t main | grep -q 'Press Esc' || break
      sleep 0.1
    done
  fi
  row1=$(tmx capture-pane -p -t main | sed -n 1p)
  case "$row1" in
    "  VANTORIX  File  Options  Sensors"*) ;;
    *) fail "[$term] row 1 is '$row1'" ;;
  esac
  # The colours in effect where the title starts: black on light grey (the 8-colour SGR or the 256-colour
  # palette's nearest entries).
  colours=$(tmx capture-pane -e -p -t main | sed -n 1p | sed 's/VANTORIX.*//' | grep -o $'\e\\[[0-9;:]*m' | tr -d '\033' | tr '\n' ' ')
  echo "[$term] title bar colours: $colours"
  echo "$colours" | grep -Eq '(\[|;)(30|38;5;(0|16))(;|m)' || fail "[$term] title bar foreground is not black: $colours"
  echo "$colours" | grep -Eq '(\[|;)(47|48;5;(7|248))(;|m)' || fail "[$term] title bar background is not light grey: $colours"

  # Ctrl-C is a key to the program, not the end of it.
  tmx send-keys -t main C-c
  sleep 0.5
  tmx capture-pane -p -t main | grep -q 'EXIT=' && fail "[$term] Ctrl-C ended the program"

  # Alt+X ends it; the terminal is back to the shell and usable.
  tmx send-keys -t main M-x
  if ! wait_for '^EXIT=0'; then
    fail "[$term] Alt+X did not end the program with status 0; the pane shows:"
    tmx capture-pane -p -t main
    continue
  fi
  tmx capture-pane -p -t main | grep -q 'VANTORIX  File' && fail "[$term] the title bar stayed on the screen"
  tmx send-keys -t main "echo us''able-$term" Enter
  wait_for "^usable-$term" || fail "[$term] the shell after the program does not answer"
done

# /? writes the help screen where it stays readable, and ends with status 0.
tmx send-keys -t main "clear; ./vantorix /?; echo \"HELP=\$?\"" Enter
if wait_for '^HELP='; then
  pane=$(tmx capture-pane -p -t main)
  echo "$pane" | grep -q 'Usage: VANTORIX {option}' || fail "/? left no help screen: $pane"
  echo "$pane" | grep -q '/D  - Force Demo Mode' || fail "/? help screen is incomplete: $pane"
  echo "$pane" | grep -q '^HELP=0' || fail "/? did not end with status 0: $pane"
else
  fail "/? did not end"
  tmx capture-pane -p -t main
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
