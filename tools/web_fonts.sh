#!/bin/sh
# Cuts the desktop's fonts (the Debian packages fonts-liberation2, fonts-comfortaa and
# fonts-dejavu-core) to the glyphs the game can show and writes them as WOFF2 into OUT_DIR, each
# with its licence beside it, and the site's fonts.css from web/fonts.css.
#   tools/web_fonts.sh OUT_DIR CSS_FILE
#
# The glyphs: the faces that draw a champion's name (the champions' grid and the name typed,
# in "Fifteen Round"; the message box, in DejaVu Sans) hold every printable character of
# windows-1251, the code page of toppop.res, because a name is whatever that code page holds
# (Russian, Ukrainian, Belarusian, Serbian and Macedonian letters, Latin, the typographic marks).
# Every face holds ASCII and every other character the game's own texts use (read from the
# logic's and the page's sources, so a new text cannot go missing); the faces that never draw a
# name (the buttons', the captions', the message line's) hold only those, a quarter lighter.
# The hints are left out: they would double the bytes, and browsers on Linux, macOS, Android and
# iOS draw without them.
#
# The faces the main window shows at the start (the tiles', the title's and the menu's) are cut
# in two: what the start shows, with every glyph it kerns with, so a line of the start is drawn
# as by the whole face, and the rest (FACE-more.woff2), each declared in fonts.css for its own
# characters (unicode-range, filled in for @RANGE(file)@), so the start loads only the first.
#
# Each package's licence goes beside the cuts as PACKAGE.LICENSE.txt.
# Liberation and Comfortaa are under the SIL Open Font License with Reserved Font Names
# ("Liberation", "Comfortaa"): a cut is a modified version, so it is renamed, in the font's own
# name table and in fonts.css, to a family of our own. DejaVu's licence reserves only "Bitstream"
# and "Vera", so the cut keeps its name.
set -eu

out=${1:?usage: tools/web_fonts.sh OUT_DIR CSS_FILE}
css=${2:?usage: tools/web_fonts.sh OUT_DIR CSS_FILE}
here=$(cd "$(dirname "$0")/.." && pwd)

# Debian's own python, the one python3-fonttools is installed for (a python of the user's own may
# come first on PATH).
py=/usr/bin/python3
for tool in pyftsubset $py dpkg-query; do
  command -v "$tool" > /dev/null || {
    echo "web fonts: $tool is missing (make web installs it)" >&2
    exit 1
  }
done

