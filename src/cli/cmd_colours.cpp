// keysmithctl colours: the per-key colours of the user-colour effect, changed through the same
// logic as the main window's colour controls (so the keyboard and the user colour files end up as
// the window would leave them).
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_state.h"
#include "app/window/main_window_headless.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/link_trouble.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "model/text_lookup.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "storage/user_data_files.h"

namespace keysmith::cli {
namespace {

using app::HeadlessResult;

// Shows or changes the per-key colours by driving a main window that has no display. Run splits
// its arguments into an action and its operands, checks their form before connecting, loads the
// window for the chosen profile and calls the window methods that belong to the action. After the
// link is closed the outcome is judged in a fixed order: trouble seen by the ExchangeWatch, then a
// user file that could not be written, then the window's own result through Report. Show prints
// the window's state, and does so only when all of these went well.
std::string Rgb(model::Colour c) { return storage::FormatRgb(c); }

// The whole text has to be a number. "7" gives 7; "7x" stops before the end and gives nullopt, as
// do "", "+7" and a value too large for int. "-1" does parse, so callers must expect negative
// numbers.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Turns a window result into a message and an exit code. The text in what names the offending
// value: "slot 12" becomes "colours: slot 12 is out of range". The watch is consulted for
// noKeyboard alone, where LinkFailed uses it to report the trouble.
int Report(HeadlessResult r, const std::string& what, const device::ExchangeWatch& watch) {
  switch (r) {
    case HeadlessResult::ok: return kExitOk;
    case HeadlessResult::noKeyboard: return LinkFailed(watch, "the colours could not be read");
    case HeadlessResult::notOffered:
      return Fail(kExitFailure, "the keyboard does not offer the user-colour effect (20)");
    case HeadlessResult::outOfRange: return Fail(kExitUsage, "colours: " + what + " is out of range");
    case HeadlessResult::unknownKey:
      return Fail(kExitUsage, "colours: no key button named '" + what + "'");
  }
  return kExitFailure;
}

// The JSON form prints all its fields even when the effect is not offered, and says so in
// "offered"; the text form stops after saying it. The slot number is used as an index into
// slotNames, so it must lie between 0 and kUserSlotCount - 1.
void Show(const app::MainWindowState& s, bool json) {
  const int p = s.currentProfile;
  if (json) {
    std::string names;
    for (const auto& n : s.slotNames)
      names += (names.empty() ? "" : ", ") + platform::JsonString(n);
    // The strings made by JsonString are temporaries that live until the end of this statement, so
    // their c_str() pointers stay valid for the printf call.
    std::printf(
        "{\"profile\": %d, \"offered\": %s, \"effect\": %d, \"slot\": %d, \"slots\": [%s], "
        "\"tool\": %d, \"colour\": %s, \"baseColour\": %s}\n",
        p, s.EffectOffered(model::kUserColourEffect) ? "true" : "false", s.lighting.effect,
        s.slot.slot, names.c_str(), s.slot.tool, platform::JsonString(Rgb(s.slot.colour)).c_str(),
        platform::JsonString(Rgb(s.slot.baseColour)).c_str());
    return;
  }
  std::printf("Profile:      %d\n", p);
  std::printf("Effect:       %d%s\n", s.lighting.effect,
              s.lighting.effect == model::kUserColourEffect ? " (user colours)" : "");
  if (!s.EffectOffered(model::kUserColourEffect)) {
    std::printf("The keyboard does not offer the user-colour effect.\n");
    return;
  }
  std::printf("Slot:         %d (%s)\n", s.slot.slot,
              platform::TerminalText(s.slotNames[static_cast<std::size_t>(s.slot.slot)]).c_str());
  std::printf("Tool:         %d (%s)\n", s.slot.tool,
              s.slot.tool == 1 ? "base colour, keys follow it" : "colour");
  std::printf("Colour:       %s\n", Rgb(s.slot.colour).c_str());
  std::printf("Base colour:  %s\n", Rgb(s.slot.baseColour).c_str());
  for (int i = 0; i < model::kUserSlotCount; ++i) {
    std::printf("  slot %d: %s\n", i,
                platform::TerminalText(s.slotNames[static_cast<std::size_t>(i)]).c_str());
  }
}

int Run(Context& ctx) {
  CommandArgs options("colours", ctx.args);
  const bool json = options.Flag("--json") || ctx.options.json;
  // Stays empty when no profile was given, which Profile() signals with a negative number. Load
  // then works on the keyboard's active profile.
  std::optional<int> profile;
  if (const int p = options.Profile(); p >= 0) profile = p;
  const auto given = options.Rest();
  if (!given) return kExitUsage;
  std::vector<std::string> args = *given;
  // Makes a bare `colours` mean `colours show`, and guarantees that args[0] and args.begin() + 1
  // below are valid.
  if (args.empty()) args.push_back("show");
  const std::string verb = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());

