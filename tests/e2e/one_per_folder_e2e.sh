#!/usr/bin/env bash
# One program per folder of files: while one VANTORIX runs in a folder a second one is refused with one line
# naming the folder and the first one's process id, status 1, before the terminal; --help and --version still
# answer. Once the first is killed with SIGKILL (no clean-up at all) the folder is free again. A folder or a link
# at the lock's name refuses the start with its reason.
# Usage: one_per_folder_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" folder

pane_target=first
tmx new-session -d -x 80 -y 25 -s first "cd '$work' && ./vantorix /D /R; echo vx-ended-\$?; sleep 60"
wait_for "Press Esc to start" 30
first=$(pgrep -x vantorix -P "$(tmx display-message -p -t first '#{pane_pid}')") || fail "no first program"

# The second start, as from another terminal: refused before it touches the terminal.
set +e
said=$(cd "$work" && ./vantorix /D /R 2>&1 </dev/null)
status=$?
set -e
[ "$status" = 1 ] || fail "the second program ended with $status"
want="vantorix: $work/ is in use by another VANTORIX (process $first): one program per folder of files (VANTORIX_HOME names another folder)"
[ "$said" = "$want" ] || fail "the second program said: $said"
"$work/vantorix" --version | grep -q "Program folder: $work" || fail "--version did not answer"
"$work/vantorix" --help | grep -q "VANTORIX_IDLE" || fail "--help did not answer"

kill -KILL "$first"
within 10 not running "$first" || fail "the first program outlived SIGKILL"

# A lock that cannot be taken refuses the folder with its reason, before the terminal: never run unlocked.
mv "$work/VANTORIX.LCK" "$work/lock.kept"
for planted in folder link; do
  if [ "$planted" = folder ]; then mkdir "$work/VANTORIX.LCK"; else ln -s "$work/lock.kept" "$work/VANTORIX.LCK"; fi
  set +e
  said=$(cd "$work" && ./vantorix /D /R 2>&1 </dev/null)
  status=$?
  set -e
  want="vantorix: $work/ cannot be locked (VANTORIX.LCK: it is a $planted): one program per folder of files"
  [ "$status" = 1 ] && [ "$said" = "$want" ] || fail "with a $planted at VANTORIX.LCK: status $status, said: $said"
  rm -r "$work/VANTORIX.LCK"
done
mv "$work/lock.kept" "$work/VANTORIX.LCK"

pane_target=second
tmx new-session -d -x 80 -y 25 -s second "cd '$work' && ./vantorix /D /R; echo vx-ended-\$?; sleep 60"
wait_for "Press Esc to start" 30
tmx send-keys -t second Escape
wait_for "VOL4"
tmx send-keys -t second M-x
wait_for "vx-ended-0" 15
echo "one program per folder e2e: passed"
