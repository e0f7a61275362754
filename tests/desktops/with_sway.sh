#!/bin/sh
# Runs a command as the only client of a private headless sway: its own runtime directory (mode
# 0700, as Wayland wants), its own configuration, no input devices, no X display and no XWayland.
# The command finds sway's IPC socket in SWAYSOCK, for swaymsg. Prints the compositor's log when
# the command fails, and always stops the compositor.
set -eu

runtime=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-sway-XXXXXX")
chmod 700 "$runtime"
log="$runtime/sway.log"
sway_pid=""
keyboard_pid=""

finish() {
  if [ -n "$keyboard_pid" ]; then
    kill "$keyboard_pid" 2>/dev/null || true
    wait "$keyboard_pid" 2>/dev/null || true
  fi
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 1' INT TERM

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
sway_pid=$!

# The IPC socket appears once the compositor listens; ten seconds is far beyond its start-up.
tries=0
socket=""
while [ -z "$socket" ]; do
  socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n 1)
  display=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
  [ -n "$display" ] || socket=""
  if [ -z "$socket" ]; then
    if ! kill -0 "$sway_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
      echo "sway did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  fi
done

# A keyboard, as a player's desktop has one, so that focus reaches the game as a desktop gives
# it: wtype's virtual keyboard, held while it waits out a day, typing nothing.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$(basename "$display")" \
  wtype -s 86400000 >>"$log" 2>&1 &
keyboard_pid=$!
tries=0
until SWAYSOCK="$socket" swaymsg -t get_seats 2>/dev/null | grep -q '"type": "keyboard"'; do
  if ! kill -0 "$keyboard_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "no keyboard for sway:" >&2
    cat "$log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done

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
