#!/bin/sh
# The fuzzer's share of `make test`: replays the seed files, makes sure a finding would name the
# functions of its stack (not only their addresses), then fuzzes for a while. libFuzzer's lines
# for each new input and its dictionary at the end are left out; a finding's report, the file it
# was written to and the final figures are kept.
#   tools/fuzz_run.sh FUZZER SECONDS CORPUS SEEDS [libFuzzer options...]
set -u
fuzzer=$1 seconds=$2 corpus=$3 seeds=$4
shift 4

# The sanitizers turn addresses into functions and lines with llvm-symbolizer (package llvm-14).
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
if [ -z "$symbolizer" ]; then
  echo "No llvm-symbolizer: a fuzzer finding would show only addresses (install llvm-14)." >&2
  exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"

quiet() {  # runs libFuzzer, its dictionary left out of what it prints; keeps its status
  status_file=$(mktemp)
  { "$@" 2>&1; echo $? > "$status_file"; } |
    sed -e '/^###### Recommended dictionary/,/^###### End of recommended dictionary/d'
  status=$(cat "$status_file")
  rm -f "$status_file"
  return "$status"
}

# The replay and the probe below take the run's own options (the longest input, the time and
# memory limits, where a finding goes), less the final figures, which only the run prints.
echo "fuzz: replaying the seed files in $seeds"
quiet "$fuzzer" "$@" -print_final_stats=0 -runs=0 -verbosity=0 "$seeds" || exit 1

# A few hundred runs into a scratch folder, printing the code each new input reaches as a finding
# would print its stack.
scratch=$(mktemp -d)
pcs=$("$fuzzer" "$@" -print_final_stats=0 -runs=300 -seed=1 -print_pcs=1 -verbosity=0 "$scratch" 2>&1 | grep 'NEW_PC:' | head -n 3)
rm -rf "$scratch"
if ! printf '%s\n' "$pcs" | grep -q 'NEW_PC: 0x[0-9a-f]* in fifteen::'; then
  echo "A fuzzer finding would show only addresses, not functions (symbolizer $symbolizer):" >&2
  printf '%s\n' "$pcs" >&2
  exit 1
fi

echo "fuzz: $seconds s from $seeds into $corpus"
mkdir -p "$corpus"
quiet "$fuzzer" "$@" -verbosity=0 -max_total_time="$seconds" "$corpus" "$seeds"
