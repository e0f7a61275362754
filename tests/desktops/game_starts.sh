#!/bin/sh
# The real program, started as a player starts it on the session the runner offers (no platform
# named): it must come up, build its main window (which creates the champions file in the
# working directory) and keep running until it is stopped. No time limit decides the verdict: a
# slow machine only makes the wait longer.
set -u
program="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-starts-XXXXXX")
pid=""
finish() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
cd "$dir" || exit 1

ended() {
  wait "$pid"
  echo "the game ended by itself with status $?:"
  cat out
  pid=""
  exit 1
}

env -u QT_QPA_PLATFORM "$program" >out 2>&1 &
pid=$!
# The main window is being built once the champions file is there; CTest's timeout bounds the
# wait.
while [ ! -f toppop.res ]; do
  kill -0 "$pid" 2>/dev/null || ended
  sleep 0.05
done
# A rejected window would end the game as soon as the compositor answers its first frame.
sleep 2
kill -0 "$pid" 2>/dev/null || ended
