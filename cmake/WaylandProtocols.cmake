# The Wayland protocols the desktop program speaks itself, outside Qt (ui/wayland_frames.cpp asks
# the compositor about window frames before Qt starts). wayland-scanner makes the glue from the
# protocol descriptions that Debian's wayland-protocols installs; the interface tables are C.
enable_language(C)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(KEYSMITH_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(KEYSMITH_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT KEYSMITH_WAYLAND_PROTOCOLS_DIR OR NOT KEYSMITH_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-protocols and wayland-scanner (libwayland-dev) are needed")
endif()

set(KEYSMITH_WAYLAND_GLUE_DIR ${PROJECT_BINARY_DIR}/generated/wayland)
set(_glue_sources)
foreach(protocol stable/xdg-shell/xdg-shell unstable/xdg-decoration/xdg-decoration-unstable-v1)
  get_filename_component(name ${protocol} NAME)
  set(xml ${KEYSMITH_WAYLAND_PROTOCOLS_DIR}/${protocol}.xml)
  set(out ${KEYSMITH_WAYLAND_GLUE_DIR}/${name})
  # Server headers are for the tests' fake compositor; the interface tables serve both sides.
  add_custom_command(
    OUTPUT ${out}-protocol.c ${out}-client-protocol.h ${out}-server-protocol.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KEYSMITH_WAYLAND_GLUE_DIR}
    COMMAND ${KEYSMITH_WAYLAND_SCANNER} private-code ${xml} ${out}-protocol.c
    COMMAND ${KEYSMITH_WAYLAND_SCANNER} client-header ${xml} ${out}-client-protocol.h
    COMMAND ${KEYSMITH_WAYLAND_SCANNER} server-header ${xml} ${out}-server-protocol.h
    DEPENDS ${xml}
    COMMENT "Generating the Wayland glue for ${name}")
  list(APPEND _glue_sources ${out}-protocol.c ${out}-client-protocol.h ${out}-server-protocol.h)
endforeach()
add_library(keysmith_wayland_glue STATIC ${_glue_sources})
target_include_directories(keysmith_wayland_glue PUBLIC ${KEYSMITH_WAYLAND_GLUE_DIR})
target_link_libraries(keysmith_wayland_glue PUBLIC PkgConfig::WAYLAND_CLIENT)
