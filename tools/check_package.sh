#!/usr/bin/env bash
# Shows that the game ships: a fresh clone of this repository builds its Debian package with
# `make package`; the package installs with `apt-get install ./<package>.deb` on a clean Debian
# system that holds only the base system and what the package pulls in; and the program, started
# as an ordinary player by the command line of its desktop launcher, opens its window on an X
# server. The last line is PASS or FAIL (and so is the exit status).
#
# The clean system is a chroot made with debootstrap --variant=minbase (the contents of the
# distribution's base container image), from the same release and the same mirror as this
# machine. The X server (Xvfb) runs here, outside the chroot: the game reaches it through the
# server's abstract socket, so nothing X-related needs to be installed in the clean system.
#
# Needs root (debootstrap, chroot, mounts) and the network to the Debian mirror. Only committed
# work is checked: the clone is of HEAD.
#
# Usage: tools/check_package.sh [--deb FILE] [--keep]
#   --deb FILE  check this package instead of building one from a fresh clone
#   --keep      leave the work directory (clone, chroot) for a look
# The logs and a screenshot of the window are kept in build/check-package/ either way.
set -euo pipefail

deb=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb=$(realpath -- "$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--deb FILE] [--keep]" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "check_package: needs root (debootstrap and chroot); run it with sudo" >&2
  exit 2
fi

repo=$(git -C "$(dirname -- "$0")" rev-parse --show-toplevel)
work=$(mktemp -d /var/tmp/fifteen-check.XXXXXX)
root="$work/clean"
log="$work/log"
out="$repo/build/check-package"
mkdir -p "$log"
xvfb_pid=""
game_pid=""
result=FAIL

step() { printf '\n=== %s\n' "$*"; }

cleanup() {
  set +e
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$m" 2>/dev/null && umount "$m"
  done
  rm -rf -- "$out" && mkdir -p "$out" && cp -r "$log"/. "$out"/ && echo "logs: $out"
  [ -f "$work/window.png" ] && cp "$work/window.png" "$out/" && echo "screenshot: $out/window.png"
  if [ "$keep" -eq 1 ]; then
    echo "work directory kept: $work"
  elif findmnt -rn -o TARGET | grep -q -F "$work"; then
    echo "check_package: something is still mounted under $work; left in place" >&2
  else
    rm -rf -- "$work"
  fi
  echo
  echo "$result"
  if [ "$result" = PASS ]; then exit 0; else exit 1; fi
}
trap cleanup EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

# The tools of the check itself, on this machine.
need=""
for p in debootstrap xvfb x11-utils xdotool git make; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || need="$need $p"
done
if [ -n "$need" ]; then
  step "installing the check's own tools:$need"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need
fi

# --- The package, from a fresh clone ---
if [ -z "$deb" ]; then
  step "fresh clone of $repo at $(git -C "$repo" rev-parse --short HEAD)"
  git clone --quiet --no-hardlinks "$repo" "$work/src"
  step "make package"
  if ! make --no-print-directory -C "$work/src" package 2>&1 | tee "$log/package.txt"; then
    fail "make package failed (log: $log/package.txt)"
  fi
  deb=$(sed -n 's/^Package: //p' "$log/package.txt" | tail -n 1)
fi
[ -f "$deb" ] || fail "no package at '$deb'"
package=$(dpkg-deb -f "$deb" Package)
step "the package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Recommends

# --- The clean system ---
# shellcheck source=/dev/null
[ "$(. /etc/os-release && echo "${ID:-}")" = debian ] ||
  fail "this machine is not Debian; the clean system must be of the same release"
# shellcheck source=/dev/null
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

# This machine's Debian archive entries (the release, its updates and security), as deb822 stanzas.
debian_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v s="$suite" '
      function flush() {
        if (keep && text != "") printf "%s\n", text
        text = ""; keep = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      { text = text $0 "\n" }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s || $i == s "-updates" || $i == s "-security") keep = 1 }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v s="$suite" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        uri = $i; dist = $(i + 1); comps = ""
        for (j = i + 2; j <= NF; j++) comps = comps " " $j
        if (dist == s || dist == s "-updates" || dist == s "-security")
          printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:%s\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n", uri, dist, comps
      }' "$f"
  done
}
debian_sources > "$work/debian.sources"
mirror=$(awk -v s="$suite" '
  /^URIs:/ { uri = $2 }
  /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) { print uri; exit } }' "$work/debian.sources")
[ -n "$mirror" ] || fail "no Debian archive for $suite in this machine's apt sources"

step "clean $suite system (debootstrap --variant=minbase) from $mirror"
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$log/debootstrap.txt" 2>&1; then
  tail -n 20 "$log/debootstrap.txt"
  fail "debootstrap failed (log: $log/debootstrap.txt)"
