#!/usr/bin/env bash
# The alert command of the real program in live mode (NWSHELL) in an 80x25 tmux pane: a server taken down in
# the description and brought back is told twice, its strip red meanwhile, and nothing the command writes
# reaches the screen; SIGTERM ends the program with a last message that says it stopped watching; a command that sleeps does not hold the passes, outlives the program and is gone 60
# seconds after it started.
# Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" alert prog

network="$work/network.toml"
describe() {  # free blocks of ALPHA's SYS volume (of 1000), connections in use of ALPHA, BETA down (true/false)
  cat >"$network.new" <<END
[[connection]]
number = 2
server = "BETA"
version = 2
connections_in_use = 7
utilization = 10
down = ${3:-false}
[[connection]]
number = 1
server = "ALPHA"
version = 2
connections_in_use = $2
utilization = 20
  [[connection.volume]]
  number = 0
  name = "SYS"
  total_blocks = 1000
  free_blocks = $1
  total_dir_entries = 100
  free_dir_entries = 50
END
  mv "$network.new" "$network"
}
program_pid() {
  local shell_pid
  shell_pid=$(tmx display-message -p -t vx '#{pane_pid}')
  ps -o pid= --ppid "$shell_pid" | tr -d ' ' | head -n 1
}

describe 500 23
tmx new-session -d -s vx -x 80 -y 25 "env PS1='vx\$ ' sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$work/prog' && NWSHELL='$network' VANTORIX_ALERT_GAP=2 VANTORIX_ALERT='cat >> alerts.txt; echo LEAKED; echo LEAKED >&2' ./vantorix" Enter
wait_for_re '^ ALPHA      23     SYS' 60
wait_for_re '^  Util: 20 +50 +2\.05' 30
wait_for_re '^ BETA        7' 30
before=$(layout)
program=$(program_pid)
[ -n "$program" ] || fail "no program process under the pane's shell"
strip_colour() {  # BETA's server strip, row 11 columns 2-14: one background colour (ANSI: 1 red, 2 green)
  local colours
  colours=$(cells 11 | sed -n '2,14p' | cut -d' ' -f1 | sort -u)
  if [ "$(wc -l <<<"$colours")" -eq 1 ]; then echo "$colours"; else echo mixed; fi
}
[ "$(strip_colour)" = 2 ] || fail "BETA's strip is $(strip_colour), not green"

# BETA goes down: its panel shows -1 with a red strip, and the command is told; then it comes back.
describe 500 23 true
wait_for_re '^ BETA       -1' 30
within 15 test "$(strip_colour)" = 1 || fail "the strip of a server not answering is $(strip_colour), not red"
within 30 test -s "$work/prog/alerts.txt" || fail "the alert command wrote nothing"
describe 500 23 false
wait_for_re '^ BETA        7' 30
within 30 grep -q 'normal, was' "$work/prog/alerts.txt" || fail "the alert command was not told of the return"
sleep 1  # the command's end of writing
alerts=$(sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} //' "$work/prog/alerts.txt")
expected="VANTORIX alert: 1 in trouble, 1 changed
BETA not answering, was normal
VANTORIX alert: 0 in trouble, 1 changed
BETA normal, was not answering"
[ "$alerts" = "$expected" ] || fail "the alert command read: $alerts"
shows LEAKED && fail "the alert command's output reached the screen"
wait_layout "the alert command"
# The keepers of the ended commands are reaped by the passes that follow: no zombie stays under the program.
no_zombie() { ! ps -o stat= --ppid "$program" | grep -q Z; }
within 15 no_zombie || fail "a zombie stays under the program: $(ps -o pid=,stat=,comm= --ppid "$program")"

# SIGTERM ends the program, and the command hears that it stopped watching.
kill -TERM "$program"
within 30 not running "$program" || fail "SIGTERM did not end the program"
within 30 grep -q "VANTORIX stopped watching at [0-9][0-9]:[0-9][0-9]\$" "$work/prog/alerts.txt" ||
  fail "the command was not told of the end: $(cat "$work/prog/alerts.txt")"
stop=$(tail -n 2 "$work/prog/alerts.txt" | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} //')
[[ $stop == "VANTORIX alert: 0 in trouble, stopped
VANTORIX stopped watching at "[0-9][0-9]:[0-9][0-9] ]] || fail "the last message read: $stop"

# A command that sleeps far longer than its limit.
describe 500 23
tmx send-keys -t vx "clear; NWSHELL='$network' VANTORIX_ALERT='sleep 600' ./vantorix" Enter
wait_for_re '^ ALPHA      23     SYS' 60
wait_for_re '^  Util: 20 +50 +2\.05' 30
program=$(program_pid)
[ -n "$program" ] || fail "no program process under the pane's shell"
describe 50 23
alert_command() {  # the command under its guard under the keeper under the program
  local guard
  keeper=$(ps -o pid= --ppid "$program" | tr -d ' ' | head -n 1)
  [ -n "$keeper" ] && guard=$(ps -o pid= --ppid "$keeper" | tr -d ' ' | head -n 1) && [ -n "$guard" ] &&
    command_pid=$(ps -o pid= --ppid "$guard" | tr -d ' ' | head -n 1) && [ -n "$command_pid" ]
}
within 30 alert_command || fail "no alert command started"
[ "$(ps -o comm= -p "$keeper")" = vantorix-alert ] || fail "the keeper is named $(ps -o comm= -p "$keeper")"
started=$SECONDS
# The passes go on: a changed figure shows, and the clock keeps its minute.
describe 50 41
wait_for_re '^ ALPHA      41     SYS' 30
[[ $(line 1) == *"$(date +%-I:%M)"* || $(line 1) == *"$(date -d '-1 min' +%-I:%M)"* ]] || fail "the clock stopped"
running "$command_pid" || fail "the alert command ended before its time"
# The program ends at once, the command goes on in the background...
tmx send-keys -t vx M-x
within 30 not running "$program" || fail "Alt+X did not end the program, or it waits for the alert command"
running "$command_pid" || fail "the alert command did not outlive the program"
# ...and is gone 60 seconds after it started (a second of grace between the two signals).
within 90 not running "$command_pid" || fail "the alert command still runs $((SECONDS - started)) s after it started"
echo "PASS (the sleeping alert command was gone $((SECONDS - started)) s after it was seen)"
