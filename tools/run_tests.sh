#!/bin/sh
# One build's tests under CTest, printed for a reader looking for a failure: a line for each test
# that did not pass (with its output, when it failed), the summary, and why each skipped test was
# skipped (CTest itself says only "Skipped", twice), each once. The start and the pass of every
# other test are left out. The exit status is CTest's.
#   tools/run_tests.sh BUILD_DIR JOBS [more ctest options...]
set -u
dir=$(cd "$1" && pwd) || exit 1
jobs=$2
shift 2
junit="$dir/Testing/ctest-results.xml"
rm -f "$junit"

status_file=$(mktemp)
{ ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$junit" "$@" 2>&1
  echo $? > "$status_file"; } |
  grep -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*( +Passed|\*\*\*Skipped) +[0-9.]+ sec$|^Internal ctest changing into directory: |^QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ' |
  # CTest's list of the tests that did not run: each is named once, with its reason, below.
  sed -e '/^The following tests did not run:$/,/^[^\t]/{/^The following tests did not run:$/d;/^\t/d;/^$/d;}'
status=$(cat "$status_file")
rm -f "$status_file"

# A skipped GoogleTest test prints "<file>:<line>: Skipped", then its reason, then its
# "[  SKIPPED ]" line; a test skipped by its exit status gives the last line of its output.
if [ -f "$junit" ]; then
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                   skipped = 0; out = 0; why = ""; last = ""; reason = 0 }
    /<skipped / { skipped = 1 }
    /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    out {
      line = $0
      if (line ~ /<\/system-out>/) { sub(/<\/system-out>.*/, "", line); out = 0 }
      if (reason && (line == "" || line ~ /^\[  SKIPPED \]/)) reason = 0
      if (reason) why = why (why == "" ? "" : " ") unescape(line)
      if (line ~ /: Skipped$/) reason = 1
      if (line != "") last = unescape(line)
    }
    /<\/testcase>/ { if (skipped) { if (why == "") why = last; print "Skipped " name ": " why } }
  ' "$junit"
fi
exit "$status"
