# One trip to root: `make test` and `make run` name every Debian package they will need in one
# line, before they build anything, or (as root) install them all at once. Run on a machine of
# stand-ins, as check_deps.cmake's: dpkg-query knows a chosen set of installed packages, id gives
# a chosen user, sudo wants a password no one can type, unshare grants or refuses user namespaces,
# and apt-get, cmake and clang-format only record that they ran. Nothing on the real machine is
# asked or changed.
#   cmake -DSOURCE=<the project's folder> -DSCRATCH=<dir> -P check_make_deps.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(bin "${SCRATCH}/bin")
set(log "${SCRATCH}/calls.log")
file(MAKE_DIRECTORY "${bin}")

set(stub_dpkg-query [=[#!/bin/sh
for p in $FAKE_INSTALLED; do
  [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
]=])
set(stub_id [=[#!/bin/sh
echo "$FAKE_UID"
]=])
set(stub_sudo [=[#!/bin/sh
echo "sudo: a password is required" >&2
exit 1
]=])
set(stub_unshare [=[#!/bin/sh
[ "$FAKE_USERNS" = allowed ]
]=])
set(stub_apt-get [=[#!/bin/sh
echo "apt-get $*" >> "$FAKE_LOG"
]=])
set(stub_cmake [=[#!/bin/sh
echo "cmake $*" >> "$FAKE_LOG"
exit 1
]=])
set(stub_clang-format [=[#!/bin/sh
echo "clang-format" >> "$FAKE_LOG"
exit 1
]=])
# The real tools are those the Makefile itself reads with; no npm, so Node.js and npm count as
# missing.
include("${CMAKE_CURRENT_LIST_DIR}/stand_ins.cmake")
fifteen_stand_ins("${bin}" STUBS dpkg-query id sudo unshare apt-get cmake clang-format
                  REAL sh env sed cat nproc date head git)
find_program(make_tool NAMES gmake make REQUIRED)

# Runs `make GOAL` in the project's folder on the stand-ins; sets rc, output (without make's own
# closing "***" line) and calls.
function(run_make goal uid userns installed)
  file(WRITE "${log}" "")
  list(JOIN installed " " installed)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL "PATH=${bin}" "FAKE_LOG=${log}"
            "FAKE_UID=${uid}" "FAKE_USERNS=${userns}" "FAKE_INSTALLED=${installed}"
            "${make_tool}" --no-print-directory -C "${SOURCE}" ${goal}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "\n?[^\n]*: \\*\\*\\* [^\n]*" "" out "${out}")
  file(READ "${log}" made)
  string(STRIP "${made}" made)
  set(rc "${code}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(calls "${made}" PARENT_SCOPE)
endfunction()

set(failures "")
set(prefix "Missing Debian packages. As root, run: apt-get update && apt-get install -y --no-install-recommends ")
# The packages of the one line, as a list; an empty list when the output is not that one line.
function(named_packages)
  set(names "")
  string(LENGTH "${prefix}" prefix_length)
  string(SUBSTRING "${output}" 0 ${prefix_length} head)
  if(head STREQUAL prefix AND NOT output MATCHES "\n")
    string(SUBSTRING "${output}" ${prefix_length} -1 names)
    string(REPLACE " " ";" names "${names}")
  endif()
  set(packages "${names}" PARENT_SCOPE)
endfunction()
# Each of `expected` named exactly once in `packages`, none of `absent`.
function(check_names what expected absent)
  foreach(p IN LISTS expected)
    set(times 0)
    foreach(named IN LISTS packages)
      if(named STREQUAL p)
        math(EXPR times "${times} + 1")
      endif()
    endforeach()
    if(NOT times EQUAL 1)
      list(APPEND failures "${what}: ${p} named ${times} times in\n  ${output}")
    endif()
  endforeach()
  foreach(p IN LISTS absent)
    if(p IN_LIST packages)
      list(APPEND failures "${what}: ${p} named, which it does not need:\n  ${output}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# One package of each list `make test` needs: the build, the C++ tests, the Debian package,
# the web edition and its fonts, the browser tests.
set(everything g++ qt6-base-dev fonts-comfortaa clang lintian emscripten fonttools chromium nodejs npm)

# An ordinary user without sudo: one line, everything in it, nothing built.
foreach(userns IN ITEMS refused allowed)
  run_make(test 1000 ${userns} "")
  named_packages()
  set(what "make test, user namespaces ${userns}")
  if(NOT packages)
    list(APPEND failures "${what}: not the one line naming what to run as root, but:\n${output}")
  elseif(userns STREQUAL refused)
    check_names("${what}" "${everything};chromium-sandbox" "")
  else()
    check_names("${what}" "${everything}" chromium-sandbox)
  endif()
  if(NOT calls STREQUAL "")
    list(APPEND failures "${what}: ran before the packages were there:\n${calls}")
  endif()
  if(rc EQUAL 0)
    list(APPEND failures "${what}: make succeeded without the packages")
  endif()
  if(userns STREQUAL refused)
    set(all_of_them "${packages}")
  endif()
endforeach()

# The same user after that one line was run as root: nothing more to install, on to the build.
run_make(test 1000 refused "${all_of_them}")
if(output MATCHES "Missing Debian packages")
  list(APPEND failures "make test after the one line: asks for more:\n${output}")
endif()
if(NOT calls MATCHES "^clang-format")
  list(APPEND failures "make test after the one line: did not go on to the checks; ran\n${calls}")
endif()

# make run needs only what building and playing need.
run_make(run 1000 refused "")
named_packages()
if(NOT packages)
  list(APPEND failures "make run: not the one line naming what to run as root, but:\n${output}")
else()
  check_names("make run" "g++;qt6-base-dev;fonts-comfortaa" "clang;chromium;emscripten;lintian")
endif()

# As root: every package installed by one apt-get, then on to the build.
run_make(test 0 refused "")
string(REGEX MATCHALL "apt-get install [^\n]*" installs "${calls}")
list(LENGTH installs times)
if(NOT times EQUAL 1)
  list(APPEND failures "make test as root: ${times} installs, not one:\n${calls}")
else()
  string(REGEX REPLACE "^apt-get install -y -q --no-install-recommends " "" installed "${installs}")
  string(REPLACE " " ";" packages "${installed}")
  set(output "${installs}")
  # Root starts chromium without its sandbox.
  check_names("make test as root" "${everything}" chromium-sandbox)
endif()
if(NOT calls MATCHES "\nclang-format")
  list(APPEND failures "make test as root: did not go on to the checks after installing; ran\n${calls}")
endif()

if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()
