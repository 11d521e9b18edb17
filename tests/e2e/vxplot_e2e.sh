#!/usr/bin/env bash
# A day recorded and drawn as a user does it: the program in demo mode with recording on and a one-second sample
# interval, ended with Alt+X; then vxplot, copied beside the program, draws the day as text sized to the 100x30
# terminal and as an SVG file. Arguments: the program folder, the source directory.
set -u
program_dir=${1:?program folder}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" vxplot prog
prog="$work/prog"
cp "$program_dir/../tools/vxplot" "$prog/" || { echo "FAIL: no vxplot beside $program_dir"; exit 1; }

# VANTORIX.CFG: eight little-endian singles; 0 takes the default, refresh and sample interval 1 second.
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\x80\x3f' >"$prog/VANTORIX.CFG"

tmx new-session -d -s vx -x 100 -y 30 "env PS1='vx\$ ' TERM=xterm-256color sh" || fail "tmux did not start"
tmx send-keys -t vx "cd '$prog' && ./vantorix /D /R" Enter
seen=0
for i in $(seq 1 300); do
  if pane | grep -q '^ FS4'; then seen=1; break; fi
  if (( i % 10 == 0 )) && shows 'Press Esc'; then tmx send-keys -t vx Escape; fi
  sleep 0.1
done
[[ $seen == 1 ]] || fail "the demo panels did not appear"

# Eight sensor runs give eight utilization lines and two volume writes.
recorded=0
for i in $(seq 1 600); do
  cpu=$(ls "$prog"/*.CPU 2>/dev/null | head -n 1)
  if [[ -n $cpu ]] && (( $(wc -l <"$cpu") >= 8 )); then recorded=1; break; fi
  sleep 0.1
done
[[ $recorded == 1 ]] || fail "no eight records in a minute"
tmx send-keys -t vx M-x
appears_re '^vx\$$' 10 || fail "Alt+X did not give back the prompt"
day=$(basename "$cpu" .CPU)
tmx send-keys -t vx "clear; ./vxplot $day; echo STATUS=\$?" Enter
appears 'STATUS=' 30 || fail "vxplot did not finish"
pane | grep -q 'STATUS=0' || fail "vxplot failed"
pane | grep -q 'FS4: free directory entries' || fail "the last page is not FS4's directory entries"
pane | grep -q 'SYS' || fail "no volume in the legend"
# The page fills the terminal's width: the frame runs past column 90.
frame=$(pane | grep -E '^ +[0-9]+ \+-+\+' | head -n 1)
(( ${#frame} > 90 )) || fail "the plot is not as wide as the terminal: '$frame'"

tmx send-keys -t vx "clear; ./vxplot $day --out day.svg; echo STATUS=\$?" Enter
appears 'STATUS=' 30 || fail "vxplot to SVG did not finish"
pane | grep -q 'STATUS=0' || fail "vxplot to SVG failed"
grep -q '<svg' "$prog/day.svg" || fail "day.svg is no SVG"
grep -q '<text>Average CPU utilization (%)</text>' "$prog/day.svg" || fail "day.svg has no utilization panel"
[[ ! -e "$prog/day.svg.part" ]] || fail "the partial picture was left behind"
echo "PASS"
