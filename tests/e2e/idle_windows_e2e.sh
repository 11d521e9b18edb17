#!/usr/bin/env bash
# Idle windows close: with VANTORIX_IDLE=3 the demo introduction closes by itself, and the File menu opened and
# left alone is gone within 6 seconds; the monitor then goes on (its figures change). A bad value is one line and
# status 1 before the terminal is touched.
# Usage: idle_windows_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" idle

out=$(VANTORIX_IDLE=soon "$work/vantorix" /D 2>&1 </dev/null) && fail "VANTORIX_IDLE=soon was taken"
[ "$out" = "vantorix: VANTORIX_IDLE=soon: the time a window waits for a key must be a whole number of seconds from 0 (never closed) to 2147483647" ] ||
  fail "VANTORIX_IDLE=soon said: $out"

pane_target=e2e
tmx new-session -d -x 80 -y 25 -s e2e "cd '$work' && VANTORIX_IDLE=3 ./vantorix /D; echo vx-ended-\$?; sleep 60"
# The introduction waits for Esc; left alone it closes after 3 seconds.
wait_for "Press Esc to start" 30
within 8 not shows "Press Esc to start" || fail "the idle introduction did not close"
wait_for "VOL4"

tmx send-keys -t e2e M-f
wait_for "DOS shell"
opened=$SECONDS
# Open for 3 seconds, not much less: still there after 2.
sleep 2
shows "DOS shell" || fail "the menu closed before 3 s"
within 4 not shows "DOS shell" || fail "the idle menu was still open after $((SECONDS - opened)) s"
# The monitor goes on: a figure changes and the clock shows the time again.
moved=$(line 4)
within 10 eval '[ "$(line 4)" != "$moved" ]' || fail "the panels did not move after the menu closed"
shows_re '[ 1][0-9]:[0-5][0-9] [AP]M' || fail "no clock"

tmx send-keys -t e2e M-x
wait_for "vx-ended-0" 15
echo "idle windows e2e: passed"
