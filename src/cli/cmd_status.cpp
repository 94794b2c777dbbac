// keysmithctl status: find the keyboard, read its device state and show it.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/link_trouble.h"
#include "device/keyboard_link.h"
#include "device/keyboard_status.h"

namespace keysmith::cli {
namespace {

// Shows one snapshot of the keyboard, as text lines or as a single JSON object. Run takes its
// options first, so a bad command line ends before the device is queried, then makes one query and
// sorts its outcome: no keyboard, failed read, or values to print. Both output forms draw on the
// same block through EffectList, which is given a different separator for each.
const char* VariantName(device::KeyboardVariant v) {
  return v == device::KeyboardVariant::second ? "second" : "first";
}

std::string EffectList(const device::DeviceStateBlock& block, const char* separator) {
  std::string out;
  for (uint8_t id : block.effectSlots()) {
    // A slot holding 0 adds neither a number nor a separator: slots 3, 0, 7 with ", " give "3, 7".
    // If all are 0 the result is an empty string.
    if (id == 0) continue;
    if (!out.empty()) out += separator;
    out += std::to_string(id);
  }
  return out;
}

int Run(Context& ctx) {
  CommandArgs options("status", ctx.args);
  // Flag stands first in the || so that it is called even when the global option is set; skipped,
  // it would leave --json among the arguments Rest() returns.
  const bool json = options.Flag("--json") || ctx.options.json;
  const auto args = options.Rest();
  if (!args) return kExitUsage;
  if (!args->empty()) return Fail(kExitUsage, "status: unexpected argument '" + args->front() + "'");
  const device::KeyboardStatus status = device::QueryKeyboardStatus();
  using Outcome = device::KeyboardStatus::Outcome;
  if (status.outcome == Outcome::noKeyboard) {
    // A script still gets an object with the same keys as a successful run, while the message and
    // exit code 2 report the failure.
    if (json)
      std::printf("{\"connected\": false, \"variant\": null, \"vendorId\": null, \"productId\": null, "
                  "\"activeProfile\": null, \"macroCapacity\": null, \"macroBytesInUse\": null, \"effects\": []}\n");
    return Fail(kExitNoKeyboard,
                "no keyboard found (run 'keysmithctl devices' to see the HID interfaces, or use "
                "--simulate for the emulated keyboard)");
  }
  const device::FoundKeyboard* found = &status.keyboard;
  const device::DeviceStateBlock& block = status.block;
  // Nothing is shown of a read that did not go cleanly: a reply may have been another request's.
  if (status.outcome == Outcome::failed)
    return Fail(kExitNoAnswer, TroubleText(status.trouble) + "; the state of the keyboard at " +
                                   found->path + " could not be read");
  const auto keys = device::GeometryOf(found->variant).keyCount;
  if (json) {
    // JSON has no hexadecimal numbers, so the ids are printed in decimal here: 0x0102 appears as
    // 258, but as 0102 in the text form.
    std::printf("{\"connected\": true, \"variant\": \"%s\", \"vendorId\": %u, \"productId\": %u, "
                "\"activeProfile\": %u, \"macroCapacity\": %u, \"macroBytesInUse\": %u, "
                "\"effects\": [%s]}\n",
                VariantName(found->variant), unsigned{found->vendorId}, unsigned{found->productId},
                unsigned{block.activeProfile()}, block.macroCapacityBytes(),
                status.macroBytesInUse,
                EffectList(block, ", ").c_str());
    return kExitOk;
  }
  std::printf("Keyboard:         NOVA ARC K7, %s variant (%04x:%04x, %u keys)\n",
              VariantName(found->variant), unsigned{found->vendorId}, unsigned{found->productId},
              keys);
  std::printf("Interface:        %s\n", found->path.c_str());
  std::printf("Active profile:   %u\n", unsigned{block.activeProfile()});
  std::printf("Macro capacity:   %u bytes\n", block.macroCapacityBytes());
  std::printf("Macro memory:     %u bytes in use\n", status.macroBytesInUse);
  std::printf("Lighting effects: %s\n", EffectList(block, " ").c_str());
  return kExitOk;
}

// Constructing this static object registers the command; nothing calls Run directly. The strings
// fill Command by position, so swapping two would still compile.
Registration reg{Command{
    "status", "[--json]", "show the connected keyboard: variant, active profile, macro space, effects",
    "Finds the keyboard's command interface, reads its device state and prints the keyboard\n"
    "variant, the active on-board profile (0 to 2), the macro capacity in bytes and the ids of\n"
    "the lighting effects it offers. --json prints one object with the keys connected, variant,\n"
    "vendorId, productId, activeProfile, macroCapacity, macroBytesInUse and effects.\n"
    "Exit codes: 0 shown, 2 no keyboard found, 3 the keyboard did not answer in time, refused a\n"
    "request or was unplugged (nothing is shown then).",
    Run}};

}  // namespace
}  // namespace keysmith::cli
