#!/bin/sh
# Puts the static site together in OUT_DIR from the compiled game in GAME_DIR (fifteen.js, its
# loader, and fifteen.wasm): the page and its one script, the icons, the help pages with the
# game's version and home filled in, and the offline worker with the list of every file of the
# site and a version that changes with them.
#   web/site.sh OUT_DIR GAME_DIR VERSION HOME_URL
# A site whose files were changed in place gets its worker written again, and so a new version:
#   web/site.sh --worker OUT_DIR
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)

worker() {
  # The offline worker: every file the game plays with but itself, by its address relative to
  # the site with its SHA-256 as a fetch's integrity ("sha256-" and the digest in base64), the
  # page by the site's address "./" alone (index.html is the same file); the icons and the fonts'
  # licences it keeps when first asked for. Its version is the digest of every file of the site.
  # It is served minified, as the page's scripts are.
  # What the page does not ask for at its start, the small windows' faces and the help pages, it
  # fetches as one file, offline.pack: their bytes one after another behind a first line that
  # says where each is, [address, start, end, type] from the end of that line. A fetch and an
  # entry of the cache for each file are most of what keeping it costs the browser (about 4 ms
  # of CPU and 0.1 MB of the page's process each). The files stay on the site for a page the
  # worker does not serve.
  packed="fonts/fifteen-round.woff2 fonts/fifteen-round-bold.woff2 fonts/fifteen-sans.woff2"
  packed="$packed $(cd "$out" && find help -name '*.html' | LC_ALL=C sort | tr '\n' ' ')"
  # shellcheck disable=SC2086 # the packed files, one word each
  /usr/bin/python3 - "$out" $packed <<'PACK'
import json, os, sys
out, files = sys.argv[1], sys.argv[2:]
types = {".woff2": "font/woff2", ".html": "text/html; charset=utf-8"}
index, bodies, at = [], [], 0
for f in files:
    body = open(os.path.join(out, f), "rb").read()
    index.append([f, at, at + len(body), types[os.path.splitext(f)[1]]])
    bodies.append(body)
    at += len(body)
line = json.dumps(index, separators=(",", ":")).encode() + b"\n"
assert len(line) < 4096, "the pack's first line is read as its first 4 KB"
with open(os.path.join(out, "offline.pack"), "wb") as pack:
    pack.write(line + b"".join(bodies))
PACK
  files=$(cd "$out" && find . -type f ! -name sw.js ! -name '*.map' | sed 's|^\./||' | LC_ALL=C sort)
  sum() {
    /usr/bin/python3 -c 'import base64, hashlib, sys
print("sha256-" + base64.b64encode(hashlib.sha256(open(sys.argv[1], "rb").read()).digest()).decode(), end="")' "$out/$1"
  }
  list="[\"./\", \"$(sum index.html)\"]"
  for f in $files; do
    case " $packed " in
      *" $f "*) continue ;;
    esac
    case $f in
      index.html | icons/* | fonts/*.LICENSE.txt) ;;
      *) list="$list, [\"$f\", \"$(sum "$f")\"]" ;;
    esac
  done
  digest=$(cd "$out" && cat $files | sha256sum | cut -c1-16)
  sed -e "s|@VERSION@|$digest|" -e "s|@FILES@|$list|" "$here/web/sw.js" > "$out/sw.src.js"
  minify "$out/sw.src.js" "$out/sw.js"
  rm "$out/sw.src.js"
}

command -v esbuild > /dev/null || {
  echo "web site: esbuild is missing (make web installs it)" >&2
  exit 1
}
# The scripts and style sheets are served minified, their comments and blanks left out.
minify() {
  esbuild "$1" --minify --charset=utf8 --log-level=warning --outfile="$2"
}

if [ "${1-}" = --worker ]; then
  out=${2:?usage: web/site.sh --worker OUT_DIR}
  worker
  exit
fi
out=${1:?usage: web/site.sh OUT_DIR GAME_DIR VERSION HOME_URL}
game=${2:?}
version=${3:?}
home=${4-}

mkdir -p "$out/help"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
minify "$here/web/style.css" "$scratch/style.css"
# The colours and faces the style sheet names once (its :root rule) are written into each rule
# that uses them: the engine then resolves no custom property for each element it styles, and
# the sheet is lighter (2.57 to 2.50 KB gzip). What the page sets as it runs (--desk-width,
# layout.js) stays a property.
/usr/bin/python3 - "$scratch/style.css" "$out/style.css" << 'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
root = re.search(r":root\{([^}]*)\}", text)
names = dict(d.split(":", 1) for d in root.group(1).split(";") if d.strip())
text = text.replace(root.group(0), "")
for name, value in names.items():
    text = text.replace(f"var({name.strip()})", re.sub(r",\s+", ",", value.strip()))
left = [n.strip() for n in names if f"var({n.strip()}" in text]
if left:
    sys.exit(f"web site: style.css still asks for {left}")
open(sys.argv[2], "w", encoding="utf-8").write(text)
EOF
# fonts.css, with its faces' ranges, is tools/web_fonts.sh's.
minify "$out/fonts.css" "$out/fonts.min.css"
mv "$out/fonts.min.css" "$out/fonts.css"
cp "$here/web/manifest.webmanifest" "$out/"

# The page's scripts as two, minified: what needs none of the page's elements is written into
# the page's head, below (the store, the compiled game's loader, and loading.js, which starts
# both); the rest is one file, game.js: the timer, then the modules bundled in their order of
# evaluation, in a function of their own so that their minified names meet no other. A graph
# of modules would cost the page a round trip for each level of its imports and a compile for
# each file before the game could start. The page loads game.js as a module still, so a
# browser that refuses the page's modules (a file on disk, a sandboxed frame) refuses it whole,
# and loading.js says why.
rm -f "$out"/*.js
esbuild "$here/web/clock.js" --minify --charset=utf8 --log-level=warning --outfile="$scratch/clock.js"
esbuild "$here/web/game.js" --bundle --format=iife --minify --charset=utf8 --log-level=warning \
  --outfile="$scratch/modules.js"
cat "$scratch/clock.js" "$scratch/modules.js" > "$out/game.js"

# The page less its comments (the elements' ids, for the tests and their readers, and why each
# part of its head is there): a player's browser has no use for them, and they are a third of
# the page's bytes (3.9 to 3.4 KB gzip). Nor does it need the markup's indentation: the blanks
# between its tags, where the page draws none (its windows' texts are within their elements),
# would be some 150 text nodes more to parse and build before the first frame.
# The store, the compiled game's loader and loading.js are written into the page's head as one
# script, minified, and its SHA-256 into the page's policy, the one script written inline that
# the policy runs: a file of its own would be asked for only when the parser reached it, and
# would keep the compiled game and the stored file waiting for that round trip.
cat "$here/web/storage.js" "$game/fifteen.js" "$here/web/loading.js" > "$scratch/head.js"
loading=$(esbuild "$scratch/head.js" --minify --charset=utf8 --log-level=warning)
loading_hash=$(printf '%s' "$loading" | /usr/bin/python3 -c \
  'import base64, hashlib, sys; print(base64.b64encode(hashlib.sha256(sys.stdin.buffer.read()).digest()).decode())')
perl -0777 -pe 's/<!--.*?-->\n?//gs; s/>\s+</></g; s/(<script data-inline="loading.js"><\/script>)/\n$1\n/' "$here/web/index.html" |
  sed "s|script-src 'self' 'wasm-unsafe-eval'|& 'sha256-$loading_hash'|" |
  LOADING=$loading awk '/^<script data-inline="loading.js"><\/script>$/ { print "<script>" ENVIRON["LOADING"] "</script>"; next } { print }' \
  > "$out/index.html"
grep -q "'sha256-$loading_hash'" "$out/index.html" && grep -q '^<script>"use strict"' "$out/index.html" || {
  echo "web site: the head's script was not written into the page" >&2
  exit 1
}

cp "$game/fifteen.wasm" "$out/"
# The tab's icon, asked for with the page, less its comments and the blanks between its elements
# (1.2 to 0.8 KB gzip).
perl -0777 -pe 's/<!--.*?-->//gs; s/>\s+</></g' "$here/data/icons/fifteen.svg" > "$out/fifteen.svg"
# The installed app's icons, renders of data/icons/fifteen.svg (made with chromium --headless
# --screenshot at 192 and 512 pixels), and the home screen's of a phone that takes no SVG (the
# 256-pixel one of data/icons at 180 pixels in 128 colours: convert -resize 180x180 -strip
# -dither None -colors 128 PNG8:, 4.8 KB for 15.8); the browser fetches them when asked to.
mkdir -p "$out/icons"
cp "$here/web/icons/fifteen-180.png" "$here/web/icons/fifteen-192.png" \
  "$here/web/icons/fifteen-512.png" "$out/icons/"

# The help pages: the desktop's own, less the row about the toolkit the page does not use.
cp "$here/help/pages/rules.html" "$out/help/rules.html"
# The lines between <!--home--> and <!--/home--> name the home page: kept with it filled in when
# the build was given one, left out otherwise, as the desktop's build does.
home_block() {
  if [ -n "$home" ]; then
    sed -e '/^<!--\/\{0,1\}home-->$/d' -e "s|@HOME@|$home|g" "$1"
  else
    sed '/^<!--home-->$/,/^<!--\/home-->$/d' "$1"
  fi
}
home_block "$here/help/pages/author.html" > "$out/help/author.html"
home_block "$here/help/pages/program.html" |
  sed -e "s|@VERSION@|$version|g" -e '/@QT_VERSION@/d' > "$out/help/program.html"
# «Что нового?»: the releases of NEWS, each a heading with its changes.
awk '
  function flush() { if (item != "") { print "<li>" item "</li>"; item = "" } }
  function esc(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); return s }
  /^Version / { flush(); if (open) print "</ul>"; print "<h3>" esc(substr($0, 9)) "</h3>"; print "<ul>"; open = 1; next }
  !open { next }
  /^- / { flush(); item = esc(substr($0, 3)); next }
  /^  / { sub(/^ +/, ""); item = item " " esc($0); next }
  END { flush(); if (open) print "</ul>" }
' "$here/NEWS" > "$out/help/news.part"
sed -e "/@NEWS@/r $out/help/news.part" -e '/@NEWS@/d' "$here/help/pages/whats_new.html.in" \
  > "$out/help/whats_new.html"
rm "$out/help/news.part"
# A plain file server names no character set; the pages name theirs, are standard pages (a
# doctype, no quirks), take their title from their heading, and carry their policy: text and
# links only, nothing that runs or loads.
csp="default-src 'none'; img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'"
for page in "$out"/help/*.html; do
  title=$(sed -n 's|^<h2>\(.*\)</h2>$|\1|p' "$page" | head -n 1)
  sed -i "1s|^<html><body>|<!DOCTYPE html>\\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"$csp\"><title>$title — Пятнадцать</title></head><body>|" "$page"
done

worker
echo "Web edition: $out/index.html"
