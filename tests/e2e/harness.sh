# Shared set-up of the real-terminal tests, sourced by each *_e2e.sh: a temporary directory holding a copy of the
# program folder (the program writes its files beside itself), a private tmux whose sockets live in that
# directory, and a cleanup that ends every tmux server started there and removes it all.
#
#   e2e_setup <program-folder> <name> [subfolder]   sets $work (the copy is in $work or $work/subfolder)
#   tmx ...                                          tmux on the test's own socket ($socket, which a test may change)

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
