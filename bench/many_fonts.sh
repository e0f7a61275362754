#!/usr/bin/env bash
# A desktop of about two thousand fonts, for the start-up benchmark, without touching the
# system's fonts: Debian's Noto packages are downloaded (apt-get download) and unpacked into
# DIR, and DIR/fonts.conf is a fontconfig file that reads the system's own configuration, adds
# the unpacked fonts and keeps its caches in DIR. Point FONTCONFIG_FILE at it.
#
#   bench/many_fonts.sh DIR        prints the number of fonts fontconfig then lists
#
# The system's copy of fonts-noto-core, where installed, is left out in favour of the unpacked
# one, so that the set is the same with or without it.
set -euo pipefail

DIR=$(mkdir -p "$1" && cd "$1" && pwd)
PACKAGES=(fonts-noto-core fonts-noto-extra fonts-noto-ui-core)

mkdir -p "$DIR/debs" "$DIR/cache"
cd "$DIR/debs"
missing=()
for p in "${PACKAGES[@]}"; do
  compgen -G "${p}_*.deb" >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # apt-get download needs the package lists, which a fresh machine may not have yet.
  apt-get download "${missing[@]}" >/dev/null 2>&1 || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q >/dev/null
    apt-get download "${missing[@]}" >/dev/null
  }
fi

if [ ! -f "$DIR/unpacked" ]; then
  rm -rf "$DIR/root"
  for deb in ./*.deb; do
    dpkg-deb -x "$deb" "$DIR/root"
  done
  touch "$DIR/unpacked"
fi

cat >"$DIR/fonts.conf.new" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- Written by bench/many_fonts.sh: the system's fonts and settings, and the Noto families. -->
<fontconfig>
  <cachedir>$DIR/cache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <dir>$DIR/root/usr/share/fonts</dir>
  <selectfont>
    <rejectfont><glob>/usr/share/fonts/truetype/noto/*</glob></rejectfont>
  </selectfont>
</fontconfig>
EOF
mv "$DIR/fonts.conf.new" "$DIR/fonts.conf"

# The caches are built once here, so that no measured start-up pays for them.
FONTCONFIG_FILE="$DIR/fonts.conf" fc-cache "$DIR/root/usr/share/fonts" >/dev/null 2>&1 || true
FONTCONFIG_FILE="$DIR/fonts.conf" fc-list | wc -l
