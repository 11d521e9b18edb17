#!/usr/bin/env bash
# The program ends from outside while a sensor command runs: one SIGTERM, and two at once (the second usually finds
# the first not yet acted on, and the signal handler ends the program itself). The command's guard sees the program
# gone and ends the command. Afterwards nothing of the command is left, and the terminal is back in its normal state.
# Usage: sensor_end_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" sensor-end

# The sensor's command notes its own pid and that of a program it leaves in the background, then waits for ever.
command='echo $$ >p; sleep 4242 & echo $! >q; wait'
[ ${#command} -le 50 ] || { echo "the command is ${#command} characters"; exit 1; }

pane_target=e2e
for times in 1 2; do
  signal="TERM x$times"
  rm -f "$work"/p "$work"/q
  sensor_record "SLOW" "$command" >"$work/SENSORS.CFG"
  half_second_sampling  # the sensor runs at once
  tmx new-session -d -x 80 -y 25 -s e2e "cd '$work' && ./vantorix /D; echo vx-ended-\$?; sleep 60"
  wait_for "Press Esc to start" 30
  tmx send-keys -t e2e Escape

  deadline=$((SECONDS + 30))
  until [ -s "$work/p" ] && [ -s "$work/q" ]; do
    ((SECONDS < deadline)) || fail "[$signal] the sensor command never started"
    sleep 0.1
  done
  read -r processor <"$work/p"
  monitor=$(pgrep -x vantorix -P "$(tmx display-message -p -t e2e '#{pane_pid}')")
  read -r background <"$work/q"
  running "$processor" && running "$background" || { echo "[$signal] the command is not running"; exit 1; }

  if [ "$times" = 1 ]; then kill -TERM "$monitor"; else kill -TERM "$monitor"; kill -TERM "$monitor"; fi
  wait_for "vx-ended-143" 30

  for pid in "$processor" "$background"; do
    deadline=$((SECONDS + 15))
    while running "$pid"; do
      if ((SECONDS >= deadline)); then
        echo "[$signal] process $pid of the sensor command outlived the program: $(cat "/proc/$pid/cmdline" | tr '\0' ' ')"
        kill -KILL "$pid" 2>/dev/null || true
        exit 1
      fi
      sleep 0.1
    done
  done
  # The terminal is given back: the normal screen, the cursor shown, and the monitor's screen gone.
  [ "$(tmx display-message -p -t e2e '#{alternate_on}')" = 0 ] || { echo "[$signal] still on the alternate screen"; exit 1; }
  [ "$(tmx display-message -p -t e2e '#{cursor_flag}')" = 1 ] || { echo "[$signal] the cursor stayed hidden"; exit 1; }
  if shows "VANTORIX  File"; then fail "[$signal] the monitor's screen stayed"; fi
  tmx kill-session -t e2e
done
echo "sensor end e2e: passed"
