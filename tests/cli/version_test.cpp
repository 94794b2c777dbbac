// keysmithctl --version prints the project's one version number.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/version.h"
#include "support/run_command.h"

namespace {

using keysmith::test::RunKeysmithctl;

TEST(VersionOption, PrintsTheProjectVersionAndRunsNothingElse) {
  const std::string version(keysmith::platform::ProgramVersion());
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  for (const char* args : {"--version", "--json --version", "--version status"}) {
    const auto run = RunKeysmithctl(args);
    EXPECT_EQ(run.exitCode, 0) << args;
    EXPECT_EQ(run.out, "keysmithctl " + version + "\n") << args;
  }
  // After a command's name the option belongs to the command, which does not take it.
  EXPECT_EQ(RunKeysmithctl("status --version").exitCode, 64);
}

}  // namespace
