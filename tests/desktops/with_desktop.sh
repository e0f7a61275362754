#!/bin/sh
# Runs a command on one named desktop, started privately for it and stopped afterwards: an X
# window manager (with its own task bar, or tint2's beside openbox) on a private Xvfb, or a
# headless Wayland compositor. What `make desktops` runs the game's desktop tests on.
#   with_desktop.sh DESKTOP COMMAND...
# DESKTOP: xfwm4 marco metacity kwin_x11 mutter openbox icewm tint2 weston sway kwin_wayland
# The command finds the desktop's name in FIFTEEN_DESKTOP; on kwin_wayland, FIFTEEN_MINIMISE
# names a command that minimises the game's window of the title it is given, as the desktop's
# own binding would, FIFTEEN_MINIMISED one that succeeds when that window is minimised,
# FIFTEEN_TASKBAR_ENTRY one that succeeds when it has a task-bar entry of its own, and
# FIFTEEN_TASKBAR_RESTORE one that gives it back as a click on that entry does.
set -eu
here=$(dirname "$0")
desktop="$1"
shift
export FIFTEEN_DESKTOP="$desktop"

case "$desktop" in
  openbox) exec sh "$here/with_openbox.sh" "$@" ;;
  weston) exec sh "$here/with_weston.sh" "$@" ;;
  sway) exec sh "$here/with_sway.sh" "$@" ;;
esac

# The desktops that talk to a session bus get one of their own.
if [ -z "${FIFTEEN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null 2>&1; then
  FIFTEEN_SESSION_BUS=1 exec dbus-run-session -- sh "$0" "$desktop" "$@"
fi

runner=desktop
. "$here/runner.sh"

export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir"
mkdir -p "$dir/config"

if [ "$desktop" = kwin_wayland ]; then
  socket="fifteen-$$"
  # Debian gives kwin_wayland a file capability, which a container refuses to grant: a copy
  # runs without it.
  cp "$(command -v kwin_wayland)" "$dir/kwin_wayland"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$dir/kwin_wayland" --virtual \
    --no-lockscreen --no-global-shortcuts --no-kactivities --socket "$socket" --width 1024 \
    --height 768 >"$dir/desktop.log" 2>&1 &
  pids="$!"
  wait_for "kwin_wayland did not start" "$pids" "$dir/desktop.log" test -S "$dir/$socket"
  cat >"$dir/kwin.sh" <<'KWIN'
#!/bin/sh
# KWin's scripting on the window of the title $2, as its own bindings and its task bar reach it:
# `minimise` minimises it, and fails when KWin lists no such window (yet: it may list a window a
# little after the game takes it for drawn); `minimised` succeeds when it is minimised; `entry`
# when the task bar lists it as a window of its own (not one it skips, nor a dialog it shows
# under its owner's entry); `restore` unminimises and activates it, as a click on its entry does.
# KWin shows a title with its runs of blanks made one. What a script prints goes to KWin's log.
#   kwin.sh minimise|minimised|entry|restore TITLE
log="$(dirname "$0")/desktop.log"
mark="fifteen-$$-$(date +%s%N)"
case "$1" in
  minimise) action="c.minimized = true; print('$mark true');" ;;
  minimised) action="print('$mark ' + c.minimized);" ;;
  entry) action="print('$mark ' + (!c.skipTaskbar && !c.transient));" ;;
  restore) action="c.minimized = false; print('$mark true'); workspace.activeClient = c;" ;;
  *) exit 2 ;;
esac
script=$(mktemp "${TMPDIR:-/tmp}/fifteen-kwin-XXXXXX.js")
cat >"$script" <<JS
workspace.clientList().forEach(function (c) {
  if (c.caption.replace(/\\s+/g, " ").trim() == "$2".replace(/\\s+/g, " ").trim()) { $action }
});
JS
dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
  org.kde.kwin.Scripting.loadScript string:"$script" string:"$mark" >/dev/null &&
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.start >/dev/null
status=$?
sleep 0.3
dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
  org.kde.kwin.Scripting.unloadScript string:"$mark" >/dev/null
rm -f "$script"
[ "$status" -eq 0 ] && grep -aq "$mark true" "$log"
KWIN
  status=0
  env -u DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES WAYLAND_DISPLAY="$socket" \
    QT_QPA_PLATFORM=wayland FIFTEEN_MINIMISE="sh $dir/kwin.sh minimise" \
    FIFTEEN_MINIMISED="sh $dir/kwin.sh minimised" FIFTEEN_TASKBAR_ENTRY="sh $dir/kwin.sh entry" \
    FIFTEEN_TASKBAR_RESTORE="sh $dir/kwin.sh restore" "$@" || status=$?
  exit "$status"
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids="$!"
wait_for "Xvfb did not start" "$pids" "$dir/desktop.log" test -s "$dir/display"
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
# What the desktop starts through the bus finds the display too.
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME >/dev/null 2>&1 || true

case "$desktop" in
  xfwm4) set -- xfwm4 --compositor=off --sm-client-disable -- "$@" ;;
  marco) set -- marco --no-composite -- "$@" ;;
  metacity) set -- metacity --no-composite -- "$@" ;;
  kwin_x11) set -- kwin_x11 --replace -- "$@" ;;
  mutter) set -- mutter --x11 --replace --sm-disable -- "$@" ;;
  icewm) set -- icewm -- "$@" ;;
  tint2) set -- openbox --sm-disable -- "$@" ;;
  *) echo "no such desktop: $desktop" >&2; exit 2 ;;
esac
wm=""
while [ "$1" != -- ]; do
  wm="$wm $1"
  shift
done
shift
# shellcheck disable=SC2086  # the window manager's command line, one word each
env -u WAYLAND_DISPLAY $wm >"$dir/desktop.log" 2>&1 &
pids="$! $pids"
wm_pid=$!
wait_for "$desktop did not start" "$wm_pid" "$dir/desktop.log" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
if [ "$desktop" = tint2 ]; then
  tint2 >>"$dir/desktop.log" 2>&1 &
  pids="$! $pids"
  sleep 1
fi

status=0
env -u WAYLAND_DISPLAY -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES QT_QPA_PLATFORM=xcb "$@" ||
  status=$?
exit "$status"
