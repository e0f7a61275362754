# Sourced by the runners of the desktop tests, with $runner the desktop's short name: a private
# directory $dir (mode 0700, as Wayland wants of a runtime directory), whose desktop processes,
# named in $pids (the last started first), are stopped and the directory removed on every exit.
dir=$(mktemp -d "${TMPDIR:-/tmp}/fifteen-$runner-XXXXXX")
chmod 700 "$dir"
pids=""
finish() {
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 1' INT TERM

# Waits up to ten seconds (far beyond any desktop's start-up) for a command to succeed, while the
# process `pid` lives; otherwise says `message`, shows `log` and fails.
#   wait_for MESSAGE PID LOG COMMAND...
wait_for() {
  what="$1"
  pid="$2"
  what_log="$3"
  shift 3
  tries=0
  until "$@" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
      echo "$what:" >&2
      cat "$what_log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
}
