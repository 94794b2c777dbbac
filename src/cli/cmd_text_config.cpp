// keysmithctl export, check, diff and import: the whole keyboard as a text file
// (docs/text-config.md). The keyboard is read as the other commands read it, and every change goes
// where the window's own change goes: keys and macros through the apply (all three profiles'
// tables, as a restore writes them), lighting through the lighting panel's handlers, the user
// colour slots into the profiles' colour files and, for the slot in force, to the keyboard as the
// window uploads it, the active profile through the profile selection.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/link/active_profile.h"
#include "app/window/main_window_headless.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/session.h"
#include "device/keyboard_link.h"
#include "model/key_function_table.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "storage/text_config.h"
#include "storage/user_data_files.h"

namespace keysmith::cli {
namespace {

using app::HeadlessResult;

// A text configuration with 100 macros of 4000 actions each is under 10 MB.
constexpr std::size_t kMaxTextConfigBytes = std::size_t{32} << 20;

// The keyboard as this run read it, and the pieces that read it (they also make the changes).
class Keyboard {
 public:
  explicit Keyboard(Context& ctx)
      : session_(ctx),
        files_(session_.user(), platform::CurrentProgramPaths().ColourTemplateFile()) {}

  // Connects and reads everything. kExitOk or the exit code (message printed).
  int Read(bool forEdit) {
    if (int rc = session_.ConnectAndLoad(forEdit); rc != kExitOk) return rc;
    storage::PrepareDataFolder(session_.user(), files_.colourTemplate());
    window_.emplace(session_.texts(), files_, session_.state());
    const device::ExchangeWatch watch;
    text_.activeProfile = app::GetActiveProfile(session_.state());
    // The window's read of the lighting, without the user-slot upload that comes with it when
    // the window shows a profile: reading must send nothing but reads.
    if (text_.activeProfile < 0 || window_->Load(0, false) != HeadlessResult::ok || !watch.Clean())
      return Fail(kExitNoAnswer, "the keyboard's configuration could not be read");
    for (int p = 0; p < storage::kTextProfiles; ++p) {
      model::LightingState state;
      model::FillLightingState(window_->state().area.Block(p), state);
      text_.lighting[static_cast<std::size_t>(p)] = storage::LightingOf(state);
      text_.colours[static_cast<std::size_t>(p)] = files_.ReadColourFile(p);
    }
    {
      std::lock_guard edit(session_.config().EditLock());
      text_.keys = session_.config().Editing();
    }
    limits_.macroCapacity = session_.state().macroCapacity;
    limits_.offeredEffects = window_->state().modes.ids();
    const auto g = device::CurrentKeyTableGeometry();
    const auto table = session_.state().DefaultKeyTable();
    limits_.hasKey = [table, g](model::KeySlot slot) {
      return model::HasTablePosition(table, {g.keyCount, g.tableSize, g.stride}, slot);
    };
    return kExitOk;
  }

  // Makes the keyboard `to` (read as text_ before). kExitOk or the exit code (message printed).
  int Write(const storage::KeyboardText& to) {
    const storage::KeyboardText& from = text_;
    if (to.keys != from.keys) {
      {
        std::lock_guard edit(session_.config().EditLock());
        session_.config().Editing() = to.keys;
      }
      // The apply of a restore: the macros and all three profiles' tables in one transfer.
      if (int rc = session_.Commit(false, true); rc != kExitOk) return rc;
    }
    for (int p = 0; p < storage::kTextProfiles; ++p) {
      const auto i = static_cast<std::size_t>(p);
      if (to.lighting[i] != from.lighting[i]) {
        if (int rc = WriteLighting(p, to.lighting[i]); rc != kExitOk) return rc;
      }
      if (to.colours[i] != from.colours[i]) {
        if (int rc = WriteColours(p, from.colours[i], to.colours[i]); rc != kExitOk) return rc;
      }
    }
    if (to.activeProfile != from.activeProfile) {
      app::SetActiveProfile(session_.state(), to.activeProfile);
      if (app::GetActiveProfile(session_.state()) != to.activeProfile)
        return Fail(kExitNoAnswer, "the keyboard did not switch to profile " +
                                       std::to_string(to.activeProfile));
    }
    return kExitOk;
  }

  const storage::KeyboardText& text() const { return text_; }
  const storage::KeyboardLimits& limits() const { return limits_; }

