#!/usr/bin/env bash
# Six sensors in a real terminal: exit codes 0, 1, 2 and 3, a command that kills itself with SIGINT, and an
# empty slot show their six bars on the bar row; what a sensor prints never reaches the screen.
# Usage: sensors_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" sensors
rm -f "$work"/SENSORS.CFG "$work"/*.CPU "$work"/*.VOL

{
  sensor_record "PRINTS" "echo printed by a sensor; exit 0"
  sensor_record "WARNING" "exit 1"
  sensor_record "ALARM" "exit 2"
  sensor_record "THREE" "exit 3"
  sensor_record "KILLED" 'kill -INT $$'
  sensor_record "" ""
} >"$work/SENSORS.CFG"
# The sensors run at the end of every pass, also in the first minutes after midnight.
half_second_sampling
size=$(wc -c <"$work/SENSORS.CFG")
[ "$size" -eq 360 ] || { echo "SENSORS.CFG is $size bytes"; exit 1; }
[ "$(od -An -tu1 "$work/VANTORIX.CFG" | tr -s ' \n' ' ')" = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 63 " ] ||
  { echo "VANTORIX.CFG is not as meant"; exit 1; }

tmx new-session -d -x 80 -y 25 -s e2e "cd '$work' && exec ./vantorix /D"
pane_target=e2e

# Expected backgrounds of the bar row, sensor by sensor (first column, width, ANSI background).
#   green (0 on 2), yellow bar (14 on 0, solid blocks), red (0 on 4), cleared (1 on 3), red, empty (7 on 1)
#   ANSI numbers the backgrounds 2 green, 0 black, 1 red, 6 cyan, 4 blue.
expect_bars() {
  local row=$1 mapfile_out
  mapfile -t mapfile_out < <(cells "$row")
  local spec
  for spec in "2 13 2" "16 12 0" "29 12 1" "42 12 6" "55 12 1" "68 12 4"; do
    set -- $spec
    local col=$1 width=$2 want=$3 x
    for ((x = col; x < col + width; x++)); do
      local cell=${mapfile_out[$((x - 1))]:-}
      [ "${cell%% *}" = "$want" ] || return 1
      if [ "$col" -eq 16 ]; then [ "${cell#* }" = "█" ] || return 1; fi
    done
  done
}

# Demo mode opens with its introduction window: Esc closes it, and the first pass runs the sensors.
appears "Press Esc to start" 30 || fail "no introduction window"
tmx send-keys -t e2e Escape

# The titles stand on row 23, the bars on row 24.
ok=0
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  if expect_bars 24; then ok=1; break; fi
  sleep 0.2
done
if [ "$ok" -ne 1 ]; then
  echo "the bar row never showed the six expected bars; screen was:"
  pane
  cells 24 | tr '\n' '|'; echo
  exit 1
fi

screen=$(pane)
# The printed line is read by the monitor, never shown: the title bar still heads the screen, the sensor titles
# still stand on row 23 and nothing scrolled the terminal.
if grep -q "printed by a sensor" <<<"$screen"; then echo "the sensor's output reached the screen"; exit 1; fi
title_row=$(sed -n 1p <<<"$screen")
sensor_row=$(sed -n 23p <<<"$screen")
case "$title_row" in *"VANTORIX  File  Options  Sensors"*) ;; *) echo "title bar gone: $title_row"; exit 1 ;; esac
for t in PRINTS WARNING ALARM THREE KILLED; do
  case "$sensor_row" in *"$t"*) ;; *) echo "sensor title $t missing from row 23: $sensor_row"; exit 1 ;; esac
done
# (Counted on the capture itself: a command substitution drops the empty rows at the foot.)
lines=$(pane | wc -l)
[ "$lines" -eq 25 ] || { echo "pane holds $lines lines"; exit 1; }

# Alt+X ends the program and gives the terminal back.
tmx send-keys -t e2e M-x
for _ in $(seq 1 50); do
  tmx has-session -t e2e 2>/dev/null || break
  sleep 0.1
done
if tmx has-session -t e2e 2>/dev/null; then echo "the program did not end on Alt+X"; exit 1; fi
echo "sensors e2e: ok"
