#!/usr/bin/env bash
# The alert in a real terminal: the bell rings (tmux marks the window that rang), and VANTORIX_SOUND=off
# silences it while the alerts go on.
# Usage: sound_e2e.sh <program-folder> <source-dir>
set -euo pipefail

program_dir=${1:?program folder}
[ -x "$program_dir/vantorix" ] || { echo "no program in $program_dir"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
e2e_setup "$program_dir" sound

# One sensor that counts its runs and is red every second run, so its alert sounds every second run.
command='echo >>n; [ -e f ] && rm f && exit 2; touch f'
[ ${#command} -le 50 ] || { echo "the command is ${#command} characters"; exit 1; }
runs() { if [ -f "$work/n" ]; then wc -l <"$work/n"; else echo 0; fi; }
bell_flag() { tmx display-message -p -t e2e:1 '#{window_bell_flag}'; }
pane_target=e2e:1

for sound in off unset; do
  rm -f "$work/n" "$work/f"
  sensor_record "TOGGLE" "$command" >"$work/SENSORS.CFG"
  half_second_sampling  # the sensor runs every pass
  setting="VANTORIX_SOUND=$sound"
  [ "$sound" = unset ] && setting="-u VANTORIX_SOUND"
  # A tmux server of its own for each run: a server just killed may still be going away when the next starts.
  socket="vx-sound-$sound-$$-$RANDOM"
  # The monitor runs in a second window, not the one shown: tmux marks that window when it rings the bell.
  tmx new-session -d -x 80 -y 25 -s e2e "sleep 600"
  tmx set-option -g monitor-bell on
  tmx set-option -g bell-action any
  tmx new-window -d -t e2e:1 "cd '$work' && env $setting ./vantorix /D; sleep 60"
  appears "Press Esc to start" 30 || fail "[$sound] no introduction window"
  tmx send-keys -t e2e:1 Escape
  if [ "$sound" = off ]; then
    # Six sensor runs: three alerts were played, none rang.
    deadline=$((SECONDS + 60))
    until [ "$(runs)" -ge 6 ]; do
      if ((SECONDS >= deadline)); then echo "[$sound] the sensor ran $(runs) times"; exit 1; fi
      sleep 0.2
    done
    [ "$(bell_flag)" = 0 ] || { echo "[$sound] the bell rang with VANTORIX_SOUND=off"; exit 1; }
  else
    deadline=$((SECONDS + 60))
    until [ "$(bell_flag)" = 1 ]; do
      if ((SECONDS >= deadline)); then echo "[$sound] no bell after $(runs) sensor runs"; exit 1; fi
      sleep 0.2
    done
  fi
  tmx kill-server
done
echo "sound e2e: passed"