 private:
  // In the order of the window's panel: the effect first, as it decides what the others mean; the
  // colour before the colourful switch, as picking a colour switches it off.
  int WriteLighting(int p, const storage::TextLighting& want) {
    const device::ExchangeWatch watch;
    HeadlessResult r = window_->Load(p, false);
    const auto have = [&] { return storage::LightingOf(window_->state().lighting); };
    if (r == HeadlessResult::ok && have().effect != want.effect) r = window_->SelectEffect(want.effect);
    if (r == HeadlessResult::ok && have().brightness != want.brightness) r = window_->SetBrightness(want.brightness);
    if (r == HeadlessResult::ok && have().speed != want.speed) r = window_->SetSpeed(want.speed);
    if (r == HeadlessResult::ok && have().leftUpOrSpread != want.leftUpOrSpread)
      r = window_->SetDirection(want.leftUpOrSpread);
    if (r == HeadlessResult::ok && have().colour != want.colour) window_->SetColour(want.colour);
    if (r == HeadlessResult::ok && have().colourful != want.colourful) window_->SetColourful(want.colourful);
    if (r == HeadlessResult::ok && have().colourChoice != want.colourChoice)
      r = window_->SetColourChoice(want.colourChoice);
    if (r == HeadlessResult::ok && have().reportRate != want.reportRate)
      r = window_->SetReportRate(want.reportRate);
    if (r != HeadlessResult::ok || !watch.Clean())
      return Fail(kExitNoAnswer, "the keyboard did not accept the lighting of profile " +
                                     std::to_string(p) + "; what follows it was not written");
    return kExitOk;
  }

  int WriteColours(int p, const storage::ColourFileValues& from, const storage::ColourFileValues& to) {
    if (!files_.WriteColourFile(p, to))
      return Fail(kExitFailure, "cannot write " + files_.ColourFile(p).string() +
                                    " (is it a writable file in a writable folder?)");
    const auto inForce = [](const storage::ColourFileValues& c) {
      return c.slotFiles[static_cast<std::size_t>(c.slot)];
    };
    if (from.slot == to.slot && inForce(from) == inForce(to)) return kExitOk;
    if (!window_->state().EffectOffered(model::kUserColourEffect)) return kExitOk;
    // The slot in force goes to the keyboard as the window sends it when it shows the profile.
    const device::ExchangeWatch watch;
    if (window_->Load(p, true) != HeadlessResult::ok || !watch.Clean())
      return Fail(kExitNoAnswer, "the keyboard did not accept the key colours of profile " +
                                     std::to_string(p) + "; what follows them was not written");
    return kExitOk;
  }

