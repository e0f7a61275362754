# Who and where the game is: read before any folder, so that the windows, the help, the metadata
# and the package all name the same launcher id and addresses. Packagers set them at configure
# time (-DFIFTEEN_HOMEPAGE_URL=...).

# One name for the launcher, the metadata and the icons, so that desktops tie them together.
set(FIFTEEN_APP_ID "org.example.fifteen" CACHE STRING "Reverse-DNS id of the game's launcher, metadata and icons")
set(FIFTEEN_SCREENSHOT_URL "https://example.org/fifteen/docs/screenshots/form1.png"
    CACHE STRING "Published address of docs/screenshots/form1.png, shown by software centres")
set(FIFTEEN_HOMEPAGE_URL "https://example.org/fifteen"
    CACHE STRING "The project's home page, named by the metadata, the package and the copyright file")
set(FIFTEEN_BUGTRACKER_URL "https://example.org/fifteen/issues"
    CACHE STRING "Where players report faults, named by the metadata")
set(FIFTEEN_MAINTAINER "Fifteen maintainers <fifteen@example.org>"
    CACHE STRING "Maintainer of the Debian package and signer of its changelog: name <e-mail>")
