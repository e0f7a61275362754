#!/bin/sh
# Installs the Debian packages named on the command line that are not installed yet: as root
# directly, otherwise through sudo when sudo can be used here (without a password, or with one
# typed at a terminal). When none of that works it says in one line what to run as root and
# fails, so that `make` stops before a build that cannot succeed.
#   tools/deps.sh PACKAGE...
# Only shell built-ins and the commands dpkg-query, id, sudo and apt-get are used, each found on
# PATH, so that a test can stand in for all of them.

missing=""
for p in "$@"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2> /dev/null)
  [ "$status" = "install ok installed" ] || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

# A fresh system (a base container image) has no package lists yet: the update comes first.
install_command="apt-get update && apt-get install -y --no-install-recommends$missing"
cannot_install() {
  echo "Missing Debian packages. As root, run: $install_command" >&2
  exit 1
}

if [ "$(id -u 2> /dev/null)" = 0 ]; then
  as_root=""
elif ! command -v sudo > /dev/null 2>&1; then
  cannot_install
elif sudo -n true > /dev/null 2>&1; then
  as_root="sudo -n"
elif [ -t 0 ]; then
  # sudo asks for the password at the terminal; once it is given, the install runs without asking.
  sudo -v || cannot_install
  as_root="sudo"
else
  cannot_install
fi

echo "Installing:$missing"
# shellcheck disable=SC2086  # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
