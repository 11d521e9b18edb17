#!/usr/bin/env bash
# Signals that would end the program with their default action, sent while a sensor command runs: each ends
# it as SIGTERM does, with 128 + the signal, the terminal's modes as they were before and nothing of the
# command left.
# Usage: stray_signals_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" stray-signals
pane_target=e2e

sensor_record "WAITS" "exec sleep 4245" >"$work/SENSORS.CFG"
twenty_second_sampling
for name in USR1 USR2 PIPE ALRM VTALRM XCPU TRAP; do
  number=$(kill -l "$name")
  rm -f "$work"/modes-*
  tmx new-session -d -x 80 -y 25 -s e2e \
    "cd '$work' && stty -g >modes-before; ./vantorix /D; echo vx-ended-\$?; stty -g >modes-after; sleep 60"
  shell_pid=$(tmx display-message -p -t e2e '#{pane_pid}')
  monitor=$(child_of "$shell_pid" vantorix 30) || fail "[$name] the monitor did not start"
  wait_for "Press Esc to start" 30
  tmx send-keys -t e2e Escape
  sensor=$(sensor_child "$monitor" sleep) || fail "[$name] the sensor command never started"

  kill -"$name" "$monitor"
  wait_for "vx-ended-$((128 + number))" 30
  within 15 not running "$sensor" || fail "[$name] the sensor command ($sensor) is still running"
  within 15 test -s "$work/modes-after" || fail "[$name] the modes after were never noted"
  [ "$(cat "$work/modes-before")" = "$(cat "$work/modes-after")" ] ||
    fail "[$name] terminal modes changed: $(cat "$work/modes-before") -> $(cat "$work/modes-after")"
  [ "$(tmx display-message -p -t e2e '#{alternate_on}')" = 0 ] || fail "[$name] still on the alternate screen"
  [ "$(tmx display-message -p -t e2e '#{cursor_flag}')" = 1 ] || fail "[$name] the cursor stayed hidden"
  tmx kill-session -t e2e
done
echo "stray signals e2e: passed"
