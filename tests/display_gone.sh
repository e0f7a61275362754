#!/bin/sh
# tests/display_gone.cpp, both ways: the result saved on the way out, or named when lost.
set -u
program="$1"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for way in saved lost; do
  "$program" "$way" >"$out" 2>&1
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "$way: ended with status $status, not through exit(1):"
    cat "$out"
    exit 1
  fi
  if [ "$way" = saved ]; then
    grep -q '^stored 1$' "$out" || { echo "saved: the result is not in the file:"; cat "$out"; exit 1; }
    if grep -q 'Результат' "$out"; then
      echo "saved: a loss was named:"
      cat "$out"
      exit 1
    fi
  else
    grep -q '^stored 0$' "$out" || { echo "lost: the store holds a result:"; cat "$out"; exit 1; }
    grep -q '^Результат «Оля» (01:00) не удалось записать в файл /home/player/toppop.res' "$out" ||
      { echo "lost: the loss was not named on the standard error:"; cat "$out"; exit 1; }
  fi
done
