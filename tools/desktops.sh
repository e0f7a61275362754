#!/bin/sh
# `make desktops`: the game's desktop tests on every desktop it is tried on, each installed from
# Debian when it is missing and started privately (tests/desktops/with_desktop.sh), and a table
# of desktop × rule: "ok", "FAIL", "skip" (the desktop offers the test no way to try it) or "-"
# (not a rule this kind of desktop has a test for). The tests' output of a failing desktop is
# kept in BUILD_DIR/desktops/DESKTOP.log.
#   tools/desktops.sh BUILD_DIR [DESKTOP...]
set -u
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../tests/desktops"
desktops="${*:-xfwm4 marco metacity kwin_x11 mutter openbox icewm tint2 weston sway kwin_wayland}"
logs="$build/desktops"
mkdir -p "$logs"

# Each desktop's Debian packages, with the session bus most of them talk to (dbus-run-session).
packages() {
  case "$1" in
    kwin_x11) echo kwin-x11 dbus-daemon ;;
    kwin_wayland) echo kwin-wayland dbus-daemon ;;
    marco) echo marco mate-settings-daemon-common dbus-daemon ;;
    tint2) echo tint2 openbox ;;
    sway) echo sway wtype ;;
    weston) echo weston ;;
    *) echo "$1 dbus-daemon" ;;
  esac
}

# The rules, each as the tests that show it: a column's name, then Suite.Test names.
rules="belong:WindowManager.SmallWindowsBelongToTheirOwnersAndStayInFrontOfThem
close:Wayland.TheSmallWindowsRefuseTheCompositorsCloseSoTheGameNeverVanishes
minimise:WindowManager.AMinimisedWindowComesBackWhenTheGameShowsItAgain,Wayland.AMinimisedWindowComesBackWhenTheGameShowsItAgain,Sway.ASmallWindowInTheScratchpadComesBackWhenTheGameShowsIt
name:WindowManager.TheNameEntryAppearsAndTakesTheKeyboardWhileTheMainWindowIsHidden,Wayland.TheMinimisedNameEntryIsGivenBackByItsTaskBarEntry
question:Sway.TheClearingQuestionStaysInFrontOfTheChampions
help:WindowManager.TheHelpOpensBesideTheBoardAndTheMainWindowComesInFrontOfIt
maximise:WindowManager.AMaximiseRequestLeavesAFixedSizeWindowAsItIs,Wayland.WholeTimedGameAndAMaximiseRequestOnEveryWindow
titles:Titles.TitlesReachTheWindowManagerInEveryLocale"

# The result of a test in a log of gtest's output: ok, FAIL, skip, or nothing.
result() {
  if grep -q "^\[       OK \] $2 (" "$1"; then
    echo ok
  elif grep -q "^\[  FAILED  \] $2 (" "$1"; then
    echo FAIL
  elif grep -q "^\[  SKIPPED \] $2 (" "$1"; then
    echo skip
  fi
}

table="$logs/table.md"
header="| desktop |"
line="|---|"
for rule in $rules; do
  header="$header ${rule%%:*} |"
  line="$line---|"
done
printf '%s\n%s\n' "$header" "$line" >"$table"

for desktop in $desktops; do
  # shellcheck disable=SC2046  # one word per package
  sh "$here/deps.sh" $(packages "$desktop") || exit 1
  log="$logs/$desktop.log"
  : >"$log"
  case "$desktop" in
    weston | kwin_wayland) set -- "$build/tests/desktops/wayland_test" ;;
    sway) set -- "$build/tests/desktops/sway_test" "$build/tests/desktops/wayland_test" ;;
    *) set -- "$build/tests/desktops/window_manager_test" ;;
  esac
  for binary in "$@"; do
    timeout 600 sh "$tests/with_desktop.sh" "$desktop" "$binary" >>"$log" 2>&1
  done
  case "$desktop" in
    weston | sway | kwin_wayland) ;;
    *)
      if timeout 120 sh "$tests/with_desktop.sh" "$desktop" sh "$tests/titles_in_every_locale.sh" \
        "$build/app/fifteen" >>"$log" 2>&1; then
        echo "[       OK ] Titles.TitlesReachTheWindowManagerInEveryLocale (0 ms)" >>"$log"
      else
        echo "[  FAILED  ] Titles.TitlesReachTheWindowManagerInEveryLocale (0 ms)" >>"$log"
      fi
      ;;
  esac
  row="| $desktop |"
  for rule in $rules; do
    cell=""
    for name in $(echo "${rule#*:}" | tr ',' ' '); do
      got=$(result "$log" "$name")
      # A failure outweighs a pass, a pass a skip.
      case "$cell/$got" in
        */FAIL | FAIL/*) cell=FAIL ;;
        */ok | ok/*) cell=ok ;;
        */skip) cell=skip ;;
      esac
    done
    row="$row ${cell:--} |"
  done
  echo "$row" >>"$table"
  echo "$row"
done
echo
cat "$table"
! grep -q FAIL "$table"
