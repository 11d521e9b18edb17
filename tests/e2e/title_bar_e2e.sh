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
pane_target=main
# A failed check is counted, and the test goes on to the next.
failures=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for term in tmux-256color screen; do
  tmx kill-server >/dev/null 2>&1
  socket="vx-e2e-$$-$term"
  tmx new-session -d -s main -x 80 -y 25 \
    "cd '$work' && TERM=$term ./vantorix /D; echo \"EXIT=\$?\"; PS1='$ ' exec sh"
  if ! appears_re 'VANTORIX  File  Options  Sensors'; then
    failed "[$term] no title bar; the pane shows:"
    pane
    continue
  fi
  # Demo mode may greet with a help window over the monitor; Esc closes it.
  appears_re 'Press Esc|^ FS1 ' || true
  if shows 'Press Esc'; then
    tmx send-keys -t main Escape
    gone 'Press Esc' || true
  fi
  row1=$(line 1)
  case "$row1" in
    "  VANTORIX  File  Options  Sensors"*) ;;
    *) failed "[$term] row 1 is '$row1'" ;;
  esac
  # The colours in effect where the title starts: black on light grey (the 8-colour SGR or the 256-colour
  # palette's nearest entries).
  colours=$(tmx capture-pane -e -p -t main | sed -n 1p | sed 's/VANTORIX.*//' | grep -o $'\e\\[[0-9;:]*m' | tr -d '\033' | tr '\n' ' ')
  echo "[$term] title bar colours: $colours"
  echo "$colours" | grep -Eq '(\[|;)(30|38;5;(0|16))(;|m)' || failed "[$term] title bar foreground is not black: $colours"
  echo "$colours" | grep -Eq '(\[|;)(47|48;5;(7|248))(;|m)' || failed "[$term] title bar background is not light grey: $colours"

  # Ctrl-C is a key to the program, not the end of it.
  tmx send-keys -t main C-c
  sleep 0.5
  shows 'EXIT=' && failed "[$term] Ctrl-C ended the program"

  # Alt+X ends it; the terminal is back to the shell and usable.
  tmx send-keys -t main M-x
  if ! appears_re '^EXIT=0'; then
    failed "[$term] Alt+X did not end the program with status 0; the pane shows:"
    pane
    continue
  fi
  shows 'VANTORIX  File' && failed "[$term] the title bar stayed on the screen"
  tmx send-keys -t main "echo us''able-$term" Enter
  appears_re "^usable-$term" || failed "[$term] the shell after the program does not answer"
done

# /? writes the help screen where it stays readable, and ends with status 0.
tmx send-keys -t main "clear; ./vantorix /?; echo \"HELP=\$?\"" Enter
if appears_re '^HELP='; then
  text=$(pane)
  echo "$text" | grep -q 'Usage: VANTORIX {option}' || failed "/? left no help screen: $text"
  echo "$text" | grep -q '/D  - Force Demo Mode' || failed "/? help screen is incomplete: $text"
  echo "$text" | grep -q '^HELP=0' || failed "/? did not end with status 0: $text"
else
  failed "/? did not end"
  pane
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