fi
tail -n 1 "$log/debootstrap.txt"
rm -f "$root/etc/apt/sources.list"
cp "$work/debian.sources" "$root/etc/apt/sources.list.d/debian.sources"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# As in a container: packages start no services.
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

in_clean() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/root/"
step "apt-get install ./$(basename "$deb") in the clean system"
in_clean apt-get update -q > "$log/apt-update.txt" 2>&1 || { cat "$log/apt-update.txt"; fail "apt-get update failed"; }
# Recommends are left out, so that the package's own Depends must be enough.
if ! in_clean sh -c "cd /root && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" \
    > "$log/apt-install.txt" 2>&1; then
  tail -n 30 "$log/apt-install.txt"
  fail "the package does not install (log: $log/apt-install.txt)"
fi
grep -E '^[0-9]+ upgraded' "$log/apt-install.txt" || true
grep -E "^Setting up $package " "$log/apt-install.txt" || true
# The Wayland platform plugin is only recommended: the game below must start on X without it.
if in_clean dpkg-query -W -f='${Status}' qt6-wayland 2> /dev/null | grep -q 'install ok installed'; then
  fail "qt6-wayland came in without the recommendations: the package depends on it"
fi

desktop=$(in_clean dpkg -L "$package" | grep -m 1 '/share/applications/.*\.desktop$' || true)
[ -n "$desktop" ] || fail "the package installs no desktop launcher"
exec_line=$(sed -n 's/^Exec=//p' "$root$desktop" | head -n 1)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root$desktop" | head -n 1)
step "the launcher $desktop starts: $exec_line"
case "$exec_line" in
  *%*|*\"*|*\'*|*' '*) fail "the check expects a plain command in Exec, got: $exec_line" ;;
esac

# --- The game, as a player would start it ---
in_clean useradd --create-home --shell /bin/sh player

# From a terminal the player types `fifteen`: a login shell's PATH must find the package's program
# (a game's program lives in /usr/games, which Debian's PATH holds for ordinary users).
step "the command fifteen in the player's login shell"
command_path=$(chroot --userspec=player:player "$root" /usr/bin/env -i HOME=/home/player \
  /bin/sh -lc 'command -v fifteen' 2>&1) || true
echo "fifteen: ${command_path:-not found}"
case "$command_path" in
  /*) in_clean dpkg -S "$command_path" || fail "$command_path is not the package's program" ;;
  *) fail "a login shell does not find the command fifteen" ;;
esac
# What a login session gives the player.
player_uid=$(in_clean id -u player)
install -d -m 0700 -o "$player_uid" -g "$player_uid" "$root/run/user/$player_uid"
exec 3> "$log/xvfb-display.txt"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$log/xvfb.txt" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$log/xvfb-display.txt" ] && break; sleep 0.1; done
[ -s "$log/xvfb-display.txt" ] || fail "Xvfb did not start (log: $log/xvfb.txt)"
display=":$(head -n 1 "$log/xvfb-display.txt")"
export DISPLAY="$display"

step "starting the game as player, from the directory /, on $display"
# The desktop starts a launcher from wherever it is; / shows that the launcher moves to the home.
# shellcheck disable=SC2016  # $0 is for the inner shell
chroot --userspec=player:player "$root" /usr/bin/env -i HOME=/home/player USER=player LOGNAME=player \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/games DISPLAY="$display" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="/run/user/$player_uid" \
  /bin/sh -c 'cd / && exec "$0"' "$exec_line" > "$log/game.txt" 2>&1 &
game_pid=$!  # chroot, env and both shells exec in turn: this is the game's own process

window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --class "^${wm_class:-fifteen}\$" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  cat "$log/game.txt"
  fail "no window of class '${wm_class:-fifteen}' was mapped within 30 s"
fi
sleep 1  # let the first paint land before the screenshot
xwininfo -id "$window" | sed -n '/Window id/p;/Width/p;/Height/p;/Map State/p'
xprop -id "$window" WM_CLASS
map_state=$(xwininfo -id "$window" | sed -n 's/^ *Map State: //p')
title=$(xdotool getwindowname "$window")
echo "title: $title"
if command -v import > /dev/null; then
  import -window root "$work/window.png" 2>/dev/null || true
fi
kill -0 "$game_pid" 2>/dev/null || fail "the game ended on its own"
[ "$map_state" = IsViewable ] || fail "the window is not viewable (Map State: $map_state)"
if [ -e "$root/home/player/toppop.res" ]; then
  echo "champions file: /home/player/toppop.res (the launcher started the game in the home)"
else
  ls -la "$root/home/player"
  fail "no toppop.res in the player's home: the game did not start there"
fi
if [ -s "$log/game.txt" ]; then
  echo "the game said:"
  sed 's/^/  /' "$log/game.txt"
fi
result=PASS
