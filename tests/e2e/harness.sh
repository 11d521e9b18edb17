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
#   twenty_second_sampling        the same with a sample interval of 20 seconds: the sensors run once at the start
#                                 and then leave the monitor alone for a while
#   cells ROW                     the ANSI background (0-7, d the default) and the character of each cell of the
#                                 pane's row ROW, one cell per line
#   bar_colour                    the one background of sensor 1's bar (row 24, columns 2-14), or "mixed"
#   child_of PID NAME [SECONDS]   waits for a process NAME among the children and grandchildren of PID and prints
#                                 its pid; status 1 if none came
#   descriptors PID               the open descriptors of PID, one "number target" per line (pipe:[n] as pipe)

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

twenty_second_sampling() {
  printf '\0%.0s' $(seq 30) >"$work/VANTORIX.CFG"
  printf '\240\101' >>"$work/VANTORIX.CFG"
}

# Background colour (ANSI 0-7, or d for the default) and character of every cell of one pane row, one per line.
cells() {
  tmx capture-pane -p -e -N ${pane_target:+-t "$pane_target"} -S "$(($1 - 1))" -E "$(($1 - 1))" | awk '
    # A 256-colour palette entry as the nearest of the eight ANSI colours (VGA shades, ANSI order).
    function ansi(n,    r, g, b, lv, best, bd, k, d) {
      if (n < 8) return n
      if (n < 16) return n - 8
      if (n >= 232) { r = g = b = 8 + 10 * (n - 232) }
      else {
        split("0 95 135 175 215 255", lv, " ")
        n -= 16; r = lv[int(n / 36) + 1]; g = lv[int(n / 6) % 6 + 1]; b = lv[n % 6 + 1]
      }
      best = 0; bd = -1
      for (k = 0; k < 8; k++) {
        d = (r - vr[k]) ^ 2 + (g - vg[k]) ^ 2 + (b - vb[k]) ^ 2
        if (bd < 0 || d < bd) { bd = d; best = k }
      }
      return best
    }
    BEGIN {
      bg = "d"
      split("0 170 0 170 0 170 0 170", t, " "); for (k = 0; k < 8; k++) vr[k] = t[k + 1]
      split("0 0 170 85 0 0 170 170", t, " "); for (k = 0; k < 8; k++) vg[k] = t[k + 1]
      split("0 0 0 0 170 170 170 170", t, " "); for (k = 0; k < 8; k++) vb[k] = t[k + 1]
    }
    {
      line = $0
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          end = match(line, /[A-Za-z]/)
          params = substr(line, 3, end - 3); cmd = substr(line, end, 1); line = substr(line, end + 1)
          if (cmd != "m") continue
          n = split(params, p, ";"); if (n == 0) { bg = "d"; continue }
          for (i = 1; i <= n; i++) {
            v = p[i] + 0
            if (p[i] == "" || v == 0) bg = "d"
            else if (v >= 40 && v <= 47) bg = v - 40
            else if (v >= 100 && v <= 107) bg = v - 100
            else if (v == 49) bg = "d"
            else if ((v == 38 || v == 48) && p[i + 1] == 5) { if (v == 48) bg = ansi(p[i + 2] + 0); i += 2 }
            else if ((v == 38 || v == 48) && p[i + 1] == 2) i += 4
          }
          continue
        }
        ch = substr(line, 1, 1); line = substr(line, 2)
        # A multi-byte UTF-8 glyph is one cell.
        if (ch ~ /[\300-\377]/) { while (length(line) > 0 && substr(line, 1, 1) ~ /[\200-\277]/) { ch = ch substr(line, 1, 1); line = substr(line, 2) } }
        print bg " " ch
      }
    }'
}

bar_colour() {
  local colours
  colours=$(cells 24 | sed -n '2,14p' | cut -d' ' -f1 | sort -u)
  if [ "$(wc -l <<<"$colours")" -eq 1 ]; then echo "$colours"; else echo mixed; fi
}

child_of() {
  local deadline=$((SECONDS + ${3:-15})) pid
  until pid=$(pgrep -x "$2" -P "$(pgrep -P "$1" | tr '\n' ',')$1" | head -1) && [ -n "$pid" ]; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
  echo "$pid"
}

# A process of the sensor command that the monitor $1 runs, named $2: below the monitor's sensor guard, in the
# monitor's session.
sensor_child() {
  local deadline=$((SECONDS + ${3:-15})) sid guard
  sid=$(ps -o sid= -p "$1" | tr -d ' ')
  until guard=$(pgrep -x vantorix-sensor -s "$sid" | head -1) && [ -n "$guard" ]; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
  child_of "$guard" "$2" "${3:-15}"
}

descriptors() {
  local f
  for f in /proc/"$1"/fd/*; do
    echo "${f##*/} $(readlink "$f" | sed 's/^pipe:\[[0-9]*\]$/pipe/')"
  done | sort -n
}

running() {
  local state
  state=$(awk '{ sub(/.*\) /, ""); print substr($0, 1, 1) }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
