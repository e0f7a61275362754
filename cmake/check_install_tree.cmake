# Installs a build into a scratch directory and checks what a desktop finds there: the launcher
# and the metadata agree (appstreamcli validate-tree), the launcher's icon exists in every size
# it is installed in and each PNG really has that size, the launcher's command and the program
# it starts are where the launcher says, and the manual pages are there.
#   cmake -DBUILD_DIR=<build> -DSCRATCH=<dir> -DAPP_ID=<id> -DPREFIX=<prefix>
#         -DPROGRAM=<installed path of the program> -P check_install_tree.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${SCRATCH}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
set(root "${SCRATCH}${PREFIX}")

execute_process(COMMAND appstreamcli validate-tree --no-net --strict "${root}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("appstreamcli validate-tree:\n${out}")
endif()

set(desktop "${root}/share/applications/${APP_ID}.desktop")
if(NOT EXISTS "${desktop}")
  message(FATAL_ERROR "no launcher at ${desktop}")
endif()
execute_process(COMMAND desktop-file-validate "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate on the installed launcher:\n${out}")
endif()

file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT icon STREQUAL APP_ID)
  fail("the launcher's icon is '${icon}', not the application's id ${APP_ID}")
endif()
set(svg "${root}/share/icons/hicolor/scalable/apps/${icon}.svg")
if(NOT EXISTS "${svg}")
  fail("no scalable icon ${svg}")
endif()
foreach(size IN ITEMS 48 256)
  set(png "${root}/share/icons/hicolor/${size}x${size}/apps/${icon}.png")
  if(NOT EXISTS "${png}")
    fail("no ${size}x${size} icon ${png}")
    continue()
  endif()
  # A PNG starts with its 8-byte signature and the IHDR chunk: width and height, 4 bytes each,
  # big-endian, at offset 16.
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    fail("${png} is not a PNG file")
  elseif(NOT width EQUAL size OR NOT height EQUAL size)
    fail("${png} is ${width}x${height}, installed as ${size}x${size}")
  endif()
endforeach()

# Exec names the launch script by its installed path; the script names the program the same way.
file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" launcher "${exec_line}")
if(NOT IS_ABSOLUTE "${launcher}" OR NOT EXISTS "${SCRATCH}${launcher}")
  fail("the launcher's command '${launcher}' is not installed")
else()
  execute_process(COMMAND test -x "${SCRATCH}${launcher}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("the launch script ${launcher} is not executable")
  endif()
  file(STRINGS "${SCRATCH}${launcher}" exec_program REGEX "^exec ")
  string(REGEX REPLACE "^exec '([^']*)'.*" "\\1" program "${exec_program}")
  if(NOT program STREQUAL PROGRAM)
    fail("the launch script starts '${program}', not ${PROGRAM}")
  elseif(NOT EXISTS "${SCRATCH}${program}")
    fail("the program ${program} that the launch script starts is not installed")
  endif()
endif()

foreach(page IN ITEMS man/man6/fifteen.6.gz man/ru/man6/fifteen.6.gz)
  if(NOT EXISTS "${root}/share/${page}")
    fail("no manual page ${root}/share/${page}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "installed tree under ${root} is complete")
