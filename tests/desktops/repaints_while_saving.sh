#!/bin/sh
# The real program clears its champions list («Игра» → «Чемпионы» → «Очистить список» → «Да,
# удалить!») while another program holds the lock of its champions file, as flock(1) does here.
# While the save waits for the lock, the main window is covered and uncovered again: it must be
# drawn again within 100 ms, in most of the rounds. Once the lock is let go, the save ends: the
# file is empty and no error is shown. Runs on the display the runner offers, under a window
# manager.
#   repaints_while_saving.sh PROGRAM REPAINT_PROBE
set -u
program="$1"
probe="$2"
. "$(dirname "$0")/real_game.sh"
scratch_dir fifteen-saving
fail() {
  echo "$@"
  [ -s out ] && { echo "the game said:"; cat out; }
  exit 1
}

# The id of the game's visible window with this exact title, waited for up to 10 s.
window_of() {
  w_start=$(now_ms)
  while :; do
    kill -0 "$pid" 2>/dev/null || { echo "the game ended by itself" >&2; return 1; }
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    [ $(($(now_ms) - w_start)) -gt 10000 ] && return 1
    sleep 0.05
  done
}
# Whether the game has the champions file open (it opens it before it waits for its lock).
has_file_open() {
  for f in /proc/"$pid"/fd/*; do
    [ "$(readlink "$f" 2>/dev/null)" = "$dir/toppop.res" ] && return 0
  done
  return 1
}
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

printf 'Holder\r\n00:10\r\n' >toppop.res
cp toppop.res before
"$program" >out 2>&1 &
pid=$!
main=$(window_of 'Игра  << Пятнадцать >>') || fail "the main window did not show"
sleep 0.3
click_in "$main" 25 9  # the menu «Игра»
window_of 'Игра' >/dev/null || fail "the menu «Игра» did not open"
sleep 0.2
xdotool key --delay 60 Down Down Return  # «Чемпионы»
champions=$(window_of 'Чемпионы') || fail "the champions window did not show"
sleep 0.3
click_in "$champions" 140 300  # «Очистить список»
question=$(window_of 'Удаление списка чемпионов') || fail "the question did not show"
sleep 0.3
# Once the champions window's own read has ended, the file open next is the save's.
tries=0
while has_file_open; do
  tries=$((tries + 1))
  [ "$tries" -gt 200 ] && fail "the game kept the champions file open before the save"
  sleep 0.05
done

hold_lock toppop.res

click_in "$question" 92 68  # «Да, удалить!»
clicked=$(now_ms)
until has_file_open; do
  [ $(($(now_ms) - clicked)) -gt 2000 ] && fail "the game did not begin to save within 2 s"
  sleep 0.005
done

# The game waits for the lock (at most a few seconds): the probe must be done well before.
"$probe" "$main" 5 100
probed=$?
[ "$probed" -le 1 ] || fail "the probe could not cover the main window"
cmp -s toppop.res before || fail "the file changed while another program held its lock"
kill "$holder"
wait "$holder" 2>/dev/null
holder=""
[ "$probed" -eq 0 ] || fail "the main window was not drawn again within 100 ms while the save waited"

released=$(now_ms)
while [ -s toppop.res ]; do
  [ $(($(now_ms) - released)) -gt 5000 ] && fail "the list was not cleared once the lock was free"
  sleep 0.02
done
sleep 0.5
error=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Ошибка$' 2>/dev/null | head -n 1)
[ -z "$error" ] || fail "an error box showed after the save"
xdotool search --all --onlyvisible --pid "$pid" --name '^Удаление списка чемпионов$' >/dev/null 2>&1 &&
  fail "the question stayed open after the save"
echo "the main window was drawn again while the save waited, and the list was cleared afterwards"
