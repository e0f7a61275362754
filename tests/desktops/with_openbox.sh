#!/bin/sh
# Runs a command on a private X server (Xvfb, on a display it picks itself) under the openbox
# window manager, with a configuration of its own; stops both afterwards.
set -eu

runner=openbox
. "$(dirname "$0")/runner.sh"

# Xvfb writes the number of the display it took to the file once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids="$!"
wait_for "Xvfb did not start" "$pids" "$dir/xvfb.log" test -s "$dir/display"
DISPLAY=":$(cat "$dir/display")"
export DISPLAY

mkdir -p "$dir/config"
XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids="$! $pids"
# The window manager is there once it names itself on the root window.
wait_for "openbox did not start" "$!" "$dir/openbox.log" \
  sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# No locale, as a minimal system has none: the hardest case for the game's Russian titles.
status=0
env -u WAYLAND_DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
