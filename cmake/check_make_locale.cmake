# Any locale: `make test` gives its tests and tools one locale of its own, UTF-8, whatever the
# caller's is: no LANG at all (a base system), C, or Russian. Run on stand-ins: dpkg-query finds
# every package installed, and clang-format, the first tool `make test` runs, only records the
# locale it was given and stops the run. Nothing is built.
#   cmake -DSOURCE=<the project's folder> -DSCRATCH=<dir> -P check_make_locale.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(bin "${SCRATCH}/bin")
set(log "${SCRATCH}/locale.log")
file(MAKE_DIRECTORY "${bin}")
set(stub_dpkg-query [=[#!/bin/sh
printf 'install ok installed'
]=])
set(stub_clang-format [=[#!/bin/sh
{ echo "LC_ALL=$LC_ALL LANGUAGE=$LANGUAGE"; locale charmap; } > "$FAKE_LOG" 2>&1
exit 1
]=])
include("${CMAKE_CURRENT_LIST_DIR}/stand_ins.cmake")
fifteen_stand_ins("${bin}" STUBS dpkg-query clang-format
                  REAL sh env sed cat nproc date head git id unshare npm locale)
find_program(make_tool NAMES gmake make REQUIRED)

set(failures "")
foreach(caller IN ITEMS "no LANG" "LANG=C" "LANG=ru_RU.UTF-8" "LANGUAGE=ru")
  file(WRITE "${log}" "")
  set(env --unset=LANG --unset=LC_ALL --unset=LC_CTYPE --unset=LC_MESSAGES --unset=LANGUAGE)
  if(caller MATCHES "=")
    list(APPEND env "${caller}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${env} --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            "PATH=${bin}" "FAKE_LOG=${log}" "${make_tool}" --no-print-directory -C "${SOURCE}" test
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(READ "${log}" seen)
  string(STRIP "${seen}" seen)
  if(NOT seen STREQUAL "LC_ALL=C.UTF-8 LANGUAGE=\nUTF-8")
    list(APPEND failures "${caller}: make test's tools saw\n${seen}\nand it said\n${output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()
