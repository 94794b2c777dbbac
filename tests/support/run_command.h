#pragma once
// Runs a program the way a user's shell would, for the tests of keysmithctl as a whole program.

#include <string>

namespace keysmith::test {

struct CommandRun {
  int exitCode = -1;  // -1 when it could not be started or did not exit normally
  std::string out;    // standard output
};

// `command` is a shell command line; its standard error is discarded.
CommandRun RunCommand(const std::string& command);

// keysmithctl from the build tree with real HID devices left alone; `prefix` may set more
// environment variables ("NAME='value' ...").
CommandRun RunKeysmithctl(const std::string& args, const std::string& prefix = {});

}  // namespace keysmith::test
