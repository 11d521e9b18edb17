#!/usr/bin/env bash
# A folder of one's own: with VANTORIX_HOME naming an empty folder the monitor starts with its menu and help
# files from the program's folder (the introduction screen, the menu bar's pull-downs), and the operator's files
# (the recording, the lock) go to the folder named, nothing of them to the program's folder.
# Usage: own_folder_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" own program
mkdir "$work/mine"
before=$(ls "$work/program")

tmx new-session -d -x 80 -y 25 -s vx \
  "cd '$work' && VANTORIX_HOME='$work/mine' ./program/vantorix /D /R; echo vx-ended-\$?; sleep 60"
close_intro
tmx send-keys -t vx M-o
wait_for "Alert thresholds..."
tmx send-keys -t vx Escape Escape
wait_gone "Alert thresholds..."
within 15 eval 'ls "$work"/mine/*.CPU >/dev/null 2>&1' || fail "no recording in the folder named: $(ls -A "$work/mine")"
[ -e "$work/mine/VANTORIX.LCK" ] || fail "no lock in the folder named: $(ls -A "$work/mine")"
tmx send-keys -t vx M-x
wait_for "vx-ended-0" 15
[ "$(ls "$work/program")" = "$before" ] || fail "the program's folder changed: $(ls "$work/program")"
[ ! -e "$work/mine/VANTORIX.MNU" ] || fail "the menu file was copied"
echo "own folder e2e: passed"
