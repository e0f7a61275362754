# What `make test` prints of one build's tests (tools/run_tests.sh), on a scratch CTest project of
# three tests as GoogleTest prints them: one passes, one is skipped with a reason, one fails. The
# failure and its output, and the skipped test with its reason (once), must be there; the passing
# test's lines must not; the exit status is a failure.
#   cmake -DSCRIPT=<tools/run_tests.sh> -DSCRATCH=<dir> -P check_test_output.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/source")
file(WRITE "${SCRATCH}/source/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(output_check NONE)
enable_testing()
add_test(NAME Board.Passes COMMAND printf "[ RUN      ] Board.Passes\n[       OK ] Board.Passes (0 ms)\n")
add_test(NAME Disk.IsFull COMMAND printf "[ RUN      ] Disk.IsFull\nt.cpp:7: Skipped\nno private mount namespace here (unshare: <denied> & \"refused\")\nsecond line\n[  SKIPPED ] Disk.IsFull (0 ms)\n")
add_test(NAME Clock.Fails COMMAND sh -c "echo 'clock_test.cpp:9: Failure: the clock ran backwards'; exit 1")
set_tests_properties(Board.Passes Disk.IsFull Clock.Fails PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SCRATCH}/source" -B "${SCRATCH}/build"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the scratch project does not configure:\n${log}")
endif()
execute_process(COMMAND sh "${SCRIPT}" "${SCRATCH}/build" 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(failures "")
if(rc EQUAL 0)
  list(APPEND failures "a failed test gave exit status 0")
endif()
if(NOT output MATCHES "Clock\\.Fails \\.+\\*\\*\\*Failed")
  list(APPEND failures "no line for the failed test")
endif()
foreach(expected IN ITEMS
    "clock_test.cpp:9: Failure: the clock ran backwards"
    "Skipped Disk.IsFull: no private mount namespace here (unshare: <denied> & \"refused\") second line"
    "tests passed, 1 tests failed out of 3")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "no '${expected}'")
  endif()
endforeach()
# The skipped test once, with its reason: not also CTest's "***Skipped" and "did not run" lines.
string(REGEX MATCHALL "Disk\\.IsFull" named "${output}")
list(LENGTH named times)
if(NOT times EQUAL 1)
  list(APPEND failures "the skipped test is named ${times} times")
endif()
if(output MATCHES "Board\\.Passes")
  list(APPEND failures "the passing test is printed")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\nit printed:\n${output}")
endif()