  // Check the arguments before anything is sent.
  std::optional<model::Colour> colour;
  std::optional<int> number;
  if (verb == "show") {
    if (!rest.empty()) return Fail(kExitUsage, "colours show: unexpected argument");
  } else if (verb == "set") {
    if (rest.size() != 2) return Fail(kExitUsage, "colours set: needs KEY COLOUR");
    colour = app::ParseColour(rest[1]);
    if (!colour) return Fail(kExitUsage, "colours: '" + rest[1] + "' is not R,G,B or #RRGGBB");
  } else if (verb == "paint") {
    if (rest.empty()) return Fail(kExitUsage, "colours paint: needs at least one KEY");
  } else if (verb == "colour" || verb == "base") {
    if (rest.size() != 1) return Fail(kExitUsage, "colours " + verb + ": needs COLOUR");
    colour = app::ParseColour(rest[0]);
    if (!colour) return Fail(kExitUsage, "colours: '" + rest[0] + "' is not R,G,B or #RRGGBB");
  } else if (verb == "tool" || verb == "slot") {
    // The size test comes first, so rest[0] is read only when it exists. Only the form is checked
    // here: `slot 12` passes, and its range is left to the window, which answers outOfRange.
    if (rest.size() != 1 || !(number = ParseInt(rest[0])))
      return Fail(kExitUsage, "colours " + verb + ": needs a number");
  } else if (verb == "rename") {
    if (rest.size() != 1) return Fail(kExitUsage, "colours rename: needs NAME");
    if (const auto problem = NameProblem(rest[0])) return Fail(kExitUsage, "colours rename: " + *problem);
  } else {
    return Fail(kExitUsage, "colours: unknown action '" + verb + "' (see keysmithctl help colours)");
  }
  // Looks up the key names before connecting, so `paint A ESC NOPE` fails without having painted A
  // and ESC. Actions that take no key get an empty list and skip the loop.
  for (const std::string& key : (verb == "set" ? std::vector<std::string>{rest[0]}
                                 : verb == "paint" ? rest
                                                   : std::vector<std::string>{})) {
    if (!app::KeyButtonOfName(key)) return Report(HeadlessResult::unknownKey, key, {});
  }

  const platform::UserPaths user = platform::CurrentUserPaths();
  const auto colourTemplate = platform::CurrentProgramPaths().ColourTemplateFile();
  // The folder is prepared before the UserDataFiles object that works in it is made.
  storage::PrepareDataFolder(user, colourTemplate);
  storage::UserDataFiles files(user, colourTemplate);
  const model::MapTextLookup texts;

