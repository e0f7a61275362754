# What the desktop tests of the real program share; sourced by them, after `set -u`.
#   scratch_dir NAME   makes a scratch folder and enters it; the game (in `pid`), the lock's
#                      holder (in `holder`) and the folder go when the script ends
#   hold_lock FILE     another program takes FILE's exclusive lock, as flock(1) does, and keeps
#                      it until `holder` is killed
#   now_ms             the time in milliseconds
pid=""
holder=""
finish() {
  for p in $pid $holder; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  rm -rf "$dir"
}

scratch_dir() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  trap finish EXIT
  cd "$dir" || exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

hold_lock() {
  # The lock goes with the descriptor to sleep, which holds it until it is killed.
  (
    exec 9<"$1"
    flock -x 9 || exit 1
    : >locked
    exec sleep 60
  ) &
  holder=$!
  while [ ! -f locked ]; do
    kill -0 "$holder" 2>/dev/null || { echo "flock could not lock $1"; exit 1; }
    sleep 0.01
  done
}
