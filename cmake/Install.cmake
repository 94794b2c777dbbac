# What `cmake --install` puts into the prefix (and DESTDIR), and the Debian package (CPack).
# The programs find their data relative to themselves (src/platform/paths.h): <prefix>/bin/ and
# <prefix>/share/keysmith/, so those two folders are fixed here and not taken from GNUInstallDirs.

option(KEYSMITH_MANPAGES "Generate the keysmithctl man page from its --help with help2man" ON)

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(gen ${PROJECT_BINARY_DIR}/packaging)

# Shipped data: Skins (the generated skin images are installed by tools/skingen into the same
# folder), language files, Help.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/keysmith)
# The GNOME Shell extension that reports the window in front is installed where the shell finds
# it; the user enables it (gnome-extensions enable keysmith-focus@keysmith).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/integration/gnome-shell/keysmith-focus@keysmith
        DESTINATION share/gnome-shell/extensions)

install(FILES ${pkg}/70-keysmith.rules DESTINATION lib/udev/rules.d)
install(FILES ${pkg}/keysmithctl.bash DESTINATION share/bash-completion/completions
  RENAME keysmithctl)

# Man pages, compressed as Debian wants them (gzip -n: no name or time stamp, so reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KEYSMITH_MAN_PAGES)
# `source` lies in ${gen}; its .gz is written beside it.
function(keysmith_gzip_man source)
  add_custom_command(OUTPUT ${source}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${source}
    DEPENDS ${source} VERBATIM)
  set(KEYSMITH_MAN_PAGES ${KEYSMITH_MAN_PAGES} ${source}.gz PARENT_SCOPE)
endfunction()

if(KEYSMITH_MANPAGES AND TARGET keysmithctl)
  find_program(HELP2MAN_PROGRAM help2man)
  if(NOT HELP2MAN_PROGRAM)
    message(FATAL_ERROR "help2man not found (scripts/deps.sh installs it); or configure with "
      "-DKEYSMITH_MANPAGES=OFF")
  endif()
  # Made from the program's own help: every command with its options (packaging/man/).
  add_custom_command(OUTPUT ${gen}/keysmithctl.1
    COMMAND ${CMAKE_COMMAND} -DKEYSMITHCTL=$<TARGET_FILE:keysmithctl>
      -DOUTPUT=${gen}/keysmithctl-commands.h2m -P ${pkg}/man/CommandSections.cmake
    COMMAND ${CMAKE_COMMAND} -E env KEYSMITH_NO_HIDRAW=1 ${HELP2MAN_PROGRAM} --no-info
      --section=1 --include=${pkg}/man/keysmithctl.h2m --include=${gen}/keysmithctl-commands.h2m
      --output=${gen}/keysmithctl.1 $<TARGET_FILE:keysmithctl>
    DEPENDS keysmithctl ${pkg}/man/CommandSections.cmake ${pkg}/man/keysmithctl.h2m
    COMMENT "Generating the keysmithctl man page from its help" VERBATIM)
  keysmith_gzip_man(${gen}/keysmithctl.1)
endif()

# The desktop program's integration files are made in every build tree (scripts/check-install.sh
# validates them) and installed only with the program itself.
configure_file(${pkg}/man/keysmith.1.in ${gen}/keysmith.1 @ONLY)
configure_file(${pkg}/desktop/keysmith.desktop.in ${gen}/${KEYSMITH_APP_ID}.desktop @ONLY)
configure_file(${pkg}/desktop/keysmith-autostart.desktop.in
  ${gen}/autostart/${KEYSMITH_APP_ID}.desktop @ONLY)
configure_file(${pkg}/desktop/keysmith.metainfo.xml.in ${gen}/${KEYSMITH_APP_ID}.metainfo.xml @ONLY)
if(TARGET keysmith_desktop)
  keysmith_gzip_man(${gen}/keysmith.1)
  install(FILES ${gen}/${KEYSMITH_APP_ID}.desktop DESTINATION share/applications)
  # The autostart entry belongs in /etc for a /usr install (as GNUInstallDirs has it), else inside
  # the prefix. Decided when installing, so `cmake --install --prefix` gets it right too.
  install(CODE "
    set(autostart \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(autostart /etc/xdg/autostart)
    endif()
    # file(INSTALL) puts DESTDIR in front of an absolute destination itself.
    file(INSTALL DESTINATION \"\${autostart}\" TYPE FILE
      FILES \"${gen}/autostart/${KEYSMITH_APP_ID}.desktop\")")
  install(FILES ${gen}/${KEYSMITH_APP_ID}.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${pkg}/desktop/keysmith.svg DESTINATION share/icons/hicolor/scalable/apps
    RENAME ${KEYSMITH_APP_ID}.svg)
endif()

if(KEYSMITH_MAN_PAGES)
  add_custom_target(keysmith_man ALL DEPENDS ${KEYSMITH_MAN_PAGES})
  install(FILES ${KEYSMITH_MAN_PAGES} DESTINATION share/man/man1)
endif()

if(PROJECT_IS_TOP_LEVEL)
  include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
endif()
