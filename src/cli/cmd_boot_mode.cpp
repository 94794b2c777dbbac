// keysmithctl boot-mode: restarts the keyboard into its firmware loader.
#include <cstdio>

#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/session.h"
#include "device/device_commands.h"

namespace keysmith::cli {
namespace {

// Puts the keyboard into its firmware loader, on explicit confirmation. The options are taken out
// first and whatever remains is refused, then --yes is required, and only after that is a session
// opened, so a mistyped or unconfirmed call ends before the keyboard is contacted.
int Run(Context& ctx) {
  CommandArgs options("boot-mode", ctx.args);
  const bool yes = options.Flag("--yes");
  const auto args = options.Rest();
  if (!args) return kExitUsage;
  if (!args->empty()) return Fail(kExitUsage, "boot-mode: unexpected argument '" + args->front() + "'");
  if (!yes)
    return Fail(kExitUsage, "boot-mode stops the keyboard working as a keyboard until new "
                            "firmware is loaded; give --yes to go ahead");
  Session session(ctx);
  if (int rc = session.Connect(); rc != kExitOk) return rc;
  // Success rests on this result alone. Nothing afterwards waits for the keyboard or talks to it
  // again.
  if (device::EnterBootMode() != device::DeviceResult::ok)
    return Fail(kExitNoAnswer, "the request could not be sent");
  std::printf("the keyboard is restarting into its firmware loader\n");
  return kExitOk;
}

Registration reg{Command{
    "boot-mode", "--yes", "restart the keyboard into its firmware loader",
    "Sends the boot-mode request. The keyboard then no longer types until a firmware update\n"
    "program loads new firmware, so --yes is required.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
