# Where `cmake --install` puts the game: the program, its desktop launcher, AppStream metadata,
# icons and manual pages, each in its usual place under the prefix. Paths written into the
# launcher are fixed now, at configure time, so choose the prefix here (-DCMAKE_INSTALL_PREFIX),
# not later with `cmake --install --prefix`.
include(GNUInstallDirs)

# A game's program goes to the games directory under the prefix (/usr/games for a Debian
# package); GNUInstallDirs has no such directory, so it is set here.
set(FIFTEEN_INSTALL_GAMESDIR "games" CACHE PATH "Where the program goes, relative to the prefix")
if(IS_ABSOLUTE "${FIFTEEN_INSTALL_GAMESDIR}")
  set(fifteen_full_gamesdir "${FIFTEEN_INSTALL_GAMESDIR}")
else()
  set(fifteen_full_gamesdir "${CMAKE_INSTALL_PREFIX}/${FIFTEEN_INSTALL_GAMESDIR}")
endif()
set(FIFTEEN_PROGRAM "${fifteen_full_gamesdir}/fifteen")
set(FIFTEEN_LAUNCHER "${CMAKE_INSTALL_FULL_LIBEXECDIR}/fifteen/fifteen-in-home")

set(fifteen_data_out "${CMAKE_BINARY_DIR}/data")
configure_file(data/fifteen.desktop.in "${fifteen_data_out}/${FIFTEEN_APP_ID}.desktop" @ONLY)
configure_file(data/fifteen-in-home.in "${fifteen_data_out}/fifteen-in-home" @ONLY)

# The metadata's releases and the package's changelog are both made from NEWS, at build time, so
# that an edit of NEWS reaches both. The metadata's other fields are filled in now; its releases
# are left for that step.
set(FIFTEEN_RELEASES "@FIFTEEN_RELEASES@")
configure_file(data/fifteen.metainfo.xml.in "${fifteen_data_out}/metainfo.xml.in" @ONLY)
set(fifteen_metainfo "${fifteen_data_out}/${FIFTEEN_APP_ID}.metainfo.xml")
set(fifteen_changelog "${fifteen_data_out}/changelog.gz")
add_custom_command(OUTPUT "${fifteen_metainfo}" "${fifteen_changelog}"
  COMMAND "${CMAKE_COMMAND}" "-DNEWS=${PROJECT_SOURCE_DIR}/NEWS" "-DPACKAGE=${PROJECT_NAME}"
          "-DMAINTAINER=${FIFTEEN_MAINTAINER}" "-DCHANGELOG=${fifteen_changelog}"
          "-DMETAINFO_IN=${fifteen_data_out}/metainfo.xml.in" "-DMETAINFO=${fifteen_metainfo}"
          -P "${PROJECT_SOURCE_DIR}/cmake/release_notes.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/NEWS" "${PROJECT_SOURCE_DIR}/cmake/release_notes.cmake"
          "${fifteen_data_out}/metainfo.xml.in"
  COMMENT "Making the changelog and the metadata's releases from NEWS"
  VERBATIM)
add_custom_target(fifteen_release_notes ALL DEPENDS "${fifteen_metainfo}" "${fifteen_changelog}")

# Debian's machine-readable copyright file, its copyright line and licence text taken from
# LICENSE. In that form a licence's text is indented by one blank and its empty lines are " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" fifteen_license)
if(NOT fifteen_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\" before its text")
endif()
set(FIFTEEN_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" FIFTEEN_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " FIFTEEN_LICENSE_TEXT " ${FIFTEEN_LICENSE_TEXT}")
configure_file(data/copyright.in "${fifteen_data_out}/copyright" @ONLY)

# Debian ships manual pages compressed; gzip -n leaves out the time stamp, so that the same page
# gives the same package.
set(fifteen_man_pages "")
foreach(page IN ITEMS fifteen.6 fifteen.ru.6)
  set(gz "${fifteen_data_out}/${page}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh "${CMAKE_CURRENT_SOURCE_DIR}/data/${page}" "${gz}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/data/${page}"
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND fifteen_man_pages "${gz}")
endforeach()
add_custom_target(fifteen_man_pages ALL DEPENDS ${fifteen_man_pages})

if(TARGET fifteen)
  install(TARGETS fifteen RUNTIME DESTINATION "${FIFTEEN_INSTALL_GAMESDIR}")
  # A stripped install (the package's) also drops the compiler's notes in .comment, as Debian's
  # own packages do.
  if(IS_ABSOLUTE "${FIFTEEN_INSTALL_GAMESDIR}")
    set(fifteen_installed "\$ENV{DESTDIR}${FIFTEEN_INSTALL_GAMESDIR}/fifteen")
  else()
    set(fifteen_installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${FIFTEEN_INSTALL_GAMESDIR}/fifteen")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"${fifteen_installed}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(PROGRAMS "${fifteen_data_out}/fifteen-in-home" DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/fifteen")
install(FILES "${fifteen_data_out}/${FIFTEEN_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${fifteen_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES data/icons/fifteen.svg RENAME "${FIFTEEN_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN ITEMS 48 256)
  install(FILES "data/icons/fifteen-${size}.png" RENAME "${FIFTEEN_APP_ID}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${fifteen_data_out}/fifteen.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${fifteen_data_out}/fifteen.ru.6.gz" RENAME fifteen.6.gz DESTINATION "${CMAKE_INSTALL_MANDIR}/ru/man6")
install(FILES "${fifteen_data_out}/copyright" "${fifteen_changelog}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# lintian's notes on what it cannot see: for the Debian package, installed under /usr.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES data/lintian-overrides RENAME fifteen DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides")
endif()

# The launcher names the program by the configured prefix: an install elsewhere would leave it
# pointing at nothing.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(WARNING \"Installing to \${CMAKE_INSTALL_PREFIX}, but the launcher starts \"
                    \"${FIFTEEN_PROGRAM}; configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}\")
  endif()")
