#!/usr/bin/env bash
# Sensors tell what happened: a mistyped check (`chek_disk -w 10%`) is red and its alert line says the command was
# not found; a check that prints two lines and exits 1 is yellow, and nothing it printed reaches the screen.
# Usage: sensor_words_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" sensor-words
pane_target=e2e
rm -f "$work"/alerts.txt

{
  sensor_record "DISK" "chek_disk -w 10%"
  sensor_record "TALK" "echo vxfirst words; echo vxsecond words; exit 1"
  for _ in 3 4 5 6; do sensor_record "" ""; done
} >"$work/SENSORS.CFG"
half_second_sampling
tmx new-session -d -x 80 -y 25 -s e2e \
  "cd '$work' && VANTORIX_ALERT='cat >>alerts.txt' VANTORIX_ALERT_GAP=0 ./vantorix /D; sleep 60"
close_intro

# Background and character of the cells of the bar row from column $1, $2 wide, as one line each.
bar_cells() { cells 24 | sed -n "$1,$(($1 + $2 - 1))p" | sort -u; }
within 20 eval '[ "$(bar_cells 2 13)" = "1  " ]' || fail "the mistyped check's bar is not red: $(bar_cells 2 13 | tr '\n' '|')"
within 20 eval '[ "$(bar_cells 16 12)" = "0 █" ]' || fail "the talking check's bar is not yellow: $(bar_cells 16 12 | tr '\n' '|')"

within 20 grep -q "sensor DISK alarm: command not found (exit 127)" "$work/alerts.txt" ||
  fail "no alert line for the mistyped check: $(cat "$work/alerts.txt" 2>/dev/null)"
grep "sensor DISK alarm" "$work/alerts.txt" | grep -q "chek_disk: not found" ||
  fail "the alert line lacks the check's own words: $(grep "sensor DISK" "$work/alerts.txt")"
grep -q "sensor TALK warning: exit 1, at start-up: vxfirst words$" "$work/alerts.txt" ||
  fail "the talking check's first line is not in its alert line: $(grep "sensor TALK" "$work/alerts.txt")"

# Several samples later, nothing any check printed is on the screen.
sleep 3
if shows "vxfirst" || shows "vxsecond" || shows "not found"; then fail "a check's output reached the screen"; fi
tmx send-keys -t e2e M-x
echo "sensor words e2e: passed"
