#!/bin/sh
# Runs a command as the only client of a private headless sway: its own runtime directory (mode
# 0700, as Wayland wants), its own configuration, no input devices, no X display and no XWayland.
# The command finds sway's IPC socket in SWAYSOCK, for swaymsg. Prints the compositor's log when
# the command fails, and always stops the compositor.
set -eu

runner=sway
. "$(dirname "$0")/runner.sh"
runtime="$dir"
log="$runtime/sway.log"

cat >"$runtime/config" <<'CONFIG'
xwayland disable
output * resolution 1024x768
CONFIG

# sway refuses to run as root (it could take root back after dropping it): as root, it runs as
# nobody, in a runtime directory of its own, which root reaches all the same.
as_user=""
if [ "$(id -u)" = 0 ]; then
  chown nobody "$runtime"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
# No graphics card in a container: wlroots draws with its software renderer.
$as_user env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman HOME="$runtime" sway --config "$runtime/config" >"$log" 2>&1 &
pids="$!"
sway_pid="$!"

# The IPC socket and the display's appear once the compositor listens.
sway_listens() {
  socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n 1)
  display=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
  [ -n "$socket" ] && [ -n "$display" ]
}
wait_for "sway did not start" "$sway_pid" "$log" sway_listens

# A keyboard, as a player's desktop has one, so that focus reaches the game as a desktop gives
# it: wtype's virtual keyboard, held while it waits out a day, typing nothing.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$(basename "$display")" \
  wtype -s 86400000 >>"$log" 2>&1 &
pids="$! $pids"
sway_has_keyboard() {
  SWAYSOCK="$socket" swaymsg -t get_seats 2>/dev/null | grep -q '"type": "keyboard"'
}
wait_for "no keyboard for sway" "$!" "$log" sway_has_keyboard

# No locale, as a minimal system has none.
status=0
env -u DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY="$(basename "$display")" SWAYSOCK="$socket" QT_QPA_PLATFORM=wayland \
  "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- sway's log ---" >&2
  tail -n 40 "$log" >&2
fi
exit "$status"
