#!/usr/bin/env bash
# Started where nobody can drive it (output to a file or a pipe, input from /dev/null) or on a terminal that
# cannot place its cursor, the program refuses with one line on standard error and status 1, and draws
# nothing; `/?` only prints, so it still works with its output in a file.
# Usage: not_a_terminal_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" not-a-terminal

pane_flags=-J  # wrapped lines joined

tmx new-session -d -s vx -x 80 -y 25 "cd '$work' && env PS1='vx-prompt\$ ' bash --norc --noprofile -i"
wait_for 'vx-prompt$' 15
tty=$(tmx display -p -t vx '#{pane_tty}')
modes_before=$(stty -g -F "$tty")

# Each case: the command typed, then the one line it must leave on standard error. The marker line after it
# carries the status; the pane is cleared first, so everything the program wrote is between the two.
check() {
  local command=$1 expected=$2 marker=$3 text
  tmx send-keys -t vx -l "clear; $command; echo $marker-\$?"
  tmx send-keys -t vx Enter
  # The marker's own line, not the typed command that names it (shown until the clear runs).
  wait_for_re "^$marker-[0-9]" 30
  text=$(pane)
  grep -qxF -- "$marker-1" <<<"$text" || fail "$command: not status 1"
  # the command line, the one line, the marker: nothing else was drawn
  [ "$(grep -cv -e '^$' -e "^vx-prompt" <<<"$text")" -eq 2 ] || fail "$command: more than one line"
  grep -qxF -- "$expected" <<<"$text" || fail "$command: not the line '$expected'"
}

check './vantorix /D > out.txt' 'vantorix: standard output is not a terminal' out-file
[ ! -s "$work/out.txt" ] || fail "the refusal wrote to the file"
check './vantorix /D | cat; (exit ${PIPESTATUS[0]})' 'vantorix: standard output is not a terminal' piped
check './vantorix /D < /dev/null' 'vantorix: standard input is not a terminal' no-input
check 'TERM=dumb ./vantorix /D' 'vantorix: cannot use the terminal (TERM=dumb cannot place the cursor); try TERM=xterm-256color' dumb
check 'VANTORIX_STRIPS=stripes ./vantorix /D' 'vantorix: VANTORIX_STRIPS=stripes: must be shapes or colour' strips
check 'VANTORIX_SOUND=loud ./vantorix /D' 'vantorix: VANTORIX_SOUND=loud: the alert sound must be tones, bell or off' sound
# A value that would retitle and clear the terminal is quoted with its controls as \xNN.
check "VANTORIX_HOME=\$'/nonexistent/\\e]2;PWNED\\a\\e[2J' ./vantorix /D" \
  'vantorix: VANTORIX_HOME /nonexistent/\x1B]2;PWNED\x07\x1B[2J: no such folder' hostile-home
# the pane keeps the whole screen as its scrolling region: the prompt goes to the last row and scrolls
tmx send-keys -t vx -l 'clear; for i in $(seq 1 30); do echo vx-line-$i; done'
tmx send-keys -t vx Enter
wait_for "vx-line-30" 15
[ "$(pane | head -1)" != "vx-line-1" ] || fail "the pane did not scroll as a whole"
[ "$(stty -g -F "$tty")" = "$modes_before" ] || fail "the terminal's modes changed"

# /? prints its usage screen into the file and ends normally.
tmx send-keys -t vx -l 'clear; ./vantorix /? > usage.txt; echo vx-usage-$?'
tmx send-keys -t vx Enter
wait_for "vx-usage-0" 30
grep -qF " Usage: VANTORIX {option}" "$work/usage.txt" || fail "no usage text in the file: $(cat "$work/usage.txt")"
grep -q $'\x1b' "$work/usage.txt" && fail "the usage text in a file carries terminal sequences"
echo "not a terminal e2e: passed"
