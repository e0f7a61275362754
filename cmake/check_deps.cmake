# The set-up's choice of how to install missing packages (tools/deps.sh), on a machine made of
# stand-ins: dpkg-query knows a fixed set of installed packages, id gives a chosen user id, sudo
# behaves as configured (absent, without a password, asking for one) and apt-get only records
# that it ran. Nothing on the real machine is asked or changed.
#   cmake -DSCRIPT=<tools/deps.sh> -DSCRATCH=<dir> -P check_deps.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(log "${SCRATCH}/calls.log")

# Each stand-in appends one line per call to the log.
set(stub_dpkg_query [=[#!/bin/sh
echo "dpkg-query $*" >> "$FAKE_LOG"
for p in $FAKE_INSTALLED; do
  [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }
done
echo "dpkg-query: no packages found matching $3" >&2
exit 1
]=])
set(stub_id [=[#!/bin/sh
echo "id $*" >> "$FAKE_LOG"
echo "$FAKE_UID"
]=])
set(stub_apt_get [=[#!/bin/sh
echo "apt-get $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >> "$FAKE_LOG"
[ "$1" = install ] && exit "${FAKE_APT_RC:-0}"
exit 0
]=])
# FAKE_SUDO: "open" runs anything, "password" wants a password (which only a terminal can give).
set(stub_sudo [=[#!/bin/sh
echo "sudo $*" >> "$FAKE_LOG"
if [ "$FAKE_SUDO" = password ]; then
  if [ "$1" = -n ]; then echo "sudo: a password is required" >&2; exit 1; fi
  if ! [ -t 0 ]; then echo "sudo: a terminal is required to read the password" >&2; exit 1; fi
  [ "$1" = -v ] && exit 0
fi
[ "$1" = -n ] && shift
[ "$1" = true ] && exit 0
exec "$@"
]=])

find_program(real_env env REQUIRED)
find_program(script_tool script)  # util-linux: runs a command on a pseudo-terminal

set(failures "")
# name | user id | installed | sudo (none, open, password) | apt-get install's exit | terminal |
# exit | output | the calls, in order
set(tools_line "Missing Debian packages. As root, run: apt-get update && apt-get install -y --no-install-recommends b c")
set(update "apt-get update -q (DEBIAN_FRONTEND=noninteractive)")
set(install "apt-get install -y -q --no-install-recommends b c (DEBIAN_FRONTEND=noninteractive)")
set(queries "dpkg-query -W -f=\${Status} a^dpkg-query -W -f=\${Status} b^dpkg-query -W -f=\${Status} c")
set(cases
  "nothing missing|1000|a b c|none|0|no|0||${queries}"
  "root|0|a|none|0|no|0|Installing: b c|${queries}^id -u^${update}^${install}"
  "root, the install fails|0|a|none|100|no|100|Installing: b c|${queries}^id -u^${update}^${install}"
  "no sudo|1000|a|none|0|no|1|${tools_line}|${queries}^id -u"
  "sudo without a password|1000|a|open|0|no|0|Installing: b c|${queries}^id -u^sudo -n true^sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -q^${update}^sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends b c^${install}"
  "sudo wants a password, no terminal|1000|a|password|0|no|1|${tools_line}|${queries}^id -u^sudo -n true"
  "sudo wants a password, at a terminal|1000|a|password|0|yes|0|Installing: b c|${queries}^id -u^sudo -n true^sudo -v^sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q^${update}^sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends b c^${install}"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 uid)
  list(GET fields 2 installed)
  list(GET fields 3 sudo)
  list(GET fields 4 apt_rc)
  list(GET fields 5 terminal)
  list(GET fields 6 expected_rc)
  list(GET fields 7 expected_output)
  list(GET fields 8 expected_calls)
  string(REPLACE "^" "\n" expected_calls "${expected_calls}")

  set(bin "${SCRATCH}/bin")
  file(REMOVE_RECURSE "${bin}")
  file(MAKE_DIRECTORY "${bin}")
  file(WRITE "${log}" "")
  file(CREATE_LINK "${real_env}" "${bin}/env" SYMBOLIC)
  set(stubs dpkg-query id apt-get)
  if(NOT sudo STREQUAL "none")
    list(APPEND stubs sudo)
  endif()
  foreach(stub IN LISTS stubs)
    string(REPLACE "-" "_" var "stub_${stub}")
    file(WRITE "${bin}/${stub}" "${${var}}")
    file(CHMOD "${bin}/${stub}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()

  set(run "${CMAKE_COMMAND}" -E env "PATH=${bin}" "FAKE_LOG=${log}" "FAKE_INSTALLED=${installed}"
          "FAKE_UID=${uid}" "FAKE_SUDO=${sudo}" "FAKE_APT_RC=${apt_rc}" /bin/sh "${SCRIPT}" a b c)
  if(terminal)
    if(NOT script_tool)
      message(STATUS "skipped '${name}': no 'script' to make a terminal")
      continue()
    endif()
    # script runs the command on a pseudo-terminal; its output is the terminal's, with CR LF.
    list(JOIN run " " command_line)
    execute_process(COMMAND "${script_tool}" -qec "${command_line}" /dev/null
                    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\r" "" output "${output}")
  else()
    execute_process(COMMAND ${run} RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  file(READ "${log}" calls)
  string(STRIP "${calls}" calls)
  if(NOT rc STREQUAL expected_rc)
    list(APPEND failures "${name}: exit ${rc}, expected ${expected_rc}; it said:\n${output}")
  endif()
  if(NOT output STREQUAL expected_output)
    list(APPEND failures "${name}: said\n  '${output}'\nexpected\n  '${expected_output}'")
  endif()
  if(NOT calls STREQUAL expected_calls)
    list(APPEND failures "${name}: ran\n${calls}\nexpected\n${expected_calls}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()
