#!/usr/bin/env bash
# Pictures of the game's windows as a player sees them. The game runs on a private X server with
# no window manager (so the pictures show the client areas with their menus, without title
# bars), xdotool drives it through its menus and controls as a player would, and every window is
# saved as a PNG.
#
#   tools/screenshots.sh [PROGRAM]        PROGRAM defaults to build/release/app/fifteen
#
#   SCREENSHOT_STAGE     the stage for the windows after a finished game (default
#                        tools/fifteen_stage beside PROGRAM's app/ folder)
#   SCREENSHOT_DISPLAY   X display number of the private server (default 91)
#   SCREENSHOT_DIR       where the pictures go (default docs/screenshots)
#
# Needs Xvfb, xdotool, ImageMagick (import, convert) and xdpyinfo (x11-utils). The game plays in a
# scratch directory, so the champions file of the working tree is not touched.
#
# Adding a window: write a function shot_<name> (open the window, call save_window or
# save_region, close it again so the next shot starts from the plain main window) and add
# <name> to SHOTS at the end of this file. A window that only a finished game opens goes to
# STAGE_SHOTS instead: its function starts the stage (start_stage) and ends it with leave_game.
# Positions in the shots are device-independent pixels: at QT_SCALE_FACTOR=2 (SCALE=2) the
# helpers double them.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(readlink -f "${1:-$ROOT/build/release/app/fifteen}")
OUT=${SCREENSHOT_DIR:-$ROOT/docs/screenshots}
DISPLAY_NUMBER=${SCREENSHOT_DISPLAY:-91}
MAIN_TITLE='Игра  << Пятнадцать >>'

[ -x "$PROGRAM" ] || { echo "no game at $PROGRAM (make build first)" >&2; exit 1; }
for tool in Xvfb xdotool import convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
mkdir -p "$OUT"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-shots.XXXXXX")
XVFB_PID="" GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

export DISPLAY=":$DISPLAY_NUMBER"
if xdpyinfo >/dev/null 2>&1; then
  echo "display $DISPLAY is taken; choose another with SCREENSHOT_DISPLAY" >&2
  exit 1
fi
# Tall enough for the main window at twice the scale once its time control is shown.
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$SCRATCH/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$SCRATCH/xvfb.log" >&2; exit 1; }

# --- Driving the game ---

# The id of the visible window with this exact title; waits up to five seconds for it.
window_of() {
  local id=""
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  return 1
}

# Lets the game repaint after an event.
settle() { sleep "${1:-0.4}"; }

# The scale factor the game runs at: positions given to the helpers below are multiplied by it.
SCALE=1

# A click at (x, y) inside a window.
click_in() { xdotool mousemove --window "$1" $(($2 * SCALE)) $(($3 * SCALE)) click 1; settle; }

# Keys to whatever has the keyboard (a popup menu, the window under the pointer).
keys() { xdotool key --delay 60 "$@"; settle; }

# Opens the menu whose title lies at x in the main window's menu bar and picks its n-th item.
MENU_GAME=25 MENU_SETTINGS=90 MENU_HELP=170
menu_item() {
  local main
  main=$(window_of "$MAIN_TITLE")
  click_in "$main" "$1" 9
  local downs=()
  for _ in $(seq "$2"); do downs+=(Down); done
  keys "${downs[@]}" Return
}

# The main window's client area starts below its menu bar.
menu_bar_height() {
  local main
  main=$(window_of "$MAIN_TITLE")
  echo $(($(xwininfo -id "$main" | sed -n 's/.*Height: //p') / SCALE - ${1:-264}))
}

save_window() {  # title file
  local id
  id=$(window_of "$1")
  import -window "$id" "$OUT/$2"
  echo "saved $2"
}

# A region of the screen around a window: for popup menus and lists, which are windows of
# their own.
save_region() {  # title width height file
  local id x y
  id=$(window_of "$1")
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$X y=$Y
  import -window root -crop "$2x$3+$x+$y" +repage "$OUT/$4"
  echo "saved $4"
}

# --- The shots ---

