#!/bin/sh
# The real program before any window: --help and --version answer and end the game with status
# 0, a missing session ends it with status 1 and a clear line, and none of them leaves a
# champions file behind or waits for anything.
set -u
program="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-start-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failed=0

check() {  # name, expected status, text expected in the output, command...
  name="$1" status="$2" text="$3"
  shift 3
  timeout 20 "$@" >out 2>&1
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: status $got, not $status"; cat out; failed=1
  fi
  if ! grep -qF -- "$text" out; then
    echo "FAIL $name: no \"$text\" in:"; cat out; failed=1
  fi
  if [ -e toppop.res ]; then
    echo "FAIL $name: toppop.res was created"; rm -f toppop.res; failed=1
  fi
}

check "--version" 0 "fifteen " "$program" --version
check "--help" 0 "Usage: fifteen" env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help
check "no session" 1 "neither DISPLAY nor WAYLAND_DISPLAY is set" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir" "$program"
check "no session, Russian" 1 "игре нужен графический сеанс" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir" "$program"
# A display that is named but cannot be reached.
check "unreachable display" 1 "cannot connect to the graphical session (DISPLAY=/nonexistent:0)" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=/nonexistent:0 "$program"
exit "$failed"
