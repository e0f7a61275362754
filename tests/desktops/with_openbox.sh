#!/bin/sh
# Runs a command on a private X server (Xvfb, on a display it picks itself) under the openbox
# window manager, with a configuration of its own; stops both afterwards.
set -eu

dir=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-openbox-XXXXXX")
xvfb_pid=""
openbox_pid=""

finish() {
  for pid in $openbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 1' INT TERM

# Xvfb writes the number of the display it took to the file once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY

mkdir -p "$dir/config"
XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager is there once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$openbox_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "openbox did not start:" >&2
    cat "$dir/openbox.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done

# No locale, as a minimal system has none: the hardest case for the game's Russian titles.
status=0
env -u WAYLAND_DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