shot_start() {
  save_window "$MAIN_TITLE" form1_start.png
}

shot_game_menu() {
  click_in "$(window_of "$MAIN_TITLE")" $MENU_GAME 9
  save_region "$MAIN_TITLE" 313 120 form1_menu_game.png
  keys Escape Escape
}

shot_game() {
  menu_item $MENU_GAME 1  # "Перемешать"
  local main bar
  main=$(window_of "$MAIN_TITLE")
  bar=$(menu_bar_height)
  # Two tiles of the top row: next to the blank or not, the counters and the message line show.
  click_in "$main" 84 $((bar + 44))
  click_in "$main" 228 $((bar + 44))
  save_window "$MAIN_TITLE" form1.png
}

shot_settings() {
  click_in "$(window_of "$MAIN_TITLE")" $MENU_SETTINGS 9
  save_region "$MAIN_TITLE" 313 80 form1_menu_settings.png
  keys Down Return  # "Время игры"
  save_window "Настройки игры" form4.png
  local form4
  form4=$(window_of "Настройки игры")
  click_in "$form4" 22 64  # "Выбрать время игры"
  save_window "Настройки игры" form4_timed.png
  click_in "$form4" 112 90  # the list's arrow
  save_region "Настройки игры" 168 208 form4_list.png
  keys Return               # "1 минута"
  click_in "$form4" 80 132  # "OK"
  settle 4.2                # four ticks of the clock
  save_window "$MAIN_TITLE" form1_timed.png
}

shot_time_up() {
  menu_item $MENU_SETTINGS 1
  local form4
  form4=$(window_of "Настройки игры")
  # A typed text that is none of the entries: a limit of 0, over at the first tick.
  click_in "$form4" 70 90
  keys ctrl+a x
  click_in "$form4" 80 132
  settle 1.5
  save_window "$MAIN_TITLE" form1_time_up.png
  # Back to untimed play, so that the next shots start from the plain main window.
  menu_item $MENU_SETTINGS 1
  form4=$(window_of "Настройки игры")
  click_in "$form4" 22 40  # "Без учёта времени"
  click_in "$form4" 80 132
}

shot_help() {
  click_in "$(window_of "$MAIN_TITLE")" $MENU_HELP 9
  save_region "$MAIN_TITLE" 313 120 form1_menu_help.png
  keys Down Return  # "Правила игры": there is no help_1.hlp in the scratch directory
  save_window "Справка — Правила игры" help_rules.png
  keys Return  # "Закрыть"
}

# --- The champions and the result windows ---

CHAMPIONS_TITLE='Чемпионы'
CLEAR_TITLE='Удаление списка чемпионов'
NAME_TITLE='   Поздравляем !'
TOO_SLOW_TITLE='Это конец'

# "Чемпионы", then "Очистить список" and "Нет, не удалять!", then "Закрыть".
champions_and_clearing() {
  menu_item $MENU_GAME 2
  save_window "$CHAMPIONS_TITLE" form2.png
  local form2
  form2=$(window_of "$CHAMPIONS_TITLE")
  click_in "$form2" 140 300  # "Очистить список"
  save_window "$CLEAR_TITLE" form3.png
  click_in "$(window_of "$CLEAR_TITLE")" 244 68  # "Нет, не удалять!"
  click_in "$form2" 272 300  # "Закрыть"
}

shot_champions() {
  menu_item $MENU_GAME 2
  save_window "$CHAMPIONS_TITLE" form2_empty.png
  click_in "$(window_of "$CHAMPIONS_TITLE")" 272 300  # "Закрыть"
}

# The windows after a finished game need a solved board. tools/stage_windows.cpp starts the
# game's own windows in a timed game laid one move from solved; the player's click on the
# bottom-right tile solves it, and the next tick judges the time.
STAGE=${SCREENSHOT_STAGE:-$(dirname "$PROGRAM")/../tools/fifteen_stage}

