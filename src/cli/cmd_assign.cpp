// keysmithctl assign: what a key does in one profile, stored in the editing copy and applied.
#include <cstdio>

#include "app/link/active_profile.h"
#include "app/base/key_spec.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/session.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "model/key_function_table.h"
#include "model/key_button_table.h"
#include "model/macro.h"

namespace keysmith::cli {
namespace {

// KEY and FUNCTION are checked in full before the session connects, so a typing mistake is
// reported without a keyboard. The checks that need loaded data follow: the key's table position,
// the profile and the macro. StoreAssignment runs only when all have passed.
int Run(Context& ctx) {
  CommandArgs options("assign", ctx.args);
  int profile = options.Profile();
  const bool noApply = options.Flag("--no-apply");
  const auto rest = options.Rest();
  if (!rest) return kExitUsage;
  const auto& args = *rest;
  if (args.size() != 2) return Fail(kExitUsage, "assign: expected KEY FUNCTION");
  const auto slot = app::ParseKeyTarget(args[0]);
  if (!slot) return Fail(kExitUsage, "assign: " + app::UnknownKeyMessage(args[0], true));
  const auto spec = app::ParseFunctionSpec(args[1]);
  // A bad key name gets its own message: for "key:FOO" the text after the four-character prefix,
  // "FOO", is reported. Other unknown functions fall through to the general message.
  if (!spec && args[1].rfind("key:", 0) == 0)
    return Fail(kExitUsage, "assign: " + app::UnknownKeyMessage(args[1].substr(4), false));
  if (!spec) return Fail(kExitUsage, "assign: unknown function '" + args[1] + "'");
  // G9 can only hold a macro, as in the key editor.
  const bool isG9 = *slot == model::kGKeyFirstSlot + model::kGKeyCount - 1;
  // For G9 both macro:3 and default pass, while key:A ends here.
  if (isG9 && spec->type != model::AssignmentType::PlayMacro &&
      spec->type != model::AssignmentType::DefaultFunction)
    return Fail(kExitUsage, "assign: G9 can only play a macro");

  Session session(ctx);
  if (int rc = session.ConnectAndLoad(true); rc != kExitOk) return rc;
  // A record of a key the keyboard's table has no position for would be stored and never sent.
  const auto g = device::CurrentKeyTableGeometry();
  if (!model::HasTablePosition(session.state().DefaultKeyTable(), {g.keyCount, g.tableSize, g.stride},
                               *slot))
    return Fail(kExitFailure, "assign: this keyboard has no " + app::KeyTargetName(*slot) +
                                  " (its key table has no position for it); nothing was changed");
  const int active = app::GetActiveProfile(session.state());
  // A negative profile means none was given, so the active one is used. If that cannot be read it
  // is negative too, and the next test stops the command; with an explicit profile an unreadable
  // active one is no error here.
  if (profile < 0) profile = active;
  if (profile < 0) return Fail(kExitNoAnswer, "the keyboard's active profile cannot be read");
  if (spec->type == model::AssignmentType::PlayMacro) {
    // The lock covers only the macro lookup. It is released at the end of the block, or by the
    // early return, and so is not held during StoreAssignment or Commit.
    std::lock_guard edit(session.config().EditLock());
    if (!model::FindMacroPosition(session.config().Editing().macros,
                                  static_cast<uint16_t>(spec->value)))
      return Fail(kExitUsage, "assign: there is no macro " + std::to_string(spec->value) +
                                  " (see 'keysmithctl macro list')");
  }
  if (!model::StoreAssignment(session.config(), profile, *slot, spec->type, spec->tag, spec->value))
    return Fail(kExitFailure, "assign: the key cannot be stored");
  // Reports what was stored in the editing copy, not that the keyboard has it: Commit comes
  // afterwards and decides the exit code.
  std::printf("profile %d: %s = %s\n", profile, app::KeyTargetName(*slot).c_str(), args[1].c_str());
  // The second argument is true when the edited profile is not the active one: with 0 active,
  // --profile 2 gives true, and leaving the option out gives false.
  return session.Commit(noApply, profile != active);
}

// A namespace-scope object: its constructor receives the command's name, help texts and Run, so
// nothing here has to call Run directly.
Registration reg{Command{
    "assign", "[--profile P] [--no-apply] KEY FUNCTION",
    "make a key do something else in a profile, and apply it",
    "KEY: the key's name (A, ESC, F1, LSHIFT, S_1 ...; 'keysmithctl keys --names' lists them\n"
    "all), G1 to G9, or a KeyId such as 0x01E. Options may stand anywhere; '--' ends them.\n"
    "FUNCTION: key:NAME, mouse:left|right|middle|wheel-up|wheel-down, media:0-17, fn:0-10,\n"
    "macro:ID, stop-macro or default. The profile is the keyboard's active one unless --profile\n"
    "is given. The change is applied at once unless --no-apply is given.\n"
    "Exit codes: 0 done, 1 failed, 2 no keyboard, 3 the keyboard did not answer, 64 bad usage.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
