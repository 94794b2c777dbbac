# The one version number is project(VERSION) in the top-level CMakeLists.txt. Everything that
# shows a version (keysmithctl/keysmith --version, man pages, AppStream release, .deb) takes it
# from there.
# The date of the release PROJECT_VERSION names (AppStream release, man page of keysmith).
set(KEYSMITH_RELEASE_DATE "2026-12-14")
# Desktop file id, icon name and AppStream component id of the desktop program.
set(KEYSMITH_APP_ID "org.keysmith.Keysmith")
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${PROJECT_BINARY_DIR}/generated/keysmith_version.h @ONLY)