start_stage() {  # the champions file, as a printf format
  [ -x "$STAGE" ] || { echo "no stage at $STAGE (make build first)" >&2; return 1; }
  # shellcheck disable=SC2059
  printf "$1" >"$SCRATCH/toppop.res"
  (cd "$SCRATCH" && exec "$STAGE") >"$SCRATCH/stage.log" 2>&1 &
  GAME_PID=$!
  window_of "$MAIN_TITLE" >/dev/null
  settle 0.5
}

solve_and_wait_for_the_tick() {
  local main bar
  main=$(window_of "$MAIN_TITLE")
  bar=$(menu_bar_height 337)
  click_in "$main" 228 $((bar + 188))  # Button16, holding 15
  settle 1.5
}

shot_name_entry() {
  start_stage 'Petr\r\n00:30\r\n\xc0\xed\xed\xe0\r\n01:10\r\n'  # Petr, Анна
  settle 4  # a few seconds of play
  solve_and_wait_for_the_tick
  local form6
  form6=$(window_of "$NAME_TITLE")
  save_window "$NAME_TITLE" form6.png
  click_in "$form6" 76 44
  xdotool type --delay 80 'Вася Пупкин'
  settle
  save_window "$NAME_TITLE" form6_name.png
  click_in "$form6" 76 76  # "Запомнить"
  champions_and_clearing
  leave_game
}

shot_too_slow() {
  local table="" place
  for place in 1 2 3 4 5 6 7 8 9 10; do
    table+="\xc8\xe3\xf0\xee\xea $place\r\n00:0$((place < 5 ? 1 : 2))\r\n"  # "Игрок n"
  done
  start_stage "$table"
  settle 2.5  # slower than all ten
  solve_and_wait_for_the_tick
  save_window "$TOO_SLOW_TITLE" form5.png
  click_in "$(window_of "$TOO_SLOW_TITLE")" 112 116  # "ОК" on "Посмотреть список чемпионов"
  save_window "$CHAMPIONS_TITLE" form2_full.png
  click_in "$(window_of "$CHAMPIONS_TITLE")" 272 300  # "Закрыть"
  leave_game
}

# --- The same windows at twice the scale ---

# The main window in a timed game and the settings window, each at QT_SCALE_FACTOR 1 and 2, from
# the stage, so that both pictures of a pair show the same board: *_1x.png and *_2x.png.
shot_scale_pairs() {
  local factor main
  for factor in 1 2; do
    SCALE=$factor
    export QT_SCALE_FACTOR=$factor
    start_stage ''
    main=$(window_of "$MAIN_TITLE")
    click_in "$main" 84 $(($(menu_bar_height 337) + 44))  # Button1, far from the blank: refused
    # Off the controls, so that no button shows the pointer over it.
    xdotool mousemove --window "$main" $((300 * SCALE)) $((250 * SCALE))
    settle 1.4  # two ticks of the clock
    save_window "$MAIN_TITLE" "form1_timed_${factor}x.png"
    menu_item $MENU_SETTINGS 1  # "Время игры"
    click_in "$(window_of "Настройки игры")" 22 64  # "Выбрать время игры"
    save_window "Настройки игры" "form4_timed_${factor}x.png"
    leave_game
    unset QT_SCALE_FACTOR
    SCALE=1
  done
}

# The last act: "Выход" must end the game.
leave_game() {
  menu_item $MENU_GAME 3
  for _ in $(seq 30); do
    kill -0 "$GAME_PID" 2>/dev/null || { wait "$GAME_PID" || true; GAME_PID=""; echo "the game ended by \"Выход\""; return 0; }
    sleep 0.1
  done
  echo "the game is still running after \"Выход\"" >&2
  return 1
}

SHOTS=(start game_menu game settings time_up help champions)
# Each of these starts the stage afresh and ends it with "Выход".
STAGE_SHOTS=(name_entry too_slow scale_pairs)

(cd "$SCRATCH" && exec "$PROGRAM") >"$SCRATCH/game.log" 2>&1 &
GAME_PID=$!
window_of "$MAIN_TITLE" >/dev/null
settle 0.5
for shot in "${SHOTS[@]}"; do
  "shot_$shot"
done
leave_game
for shot in "${STAGE_SHOTS[@]}"; do
  "shot_$shot"
done