  if (!device::ConnectKeyboardLink()) {
    return Fail(kExitNoKeyboard, "no keyboard found (run 'keysmithctl devices', or use --simulate)");
  }
  app::HeadlessMainWindow window(texts, files, app::TheAppState());
  // Created before Load so that it covers the first reads as well as the changes that follow.
  const device::ExchangeWatch watch;
  // A failed load skips the action altogether, and its result goes on to Report at the end.
  HeadlessResult r = window.Load(profile);
  if (r == HeadlessResult::ok) {
    if (verb == "set") {
      // The order matters because PaintKey paints with the slot's current tool: with tool 1 in
      // force it would paint the base colour instead of the one just set. Each step runs only if
      // the one before succeeded.
      r = window.SetPaintColour(*colour);
      if (r == HeadlessResult::ok) r = window.SetTool(0);
      if (r == HeadlessResult::ok) r = window.PaintKey(rest[0]);
    } else if (verb == "paint") {
      for (const std::string& key : rest) {
        // Stops at the first key that fails. Keys painted before it stay painted.
        if ((r = window.PaintKey(key)) != HeadlessResult::ok) break;
      }
    } else if (verb == "colour") {
      r = window.SetPaintColour(*colour);
    } else if (verb == "base") {
      r = window.SetBaseColour(*colour);
    } else if (verb == "tool") {
      r = window.SetTool(*number);
    } else if (verb == "slot") {
      r = window.SelectSlot(*number);
    } else if (verb == "rename") {
      r = window.RenameSlot(rest[0]);
    }
  }
  // Reached by each action once the link is open, whether or not it succeeded. What follows needs
  // no keyboard: Show reads the state held by the window.
  device::DisconnectKeyboardLink();
  // The window's handlers go on after a refused frame or a file that cannot be written; the
  // command line says so instead of showing values that are not there.
  if (r == HeadlessResult::ok && !watch.Clean())
    return LinkFailed(watch, verb == "show" ? "the colours could not be read"
                                            : "not every change reached the keyboard");
  // Tested after the link, so when both went wrong the link trouble is the one reported.
  if (r == HeadlessResult::ok && !files.FirstFailedWrite().empty())
    return Fail(kExitFailure, "cannot write " + files.FirstFailedWrite().string() + ": " +
                                  files.FirstFailedWriteReason());
  if (r == HeadlessResult::ok && verb == "show") Show(window.state(), json);
  // For tool and slot the number is added to the text, so that an out-of-range message can name
  // it, as in "slot 12". The other actions pass just their own name.
  return Report(r, verb == "tool" || verb == "slot" ? verb + " " + rest[0] : verb, watch);
}

Registration reg{Command{
    "colours",
    "[--profile N] [--json] show | set KEY COLOUR | paint KEY... | colour COLOUR | base COLOUR | "
    "tool 0|1 | slot N | rename NAME",
    "per-key colours of the user-colour effect (effect 20): paint keys, slots, base colour, tool",
    "Works on the user slot in force of the current profile (the keyboard's active profile, or\n"
    "--profile N), exactly as the main window's colour controls do: the keyboard and the user\n"
    "colour file of the profile are changed together.\n"
    "  show            the slot, its tool, colour and base colour, and the ten slot names\n"
    "  set KEY COLOUR  paint one key: sets the slot's colour, chooses the colour tool, paints\n"
    "  paint KEY...    paint keys with the slot's tool (tool 1 paints the base colour and makes\n"
    "                  the keys follow later changes of the base colour)\n"
    "  colour COLOUR   the slot's painting colour;  base COLOUR  the base colour (marked keys\n"
    "                  follow it and the whole image is sent again)\n"
    "  tool 0|1        the painting tool;  slot N  make slot N (0-9) the one in force and send it\n"
    "  rename NAME     rename the slot in force\n"
    "Painting selects the user-colour effect first when another effect is in force.\n"
    "KEY is a key name (A, ESC, F1, LSHIFT, ...), a KeyId such as 0x01E, or FN; G keys have no\n"
    "colour of their own. COLOUR is R,G,B (0-255 each) or #RRGGBB.\n"
    "Exit codes: 0 done, 1 the keyboard lacks the effect, 2 no keyboard, 3 no answer, 64 usage.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
