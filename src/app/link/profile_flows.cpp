#include "app/link/profile_flows.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <mutex>
#include <optional>
#include <vector>

#include "app/link/active_profile.h"
#include "app/base/app_state.h"
#include "app/link/apply.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "model/key_function_table.h"
#include "model/macro.h"
#include "model/macro_image.h"
#include "model/text_format.h"
#include "model/text_lookup.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"
#include "storage/user_data_files.h"

namespace keysmith::app {
namespace {

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

std::optional<model::ConfigurationCopy> ReadConfigurationFromKeyboard(
    AppState& state, std::u16string_view newMacroPrefix) {
  const device::ExchangeWatch watch;
  const int active = GetActiveProfile(state);
  if (active < 0 || active > 3) return std::nullopt;

  const auto geometry = device::CurrentKeyTableGeometry();
  std::array<std::vector<uint8_t>, model::kOnBoardProfileCount> tables;
  for (int p = 0; p < model::kOnBoardProfileCount; ++p) {
    tables[p].resize(geometry.tableSize);
    if (device::ReadKeyTable(p, tables[p]) != device::DeviceResult::ok) return std::nullopt;
  }

  std::vector<uint8_t> image(model::kMacroImageHeaderSize);
  if (device::ReadMacroImage(image) != device::DeviceResult::ok) return std::nullopt;
  if (Word(image, 0) == model::kMacroImageSignature) {
    // The header says how much there is; never less than the header itself.
    image.resize(std::max<size_t>(Word(image, 2), model::kMacroImageHeaderSize));
    if (device::ReadMacroImage(image) != device::DeviceResult::ok) return std::nullopt;
  } else {
    image.clear();  // no macros
  }

  model::ConfigurationCopy copy;
  const auto defaults = state.DefaultKeyTable();
  const model::KeyTableGeometry modelGeometry{geometry.keyCount, geometry.tableSize,
                                              geometry.stride};
  for (int p = 0; p < model::kOnBoardProfileCount; ++p)
    model::DecodeKeyFunctionTable(model::BlockOf(copy.assignments, static_cast<size_t>(p)),
                                  tables[p], defaults, modelGeometry);
  // Replies that came late may have been taken for the answers of later reads: built from
  // them, the configuration would overwrite the keyboard's with a shifted copy.
  if (!watch.Clean()) return std::nullopt;
  copy.macros = model::ParseMacroImage(image, newMacroPrefix);
  for (int p = 0; p < model::kOnBoardProfileCount; ++p)
    state.SetKeyboardKeyTable(p, std::move(tables[p]));
  return copy;
}

bool BuildWorkingProfileFromKeyboard(AppState& state, const std::filesystem::path& path,
                                     std::u16string_view newMacroPrefix,
                                     WorkingProfileProblem* problem, std::string* written) {
  WorkingProfileProblem ignored;
  WorkingProfileProblem& why = problem ? *problem : ignored;
  why = WorkingProfileProblem::keyboard;
  auto copy = ReadConfigurationFromKeyboard(state, newMacroPrefix);
  if (!copy) return false;
  std::string bytes = storage::EncodeProfileFile(*copy);
  why = WorkingProfileProblem::storage;
  if (bytes.empty() || !platform::ReplaceFileContents(path, bytes)) return false;
  why = WorkingProfileProblem::none;
  if (written) *written = std::move(bytes);
  return true;
}

bool ReadEditingCopyFromKeyboard(const ProfileFlowEnv& env, WorkingProfileProblem* problem) {
  WorkingProfileProblem ignored;
  WorkingProfileProblem& why = problem ? *problem : ignored;
  why = WorkingProfileProblem::storage;
  model::Configuration& config = env.state.configuration;
  std::optional<model::ConfigurationCopy> copy;
  if (storage::PrepareDataFolder(env.user, env.colourTemplate)) {
    copy = ReadConfigurationFromKeyboard(env.state, model::MacroNewPrefix(env.texts));
    why = copy ? WorkingProfileProblem::none : WorkingProfileProblem::keyboard;
  }
  std::lock_guard edit(config.EditLock());
  if (copy)
    config.Editing() = std::move(*copy);
  else
    config.Editing() = {};
  if (env.setPendingChanges) env.setPendingChanges(false);
  return copy.has_value();
}

bool LoadWorkingProfile(const ProfileFlowEnv& env, bool keepApply, WorkingProfileProblem* problem) {
  const bool fromKeyboard = RebuildEditingCopyFromKeyboard(env, problem);
  std::lock_guard edit(env.state.configuration.EditLock());
  if (env.refreshKeyButtons) env.refreshKeyButtons();
  if (!keepApply && env.setPendingChanges) env.setPendingChanges(false);
  return fromKeyboard;
}

bool RebuildEditingCopyFromKeyboard(const ProfileFlowEnv& env, WorkingProfileProblem* problem) {
  WorkingProfileProblem ignored;
  WorkingProfileProblem& why = problem ? *problem : ignored;
  why = WorkingProfileProblem::storage;
  const bool folder = storage::PrepareDataFolder(env.user, env.colourTemplate);
  model::Configuration& config = env.state.configuration;
  const std::filesystem::path working = env.user.WorkingProfileFile();
  bool fromKeyboard = false;
  std::string written;
  if (folder && BuildWorkingProfileFromKeyboard(env.state, working,
                                                model::MacroNewPrefix(env.texts), &why,
                                                &written)) {
    // The editing copy is what the file now holds, decoded from the bytes just written rather
    // than read back (a 3 MB file with 100 macros).
    std::lock_guard edit(config.EditLock());
    fromKeyboard = storage::DecodeProfileFile(written, config.Editing());
    why = fromKeyboard ? WorkingProfileProblem::none : WorkingProfileProblem::storage;
  }
  std::lock_guard edit(config.EditLock());
  if (!fromKeyboard) storage::MakeEmptyEditingCopy(config);
  return fromKeyboard;
}

bool ExportProfile(AppState& state, const std::filesystem::path& path) {
  return storage::WriteProfileFile(path, state.configuration, true);
}

namespace {

using NoteFn = std::function<void(std::string_view key, std::string text)>;

ImportOutcome ImportNoting(const ProfileFlowEnv& env, const std::filesystem::path& path,
                           const NoteFn& note) {
  const auto refusedText = [&] { return env.texts.Text(model::kTextSection, "MAIN_PROMPT_INPORT"); };
  const int valid = storage::ValidateProfileFile(
      path, env.texts, [&](const std::string& text) { note("PROFILE_FORMAT_ERROR", text); });
  model::Configuration& config = env.state.configuration;
  if (valid != storage::kProfileValid) {
    note("MAIN_PROMPT_INPORT", refusedText());
    return ImportOutcome::refused;
  }
  std::lock_guard edit(config.EditLock());
  const model::ConfigurationCopy previous = config.Editing();
  model::ConfigurationCopy previousActive;
  {
    std::lock_guard active(config.ActiveLock());
    previousActive = config.Active();
  }
  if (!storage::LoadProfileFile(path, config)) {
    // Passed the header checks but its body is short or damaged: refused like any bad file.
    note("MAIN_PROMPT_INPORT", refusedText());
    return ImportOutcome::refused;
  }
  // A restore is all or nothing: the working profile file takes the file's configuration before
  // the keyboard does, so a data folder that cannot store it stops the restore before a frame is
  // sent (a keyboard restored beside a stale working profile would get that profile written back
  // over half the restore by a later apply). A restore that then does not land puts the file's
  // previous bytes back and leaves the edit the user had. With no working profile file yet there
  // is nothing stale to follow: it is made from the keyboard when next needed.
  const auto working = env.user.WorkingProfileFile();
  std::error_code ec;
  const bool follows = std::filesystem::exists(std::filesystem::symlink_status(working, ec));
  std::optional<platform::FileBytes> before;
  const auto putBack = [&] {
    config.Editing() = previous;
    {
      std::lock_guard active(config.ActiveLock());
      config.Active() = previousActive;
    }
    if (env.refreshKeyButtons) env.refreshKeyButtons();
  };
  if (follows) {
    before = platform::ReadFileBytes(working);
    if (!before || !storage::SaveWorkingProfile(env.user, config, false)) {
      putBack();
      note(kWorkingProfileNotStoredKey,
           model::FormatText(env.texts.Text(model::kTextSection, kWorkingProfileNotStoredKey),
                             {working.string()}));
      return ImportOutcome::notStored;
    }
  }
  const ApplyResult result = ApplyConfiguration(env.state, true, [&](std::string_view key) {
    note(key, env.texts.Text(model::kTextSection, key));
  });
  if (result.result != 1) {
    if (before) platform::ReplaceFileContents(working, before->view());
    putBack();
    return result.stop == ApplyStop::macrosTooLong ? ImportOutcome::tooLarge
                                                   : ImportOutcome::applyFailed;
  }
  if (env.refreshKeyButtons) env.refreshKeyButtons();
  if (env.setPendingChanges) env.setPendingChanges(false);
  return ImportOutcome::applied;
}

}  // namespace

ImportOutcome ImportProfile(const ProfileFlowEnv& env, const std::filesystem::path& path) {
  // The messages wait until the copies' locks are let go: a message box runs an event loop in
  // which other work (even the shutdown) may want them.
  std::vector<std::pair<std::string, std::string>> messages;
  const ImportOutcome outcome =
      ImportNoting(env, path, [&](std::string_view key, std::string text) {
        messages.emplace_back(std::string(key), std::move(text));
      });
  if (env.show) {
    for (const auto& [key, text] : messages) env.show(key, text);
  }
  return outcome;
}

}  // namespace keysmith::app
