#!/usr/bin/env bash
# The menu as a new operator meets it, in a real terminal: F10 and the arrow keys through the menus, the
# refresh rate set to 1 second, a sensor added with Alt+S, data recording switched on with its check mark.
# Usage: menu_e2e.sh <program-folder> <source-dir>
set -u
program_dir=$1

work=$(mktemp -d)
socket="vx-menu-e2e-$$"
tmx() { tmux -f /dev/null -L "$socket" "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tmx capture-pane -p 2>/dev/null
  exit 1
}

screen() { tmx capture-pane -p; }
# Waits up to $2 seconds (default 5) for text to show anywhere on the screen.
wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 10; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "\"$text\" never appeared"
}
wait_gone() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 10; i++)); do
    screen | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  fail "\"$text\" did not go away"
}
keys() {
  tmx send-keys "$@"
  sleep 0.4
}

# A copy of the program folder, so the settings and sensor files land in a scratch place.
cp -r "$program_dir"/. "$work"/
LANG=C.UTF-8 tmx -u new-session -d -x 80 -y 25 "cd '$work' && ./vantorix /D; echo PROGRAM-ENDED; sleep 30"

# Demo mode opens with its introduction screen; Esc closes it and the monitor runs.
sleep 1
keys Escape
wait_for "Options"
wait_for "Sensors"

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
sleep 0.3
screen | grep -qF "Sensor A" && fail "the menu did not close"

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
# With a one-second refresh the panels and the clock change at least three times in four seconds.
distinct=$(for i in 1 2 3 4 5 6 7 8; do screen | md5sum; sleep 0.5; done | sort -u | wc -l)
[ "$distinct" -ge 3 ] || fail "the screen changed only $distinct times in four seconds"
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
row=$(screen | sed -n 23p)
echo "$row" | grep -qF "Disk" || fail "the sensor's title is not on the sensor row"
bar=$(screen | sed -n 24p)
echo "$bar" | grep -qF "█" || fail "the sensor's bar is not drawn"

# Data recording: File, item 1; the menu comes back on it with its check mark.
keys M-f
wait_for "DOS shell"
screen | grep -qF "√" && fail "a check mark before recording was switched on"
keys Enter
wait_for "√Data recording"
keys Escape
keys Escape
wait_gone "Data recording"

# Alt+X ends the program and gives the terminal back.
keys M-x
wait_for "PROGRAM-ENDED"
echo "1 passed, 0 failed"
