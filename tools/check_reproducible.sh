#!/usr/bin/env bash
# Shows that the package is reproducible: builds it with `make package` here and, at the same
# time, from a copy of this source tree in another directory, and compares the two packages byte
# for byte. On a difference it says which files of the two differ.
#   tools/check_reproducible.sh
# Run it from the top of the source tree with SOURCE_DATE_EPOCH in the environment, as
# `make package-reproducible` does: the copy has no git history to take it from.
set -euo pipefail

[ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "check_reproducible: SOURCE_DATE_EPOCH is not set" >&2; exit 2; }

# Another directory, of another length, so that any path that leaks into the package shows.
place=build/reproducible
copy="$place/a-second-place/fifteen-source"
rm -rf -- "$place"
mkdir -p "$copy"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  # The working tree as it is, committed or not, without what git ignores (build/ among it).
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      [ -e "$f" ] && printf '%s\0' "$f"
    done | tar --null -T - -cf - | tar -xf - -C "$copy"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$copy"
fi

# The two builds are independent, so they run side by side; the copy's output goes to a log.
echo "Building the package here and in $copy"
make --no-print-directory -C "$copy" package > "$place/package.txt" 2>&1 &
copy_build=$!
here_rc=0
make --no-print-directory package | tee "$place/here.txt" || here_rc=$?
copy_rc=0
wait "$copy_build" || copy_rc=$?
if [ "$copy_rc" -ne 0 ]; then
  tail -n 30 "$place/package.txt"
  echo "check_reproducible: the build in $copy failed (log: $place/package.txt)" >&2
  exit 1
fi
[ "$here_rc" -eq 0 ] || exit "$here_rc"
first=$(sed -n 's/^Package: //p' "$place/here.txt" | tail -n 1)
second=$(sed -n 's/^Package: //p' "$place/package.txt" | tail -n 1)

if cmp -s "$first" "$second"; then
  echo "reproducible: $(basename "$first") is byte-identical when built in $copy"
  exit 0
fi

echo "check_reproducible: the packages differ: $first and $second" >&2
for which in first second; do
  deb=${!which}
  d="$place/$which"
  mkdir -p "$d/control" "$d/files"
  dpkg-deb -e "$deb" "$d/control"
  dpkg-deb -x "$deb" "$d/files"
  dpkg-deb --fsys-tarfile "$deb" | tar -tvf - > "$d/listing"
done
diff -r "$place/first" "$place/second" >&2 || :
exit 1
