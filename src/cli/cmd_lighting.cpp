// keysmithctl lighting: show the lighting of a profile, or change it field by field through the
// same handlers the window's lighting controls call (the window's logic without a window).
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/window/main_window_headless.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/link_trouble.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "model/lighting.h"
#include "platform/device_session_lock.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "storage/language.h"
#include "storage/user_data_files.h"

namespace keysmith::cli {
namespace {

using app::HeadlessResult;

// A Colour holds red in its lowest byte, so the bytes are printed from the low end up: 0x332211
// gives "112233". Six digits and the terminating zero take seven of the eight bytes, and bits
// above the third byte are masked away.
std::string Rgb(model::Colour c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return text;
}

// Reads a plain decimal number and checks it against low to high, both included. The limit of
// three characters keeps v at 999 or less, so the multiplication cannot overflow. "007" gives 7,
// while "-1", an empty text and "256" with a high of 255 give nothing.
std::optional<int> Level(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v >= low && v <= high ? std::optional<int>(v) : std::nullopt;
}

// What the command line asked for. An empty member means the option was not given, and Run then
// makes no changing call for it; that is why the yes-or-no settings are optionals too, as a plain
// bool could not tell "off" from "not mentioned". An empty profile is passed on to Load as it is.
struct Changes {
  std::optional<int> profile, effect, brightness, speed, colourChoice, reportRate;
  std::optional<bool> leftUpOrSpread, colourful;
  std::optional<model::Colour> colour;
};

int Run(Context& ctx) {
  Changes c;
  CommandArgs options("lighting", ctx.args);
  const bool json = options.Flag("--json") || ctx.options.json;
  // Shared by the numeric options: the number lands in the given member, or the member stays empty
  // and the option is refused with its range. A refusal does not leave Run, so the options after a
  // bad one are still examined; the check of Rest() below is what ends the run.
  const auto level = [&](std::string_view name, int low, int high, std::optional<int>& to) {
    const auto v = options.Value(name);
    if (v && !(to = Level(*v, low, high))) {
      options.Refuse("bad value '" + *v + "' of " + std::string(name) + " (" +
                     std::to_string(low) + " to " + std::to_string(high) + ")");
    }
  };
  level("--profile", 0, 2, c.profile);
  level("--effect", 1, 255, c.effect);
  level("--brightness", 0, 5, c.brightness);
  level("--speed", 0, 4, c.speed);
  level("--colour-choice", 0, 3, c.colourChoice);
  level("--report-rate", 0, 3, c.reportRate);
  // The six words fold into one bool, so "up" and "out" ask for exactly what "left" does.
  if (const auto v = options.Value("--direction")) {
    if (*v == "left" || *v == "up" || *v == "out") c.leftUpOrSpread = true;
    else if (*v == "right" || *v == "down" || *v == "in") c.leftUpOrSpread = false;
    else options.Refuse("bad value '" + *v + "' of --direction");
  }
  if (const auto v = options.Value("--colourful")) {
    if (*v == "on" || *v == "off") c.colourful = *v == "on";
    else options.Refuse("bad value '" + *v + "' of --colourful (on or off)");
  }
  if (const auto v = options.Value("--colour")) {
    // ParseColour gets the text with a '#' put in front, so the length is checked on what the user
    // typed. "FF8000" passes; "#FF8000" has seven characters and is refused.
    if (v->size() != 6 || !(c.colour = app::ParseColour("#" + *v)))
      options.Refuse("bad value '" + *v + "' of --colour (RRGGBB)");
  }
  const auto rest = options.Rest();
  if (!rest) return kExitUsage;
  if (!rest->empty()) return Fail(kExitUsage, "lighting: unexpected argument '" + rest->front() + "'");

  const platform::UserPaths user = platform::CurrentUserPaths();
  const auto colourTemplate = platform::CurrentProgramPaths().ColourTemplateFile();
  storage::PrepareDataFolder(user, colourTemplate);
  storage::UserDataFiles files(user, colourTemplate);
  platform::Preferences preferences(user.PreferencesFile());
  const storage::LanguageFiles texts(platform::CurrentProgramPaths(), preferences);
  // Held for the whole run, so a running keysmith's transfers never come between ours.
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  // The link is opened with the session lock already held. Once it is open, each way out of Run
  // has to disconnect it first, the early return for a failed file write included.
  if (!device::ConnectKeyboardLink())
    return Fail(kExitNoKeyboard, "no keyboard found (use --simulate for the emulated keyboard)");
  app::HeadlessMainWindow window(texts, files, app::TheAppState());
  // The watch starts before Load, so Clean() also covers the frames that read the lighting and not
  // just those that change it.
  const device::ExchangeWatch watch;
  HeadlessResult r = window.Load(c.profile);
  // In the order the window's panel offers them: effect first, as it decides what else applies.
  if (r == HeadlessResult::ok && c.effect) r = window.SelectEffect(*c.effect);
  // Each step runs only while r is still ok, so the first refused change ends the chain. The
  // changes made before it are not taken back.
  if (r == HeadlessResult::ok && c.brightness) r = window.SetBrightness(*c.brightness);
  if (r == HeadlessResult::ok && c.speed) r = window.SetSpeed(*c.speed);
  if (r == HeadlessResult::ok && c.leftUpOrSpread) r = window.SetDirection(*c.leftUpOrSpread);
  // The two colour calls leave r as it was, so trouble on the link during them shows up in the
  // watch and not in r.
  if (r == HeadlessResult::ok && c.colour) window.SetColour(*c.colour);
  if (r == HeadlessResult::ok && c.colourful) window.SetColourful(*c.colourful);
  if (r == HeadlessResult::ok && c.colourChoice) r = window.SetColourChoice(*c.colourChoice);
  if (r == HeadlessResult::ok && c.reportRate) r = window.SetReportRate(*c.reportRate);
  // The window's handlers go on after a refused or lost frame: the values would be shown as if
  // the keyboard held them.
  const bool clean = watch.Clean();
  // This decides only the wording of a link failure. The profile is left out because it goes to
  // Load and not to a changing handler: with --profile alone, a lost frame is reported as a failed
  // read.
  const bool changes = c.effect || c.brightness || c.speed || c.leftUpOrSpread || c.colour ||
                       c.colourful || c.colourChoice || c.reportRate;
  // An empty path means that no file write failed. This is tested before anything is printed, so a
  // setting that could not be stored is not shown as done.
  if (r == HeadlessResult::ok && !files.FirstFailedWrite().empty()) {
    device::DisconnectKeyboardLink();
    return Fail(kExitFailure, "cannot write " + files.FirstFailedWrite().string() + ": " +
                                  files.FirstFailedWriteReason());
  }
  // Values are printed only when both the handlers and the link report success, so a script
  // reading the JSON gets the complete object or nothing on stdout.
  if (r == HeadlessResult::ok && clean) {
    const auto& s = window.state();
    const auto& l = s.lighting;
    // Any stored direction other than kDirectionLeft is shown as right/down/in.
    const char* direction = l.direction == model::kDirectionLeft ? "left/up/out" : "right/down/in";
    if (json)
      std::printf("{\"profile\": %d, \"effect\": %d, \"brightness\": %d, \"speed\": %d, "
                  "\"direction\": \"%s\", \"colour\": \"%s\", \"colourful\": %s, "
                  "\"colourChoice\": %d, \"reportRate\": %d}\n",
                  s.currentProfile, l.effect, l.brightness, l.speed, direction, Rgb(l.colour).c_str(),
                  l.colourful ? "true" : "false", l.colourChoice, l.reportRate);
    else
      std::printf("profile %d: effect %d (%s), brightness %d, speed %d, direction %s, colour %s, "
                  "colourful %s, colour choice %d, report rate %d\n",
                  s.currentProfile, l.effect, window.EffectName(l.effect).c_str(), l.brightness,
                  l.speed, direction, Rgb(l.colour).c_str(), l.colourful ? "on" : "off",
                  l.colourChoice, l.reportRate);
  }
  device::DisconnectKeyboardLink();
  // An ok result is not enough for exit code 0, as the handlers can finish although a frame was
  // lost; hence the second look at clean. Without a default label, a compiler can warn when
  // HeadlessResult gains a value that has no case here.
  switch (r) {
    case HeadlessResult::ok:
      return clean ? kExitOk : LinkFailed(watch, changes ? "not every change reached the keyboard"
                                                         : "the lighting could not be read");
    case HeadlessResult::noKeyboard: return LinkFailed(watch, "the lighting could not be read");
    case HeadlessResult::notOffered: return Fail(kExitFailure, "the keyboard does not offer that effect");
    case HeadlessResult::outOfRange: return Fail(kExitUsage, "lighting: a value is out of range for this effect");
    case HeadlessResult::unknownKey: break;
  }
  return kExitFailure;
}

Registration reg{Command{
    "lighting",
    "[--profile P] [--effect ID] [--brightness 0-5] [--speed 0-4] "
    "[--direction left|right|up|down|out|in] [--colour RRGGBB] [--colourful on|off] "
    "[--colour-choice 0-3] [--report-rate 0-3] [--json]",
    "show the lighting of a profile, or change it as the window would",
    "Without options prints the lighting of the profile (the keyboard's active one unless\n"
    "--profile is given). Each option given is changed through the handler of the window's\n"
    "control, in the order listed, and written to the keyboard at once.\n"
    "Exit codes: 0 done, 1 effect not offered, 2 no keyboard, 3 no answer, 64 bad usage.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
