// keysmithctl verify: reads back what the keyboard holds and compares it with the working profile.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/link_trouble.h"
#include "cli/session.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "model/key_function_table.h"
#include "model/macro_image.h"
#include "platform/json_text.h"
#include "storage/profile_file.h"

namespace keysmith::cli {
namespace {

// Rebuilds the key tables and macro image that the saved working profile stands for, reads the
// same data back from the keyboard and lists where they differ. The profile file is loaded into
// the session's configuration first, since both expected images are built from it. Key tables are
// compared per key for profiles 0 to 2, the macro image as a whole. Findings are held back until
// the link watch confirms clean exchanges, then printed as text or JSON. A failed read ends the
// run without a partial result.
int Run(Context& ctx) {
  CommandArgs options("verify", ctx.args);
  const bool json = options.Flag("--json") || ctx.options.json;
  const auto args = options.Rest();
  if (!args) return kExitUsage;
  if (!args->empty()) return Fail(kExitUsage, "verify: unexpected argument '" + args->front() + "'");
  Session session(ctx);
  if (int rc = session.Connect(); rc != kExitOk) return rc;
  auto& config = session.config();
  {
    // The working profile file as it was last saved, not rebuilt from the keyboard.
    std::lock_guard edit(config.EditLock());
    if (!storage::LoadProfileFile(session.user().WorkingProfileFile(), config))
      return Fail(kExitFailure, "there is no working profile file yet (run 'keysmithctl keys' "
                                "or any command that reads the keyboard first)");
    // The macros compared below are taken from the active copy, so without this step the ones just
    // loaded from the file would not be used.
    config.CopyEditingToActive();
  }
  const auto geometry = device::CurrentKeyTableGeometry();
  const model::KeyTableGeometry modelGeometry{geometry.keyCount, geometry.tableSize,
                                              geometry.stride};
  const auto defaults = session.state().DefaultKeyTable();
  // Created before the first table read and checked after the macro read, so one check covers
  // every read in between.
  const device::ExchangeWatch watch;
  std::vector<std::string> differences;
  for (int p = 0; p < 3; ++p) {
    std::vector<uint8_t> expected(geometry.tableSize), actual(geometry.tableSize);
    model::BuildKeyFunctionTable(config, p, defaults, modelGeometry, expected);
    if (device::ReadKeyTable(p, actual) != device::DeviceResult::ok)
      return LinkFailed(watch, "the key table of profile " + std::to_string(p) + " could not be read");
    // Each key takes three bytes, so position 5 is bytes 15 to 17. The table must hold at least
    // keyCount * 3 bytes; anything after those is not compared.
    for (uint32_t i = 0; i < geometry.keyCount; ++i)
      for (uint32_t b = 0; b < 3; ++b)
        if (expected[i * 3 + b] != actual[i * 3 + b]) {
          // Even a ten-digit position gives 76 characters plus the terminator, which fits.
          char line[96];
          std::snprintf(line, sizeof line,
                        "profile %d, key position %u: expected %02X %02X %02X, keyboard has "
                        "%02X %02X %02X",
                        p, i, expected[i * 3], expected[i * 3 + 1], expected[i * 3 + 2],
                        actual[i * 3], actual[i * 3 + 1], actual[i * 3 + 2]);
          differences.push_back(line);
          // Leaves only the byte loop: a key with two or three wrong bytes is listed once, with
          // its whole triple.
          break;
        }
  }
  // The macro image as an apply would write it now.
  model::MacroList macros;
  {
    std::lock_guard active(config.ActiveLock());
    macros = config.Active().macros;
  }
  const auto sizes = model::MacroImageSizes(macros);
  const uint32_t capacity = session.state().macroCapacity.load();
  // Names are included only if the full image fits. With sizes of 5000 full and 4200 minimal, a
  // capacity of 4608 selects the 4200-byte image without names; a capacity of 4000 is below both
  // and is reported as a difference, with no image read.
  const bool names = capacity >= sizes.full;
  const auto expected = model::BuildMacroImage(macros, names ? sizes.full : sizes.minimal, names);
  if (!expected || capacity < sizes.minimal) {
    differences.push_back("the macros do not fit in the keyboard's memory");
  } else {
    // Sized to the expected image, so macro memory beyond that length plays no part in the
    // comparison.
    std::vector<uint8_t> actual(expected->size());
    if (device::ReadMacroImage(actual) != device::DeviceResult::ok)
      return LinkFailed(watch, "the macro image could not be read");
    if (actual != *expected) differences.push_back("the macro image differs");
  }
  // A late reply read as another request's answer would show differences that are not there.
  if (!watch.Clean()) return LinkFailed(watch, "nothing was compared");
  if (json) {
    std::string out = "{\"identical\": " + std::string(differences.empty() ? "true" : "false") +
                      ", \"differences\": [";
    for (size_t i = 0; i < differences.size(); ++i)
      out += (i ? ", " : "") + platform::JsonString(differences[i]);
    std::printf("%s]}\n", out.c_str());
  } else if (differences.empty()) {
    std::printf("the keyboard holds exactly what the working profile says\n");
  } else {
    for (const auto& d : differences) std::printf("%s\n", d.c_str());
  }
  // Differences give exit code 1 in JSON mode too, so a script can test the code without parsing
  // the output.
  return differences.empty() ? kExitOk : kExitFailure;
}

Registration reg{Command{
    "verify", "[--json]", "compare the keyboard's key tables and macros with the working profile",
    "Reads the key tables of profiles 0 to 2 and the macro image back from the keyboard and\n"
    "compares them with what the working profile file would write. Prints every difference.\n"
    "Exit codes: 0 identical, 1 different (or no working profile), 2 no keyboard, 3 no answer.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
