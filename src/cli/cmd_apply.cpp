// keysmithctl apply: writes pending key functions and macros to the keyboard.
#include "cli/command.h"
#include "cli/session.h"

namespace keysmith::cli {
namespace {

int Run(Context& ctx) {
  if (!ctx.args.empty()) return Fail(kExitUsage, "apply: no arguments expected");
  Session session(ctx);
  if (int rc = session.ConnectAndLoad(); rc != kExitOk) return rc;
  // Pending edits may be in any profile: write all three.
  return session.Apply(true);
}

Registration reg{Command{
    "apply", "", "write pending key assignments and macros to the keyboard",
    "Writes what earlier commands stored with --no-apply: the macro image and the key tables of\n"
    "all three profiles (pending edits may be in any of them), in one bracketed transfer.\n"
    "Exit codes: 0 applied or nothing pending, 1 the macros do not fit, 2 no keyboard,\n"
    "3 the keyboard did not accept it (the change stays pending).",
    Run}};

}  // namespace
}  // namespace keysmith::cli
