#!/bin/sh
# The peer of the web benchmark: the fifteen of Simon Tatham's puzzle collection, built for the
# web from Debian's source package sgt-puzzles with the same Debian emscripten as ours and its
# own build (MinSizeRel, -Os like ours), its page made by its own script. The page, fifteen.js
# and fifteen.wasm land in OUT; a build already there is kept.
#   bench/peer_web.sh OUT
# Exit status 2 (with the reason on stderr) where the peer cannot be had here, so that the
# benchmark goes on with our page alone.
set -eu
out=$(realpath -m "$1")
[ -s "$out/fifteen.html" ] && [ -s "$out/fifteen.wasm" ] && exit 0

work=$(dirname "$out")/peer-src
rm -rf "$work"
mkdir -p "$work" "$out"
# apt-get source needs apt's source lines (deb-src), which a fresh Debian does not enable.
if ! (cd "$work" && apt-get source --download-only -q sgt-puzzles > download.log 2>&1); then
  cat >&2 << 'EOF'
peer: apt has no source lines, so Debian's sgt-puzzles source cannot be fetched. As root, add
  deb-src to the "Types:" line of /etc/apt/sources.list.d/debian.sources (Types: deb deb-src),
  or a "deb-src" line per "deb" line of /etc/apt/sources.list, then run apt-get update.
EOF
  exit 2
fi
dsc=$(ls "$work"/sgt-puzzles_*.dsc)
# apt checked the files against the archive's signed lists; the .dsc's own signature would need
# the debian-keyring package, so its check is left to apt.
dpkg-source -q --no-check -x "$dsc" "$work/source" > "$work/unpack.log" 2>&1 ||
  { cat "$work/unpack.log" >&2; exit 1; }
# Debian's em++ runs its JavaScript tools on the node first on PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$work/source" -B "$work/build" -DCMAKE_BUILD_TYPE=MinSizeRel > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --target fifteen -j "$(nproc)" > "$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
# The page as the collection publishes it: its script with an empty footer, beside the game.
: > "$work/footer"
(cd "$out" && perl "$work/source/html/jspage.pl" --jspath=./ "$work/footer" "$work/source/html/fifteen.html")
cp "$work/build/fifteen.js" "$work/build/fifteen.wasm" "$out/"
echo "peer: $(sed -n 's/^Version: //p' "$dsc") built in $out"
