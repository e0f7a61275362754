#!/bin/sh
# The real program under each locale a player may have (none at all, as in a base container; C;
# C.UTF-8; Russian): the main window's title reaches the window manager right, both as
# _NET_WM_NAME in UTF-8 and as WM_NAME in an encoding the ICCCM allows for text beyond Latin-1
# (COMPOUND_TEXT, or UTF8_STRING), never as UTF-8 bytes typed as Latin-1 STRING. Runs on the
# display the runner offers, under a window manager.
#   titles_in_every_locale.sh PROGRAM
set -u
program="$1"
. "$(dirname "$0")/real_game.sh"
scratch_dir fifteen-locale
title='Игра  << Пятнадцать >>'
failed=0

for lang in unset C C.UTF-8 ru_RU.UTF-8; do
  if [ "$lang" = unset ]; then
    env -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES "$program" >out 2>&1 &
  else
    env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES LANG="$lang" "$program" >out 2>&1 &
  fi
  pid=$!
  w=""
  start=$(now_ms)
  while [ -z "$w" ] && [ $(($(now_ms) - start)) -lt 10000 ]; do
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$w" ] || sleep 0.05
  done
  if [ -z "$w" ]; then
    echo "LANG $lang: no window of the game was mapped in 10 s"
    cat out
    exit 1
  fi
  # xprop decodes the text in its own locale: UTF-8, to compare with the title.
  names=$(LC_ALL=C.UTF-8 xprop -id "$w" WM_NAME _NET_WM_NAME)
  wm_name=$(echo "$names" | grep '^WM_NAME(')
  net_name=$(echo "$names" | grep '^_NET_WM_NAME(')
  case "$wm_name" in
    "WM_NAME(COMPOUND_TEXT) = \"$title\"" | "WM_NAME(UTF8_STRING) = \"$title\"") ;;
    *) echo "LANG $lang: the window manager reads $wm_name"; failed=1 ;;
  esac
  if [ "$net_name" != "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ]; then
    echo "LANG $lang: the window manager reads $net_name"
    failed=1
  fi
  # A search by the title, as a desktop's or a player's tool makes it, finds the window.
  if ! xdotool search --onlyvisible --pid "$pid" --name "^$title\$" >/dev/null 2>&1; then
    echo "LANG $lang: a search by the title «$title» finds no window"
    failed=1
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
done
exit "$failed"
