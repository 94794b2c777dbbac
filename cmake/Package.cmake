# The Debian package, made by scripts/package.sh (`cpack -G DEB` in a build tree configured with
# CMAKE_INSTALL_PREFIX=/usr and KEYSMITH_DEBIAN_DOCS=ON). Its dependencies come from
# dpkg-shlibdeps over the installed programs.

option(KEYSMITH_DEBIAN_DOCS "Install the Debian copyright and changelog files" OFF)
set(KEYSMITH_MAINTAINER "Keysmith maintainers <maintainers@users.noreply.c-seed-843ea7c9.example>"
  CACHE STRING "Maintainer field of the Debian package")

if(KEYSMITH_DEBIAN_DOCS)
  set(doc ${PROJECT_BINARY_DIR}/packaging/doc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${doc}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${doc}/changelog
    DEPENDS ${doc}/changelog VERBATIM)
  add_custom_target(keysmith_debian_docs ALL DEPENDS ${doc}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${doc}/changelog.gz
    DESTINATION share/doc/keysmith)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keysmith)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KEYSMITH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the NOVA ARC K7 keyboard")
# CPack puts the summary first and indents these lines; the empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Keysmith remaps the keys of the NOVA ARC K7 gaming keyboard in each of its
three on-board profiles, records and edits the macros the keyboard plays by
itself, sets its lighting effects and per-key colours, switches the active
profile and the report rate, and backs a key configuration up to a file.

The package holds the command-line tool keysmithctl, the desktop program
keysmith when it is built, and a udev rule that gives the user at the seat
access to the keyboard's configuration interface but not to its keystrokes.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed as into / with DESTDIR, so the autostart entry's /etc path is kept.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
if(TARGET keysmith_desktop)
  # Files in /etc are the administrator's: dpkg keeps their edits and removes them on purge.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles
    "/etc/xdg/autostart/${KEYSMITH_APP_ID}.desktop\n")
endif()
include(CPack)
