# What the game names as its addresses: in a build given none (the default), the help pages, the
# metadata, the copyright file and the package name none; in a build given them, each names the
# one it was given, and the metadata with its screenshots still passes its validator. An address
# that is not a plain web address stops the configure.
#   cmake -DSOURCE_DIR=<source> -DBUILD_DIR=<build> -DHOME=<its home page> -DSCRATCH=<dir>
#         -P check_addresses.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
function(fail text)
  set(failures "${failures}\n${text}" PARENT_SCOPE)
endfunction()

function(read_built dir out)
  file(READ "${dir}/help/pages/author.html" author)
  file(READ "${dir}/help/pages/program.html" program)
  file(GLOB metainfo "${dir}/data/*.metainfo.xml")
  file(READ "${metainfo}" metainfo)
  file(READ "${dir}/data/copyright" copyright)
  file(READ "${dir}/CPackConfig.cmake" cpack)
  set(${out}_author "${author}" PARENT_SCOPE)
  set(${out}_program "${program}" PARENT_SCOPE)
  set(${out}_metainfo "${metainfo}" PARENT_SCOPE)
  set(${out}_metainfo_file "${metainfo}" PARENT_SCOPE)
  set(${out}_copyright "${copyright}" PARENT_SCOPE)
  set(${out}_cpack "${cpack}" PARENT_SCOPE)
endfunction()

# The build under test: no address anywhere when it was given none (the copyright file's Format
# line names Debian's format, not the game), else the one it was given.
read_built("${BUILD_DIR}" plain)
if(HOME STREQUAL "")
  foreach(part IN ITEMS author program metainfo)
    if(plain_${part} MATCHES "://|Домашняя страница")
      fail("the ${part} of a build given no address names one:\n${plain_${part}}")
    endif()
  endforeach()
  if(plain_copyright MATCHES "\nSource:")
    fail("the copyright file of a build given no address has a Source field")
  endif()
  if(plain_cpack MATCHES "CPACK_DEBIAN_PACKAGE_HOMEPAGE")
    fail("the package of a build given no address has a Homepage")
  endif()
else()
  foreach(part IN ITEMS author program)
    string(FIND "${plain_${part}}" "<a href=\"${HOME}\">" at)
    if(at EQUAL -1)
      fail("the ${part} page does not link the home page ${HOME}")
    endif()
  endforeach()
endif()

# A build given all three.
set(home "https://fifteen.test/home")
set(bugs "https://fifteen.test/bugs")
set(shots "https://fifteen.test/shots/")
set(given "${SCRATCH}/given")
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${given}" -DFIFTEEN_TESTS=OFF
                        "-DFIFTEEN_HOMEPAGE_URL=${home}" "-DFIFTEEN_BUGTRACKER_URL=${bugs}"
                        "-DFIFTEEN_SCREENSHOTS_URL=${shots}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring with the addresses failed:\n${log}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${given}" --target fifteen_release_notes
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "making the metadata with the addresses failed:\n${log}")
endif()
read_built("${given}" with)
foreach(part IN ITEMS author program)
  string(FIND "${with_${part}}" "<a href=\"${home}\">${home}</a>" at)
  if(at EQUAL -1)
    fail("the ${part} page does not link the home page it was given:\n${with_${part}}")
  endif()
endforeach()
file(READ "${SOURCE_DIR}/docs/screenshots/form1_timed_2x.png" png OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${png}" 0 8 width)
string(SUBSTRING "${png}" 8 8 height)
math(EXPR width "0x${width}")
math(EXPR height "0x${height}")
foreach(expected IN ITEMS
    "<url type=\"homepage\">${home}</url>"
    "<url type=\"bugtracker\">${bugs}</url>"
    "<screenshot type=\"default\">"
    "<image type=\"source\" width=\"${width}\" height=\"${height}\">https://fifteen.test/shots/form1_timed_2x.png</image>")
  string(FIND "${with_metainfo}" "${expected}" at)
  if(at EQUAL -1)
    fail("the metadata lacks ${expected}")
  endif()
endforeach()
if(width LESS 624)
  fail("the default screenshot is ${width} pixels wide, too small for a software centre's big view")
endif()
file(GLOB metainfo_file "${given}/data/*.metainfo.xml")
execute_process(COMMAND appstreamcli validate --no-net --strict "${metainfo_file}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  fail("the metadata with the addresses does not validate:\n${log}")
endif()
if(NOT with_copyright MATCHES "\nSource: https://fifteen\\.test/home\n")
  fail("the copyright file does not name the home page as its Source")
endif()
if(NOT with_cpack MATCHES "set\\(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"https://fifteen\\.test/home\"\\)")
  fail("the package's Homepage is not the home page given")
endif()

# What would break the page or the metadata it is written into is refused.
foreach(bad IN ITEMS "fifteen.test" "javascript:alert(1)" "https://fifteen.test/\"><b>x</b>"
                     "https://fifteen.test/a&b")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH}/bad" -DFIFTEEN_TESTS=OFF
                          "-DFIFTEEN_HOMEPAGE_URL=${bad}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(rc EQUAL 0 OR NOT log MATCHES "FIFTEEN_HOMEPAGE_URL is not a plain http\\(s\\) address")
    fail("the home page '${bad}' was taken:\n${log}")
  endif()
  file(REMOVE_RECURSE "${SCRATCH}/bad")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
