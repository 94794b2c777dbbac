#pragma once
// keysmithctl's command registry. Each command lives in its own cmd_*.cpp and registers itself
// with a static Registration, so adding a command touches no shared file.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keysmith::cli {

// Documented exit codes of keysmithctl.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,      // the command failed (message on stderr)
  kExitNoKeyboard = 2,   // no keyboard found
  kExitNoAnswer = 3,     // the keyboard did not answer
  kExitUsage = 64,       // bad command line
  kExitDataError = 65,   // a file given to the command has errors (listed on stderr)
};

struct GlobalOptions {
  bool json = false;
  bool simulate = false;                  // --simulate given
  std::optional<std::string> stateFile;   // --simulate=STATE_FILE
};

struct Context {
  GlobalOptions options;
  std::vector<std::string> args;  // the command's own arguments (global options removed)
  bool stdoutIsTerminal = false;
};

struct Command {
  std::string name;
  std::string synopsis;  // one line: arguments
  std::string summary;   // one line: what it does
  std::string help;      // longer text for `keysmithctl help NAME` / `NAME --help`
  std::function<int(Context&)> run;
};

void RegisterCommand(Command command);
const std::vector<Command>& Commands();

struct Registration {
  explicit Registration(Command command) { RegisterCommand(std::move(command)); }
};

// Prints "keysmithctl: <message>" on stderr and returns `code`.
int Fail(int code, const std::string& message);

// Starts the emulated keyboard when --simulate was given, so that its interfaces show up in
// enumeration beside the real ones. Returns false (with a message printed) when it cannot start.
bool SetUpSimulation(const GlobalOptions& options);
// Ends the emulated keyboard (its state file holds every change already). False (message printed)
// when an exchange failed on the state file.
bool TearDownSimulation();

}  // namespace keysmith::cli
