#!/usr/bin/env bash
# The menu as a new operator meets it, in a real terminal: F10 and the arrow keys through the menus, the
# refresh rate set to 1 second, a sensor added with Alt+S, data recording switched on with its check mark.
# Usage: menu_e2e.sh <program-folder> <source-dir>
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" menu

pane_target=  # the session's only pane
# Waits up to $2 seconds for $1 distinct screens in a row of captures: the monitor loop redrawing its panels.
wait_redraws() {
  local want=$1 deadline=$((SECONDS + $2)) last="" now n=0
  while ((n < want)); do
    ((SECONDS < deadline)) || return 1
    now=$(pane | md5sum)
    [ "$now" = "$last" ] || n=$((n + 1))
    last=$now
    sleep 0.2
  done
}
keys() {
  tmx send-keys "$@"
  sleep 0.4
}

# A copy of the program folder, so the settings and sensor files land in a scratch place.
LANG=C.UTF-8 tmx -u new-session -d -x 80 -y 25 "cd '$work' && ./vantorix /D; echo PROGRAM-ENDED; sleep 30"

# Demo mode opens with its introduction screen; Esc closes it and the monitor runs.
close_intro

# F10 opens the bar; Right and Down move through the pull-downs; Esc twice gives the monitor back.
keys F10
wait_for "NetWare file server monitor"
keys Right
wait_for "DOS shell"
keys Right
wait_for "Refresh rate"
keys Right
wait_for "Sensor A"
keys Down
keys Left
wait_for "Refresh rate"
keys Escape
wait_gone "Refresh rate"
keys Escape
# The monitor loop goes on: the panels are redrawn again (the default refresh is 3 seconds).
wait_redraws 3 30 || fail "the monitor did not go on after the menu closed"
shows "Sensor A" && fail "the menu did not close"

# The refresh rate: Alt+O opens Options; the third item is the refresh rate box.
keys M-o
wait_for "Refresh rate"
keys Down Down
keys Enter
wait_for "[ Screen Refresh Rate ]"
keys 1 Enter
wait_gone "[ Screen Refresh Rate ]"
keys Escape
keys Escape
wait_gone "Refresh rate"
# With a one-second refresh the panels change at least four times in six seconds (every 3 seconds before).
distinct=$(for i in $(seq 12); do pane | md5sum; sleep 0.5; done | sort -u | wc -l)
[ "$distinct" -ge 5 ] || fail "the screen showed only $distinct different states in six seconds"
[ "$(od -An -tu1 -j24 -N4 "$work/VANTORIX.CFG" | tr -s ' ')" = " 0 0 128 63" ] ||
  fail "VANTORIX.CFG does not hold a refresh rate of 1"

# A sensor: Alt+S opens the Sensors menu on sensor A; its bar shows as soon as the editor saves.
keys M-s
wait_for "Sensor A"
keys Enter
wait_for "[ Sensor A ]"
keys D i s k Enter
keys e x i t Space 1
keys F10
wait_gone "[ Sensor A ]"
keys Escape
keys Escape
wait_gone "Sensor A"
row=$(line 23)  # the sensor titles; the bars are on the row below
echo "$row" | grep -qF "Disk" || fail "the sensor's title is not on the sensor row"
bar=$(line 24)
echo "$bar" | grep -qF "█" || fail "the sensor's bar is not drawn"

# Data recording: File, item 1; the menu comes back on it with its check mark.
keys M-f
wait_for "DOS shell"
shows "√" && fail "a check mark before recording was switched on"
keys Enter
wait_for "√Data recording"
keys Escape
keys Escape
wait_gone "Data recording"

# Alt+X ends the program and gives the terminal back.
keys M-x
wait_for "PROGRAM-ENDED"
echo "1 passed, 0 failed"
