#!/bin/sh
# A small mutation run: each mutation of a list is made alone, the tests that cover its file run
# against it, and the line says whether they caught it. The tree is always put back.
#
#   tools/mutate.sh LIST RESULTS
#
# LIST is tab-separated, one mutation a line (blank lines and lines starting with # are skipped):
#   FILE  LINE  FROM  TO  WHAT
# FROM is a literal text on line LINE of FILE, replaced there (its first occurrence) by TO; a TO
# of - deletes it (a field cannot be empty: read joins adjacent tabs). The line must hold FROM,
# or the mutation is reported as "not-applied" (the list no longer fits the file). The lists
# under tools/mutations/ say in their second line which tests they were run with.
#
# How it is tested comes from the environment:
#   MUTATE_MODE=cpp  the source is changed in place (and restored, even on Ctrl+C), the targets
#                    $MUTATE_TARGETS are built in $MUTATE_BUILD (-j$MUTATE_BUILD_JOBS, default
#                    4; built again unchanged once the list is done), and
#                    `ctest -R "$MUTATE_TESTS" -j $MUTATE_JOBS` (default 1) runs there.
#   MUTATE_MODE=web  the source is changed in place (and restored) and the page put together
#                    from it again by web/site.sh in a copy of the built site $MUTATE_SITE
#                    (default build/web; the compiled game from $MUTATE_GAME, default
#                    build/wasm/web), since the site serves its scripts bundled and minified; then
#                    `node --test $MUTATE_TESTS` runs on the copy (FIFTEEN_WEB_DIR).
#   MUTATE_TIMEOUT   seconds for the tests of one mutation (default 300); a run that takes
#                    longer counts as caught (a hang is a failure the player would see).
# In cpp mode the tests are first run on the tree as it is: if they fail there, nothing is tried.
# The source is edited in place, so one cpp run at a time per tree; a copy of the tree (say
# `tar --exclude=./build --exclude=./.git` into build/copy) with a build dir of its own runs a
# second list at once.
# Each result is appended to RESULTS as: caught|survived|no-compile|not-applied, FILE:LINE, WHAT;
# each mutation's build and test output is kept in build/mutation-logs/FILE.LINE.log.
set -eu

list=${1:?usage: tools/mutate.sh LIST RESULTS}
results=${2:?usage: tools/mutate.sh LIST RESULTS}
mode=${MUTATE_MODE:?MUTATE_MODE is cpp or web}
timeout=${MUTATE_TIMEOUT:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/mutate.XXXXXX")
backup=""
target=""

restore() {
  if [ -n "$backup" ] && [ -n "$target" ]; then
    cp -p "$backup" "$target"
    touch "$target"
    backup=""
  fi
}
trap 'restore; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Replaces FROM by TO on line LINE of the file, literally; fails if the line lacks FROM.
apply() {
  python3 - "$1" "$2" "$3" "$4" <<'EOF'
import sys
path, line, old, new = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
with open(path, encoding="utf-8") as f:
    lines = f.readlines()
if not (0 < line <= len(lines)) or old not in lines[line - 1]:
    sys.exit(1)
lines[line - 1] = lines[line - 1].replace(old, new, 1)
with open(path, "w", encoding="utf-8") as f:
    f.writelines(lines)
EOF
}

# The tests must pass on the tree as it is, or every mutation would look caught.
if [ "$mode" = cpp ]; then
  cmake --build "$MUTATE_BUILD" -j"${MUTATE_BUILD_JOBS:-4}" --target $MUTATE_TARGETS >"$work/baseline.log" 2>&1 &&
    ctest --test-dir "$MUTATE_BUILD" -R "$MUTATE_TESTS" -j "${MUTATE_JOBS:-1}" \
      --output-on-failure >>"$work/baseline.log" 2>&1 || {
    cat "$work/baseline.log" >&2
    echo "mutate.sh: the tests fail on the tree as it is" >&2
    exit 1
  }
fi

if [ "$mode" = web ]; then
  game=${MUTATE_GAME:-$root/build/wasm/web}
  cache="$game/../CMakeCache.txt"
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$cache")
  home=$(sed -n 's/^FIFTEEN_HOMEPAGE_URL:[A-Z]*=//p' "$cache")
  [ -f "$game/fifteen.js" ] && [ -n "$version" ] || {
    echo "mutate.sh: no compiled game in $game (make web builds it)" >&2
    exit 1
  }
fi

n=0
tab=$(printf '\t')
while IFS="$tab" read -r file line from to what; do
  case "$file" in '' | '#'*) continue ;; esac
  n=$((n + 1))
  [ "$to" = - ] && to=""
  outcome=""
  log="$work/$n.log"
  if [ "$mode" = cpp ]; then
    target="$root/$file"
    backup="$work/original"
    cp -p "$target" "$backup"
    if ! apply "$target" "$line" "$from" "$to"; then
      outcome=not-applied
    elif ! cmake --build "$MUTATE_BUILD" -j"${MUTATE_BUILD_JOBS:-4}" --target $MUTATE_TARGETS >"$log" 2>&1; then
      outcome=no-compile
    elif timeout "$timeout" ctest --test-dir "$MUTATE_BUILD" -R "$MUTATE_TESTS" -j "${MUTATE_JOBS:-1}" \
      --output-on-failure >>"$log" 2>&1; then
      outcome=survived
    else
      outcome=caught
    fi
    restore
  else
    site="$work/site"
    rm -rf "$site"
    cp -r "${MUTATE_SITE:-$root/build/web}" "$site"
    target="$root/$file"
    backup="$work/original"
    cp -p "$target" "$backup"
    if ! apply "$target" "$line" "$from" "$to"; then
      outcome=not-applied
    elif ! sh "$root/web/site.sh" "$site" "$game" "$version" "$home" >"$log" 2>&1; then
      outcome=no-compile
    else
      # shellcheck disable=SC2086
      if (cd "$root" && FIFTEEN_WEB_DIR="$site" timeout "$timeout" \
        node --test --test-concurrency=1 $MUTATE_TESTS) >>"$log" 2>&1; then
        outcome=survived
      else
        outcome=caught
      fi
    fi
    restore
  fi
  printf '%s\t%s:%s\t%s\n' "$outcome" "$file" "$line" "$what" | tee -a "$results"
  mkdir -p "$root/build/mutation-logs"
  cp "$log" "$root/build/mutation-logs/$(basename "$file").$line.log" 2>/dev/null || true
done <"$list"
# Built again as the tree is, so that no later run meets a binary with a mutation in it.
if [ "$mode" = cpp ]; then
  cmake --build "$MUTATE_BUILD" -j"${MUTATE_BUILD_JOBS:-4}" --target $MUTATE_TARGETS >/dev/null 2>&1 || true
fi
