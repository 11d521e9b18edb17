#!/bin/sh
# The vantorix command: starts the program in its folder (the one above this script's own folder, links
# followed), where it keeps its settings, sensors and recordings.
self=$(readlink -f -- "$0") || exit 1
folder=$(dirname -- "$(dirname -- "$self")")
cd -- "$folder" || exit 1
exec ./vantorix "$@"
