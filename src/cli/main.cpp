// keysmithctl: the command-line front end of Keysmith.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "platform/version.h"

namespace keysmith::cli {
namespace {

// The list is created on first use, so a command registered before main starts still finds it
// constructed.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: keysmithctl [--json] [--simulate[=STATE_FILE]] COMMAND [ARGS...]\n"
               "       keysmithctl --help | --version\n\n"
               "Global options:\n"
               "  --json                   print data as JSON\n"
               "  --simulate[=STATE_FILE]  use an emulated keyboard (its memory kept in STATE_FILE)\n"
               "  -h, --help               show this help, or a command's help after its name\n"
               "  --version                show the version and exit\n\n"
               "Commands:\n");
  // Sorts a copy, which leaves the registry in registration order and pointers into it valid.
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const auto& c : commands) std::fprintf(out, "  %-20s %s\n", c.name.c_str(), c.summary.c_str());
  std::fprintf(out,
               "\nRun 'keysmithctl COMMAND --help' for a command's options.\n"
               "Exit codes: 0 success, 1 failure, 2 no keyboard, 3 keyboard does not answer, "
               "64 bad usage.\n");
}

// The result points into the registry's vector: registering another command afterwards may move
// the elements and leave it dangling.
const Command* Find(std::string_view name) {
  for (const auto& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

void PrintCommandHelp(const Command& c) {
  std::printf("usage: keysmithctl %s %s\n\n%s\n", c.name.c_str(), c.synopsis.c_str(),
              c.summary.c_str());
  if (!c.help.empty()) std::printf("\n%s\n", c.help.c_str());
}

}  // namespace

void RegisterCommand(Command command) { Registry().push_back(std::move(command)); }
const std::vector<Command>& Commands() { return Registry(); }

// Returns the code it was given, so a caller can print the message and return in one statement.
int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "keysmithctl: %s\n", message.c_str());
  return code;
}

}  // namespace keysmith::cli

int main(int argc, char** argv) {
  using namespace keysmith::cli;
  Context ctx;
  ctx.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  const Command* command = nullptr;
  bool wantHelp = false;
  // Global options are recognised before and after the command name and never reach the command's
  // own arguments. The first other word names the command, and what follows is collected for it.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--json") {
      ctx.options.json = true;
    } else if (arg == "--simulate") {
      ctx.options.simulate = true;
    } else if (arg.rfind("--simulate=", 0) == 0) {
      ctx.options.simulate = true;
      // "--simulate=" with nothing after it stores an empty path, which SetUpSimulation treats
      // like no state file.
      ctx.options.stateFile = arg.substr(std::strlen("--simulate="));
    } else if (arg == "--help" || arg == "-h") {
      // Only noted here, as the command may still follow: "--help NAME" and "NAME --help" both
      // show that command's help.
      wantHelp = true;
    } else if (arg == "--version" && !command) {
      std::printf("%s\n", keysmith::platform::VersionLine("keysmithctl").c_str());
      return kExitOk;
    } else if (!command) {
      // "help" counts as a word of its own only before the command; after it, it is an ordinary
      // argument.
      if (arg == "help") {
        wantHelp = true;
        continue;
      }
      command = Find(arg);
      if (!command) {
        Fail(kExitUsage, "unknown command '" + arg + "'");
        PrintUsage(stderr);
        return kExitUsage;
      }
    } else {
      ctx.args.push_back(arg);
    }
  }
  if (!command) {
    // Usage that was asked for goes to stdout with success; a missing command sends it to stderr
    // as bad usage.
    PrintUsage(wantHelp ? stdout : stderr);
    return wantHelp ? kExitOk : kExitUsage;
  }
  // Help returns before the simulation is set up, so it touches neither keyboard nor state file.
  if (wantHelp) {
    PrintCommandHelp(*command);
    return kExitOk;
  }
  if (ctx.options.simulate && !SetUpSimulation(ctx.options)) return kExitFailure;
  int rc = command->run(ctx);
  // The teardown stands before the test of rc so that it also runs after a failed command. Its own
  // failure replaces only a success: a command that returned kExitNoAnswer keeps that code.
  if (ctx.options.simulate && !TearDownSimulation() && rc == kExitOk) rc = kExitFailure;
  return rc;
}
