/*
 * Runs shell lines through popen, gathering standard output to its end before taking the exit
 * status; the keysmithctl variant only builds such a line.
 */
#include "support/run_command.h"
#include "test_paths.h"

#include <sys/wait.h>

#include <cstdio>

namespace keysmith::test {

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

CommandRun RunKeysmithctl(const std::string& args, const std::string& prefix) {
  // `prefix` and `args` go in unquoted, so callers quote values with spaces themselves.
  return RunCommand("KEYSMITH_NO_HIDRAW=1 " + prefix + " '" + std::string(KEYSMITH_BINARY_DIR) +
                    "/keysmithctl' " + args);
}

}  // namespace keysmith::test
