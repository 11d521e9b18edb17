#!/usr/bin/env bash
# The edges of the dialogs as a new operator meets them in a real terminal (tmux at 80x25): F1 in each dialog's
# field shows its help without the field's cursor on it, and the cursor is back once the help closes; a number too
# large for a setting keeps the old value; a menu file whose pull-down cannot fit the screen is refused at start.
# Usage: dialog_help_e2e.sh <program-folder> <source-dir>
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" dialog-help

pane_target=  # the session's only pane
# Waits for the terminal's cursor to be shown (1) or hidden (0).
wait_cursor() {
  local want=$1 deadline=$((SECONDS + 15))
  until [ "$(tmx display -p '#{cursor_flag}')" = "$want" ]; do
    ((SECONDS < deadline)) || fail "the cursor flag stayed $(tmx display -p '#{cursor_flag}'), wanted $want ($2)"
    sleep 0.1
  done
}
keys() {
  tmx send-keys "$@"
  sleep 0.3
}

LANG=C.UTF-8 tmx -u new-session -d -x 80 -y 25 "cd '$work' && ./vantorix /D; echo PROGRAM-ENDED; sleep 30"
tmx set -sg escape-time 10
close_intro

# Each dialog: how it opens, its frame title, a line of its help screen.
check_help() {
  local dialog=$1 help=$2
  wait_for "$dialog"
  wait_cursor 1 "in the field of $dialog"
  keys F1
  wait_for "$help"
  wait_cursor 0 "on the help of $dialog"
  keys Escape
  wait_gone "$help"
  wait_cursor 1 "back in the field of $dialog"
}

keys M-o
wait_for "Alert thresholds"
keys Enter
check_help "[ Alert Thresholds ]" "The yellow group sets the warning"
keys Escape
wait_gone "[ Alert Thresholds ]"

keys Down
keys Enter
check_help "[ Data Recording Sample Rate ]" "The seconds between two sensor runs"
keys Escape
wait_gone "[ Data Recording Sample Rate ]"

keys Down
keys Enter
check_help "[ Screen Refresh Rate ]" "The seconds the monitor waits"
# A number single precision cannot hold keeps the refresh rate as it was: the settings file is not touched.
settings_before=$(od -An -tx1 "$work/VANTORIX.CFG" 2>&1)
keys 1 e 3 9 Enter
wait_gone "[ Screen Refresh Rate ]"
[ "$(od -An -tx1 "$work/VANTORIX.CFG" 2>&1)" = "$settings_before" ] ||
  fail "VANTORIX.CFG changed: $(od -An -tx1 "$work/VANTORIX.CFG")"
keys Escape
keys Escape
wait_gone "Refresh rate"

keys M-s
wait_for "Sensor A"
keys Enter
check_help "[ Sensor A ]" "Sensor editor"
keys Escape
wait_gone "[ Sensor A ]"
keys Escape
keys Escape
wait_gone "Sensor B"
keys M-x
wait_for "PROGRAM-ENDED"

# A menu file whose File pull-down (menu 2: its header's width byte at 94 + 3 x 2) is 255 wide is refused at
# start with the menu file message.
printf '\377' | dd of="$work/VANTORIX.MNU" bs=1 seek=100 conv=notrunc 2>/dev/null
tmx kill-server >/dev/null 2>&1
socket="$socket-patched"
LANG=C.UTF-8 tmx -u new-session -d -x 80 -y 25 "cd '$work' && ./vantorix /D; echo \"STATUS=\$?\"; sleep 30"
wait_for "STATUS=1" 30
shows "Error loading VANTORIX.MNU file" || fail "no menu file message"
echo "1 passed, 0 failed"
