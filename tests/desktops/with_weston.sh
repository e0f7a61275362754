#!/bin/sh
# Runs a command as the only client of a private headless weston: its own runtime directory
# (mode 0700, as Wayland wants) and its own socket, no X display. Prints the compositor's log
# when the command fails, and always stops the compositor.
set -eu

runner=weston
. "$(dirname "$0")/runner.sh"
runtime="$dir"
socket="fifteen-$$"
log="$runtime/weston.log"

XDG_RUNTIME_DIR="$runtime" weston --no-config --backend=headless-backend.so --socket="$socket" \
  --idle-time=0 --width=1024 --height=768 >"$log" 2>&1 &
pids="$!"

# The socket appears once the compositor listens.
wait_for "weston did not start" "$pids" "$log" test -S "$runtime/$socket"

# No locale, as a minimal system has none.
status=0
env -u DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- weston's log ---" >&2
  cat "$log" >&2
fi
exit "$status"
