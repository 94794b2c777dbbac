// keysmithctl profile: show or change the keyboard's active on-board profile.
#include <cstdio>

#include "app/frame/single_instance.h"
#include "app/link/active_profile.h"
#include "cli/command.h"
#include "cli/link_trouble.h"
#include "cli/session.h"
#include "device/keyboard_link.h"
#include "platform/instance_socket.h"

namespace keysmith::cli {
namespace {

// Checks the argument before connecting, switches the profile if one was asked for, and then reads
// the active profile in either case. What is printed is therefore what the keyboard reports, not
// what was requested.
int Run(Context& ctx) {
  if (ctx.args.size() > 1) return Fail(kExitUsage, "profile: at most one argument");
  // A negative value stands for "no change asked for", as 0 is a real profile.
  int wanted = -1;
  if (ctx.args.size() == 1) {
    const std::string& a = ctx.args[0];
    if (a.size() != 1 || a[0] < '0' || a[0] > '2')
      return Fail(kExitUsage, "profile: N is 0, 1 or 2");
    wanted = a[0] - '0';
  }
  Session session(ctx);
  if (int rc = session.Connect(); rc != kExitOk) return rc;
  const device::ExchangeWatch watch;
  if (wanted >= 0) {
    app::SetActiveProfile(session.state(), wanted);
    // Success is judged by reading the profile back. The running program is told only after this
    // check, so it does not hear of a switch that did not happen.
    if (app::GetActiveProfile(session.state()) != wanted)
      return LinkFailed(watch, "the keyboard did not switch profiles");
    // A running keysmith shows the profile the keyboard now uses (nothing when none runs).
    app::SingleInstance(session.state(), platform::UserRuntimeDirectory()).Deliver("PROFILE");
  }
  const int active = app::GetActiveProfile(session.state());
  // A negative answer means that the read failed, so it must not be printed as a profile.
  if (active < 0) return LinkFailed(watch, "the keyboard's active profile cannot be read");
  if (ctx.options.json) std::printf("{\"activeProfile\": %d}\n", active);
  else std::printf("active profile: %d\n", active);
  return kExitOk;
}

Registration reg{Command{
    "profile", "[N]", "show the active on-board profile, or make N (0-2) active",
    "Without N prints the keyboard's active profile; with N makes it active.\n"
    "Exit codes: 0 done, 2 no keyboard, 3 the keyboard did not answer, 64 bad usage.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
