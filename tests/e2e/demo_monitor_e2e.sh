#!/usr/bin/env bash
# The real program in demo mode in an 80x25 tmux pane: four panels that change, the clock, and Alt+X back to a
# usable shell prompt. Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" demo prog

tmx new-session -d -s vx -x 80 -y 25 "env PS1='vx\$ ' sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$work/prog' && ./vantorix /D" Enter

# Demo mode may open its introduction screen first; Esc closes it (and does nothing on the monitor).
# Waits for it rather than for a fixed time, so a busy machine does not make the Esc arrive too early.
seen=0
for i in $(seq 1 300); do
  if [[ $(line 18) == " FS4"* ]]; then
    seen=1
    break
  fi
  if (( i % 10 == 0 )) && shows 'Press Esc'; then tmx send-keys -t vx Escape; fi
  sleep 0.1
done
[[ $seen == 1 ]] || fail "the four panels did not appear"

for row_name in "3 FS1" "8 FS2" "13 FS3" "18 FS4"; do
  set -- $row_name
  [[ $(line "$1") == " $2"* ]] || fail "$2 is not at row $1"
done
[[ $(line 4) == *"Util:"* && $(line 5) == *"Avg:"* ]] || fail "utilization rows missing"
[[ $(line 5) == *"102.40"* && $(line 5) == *"307.20"* ]] || fail "volume totals missing"
clock=$(line 1 | cut -c72-80)
[[ $clock =~ ^[\ 1][0-9]:[0-5][0-9]\ [AP]M\ ?$ ]] || fail "no clock in columns 72-80: '$clock'"
[[ $(line 1) == "  VANTORIX  File  Options  Sensors"* ]] || fail "title bar missing"

# The panels change with the next pass (three seconds by default).
first=$(pane | sed -n '3,21p')
changed=0
for i in $(seq 1 70); do
  sleep 0.1
  if [[ $(pane | sed -n '3,21p') != "$first" ]]; then
    changed=1
    break
  fi
done
[[ $changed == 1 ]] || fail "the panels did not change within 7 seconds"

# Alt+X ends the program and gives back a prompt that takes commands.
tmx send-keys -t vx M-x
sleep 0.5
tmx send-keys -t vx "echo \"rc=\$? sum=\$((40+2))\"" Enter
appears "rc=0 sum=42" 5 || fail "no usable shell after Alt+X"
shows "FS1" && fail "the monitor is still on the screen after Alt+X"
echo "PASS"
