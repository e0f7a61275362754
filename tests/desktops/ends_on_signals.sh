#!/bin/sh
# The real program ends on a logout's SIGTERM and SIGHUP and on Ctrl+C's SIGINT as it ends on
# «Выход»: from its own event loop, with status 0, at once (nothing waits to be saved here), not
# killed by the signal. Runs on the display the runner offers.
set -u
program="$1"
. "$(dirname "$0")/real_game.sh"
scratch_dir fifteen-signals

for signal in TERM HUP INT; do
  "$program" >out 2>&1 &
  pid=$!
  start=$(now_ms)
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || [ $(($(now_ms) - start)) -gt 10000 ]; then
      echo "no window of the game was mapped in 10 s:"
      cat out
      exit 1
    fi
    sleep 0.01
  done
  kill -s "$signal" "$pid"
  sent=$(now_ms)
  while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - sent)) -lt 5000 ]; do
    sleep 0.01
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "SIG$signal: the game was still running 5 s after it"
    exit 1
  fi
  wait "$pid"
  status=$?
  pid=""
  if [ "$status" -ne 0 ]; then
    echo "SIG$signal: the game ended with status $status, not as «Выход» ends it:"
    cat out
    exit 1
  fi
done
