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
record() { printf '%-10.10s%-50.50s' "$1" "$2"; }
command='echo >>n; [ -e f ] && rm f && exit 2; touch f'
[ ${#command} -le 50 ] || { echo "the command is ${#command} characters"; exit 1; }
# Settings: every field 0 (its default) but a sample interval of half a second: the sensor runs every pass.
settings() {
  printf '\0%.0s' $(seq 28) >"$work/VANTORIX.CFG"
  printf '\0\0\0\077' >>"$work/VANTORIX.CFG"
}
runs() { if [ -f "$work/n" ]; then wc -l <"$work/n"; else echo 0; fi; }
bell_flag() { tmx display-message -p -t e2e:1 '#{window_bell_flag}'; }

for sound in off unset; do
  rm -f "$work/n" "$work/f"
  record "TOGGLE" "$command" >"$work/SENSORS.CFG"
  settings
  setting="VANTORIX_SOUND=$sound"
  [ "$sound" = unset ] && setting="-u VANTORIX_SOUND"
  # The monitor runs in a second window, not the one shown: tmux marks that window when it rings the bell.
  tmx new-session -d -x 80 -y 25 -s e2e "sleep 600"
  tmx set-option -g monitor-bell on
  tmx set-option -g bell-action any
  tmx new-window -d -t e2e:1 "cd '$work' && env $setting ./vantorix /D; sleep 60"
  deadline=$((SECONDS + 30))
  until tmx capture-pane -p -t e2e:1 | grep -qF "Press Esc to start"; do
    if ((SECONDS >= deadline)); then echo "[$sound] no introduction window"; tmx capture-pane -p -t e2e:1; exit 1; fi
    sleep 0.2
  done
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
