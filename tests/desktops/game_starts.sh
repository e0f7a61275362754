#!/bin/sh
# The real program, started as a player starts it on the session the runner offers (no platform
# named): it must come up, build its main window (which creates the champions file in the
# working directory) and keep running until it is stopped.
set -u
program="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-starts-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
env -u QT_QPA_PLATFORM timeout 3 "$program" >out 2>&1
status=$?
if [ "$status" -ne 124 ]; then
  echo "the game ended by itself with status $status:"; cat out; exit 1
fi
if [ ! -f toppop.res ]; then
  echo "the game never built its main window:"; cat out; exit 1
fi
