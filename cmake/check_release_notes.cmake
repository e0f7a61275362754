# The release notes agree everywhere: the newest release in NEWS is the project's version (and
# the manual pages say so), and the package's changelog and the metadata carry every release of
# NEWS, newest first, each with as many items as NEWS gives it. NEWS is read here on its own
# terms, by its release and item lines, not by the code that makes the two.
#   cmake -DNEWS=<NEWS> -DVERSION=<project version> -DCHANGELOG=<changelog.gz>
#         -DMETAINFO=<metainfo.xml> -DMANUAL_PAGES=<page|page> -P check_release_notes.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

# "V:N" for each release: its version and the number of its items, newest first.
function(count_items lines release_regex item_regex out)
  set(result "")
  set(version "")
  set(items 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "${release_regex}")
      if(NOT version STREQUAL "")
        list(APPEND result "${version}:${items}")
      endif()
      set(version "${CMAKE_MATCH_1}")
      set(items 0)
    elseif(line MATCHES "${item_regex}")
      math(EXPR items "${items} + 1")
    endif()
  endforeach()
  if(NOT version STREQUAL "")
    list(APPEND result "${version}:${items}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(STRINGS "${NEWS}" news_lines REGEX "^(Version |- )" ENCODING UTF-8)
count_items("${news_lines}" "^Version ([^,]+), " "^- " news)
list(LENGTH news releases)
if(releases EQUAL 0)
  message(FATAL_ERROR "${NEWS} has no release")
endif()
list(GET news 0 top)
string(REGEX REPLACE ":.*" "" top "${top}")
if(NOT top STREQUAL VERSION)
  fail("the newest release in NEWS is ${top}, the project's version is ${VERSION}")
endif()

string(REPLACE "|" ";" pages "${MANUAL_PAGES}")
foreach(page IN LISTS pages)
  file(STRINGS "${page}" th REGEX "^\\.TH ")
  if(NOT th MATCHES " \"fifteen ${VERSION}\" ")
    fail("${page} names another version: ${th}")
  endif()
endforeach()

execute_process(COMMAND gzip -dc "${CHANGELOG}" OUTPUT_VARIABLE changelog RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("${CHANGELOG} does not decompress")
endif()
string(REPLACE ";" "," changelog "${changelog}")
string(REPLACE "\n" ";" changelog_lines "${changelog}")
count_items("${changelog_lines}" "^fifteen \\(([^)]+)\\) " "^  \\* " in_changelog)
if(NOT in_changelog STREQUAL news)
  fail("the changelog's releases:items are '${in_changelog}', NEWS's are '${news}'")
endif()

# The notes are in Russian, and each item says so: a software centre shows an item without a
# language as its default text.
file(STRINGS "${METAINFO}" metainfo_lines REGEX "<release |<li[ >]" ENCODING UTF-8)
count_items("${metainfo_lines}" "<release version=\"([^\"]+)\"" "<li xml:lang=\"ru\">" in_metainfo)
if(NOT in_metainfo STREQUAL news)
  fail("the metadata's releases:items are '${in_metainfo}', NEWS's are '${news}'")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