  Session session_;
  storage::UserDataFiles files_;
  std::optional<app::HeadlessMainWindow> window_;
  storage::KeyboardText text_;
  storage::KeyboardLimits limits_;
};

// The file, parsed and checked against the keyboard's limits; every error printed as
// FILE:LINE:COL: message. Nothing (exit code in `rc`) when it cannot be used.
std::optional<storage::TextFile> LoadFile(const std::string& path, const Keyboard& keyboard, int& rc) {
  platform::FileError error = platform::FileError::kNone;
  const auto bytes = platform::ReadWholeFile(path, kMaxTextConfigBytes, &error);
  if (!bytes) {
    rc = Fail(kExitFailure, platform::DescribeFileError(path, error));
    return std::nullopt;
  }
  storage::ParsedText parsed = storage::ParseKeyboardText(*bytes);
  auto errors = std::move(parsed.errors);
  const auto more = storage::CheckAgainstKeyboard(parsed.file, keyboard.limits());
  errors.insert(errors.end(), more.begin(), more.end());
  std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", storage::FormatTextError(path, e).c_str());
  if (!errors.empty()) {
    std::fprintf(stderr, "keysmithctl: %zu error%s in %s; nothing was changed\n", errors.size(),
                 errors.size() == 1 ? "" : "s", path.c_str());
    rc = kExitDataError;
    return std::nullopt;
  }
  return std::move(parsed.file);
}

std::optional<std::string> OneFile(CommandArgs& options, const char* command) {
  const auto rest = options.Rest();
  if (!rest) return std::nullopt;
  if (rest->size() != 1) {
    Fail(kExitUsage, std::string(command) + ": FILE expected");
    return std::nullopt;
  }
  return rest->front();
}

int Export(Context& ctx) {
  CommandArgs options("export", ctx.args);
  const int profile = options.Profile();
  const auto rest = options.Rest();
  if (!rest) return kExitUsage;
  if (rest->size() > 1) return Fail(kExitUsage, "export: at most one FILE");
  const std::string file = rest->empty() ? "-" : rest->front();
  Keyboard keyboard(ctx);
  if (int rc = keyboard.Read(false); rc != kExitOk) return rc;
  const std::string text = storage::WriteKeyboardText(keyboard.text(), {profile, true, true});
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
  }
  if (!platform::ReplaceFileContents(file, text)) return Fail(kExitFailure, "cannot write " + file);
  return kExitOk;
}

int Check(Context& ctx) {
  CommandArgs options("check", ctx.args);
  const auto file = OneFile(options, "check");
  if (!file) return kExitUsage;
  Keyboard keyboard(ctx);
  if (int rc = keyboard.Read(false); rc != kExitOk) return rc;
  int rc = kExitOk;
  if (!LoadFile(*file, keyboard, rc)) return rc;
  std::printf("%s: no errors\n", file->c_str());
  return kExitOk;
}

int Diff(Context& ctx) {
  CommandArgs options("diff", ctx.args);
  const auto file = OneFile(options, "diff");
  if (!file) return kExitUsage;
  Keyboard keyboard(ctx);
  if (int rc = keyboard.Read(false); rc != kExitOk) return rc;
  int rc = kExitOk;
  const auto parsed = LoadFile(*file, keyboard, rc);
  if (!parsed) return rc;
  const auto lines = storage::DiffKeyboardText(keyboard.text(), storage::Overlay(*parsed, keyboard.text()));
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  return lines.empty() ? kExitOk : kExitFailure;
}

int Import(Context& ctx) {
  CommandArgs options("import", ctx.args);
  const bool dryRun = options.Flag("--dry-run");
  const auto file = OneFile(options, "import");
  if (!file) return kExitUsage;
  Keyboard keyboard(ctx);
  if (int rc = keyboard.Read(!dryRun); rc != kExitOk) return rc;
  int rc = kExitOk;
  const auto parsed = LoadFile(*file, keyboard, rc);
  if (!parsed) return rc;
  const storage::KeyboardText to = storage::Overlay(*parsed, keyboard.text());
  const auto lines = storage::DiffKeyboardText(keyboard.text(), to);
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  if (lines.empty()) {
    std::printf("nothing to change\n");
    return kExitOk;
  }
  if (dryRun) {
    std::printf("%zu change%s; nothing was written (--dry-run)\n", lines.size(), lines.size() == 1 ? "" : "s");
    return kExitOk;
  }
  if (int rc2 = keyboard.Write(to); rc2 != kExitOk) return rc2;
  std::printf("imported %s\n", file->c_str());
  return kExitOk;
}

Registration exportCommand{Command{
    "export", "[--profile P] [FILE]", "the whole keyboard as a text file",
    "Writes every setting the program can make (the key functions, lighting, report rate and\n"
    "user colour slots of each profile, the macros and the active profile) as text to FILE, or\n"
    "to stdout when FILE is - or missing. With --profile P only that profile's settings and the\n"
    "macros. The format: docs/text-config.md. 'import' reads it back.\n"
    "Exit codes: 0 done, 1 FILE not written, 2 no keyboard, 3 no answer, 64 bad usage.",
    Export}};

Registration checkCommand{Command{
    "check", "FILE", "check a text configuration against the keyboard",
    "Reads FILE and checks it against the connected keyboard (key names, values, macro memory,\n"
    "effects offered). Every error is printed as FILE:LINE:COL: message.\n"
    "Exit codes: 0 no errors, 65 errors, 1 FILE unreadable, 2 no keyboard, 3 no answer.",
    Check}};

Registration diffCommand{Command{
    "diff", "FILE", "what importing a text configuration would change",
    "One line per setting that importing FILE would change; nothing is written.\n"
    "Exit codes: 0 no difference, 1 differences, 65 errors in FILE, 2 no keyboard, 3 no answer.",
    Diff}};

Registration importCommand{Command{
    "import", "FILE [--dry-run]", "make the keyboard what a text configuration says",
    "Checks FILE first: a file with any error changes nothing. Then writes what differs: keys\n"
    "and macros with one apply of all three profiles, then each profile's lighting and user\n"
    "colours, then the active profile; the first write the keyboard does not take ends the\n"
    "import (exit 3) and nothing after it is written. With --dry-run the changes are only listed.\n"
    "Exit codes: 0 done, 1 failed, 2 no keyboard, 3 the keyboard did not accept a write,\n"
    "64 bad usage, 65 errors in FILE.",
    Import}};

}  // namespace
}  // namespace keysmith::cli
