#!/bin/sh
# Runs a command as the only client of a private headless weston: its own runtime directory
# (mode 0700, as Wayland wants) and its own socket, no X display. Prints the compositor's log
# when the command fails, and always stops the compositor.
set -eu

runtime=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-weston-XXXXXX")
chmod 700 "$runtime"
socket="fifteen-$$"
log="$runtime/weston.log"
weston_pid=""

finish() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 1' INT TERM

XDG_RUNTIME_DIR="$runtime" weston --no-config --backend=headless-backend.so --socket="$socket" \
  --idle-time=0 --width=1024 --height=768 >"$log" 2>&1 &
weston_pid=$!

# The socket appears once the compositor listens; ten seconds is far beyond its start-up.
tries=0
while [ ! -S "$runtime/$socket" ]; do
  if ! kill -0 "$weston_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "weston did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done

# No locale, as a minimal system has none.
status=0
env -u DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- weston's log ---" >&2
  cat "$log" >&2
fi
exit "$status"
