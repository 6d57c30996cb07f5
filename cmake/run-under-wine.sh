#!/bin/sh
# The emulator of the Windows cross build: runs one of its programs under Wine.
#
#   run-under-wine.sh WINE PREFIX PROGRAM.exe [ARGUMENT...]
#
# PREFIX is the build's own Wine prefix. The first run makes it, under a lock, so that the test
# programs that start in parallel find it ready. Run by root, Wine (and the Wine server it starts,
# which opens the files) runs without the capabilities that let root pass over file modes, so
# that a read-only or a no-access file behaves as it does for an ordinary user.
set -eu
wine=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all

drop=""
if [ "$(id -u)" = 0 ] && setpriv --bounding-set=-dac_override,-dac_read_search true 2>/dev/null; then
  drop="setpriv --bounding-set=-dac_override,-dac_read_search"
fi

ready="$prefix/.terraquake-ready"
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$ready" ]; then
      $drop "$wine" wineboot.exe --init > /dev/null 2>&1 < /dev/null
      # The Wine server of the first start stays a few seconds after it; a program that started
      # as it shuts down could fail. The next start begins with a server of its own.
      $drop "$(dirname "$wine")/wineserver" --wait < /dev/null || true
      touch "$ready"
    fi
  ) 9> "$prefix.lock"
fi
exec $drop "$wine" "$@"