mkdir -p "$out"
rm -f "$out"/*.woff2 "$out"/*.LICENSE.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# glyphs-game.txt: the game's own texts; glyphs-names.txt: those and all of windows-1251.
"$py" - "$here" "$work" << 'EOF'
import pathlib, sys
root, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
chars = set(bytes(range(0x20, 0x7F)).decode("ascii"))
for folder in ("puzzle", "clock", "champions", "flows", "web"):
    for path in (root / folder).rglob("*"):
        # The page's own sources, not its tests.
        skip = {"tests", "node_modules"} & set(path.relative_to(root).parts)
        if path.suffix in (".cpp", ".h", ".html", ".js", ".css", ".json") and not skip:
            chars |= {c for c in path.read_text(encoding="utf-8") if ord(c) > 0x7F}
# 0x98 is the one byte windows-1251 leaves unassigned.
names = chars | set(bytes(b for b in range(0x80, 0x100) if b != 0x98).decode("cp1251"))
for name, group in (("game", chars), ("names", names)):
    group = {c for c in group if c.isprintable() or c == "\u00a0"}
    (work / f"glyphs-{name}.txt").write_text("".join(sorted(group)), encoding="utf-8")
EOF

# file  source font  Debian package  family served  reserved name in its licence (or -)  glyphs
fonts="
fifteen-sans.woff2 liberation2/LiberationSans-Regular.ttf fonts-liberation2 Fifteen_Sans Liberation game
fifteen-sans-bold.woff2 liberation2/LiberationSans-Bold.ttf fonts-liberation2 Fifteen_Sans Liberation game
fifteen-serif-bold.woff2 liberation2/LiberationSerif-Bold.ttf fonts-liberation2 Fifteen_Serif Liberation game
fifteen-round.woff2 comfortaa/Comfortaa-Regular.ttf fonts-comfortaa Fifteen_Round Comfortaa names
fifteen-round-bold.woff2 comfortaa/Comfortaa-Bold.ttf fonts-comfortaa Fifteen_Round Comfortaa names
dejavu-sans.woff2 dejavu/DejaVuSans.ttf fonts-dejavu-core DejaVu_Sans - names
"

# What the main window shows at the start, in the faces cut in two: the tiles' numbers and the
# space (which document.fonts.check asks a face for); the title, its close box, the menu's titles
# and the file bar.
start_of() {
  case $1 in
    fifteen-sans-bold.woff2) echo "0123456789 " ;;
    dejavu-sans.woff2) echo "Игра  << Пятнадцать >>×НастройкиПомощьСкачать toppop.resОткрыть toppop.res" ;;
  esac
}

echo "$fonts" | while read -r file source package family reserved glyphs; do
  [ -n "$file" ] || continue
  ttf=/usr/share/fonts/truetype/$source
  [ -f "$ttf" ] || {
    echo "web fonts: $ttf is missing (package $package)" >&2
    exit 1
  }
  cuts="$file:$work/glyphs-$glyphs.txt"
  start=$(start_of "$file")
  if [ -n "$start" ]; then
    more=${file%.woff2}-more.woff2
    "$py" - "$ttf" "$work/glyphs-$glyphs.txt" "$start" "$work/$file.txt" "$work/$more.txt" << 'EOF'
import sys
from fontTools.ttLib import TTFont
ttf, group, start, first, rest = sys.argv[1:]
font = TTFont(ttf)
cmap = font.getBestCmap()
chars = [c for c in open(group, encoding="utf-8").read() if ord(c) in cmap]
glyph = {c: cmap[ord(c)] for c in chars}
names = set(glyph.values())
# Pairs of the group's glyphs that the face kerns (pair adjustments of GPOS).
pairs = set()
for lookup in font["GPOS"].table.LookupList.Lookup if "GPOS" in font else []:
    for sub in lookup.SubTable:
        if lookup.LookupType == 9:
            sub = sub.ExtSubTable
        if sub.LookupType != 2:
            continue
        if sub.Format == 1:
            for a, pair_set in zip(sub.Coverage.glyphs, sub.PairSet):
                for record in pair_set.PairValueRecord:
                    if a in names and record.SecondGlyph in names:
                        pairs.add((a, record.SecondGlyph))
        else:
            first_class, second_class = sub.ClassDef1.classDefs, sub.ClassDef2.classDefs
            for a in names & set(sub.Coverage.glyphs):
                row = sub.Class1Record[first_class.get(a, 0)].Class2Record
                for b in names:
                    value = row[second_class.get(b, 0)].Value1
                    if value is not None and getattr(value, "XAdvance", 0):
                        pairs.add((a, b))
# The start's glyphs and every glyph that kerns with one of them, until no pair is split. In the
# tiles' face the space's pairs are left out: it kerns only with capitals (A, L, P, Y, Greek
# ones) and the apostrophe, which none of the game's own texts sets beside a space (no name is
# drawn in this face), and they would draw half the face into the tiles' first file (6.4 to
# 3.9 KB).
if ttf.endswith("/LiberationSans-Bold.ttf"):
    pairs = {pair for pair in pairs if "space" not in pair}
keep = {glyph[c] for c in start if c in glyph}
grown = True
while grown:
    grown = False
    for a, b in pairs:
        if (a in keep) != (b in keep):
            keep |= {a, b}
            grown = True
open(first, "w", encoding="utf-8").write("".join(c for c in chars if glyph[c] in keep))
open(rest, "w", encoding="utf-8").write("".join(c for c in chars if glyph[c] not in keep))
# Both parts hold the letters a browser's automatic hinter (FreeType's) measures a face's
# heights and stems by, Latin and Cyrillic, so each part is drawn to the same pixels as the
# whole face; each part's range leaves them to the first.
hinted = "THEZOCQSLUfijkdbhuvxzoescnrpqgjy" "БВЕПЗОСЭШхпншезосруф"
for path in (first, rest):
    text = open(path, encoding="utf-8").read()
    open(path + ".glyphs", "w", encoding="utf-8").write(text + "".join(c for c in hinted if c in glyph))
EOF
    cuts="$file:$work/$file.txt $more:$work/$more.txt"
  fi
  for cut in $cuts; do
    file=${cut%%:*}
    text=${cut#*:}
    cp "$text" "$work/range-$file"
    [ -f "$text.glyphs" ] && text=$text.glyphs
    # The copyright and licence notices (name records 0, 13, 14) stay in the cut. The page sets
    # no formula, so DejaVu's MATH table goes; the round bold face is drawn without kerning, as
    # the desktop draws it (style.css, .round), so its kerning pairs go too (2.1 KB). Fractions,
    # numerators and denominators are forms a page gets only by asking (font-variant-numeric),
    # which ours never does; the local forms are those of languages other than Russian (Turkish,
    # Romanian, Serbian, Macedonian, Sami...), and the page is Russian throughout (lang="ru"). Both
    # go with the glyphs only they reach (the round faces' 1.6 KB).
    features=frac,numr,dnom,locl
    [ "$file" = fifteen-round-bold.woff2 ] && features=$features,kern
    pyftsubset "$ttf" --text-file="$text" --flavor=woff2 --no-hinting --drop-tables+=FFTM,MATH \
      --layout-features-="$features" --name-IDs=0,1,2,3,4,5,6,13,14 --output-file="$work/$file"
    "$py" - "$work/$file" "$out/$file" "$(echo "$family" | tr _ ' ')" "$reserved" << 'EOF'
import sys
from fontTools.ttLib import TTFont
src, dst, family, reserved = sys.argv[1:]
# The font's own date stays, so the same fonts give the same files.
font = TTFont(src, recalcTimestamp=False)
if reserved != "-":
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    full = family if style == "Regular" else f"{family} {style}"
    postscript = (family + "-" + style).replace(" ", "")
    for record in list(names.names):
        if record.nameID in (16, 17, 18, 21, 22):
            names.removeNames(nameID=record.nameID)
    # Browsers read the Windows records alone; the Macintosh copies of the names go.
    names.names = [record for record in names.names if record.platformID == 3]
    for name_id, text in ((1, family), (3, postscript + "; cut for the fifteen puzzle"),
                          (4, full), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
    left = [r.toUnicode() for r in names.names if r.nameID in (1, 3, 4, 6) and reserved in r.toUnicode()]
    if left:
        sys.exit(f"web fonts: {dst} still names {reserved}: {left}")
font.flavor = "woff2"
font.save(dst)
EOF
    echo "  $file: a cut of $(basename "$ttf"), served as \"$(echo "$family" | tr _ ' ')\"" >> "$work/$package.cuts"
  done
  echo "$reserved" > "$work/$package.reserved"
done

# fonts.css: each @RANGE(file)@ of web/fonts.css becomes that cut's characters as a unicode-range.
"$py" - "$here/web/fonts.css" "$css" "$work" << 'EOF'
import pathlib, re, sys
source, target, work = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
def unicode_range(match):
    points = sorted({ord(c) for c in (work / f"range-{match.group(1)}").read_text(encoding="utf-8")})
    spans = []
    for p in points:
        if spans and spans[-1][1] == p - 1:
            spans[-1][1] = p
        else:
            spans.append([p, p])
    return ", ".join(f"U+{a:X}" if a == b else f"U+{a:X}-{b:X}" for a, b in spans)
text = re.sub(r"@RANGE\(([\w.-]+)\)@", unicode_range, open(source, encoding="utf-8").read())
open(target, "w", encoding="utf-8").write(text)
EOF

# One licence file for each package, beside its cuts.
for cuts in "$work"/*.cuts; do
  package=$(basename "$cuts" .cuts)
  reserved=$(cat "$work/$package.reserved")
  {
    echo "These fonts of the fifteen puzzle are cuts of fonts of the Debian package $package"
    echo "$(dpkg-query -W -f='${Version}' "$package"), reduced to the glyphs the game shows, without hints:"
    cat "$cuts"
    if [ "$reserved" != - ]; then
      echo "The licence reserves the font name \"$reserved\", so the cuts are served under family names"
      echo "of our own, in their name tables as in fonts.css."
    fi
    echo "Below, the package's copyright file with the licence."
    echo
    cat "/usr/share/doc/$package/copyright"
  } > "$out/$package.LICENSE.txt"
done

count() { "$py" -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$1"; }
echo "web fonts: $(ls "$out"/*.woff2 | wc -l) faces of $(count "$work/glyphs-game.txt") or $(count "$work/glyphs-names.txt") characters in $out"
