#!/usr/bin/env bash
# A save that fails, in a real terminal: the settings file is replaced by a folder while the monitor runs; a
# threshold changed and saved brings a notice naming the file and the reason, a key closes it, the new threshold
# stays in force, the monitor goes on, and Alt+X ends the program with status 0.
# Usage: failed_save_e2e.sh <program-folder> <source-dir>
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" failed-save

pane_target=  # the session's only pane
keys() { tmx send-keys "$@"; }

LANG=C.UTF-8 tmx -u new-session -d -x 80 -y 25 "cd '$work' && ./vantorix /D; echo \"STATUS=\$?\"; sleep 30"
tmx set -sg escape-time 10
close_intro
[ -f "$work/VANTORIX.CFG" ] || fail "the program did not create VANTORIX.CFG at start"
rm "$work/VANTORIX.CFG"
mkdir "$work/VANTORIX.CFG"

keys M-o
wait_for "Alert thresholds"
keys Enter
wait_for "[ Alert Thresholds ]"
keys . 3 F10
wait_for "[ Not Saved ]"
wait_for "VANTORIX.CFG could not be written:"
shows "Is a directory" || fail "the notice does not give the reason"
shows "The change holds until the program ends." || fail "the notice does not say the change holds"
shows "[ Alert Thresholds ]" && fail "the dialog is still open under the notice"
# The notice is drawn over the menu as it stands: the bar and the Options menu stay, the title bar is not
# redrawn as if the menu were closed.
shows "Alert thresholds" || fail "the Options menu is not open under the notice"
shows "F10=MENU" && fail "the title bar was redrawn as closed under the notice"
keys Enter
wait_gone "[ Not Saved ]"
wait_for "Alert thresholds"  # the menu is back where it was

# The new threshold is in force: the dialog opens on it (the first field, entered, right-aligned).
keys Enter
wait_for "[ Alert Thresholds ]"
wait_for "Disk Space (MB)    [  .3]"
keys Escape
wait_gone "[ Alert Thresholds ]"
keys Escape
keys Escape
wait_gone "Alert thresholds"

# The monitor goes on: the demo figures keep changing and the panels stay whole.
first=$(pane)
changed() { [ "$(pane)" != "$first" ]; }
within 30 changed || fail "the monitor did not go on after the notice"
four_panels || fail "the panels are not whole after the notice"
[ -d "$work/VANTORIX.CFG" ] || fail "the folder in the settings file's place was touched"

keys M-x
wait_for "STATUS=0" 30
echo "1 passed, 0 failed"
