#!/bin/sh
# The vantorix command: starts the program installed in the folder above this script's own folder (links
# followed). The program keeps its settings, sensors and recordings in that folder when the user may write
# there, as a copied program folder does. Otherwise (a shared install, and always for a folder under /usr, which
# is never written) they are kept in a folder of the user's own, ${XDG_DATA_HOME:-$HOME/.local/share}/vantorix,
# made on first use with links to the installed menu and help files; the first start says where it is. A
# VANTORIX_HOME of the user's own wins over both.
# Installed under the name vxplot too: vxplot then looks up the days in the same folder, and makes nothing.
self=$(readlink -f -- "$0") || exit 1
folder=$(dirname -- "$(dirname -- "$self")")
tool=$(basename -- "$self")

shared=no
case $folder in
  /usr | /usr/*) shared=yes ;;
  *) [ -w "$folder" ] || shared=yes ;;
esac
# --help and --version only print: they make nothing.
prints_only=no
if [ "$#" = 1 ]; then
  case $1 in --help | --version) prints_only=yes ;; esac
fi
if [ -z "${VANTORIX_HOME:-}" ] && [ "$shared" = yes ]; then
  data=${XDG_DATA_HOME:-}
  case $data in
    /*) ;;
    *)  # a relative XDG_DATA_HOME is ignored
      if [ -z "${HOME:-}" ]; then
        echo "$tool: HOME is not set, so there is no folder of your own for the settings and recordings" \
          "(set HOME, or VANTORIX_HOME to a folder)" >&2
        exit 1
      fi
      data=$HOME/.local/share ;;
  esac
  VANTORIX_HOME=$data/vantorix
  if [ "$tool" = vxplot ]; then
    [ -d "$VANTORIX_HOME" ] && export VANTORIX_HOME
  elif [ "$prints_only" = yes ]; then
    export VANTORIX_HOME
  else
    first=no
    if [ ! -d "$VANTORIX_HOME" ]; then
      mkdir -p -- "$VANTORIX_HOME" || exit 1
      first=yes
    fi
    # Links, not copies, so that the files of a new version take effect; a file the user put there stays.
    for file in "$folder"/*.MNU "$folder"/*.HLP; do
      [ -f "$file" ] || continue
      link=$VANTORIX_HOME/$(basename -- "$file")
      if [ -L "$link" ] || [ ! -e "$link" ]; then ln -sfn -- "$file" "$link" || exit 1; fi
    done
    [ "$first" = no ] ||
      echo "vantorix: your settings, sensors and recordings are kept in $VANTORIX_HOME" >&2
    export VANTORIX_HOME
  fi
fi

if [ "$tool" = vxplot ]; then exec "$folder/vxplot" "$@"; fi
# The program runs in the folder of its files (the sensor commands start there); a folder that cannot be used
# is left to the program to name, from where the user called it.
# A network description named from where the user called it stays that file in the folder the program runs in.
case ${NWSHELL:-} in
  '' | /*) ;;
  *) NWSHELL=$PWD/$NWSHELL; export NWSHELL ;;
esac
if [ -z "${VANTORIX_HOME:-}" ]; then
  cd -- "$folder" || exit 1
elif [ -d "$VANTORIX_HOME" ]; then
  case $VANTORIX_HOME in /*) ;; *) VANTORIX_HOME=$PWD/$VANTORIX_HOME ;; esac
  cd -- "$VANTORIX_HOME" || exit 1
fi
exec "$folder/vantorix" "$@"
