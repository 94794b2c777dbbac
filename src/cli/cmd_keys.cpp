// keysmithctl keys: every key of a profile that does not keep its own function.
#include <cstdio>
#include <string>

#include "app/base/key_spec.h"
#include "app/link/active_profile.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/link_trouble.h"
#include "cli/session.h"
#include "device/keyboard_link.h"
#include "model/assignment.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/keys.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "storage/language.h"

namespace keysmith::cli {
namespace {

// Every name a key can be given, with the name the window shows for it in the chosen language.
int ListKeyNames(bool json) {
  // The preferences are read for the window's language, which decides the shown names. No session
  // is opened, so this works with no keyboard attached.
  platform::Preferences preferences(platform::CurrentUserPaths().PreferencesFile());
  const storage::LanguageFiles texts(platform::CurrentProgramPaths(), preferences);
  std::string out = json ? "[" : "";
  bool first = true;
  for (const auto& entry : app::KeyTargetNames()) {
    std::string shown = std::string(entry.name);
    // An entry without a key has no name to look up and is shown under its own name.
    if (entry.key) shown = model::KeyName(texts, *entry.key);
    if (json) {
      out += (first ? "" : ", ") + std::string("{\"name\": ") + platform::JsonString(entry.name) +
             ", \"shown\": " + platform::JsonString(shown) + "}";
    } else {
      // Pads the name to a column of 16: "ESC" is followed by 13 spaces. A name of 16 or more
      // characters gets one space, and the test also keeps the unsigned subtraction from wrapping.
      const std::string name(entry.name);
      out += name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') +
             platform::TerminalText(shown) + "\n";
    }
    first = false;
  }
  if (json) out += "]\n";
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

int Run(Context& ctx) {
  CommandArgs options("keys", ctx.args);
  // Negative when --profile was not given. Both tests below rely on that, and the active profile
  // is put in its place later.
  int profile = options.Profile();
  const bool json = options.Flag("--json") || ctx.options.json;
  const bool names = options.Flag("--names");
  const auto args = options.Rest();
  if (!args) return kExitUsage;
  if (!args->empty()) return Fail(kExitUsage, "keys: unexpected argument '" + args->front() + "'");
  if (names) {
    if (profile >= 0) return Fail(kExitUsage, "keys: --names lists names, not a profile's keys");
    return ListKeyNames(json);
  }
  Session session(ctx);
  if (int rc = session.ConnectAndLoad(); rc != kExitOk) return rc;
  // Must exist before the active profile is asked for, so that LinkFailed can draw on what
  // happened during that exchange.
  const device::ExchangeWatch watch;
  if (profile < 0) profile = app::GetActiveProfile(session.state());
  if (profile < 0) return LinkFailed(watch, "the keyboard's active profile cannot be read");
  // Held to the end of Run, because the records are read from the shared editing configuration
  // throughout the loop. It is declared after session, so it is released before the session is
  // destroyed.
  std::lock_guard edit(session.config().EditLock());
  const auto block = model::BlockOf(session.config().Editing().assignments,
                                    static_cast<size_t>(profile));
  std::string out = json ? "{\"profile\": " + std::to_string(profile) + ", \"keys\": [" : "";
  bool first = true;
  // The slot number is both the index into the profile's block and the key's identity. The G keys
  // are the last slots visited, so the sum is one past the last of them.
  for (size_t slot = 0; slot < model::kGKeyFirstSlot + model::kGKeyCount; ++slot) {
    const auto& record = block[slot];
    if (record.type == model::AssignmentType::DefaultFunction) continue;
    const std::string key = app::KeyTargetName(static_cast<model::KeySlot>(slot));
    const std::string function = app::FunctionSpecName(record);
    if (json) {
      out += (first ? "" : ", ") + std::string("{\"key\": ") + platform::JsonString(key) +
             ", \"function\": " + platform::JsonString(function) + "}";
    } else {
      // Same padding as in ListKeyNames, with a column of 10: "G1" is followed by 8 spaces.
      out += key + std::string(key.size() < 10 ? 10 - key.size() : 1, ' ') + function + "\n";
    }
    first = false;
  }
  // If first is still true, no changed key was found. The text form then prints a sentence instead
  // of nothing, while the JSON form keeps its shape with an empty "keys" array.
  if (json) out += "]}\n";
  else if (first) out = "profile " + std::to_string(profile) + ": every key keeps its own function\n";
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

Registration reg{Command{
    "keys", "[--profile P] [--json] | --names [--json]",
    "list the keys of a profile that do something else, or every key name",
    "Lists every key (and G1 to G9) of the profile whose function was changed, with what it does\n"
    "in the form 'assign' takes. The profile is the keyboard's active one unless --profile is\n"
    "given. Pending changes (--no-apply) are included.\n"
    "With --names, lists every name a key can be given in 'assign', 'macro add' and 'key:NAME',\n"
    "with the name the window shows for it; no keyboard is needed.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
