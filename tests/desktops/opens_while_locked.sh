#!/bin/sh
# The real program, started while another program holds the lock of its champions file (as
# flock(1) does here, for longer than the game would wait for it): its main window must be on
# the screen within a second of the start, not after the wait for the lock. A loaded machine can
# make any start slow, so a start past that second still passes when the lock cost it at most a
# second more than a start without the lock just before, on the same machine at the same moment;
# a game that waits for the lock loses its whole patience of five seconds. Runs on the display
# the runner offers.
set -u
program="$1"
. "$(dirname "$0")/real_game.sh"
scratch_dir fifteen-locked
printf 'Holder\r\n00:10\r\n' >toppop.res

# Starts the game and sets `elapsed` to the milliseconds until its first window is mapped; the
# game is left running, its process id in `pid`.
time_to_map() {
  start=$(now_ms)
  "$program" >out 2>&1 &
  pid=$!
  mapped=""
  while [ -z "$mapped" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the game ended by itself:"
      cat out
      pid=""
      exit 1
    fi
    mapped=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    elapsed=$(($(now_ms) - start))
    if [ -z "$mapped" ] && [ "$elapsed" -gt 10000 ]; then
      echo "no window of the game was mapped in 10 s"
      exit 1
    fi
    [ -n "$mapped" ] || sleep 0.01
  done
}
stop_game() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

time_to_map
free=$elapsed
stop_game

hold_lock toppop.res

time_to_map
echo "main window mapped $elapsed ms after the start while toppop.res was locked, $free ms without the lock"
if [ "$elapsed" -gt 1000 ] && [ "$elapsed" -gt $((free + 1000)) ]; then
  echo "it must be mapped within 1000 ms, or within 1000 ms more than without the lock on a" \
    "loaded machine: the window waited for the champions file"
  exit 1
fi
