#!/usr/bin/env bash
# Ctrl-C always frees the monitor: a sensor command that ignores the interrupt (no time limit set) gets SIGTERM
# 2 seconds after Ctrl-C; within 5 seconds its bar is red, no sleep is left, the panels move again and Alt+X
# ends the program with status 0.
# Usage: ctrl_c_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" ctrl-c

pane_target=e2e
sensor_record "HANG" 'trap "" INT; sleep 600' >"$work/SENSORS.CFG"
twenty_second_sampling  # the sensor runs at the end of the first pass
unset VANTORIX_SENSOR_TIMEOUT
tmx new-session -d -x 80 -y 25 -s e2e "cd '$work' && ./vantorix /D; echo vx-ended-\$?; sleep 60"
close_intro

monitor=$(pgrep -x vantorix -P "$(tmx display-message -p -t e2e '#{pane_pid}')") || fail "no monitor process"
sleeper=$(sensor_child "$monitor" sleep 30) || fail "the sensor command never started"
session=$(ps -o sid= -p "$sleeper" | tr -d ' ')
[ -n "$session" ] || fail "no session of the sensor command"
# The monitor waits on the command: the panels stand still.
frozen=$(line 4)
sleep 1
[ "$(line 4)" = "$frozen" ] || fail "the panels moved while the command ran"

tmx send-keys -t e2e C-c
started=$SECONDS
within 5 eval '! running "$sleeper"' || fail "sleep $sleeper is still there 5 s after Ctrl-C"
within 5 eval '[ "$(bar_colour)" = 1 ]' || fail "the bar is $(bar_colour), not red"
((SECONDS - started <= 6)) || fail "freed only after $((SECONDS - started)) s"
# Nothing of the command's session is left (a zombie awaiting its reaper may stay a moment).
within 5 eval '! pgrep -s "$session" >/dev/null' ||
  fail "processes of the command's session are left: $(pgrep -a -s "$session")"
# The panels move again.
moved=$(line 4)
within 10 eval '[ "$(line 4)" != "$moved" ]' || fail "the panels did not move after Ctrl-C"

tmx send-keys -t e2e M-x
wait_for "vx-ended-0" 15
echo "ctrl-c e2e: passed"
