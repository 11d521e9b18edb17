# shellcheck shell=bash
# Shared set-up of the real-terminal tests, sourced by each *_e2e.sh: a temporary directory holding a copy of the
# program folder (the program writes its files beside itself), a private tmux whose sockets live in that
# directory, and a cleanup that ends every tmux server started there and removes it all; then the helpers that
# read the pane and wait on it.
#
#   e2e_setup <program-folder> <name> [subfolder]   sets $work (the copy is in $work or $work/subfolder)
#   tmx ...                                          tmux on the test's own socket ($socket, which a test may change)
#
# The pane read is $pane_target (a tmux target; empty: the one pane of the only session), captured with the
# extra capture-pane options in $pane_flags (e.g. -J, wrapped lines joined). Limits are in seconds, 15 unless
# given; every wait polls, so a busy machine only makes it slower.
#
#   pane                          the pane's text
#   line N                        line N (1-based) of the pane
#   shows TEXT                    the pane shows the fixed text (taken whole before it is searched)
#   shows_re REGEX                the pane matches the extended regex
#   within SECONDS COMMAND...     runs COMMAND until it succeeds; status 1 if the time runs out first
#   appears TEXT [SECONDS]        waits for TEXT; status 1 if it never shows (the caller says what failed)
#   appears_re REGEX [SECONDS]    the same for a regex
#   gone TEXT [SECONDS]           waits for TEXT to leave the pane; status 1 if it stays
#   wait_for TEXT [SECONDS]       waits for TEXT, else fails
#   wait_for_re REGEX [SECONDS]   waits for the regex, else fails
#   wait_gone TEXT [SECONDS]      waits for TEXT to leave the pane, else fails
#   fail MESSAGE                  prints FAIL: MESSAGE and the pane, and ends the test with status 1
#   close_intro                   after a start in demo mode: waits up to 30 s for the introduction window,
#                                 closes it with Esc, and waits for it to go and for the panels (VOL4)
#   layout                        the pane as it stays from pass to pass: figures and the clock become #, the
#                                 status strips (random in demo mode) and runs of blanks go
#   four_panels                   the layout shows the four demo servers' panels whole
#   wait_layout WHAT [SECONDS]    waits (20 s) for the layout to be $before again, else fails with the difference
#   running PID                   the process is still there (a zombie waiting for its reaper counts as gone)
#
# The sensor tests' files:
#
#   sensor_record TITLE COMMAND   one 60-byte record of SENSORS.CFG: a 10-character title and a 50-character
#                                 command, blank-padded
#   half_second_sampling          writes $work/VANTORIX.CFG: every field 0 (its default) but a sample interval of
#                                 half a second, so the sensors run at the end of every pass

e2e_setup() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/vx-$2-e2e.XXXXXX")
  mkdir "$work/.tmux"
  export TMUX_TMPDIR="$work/.tmux"
  socket="vx-$2-$$-$RANDOM"
  trap e2e_cleanup EXIT
  mkdir -p "$work/${3:-.}"
  cp -R "$1"/. "$work/${3:-.}/"
}

tmx() { tmux -f /dev/null -L "$socket" "$@"; }

e2e_cleanup() {
  local s
  for s in "$TMUX_TMPDIR"/*/*; do
    if [ -S "$s" ]; then tmux -f /dev/null -S "$s" kill-server >/dev/null 2>&1 || true; fi
  done
  rm -rf "$work"
}

pane_target=vx
pane_flags=
# shellcheck disable=SC2086  # $pane_flags holds separate options
pane() { tmx capture-pane -p $pane_flags ${pane_target:+-t "$pane_target"}; }
line() { pane | sed -n "${1}p"; }
shows() {
  local text
  text=$(pane)
  grep -qF -- "$1" <<<"$text"
}
shows_re() {
  local text
  text=$(pane)
  grep -qE -- "$1" <<<"$text"
}
not() { ! "$@"; }

within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.2
  done
}
appears() { within "${2:-15}" shows "$1"; }
appears_re() { within "${2:-15}" shows_re "$1"; }
gone() { within "${2:-15}" not shows "$1"; }

fail() {
  echo "FAIL: $*"
  echo "---- pane ----"
  pane 2>/dev/null
  exit 1
}
wait_for() { appears "$@" || fail "\"$1\" never appeared"; }
wait_for_re() { appears_re "$@" || fail "nothing matching \"$1\" appeared"; }
wait_gone() { gone "$@" || fail "\"$1\" did not go away"; }

close_intro() {
  wait_for "Press Esc to start" 30
  tmx send-keys ${pane_target:+-t "$pane_target"} Escape
  wait_gone "Press Esc to start"
  wait_for "VOL4"
}

layout() { pane | sed -E 's/(^|[^A-Za-z0-9])[0-9][0-9.:]*/\1#/g; s/(█)+//g; s/ +/ /g; s/ $//'; }
four_panels() { [ "$(layout | grep -c 'FS[1-4] # SYS VOL1 VOL2 VOL3 VOL4')" -eq 4 ]; }
same_layout() { [ "$(layout)" = "${before:?set by the test}" ]; }
wait_layout() {
  if ! within "${2:-20}" same_layout; then
    echo "FAIL: the monitor screen did not come back whole after $1"
    diff <(echo "$before") <(layout) || true
    exit 1
  fi
}

sensor_record() { printf '%-10.10s%-50.50s' "$1" "$2"; }
half_second_sampling() {
  printf '\0%.0s' $(seq 28) >"$work/VANTORIX.CFG"
  printf '\0\0\0\077' >>"$work/VANTORIX.CFG"
}

running() {
  local state
  state=$(awk '{ sub(/.*\) /, ""); print substr($0, 1, 1) }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
