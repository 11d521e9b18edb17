#!/usr/bin/env bash
# Sensor commands that would hold the monitor: a flood of output, never on the screen (Ctrl-C interrupts it,
# SIGTERM ends the program), a check that hangs past VANTORIX_SENSOR_TIMEOUT (and a value of it that does not read), and a
# monitoring plugin named without its folder.
# Usage: sensor_flood_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" sensor-flood
pane_target=e2e

# Starts the monitor in demo mode with one sensor, the environment settings in $1, and closes the introduction.
# The terminal's modes are noted before and after; the program's pid is in $monitor.
start() {
  rm -f "$work"/modes-*
  sensor_record "$2" "$3" >"$work/SENSORS.CFG"
  twenty_second_sampling
  tmx new-session -d -x 80 -y 25 -s e2e \
    "cd '$work' && stty -g >modes-before; $1 ./vantorix /D; echo vx-ended-\$?; stty -g >modes-after; sleep 60"
  local shell_pid
  shell_pid=$(tmx display-message -p -t e2e '#{pane_pid}')
  monitor=$(child_of "$shell_pid" vantorix 30) || fail "the monitor did not start"
  wait_for "Press Esc to start" 30
  tmx send-keys -t e2e Escape
}
stop() { tmx kill-session -t e2e; }

# The monitor goes on: the demo panels' figures change from pass to pass.
panels() { pane | sed -n '3,21p'; }
panels_move() {
  local first
  first=$(panels)
  within 20 eval '[ "$(panels)" != "$first" ]'
}
ends_with() {
  wait_for "vx-ended-$1" 30
  [ "$(tmx display-message -p -t e2e '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmx display-message -p -t e2e '#{cursor_flag}')" = 1 ] || fail "the cursor stayed hidden"
  within 15 test -s "$work/modes-after" || fail "the modes after were never noted"
  [ "$(cat "$work/modes-before")" = "$(cat "$work/modes-after")" ] ||
    fail "terminal modes changed: $(cat "$work/modes-before") -> $(cat "$work/modes-after")"
}
gone_soon() { within 15 not running "$1" || fail "$2 ($1) is still running"; }

# A value of the time limit that does not read: one line, status 1, the terminal untouched.
tmx new-session -d -x 80 -y 25 -s e2e \
  "cd '$work' && stty -g >modes-before; VANTORIX_SENSOR_TIMEOUT=-1 ./vantorix /D; echo vx-ended-\$?; stty -g >modes-after; sleep 60"
ends_with 1
pane_flags=-J  # the line is longer than the pane is wide
shows "vantorix: VANTORIX_SENSOR_TIMEOUT=-1: the time limit of a sensor command must be a whole number" ||
  fail "no line naming the time limit"
pane_flags=
if shows "Vantorix (tm)"; then fail "the banner was drawn"; fi
stop

# A flood, then Ctrl-C: the sensor turns red, the monitor goes on, and Alt+X ends it with 0.
start "" FLOOD "yes vxflood"
flood=$(sensor_child "$monitor" yes) || fail "the flood never started"
if shows "vxflood"; then fail "the flood reached the screen"; fi
tmx send-keys -t e2e C-c
gone_soon "$flood" "the flooding command"
within 15 eval '[ "$(bar_colour)" = 1 ]' || fail "the bar is $(bar_colour), not red"
panels_move || fail "the panels stopped after the flood"
tmx send-keys -t e2e M-x
ends_with 0
stop

# A flood, then SIGTERM: the program ends, nothing of the command is left, and the terminal is as before.
start "" FLOOD "yes vxflood"
flood=$(sensor_child "$monitor" yes) || fail "the flood never started"
if shows "vxflood"; then fail "the flood reached the screen"; fi
kill -TERM "$monitor"
ends_with 143
gone_soon "$flood" "the flooding command"
stop

# A check that hangs, with a time limit of 2 seconds: red, nothing of it left, and the monitor goes on.
start "VANTORIX_SENSOR_TIMEOUT=2" HUNG "sleep 60"
hung=$(sensor_child "$monitor" sleep) || fail "the hung check never started"
began=$SECONDS
within 15 eval '[ "$(bar_colour)" = 1 ]' || fail "the bar is $(bar_colour), not red"
echo "the hung check showed red after about $((SECONDS - began)) s"
gone_soon "$hung" "the hung check"
panels_move || fail "the panels stopped after the hung check"
tmx send-keys -t e2e M-x
ends_with 0
stop

# A monitoring plugin typed without its folder, as it runs with the plugins' folder at the end of PATH.
if [ -x /usr/lib/nagios/plugins/check_load ]; then
  start "" LOAD "check_load -w 99,99,99 -c 99,99,99 >/dev/null"
  within 20 eval '[ "$(bar_colour)" = 2 ]' || fail "the plugin's bar is $(bar_colour), not green"
  tmx send-keys -t e2e M-x
  ends_with 0
  stop
else
  echo "SKIP: check_load: monitoring-plugins-basic is not installed"
fi
echo "sensor flood e2e: passed"
