# The launch script must start the game in the player's home, whatever directory the desktop is
# in, and fall back to that directory when there is no usable home. The script is made from its
# template with /bin/pwd in the program's place, so that it prints where the game would start.
#   cmake -DTEMPLATE=<data/fifteen-in-home.in> -DSCRATCH=<dir> -P check_launcher.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(desktop_dir "${SCRATCH}/desktop")
set(home "${SCRATCH}/home")
set(odd_home "${SCRATCH}/the player's \"home\" $HOME")
file(MAKE_DIRECTORY "${desktop_dir}" "${home}" "${odd_home}")
file(REAL_PATH "${desktop_dir}" desktop_dir)
file(REAL_PATH "${home}" home)
file(REAL_PATH "${odd_home}" odd_home)

set(FIFTEEN_PROGRAM /bin/pwd)
configure_file("${TEMPLATE}" "${SCRATCH}/fifteen-in-home" @ONLY)

set(failures "")
# name | environment change | where the game must start
foreach(case IN ITEMS
    "home|HOME=${home}|${home}"
    "home with quotes and a dollar|HOME=${odd_home}|${odd_home}"
    "no home|--unset=HOME|${desktop_dir}"
    "empty home|HOME=|${desktop_dir}"
    "home that does not exist|HOME=${SCRATCH}/gone|${desktop_dir}")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 change)
  list(GET fields 2 expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "${change}" sh "${SCRATCH}/fifteen-in-home"
                  WORKING_DIRECTORY "${desktop_dir}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE started ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT started STREQUAL expected OR NOT errors STREQUAL "")
    list(APPEND failures "${name}: started in '${started}' (exit ${rc}${errors}), expected '${expected}'")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
