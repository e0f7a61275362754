# Who and where the game is: read before any folder, so that the windows, the help, the metadata
# and the package all name the same launcher id and addresses. Packagers set them at configure
# time (-DFIFTEEN_HOMEPAGE_URL=...). The addresses are empty by default: a build that was given
# none names none, rather than sending players to a page that is not the game's.

# Build folders configured before the addresses were left empty still hold the old placeholders.
foreach(placeholder IN ITEMS "FIFTEEN_HOMEPAGE_URL=https://example.org/fifteen"
                             "FIFTEEN_BUGTRACKER_URL=https://example.org/fifteen/issues")
  string(REPLACE "=" ";" placeholder "${placeholder}")
  list(GET placeholder 0 var)
  list(GET placeholder 1 value)
  if("$CACHE{${var}}" STREQUAL value)
    unset(${var} CACHE)
  endif()
endforeach()
unset(FIFTEEN_SCREENSHOT_URL CACHE)

# One name for the launcher, the metadata and the icons, so that desktops tie them together.
set(FIFTEEN_APP_ID "org.example.fifteen" CACHE STRING "Reverse-DNS id of the game's launcher, metadata and icons")
set(FIFTEEN_HOMEPAGE_URL ""
    CACHE STRING "The project's home page, named by the help, the metadata, the package and the copyright file (none if empty)")
set(FIFTEEN_BUGTRACKER_URL "" CACHE STRING "Where players report faults, named by the metadata (none if empty)")
set(FIFTEEN_SCREENSHOTS_URL ""
    CACHE STRING "Published address of the folder docs/screenshots/, for the metadata's screenshots (none if empty)")
set(FIFTEEN_MAINTAINER "Fifteen maintainers <fifteen@example.org>"
    CACHE STRING "Maintainer of the Debian package and signer of its changelog: name <e-mail>")

# The addresses go into HTML, XML and Debian's control fields as they are, so only a plain web
# address is taken.
foreach(var IN ITEMS FIFTEEN_HOMEPAGE_URL FIFTEEN_BUGTRACKER_URL FIFTEEN_SCREENSHOTS_URL)
  if(NOT "${${var}}" STREQUAL "" AND NOT "${${var}}" MATCHES "^https?://[^] \t\r\n\"'<>&\\[]+$")
    message(FATAL_ERROR "${var} is not a plain http(s) address: '${${var}}'")
  endif()
endforeach()
string(REGEX REPLACE "/+$" "" fifteen_screenshots "${FIFTEEN_SCREENSHOTS_URL}")

# The text between <!--home--> and <!--/home--> in a page: kept, with @HOME@ filled in, when the
# build was given a home page; left out with its markers when not.
function(fifteen_home_page_block text out)
  string(FIND "${text}" "<!--home-->" begin)
  string(FIND "${text}" "<!--/home-->\n" end)
  if(begin EQUAL -1 OR end LESS begin)
    set(${out} "${text}" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${begin} before)
  math(EXPR inner_begin "${begin} + 12")  # after "<!--home-->\n"
  math(EXPR inner_length "${end} - ${inner_begin}")
  string(SUBSTRING "${text}" ${inner_begin} ${inner_length} inner)
  math(EXPR after_begin "${end} + 13")
  string(SUBSTRING "${text}" ${after_begin} -1 after)
  if(FIFTEEN_HOMEPAGE_URL STREQUAL "")
    set(inner "")
  else()
    string(REPLACE "@HOME@" "${FIFTEEN_HOMEPAGE_URL}" inner "${inner}")
  endif()
  set(${out} "${before}${inner}${after}" PARENT_SCOPE)
endfunction()

# The metadata's addresses and screenshots, each only when given. The screenshots are the
# pictures at twice the scale, large enough for a software centre's big view; their sizes are
# read from the files, so retaken pictures keep the metadata true.
function(fifteen_png_size file out_width out_height)
  file(READ "${file}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width)
  string(SUBSTRING "${header}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out_width} ${width} PARENT_SCOPE)
  set(${out_height} ${height} PARENT_SCOPE)
endfunction()

set(FIFTEEN_METAINFO_URLS "")
if(NOT FIFTEEN_HOMEPAGE_URL STREQUAL "")
  string(APPEND FIFTEEN_METAINFO_URLS "\n  <url type=\"homepage\">${FIFTEEN_HOMEPAGE_URL}</url>")
endif()
if(NOT FIFTEEN_BUGTRACKER_URL STREQUAL "")
  string(APPEND FIFTEEN_METAINFO_URLS "\n  <url type=\"bugtracker\">${FIFTEEN_BUGTRACKER_URL}</url>")
endif()
set(FIFTEEN_METAINFO_SCREENSHOTS "")
if(NOT fifteen_screenshots STREQUAL "")
  string(APPEND FIFTEEN_METAINFO_SCREENSHOTS "\n  <screenshots>")
  # picture | kind | caption | caption in Russian
  foreach(shot IN ITEMS
      "form1_timed_2x.png|default|The board in a timed game|Игра на время"
      "form4_timed_2x.png||Choosing the time limit|Выбор времени игры")
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 picture)
    list(GET shot 1 kind)
    list(GET shot 2 caption)
    list(GET shot 3 caption_ru)
    set(picture_file "${PROJECT_SOURCE_DIR}/docs/screenshots/${picture}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${picture_file}")
    fifteen_png_size("${picture_file}" width height)
    if(kind)
      set(kind " type=\"${kind}\"")
    endif()
    string(APPEND FIFTEEN_METAINFO_SCREENSHOTS
      "\n    <screenshot${kind}>"
      "\n      <caption>${caption}</caption>"
      "\n      <caption xml:lang=\"ru\">${caption_ru}</caption>"
      "\n      <image type=\"source\" width=\"${width}\" height=\"${height}\">${fifteen_screenshots}/${picture}</image>"
      "\n    </screenshot>")
  endforeach()
  string(APPEND FIFTEEN_METAINFO_SCREENSHOTS "\n  </screenshots>")
endif()
# The copyright file's Source field is optional in Debian's format.
set(FIFTEEN_COPYRIGHT_SOURCE "")
if(NOT FIFTEEN_HOMEPAGE_URL STREQUAL "")
  set(FIFTEEN_COPYRIGHT_SOURCE "\nSource: ${FIFTEEN_HOMEPAGE_URL}")
endif()
