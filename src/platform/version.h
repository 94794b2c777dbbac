#pragma once
// The program's version, from the one version number of the project (CMake's project VERSION).
// keysmithctl and keysmith print it for --version; the package and the man pages take the same.

#include <string>
#include <string_view>

namespace keysmith::platform {

// "MAJOR.MINOR.PATCH".
std::string_view ProgramVersion();

// Desktop file id (without ".desktop"), icon name and AppStream id of the desktop program, for
// QGuiApplication::setDesktopFileName and QIcon::fromTheme.
std::string_view DesktopAppId();

// The line --version prints, "<program> <version>", the form help2man reads.
std::string VersionLine(std::string_view program);

}  // namespace keysmith::platform
