#include "platform/version.h"

// Generated into the build tree, so only this file is rebuilt when the version changes.
#include "keysmith_version.h"

namespace keysmith::platform {

std::string_view ProgramVersion() { return KEYSMITH_VERSION; }

std::string_view DesktopAppId() { return KEYSMITH_APP_ID; }

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += ProgramVersion();
  return line;
}

}  // namespace keysmith::platform
