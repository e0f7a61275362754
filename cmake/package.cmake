# The Debian package: `cpack -G DEB` in a build directory configured with
# -DCMAKE_INSTALL_PREFIX=/usr (what `make package` does) packs what cmake/install.cmake installs.
# FIFTEEN_MAINTAINER is set with the other distributor's settings in cmake/identity.cmake.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fifteen)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${FIFTEEN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding puzzle: put fifteen tiles in order on a 4x4 board")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop game of the fifteen puzzle. Shuffle the board and click a tile
next to the blank cell to slide it there, until the tiles 1 to 15 stand in
order. The game counts the moves and the tiles on their own cells. An
optional time limit of 1 to 15 minutes runs a clock, and the ten fastest
finishes enter a champions table kept in the file toppop.res.

All texts of the game are in Russian.")
# The launcher's paths and the package's paths must agree (see cmake/install.cmake).
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FIFTEEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT FIFTEEN_HOMEPAGE_URL STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FIFTEEN_HOMEPAGE_URL}")
endif()
# The libraries come from dpkg-shlibdeps; the fonts the windows are drawn in are no library, so
# they are named here: forms/fonts.cpp maps the windows' fonts to Liberation and Comfortaa, and
# DejaVu is the desktop's default face (the menus) on the machines the game is built and tested
# on; without it a bare system draws the menus in whatever font it has. qt6-translations-l10n
# holds the toolkit's own texts in Russian (the buttons of message boxes, the edit menus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-comfortaa, fonts-dejavu-core, qt6-translations-l10n")
# qt6-wayland is the platform plugin for a Wayland session without XWayland. On X the game needs
# none of it (it brings Qt Quick, QML and the network along), so it is only recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
