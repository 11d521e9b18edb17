#!/usr/bin/env bash
# Six sensors in a real terminal: exit codes 0, 1, 2 and 3, a command that kills itself with SIGINT, and an
# empty slot show their six bars on the bottom row; the sensor that prints a line leaves the terminal intact.
# Usage: sensors_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-sensors-e2e.XXXXXX")
socket="vx-sensors-e2e-$$"
tmx() { tmux -f /dev/null -L "$socket" "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -R "$program_dir"/. "$work"/
rm -f "$work"/SENSORS.CFG "$work"/*.CPU "$work"/*.VOL

# One 60-byte record: a 10-character title and a 50-character command, blank-padded.
record() { printf '%-10.10s%-50.50s' "$1" "$2"; }
{
  record "PRINTS" "echo printed by a sensor; exit 0"
  record "WARNING" "exit 1"
  record "ALARM" "exit 2"
  record "THREE" "exit 3"
  record "KILLED" 'kill -INT $$'
  record "" ""
} >"$work/SENSORS.CFG"
size=$(wc -c <"$work/SENSORS.CFG")
[ "$size" -eq 360 ] || { echo "SENSORS.CFG is $size bytes"; exit 1; }

tmx new-session -d -x 80 -y 25 -s e2e "cd '$work' && exec ./vantorix /D"

# Background colour (ANSI 0-7, or d for the default) and character of every cell of one pane row, one per line.
cells() {
  tmx capture-pane -p -e -N -t e2e -S "$(($1 - 1))" -E "$(($1 - 1))" | awk '
    BEGIN { bg = "d"; out = "" }
    {
      line = $0
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          end = match(line, /[A-Za-z]/)
          params = substr(line, 3, end - 3); cmd = substr(line, end, 1); line = substr(line, end + 1)
          if (cmd != "m") continue
          n = split(params, p, ";"); if (n == 0) { bg = "d"; continue }
          for (i = 1; i <= n; i++) {
            v = p[i] + 0
            if (p[i] == "" || v == 0) bg = "d"
            else if (v >= 40 && v <= 47) bg = v - 40
            else if (v >= 100 && v <= 107) bg = v - 100
            else if (v == 49) bg = "d"
            else if ((v == 38 || v == 48) && p[i + 1] == 5) { if (v == 48) bg = p[i + 2] % 8; i += 2 }
            else if ((v == 38 || v == 48) && p[i + 1] == 2) i += 4
          }
          continue
        }
        ch = substr(line, 1, 1); line = substr(line, 2)
        # A multi-byte UTF-8 glyph is one cell.
        if (ch ~ /[\300-\377]/) { while (length(line) > 0 && substr(line, 1, 1) ~ /[\200-\277]/) { ch = ch substr(line, 1, 1); line = substr(line, 2) } }
        print bg " " ch
      }
    }'
}

# Expected backgrounds of the bar row, sensor by sensor (first column, width, ANSI background).
#   green (0 on 2), yellow bar (14 on 0, solid blocks), red (0 on 4), cleared (1 on 3), red, empty (7 on 1)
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

# Demo mode opens with its introduction screen: Esc leaves it, and the first pass runs the sensors.
ok=0
for i in $(seq 1 100); do
  if expect_bars 25; then ok=1; break; fi
  if [ $((i % 15)) -eq 5 ]; then tmx send-keys -t e2e Escape; fi
  sleep 0.2
done
if [ "$ok" -ne 1 ]; then
  echo "the bar row never showed the six expected bars; screen was:"
  tmx capture-pane -p -t e2e
  cells 25 | tr '\n' '|'; echo
  exit 1
fi

screen=$(tmx capture-pane -p -t e2e)
# The printed line is console text on the page: the title bar still heads the screen, the sensor titles still
# stand on row 24 and nothing scrolled the terminal.
title_row=$(sed -n 1p <<<"$screen")
sensor_row=$(sed -n 24p <<<"$screen")
case "$title_row" in *"VANTORIX  File  Options  Sensors"*) ;; *) echo "title bar gone: $title_row"; exit 1 ;; esac
for t in PRINTS WARNING ALARM THREE KILLED; do
  case "$sensor_row" in *"$t"*) ;; *) echo "sensor title $t missing from row 24: $sensor_row"; exit 1 ;; esac
done
lines=$(wc -l <<<"$screen")
[ "$lines" -eq 25 ] || { echo "pane holds $lines lines"; exit 1; }

# Alt+X ends the program and gives the terminal back.
tmx send-keys -t e2e M-x
for _ in $(seq 1 50); do
  tmx has-session -t e2e 2>/dev/null || break
  sleep 0.1
done
if tmx has-session -t e2e 2>/dev/null; then echo "the program did not end on Alt+X"; exit 1; fi
echo "sensors e2e: ok"
