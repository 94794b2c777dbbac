/*
 * Moves configurations between the keyboard, profile files and the editing copy held in AppState.
 * A rebuild decodes the keyboard's tables and macro image into a local copy, writes that as the
 * working profile file, then loads the editing copy from the file. An import runs the other way,
 * from a checked file through the editing copy to the keyboard. EditLock guards the editing copy:
 * a rebuild takes it only after its device reads, while an import holds it through the apply.
 */
#include "app/profile_flows.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "app/active_profile.h"
#include "app/app_state.h"
#include "app/apply.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "model/key_function_table.h"
#include "model/macro.h"
#include "model/macro_image.h"
#include "model/text_lookup.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"
#include "storage/user_data_files.h"

namespace keysmith::app {
namespace {

// Low byte first: bytes 34 12 give 0x1234. The caller must make sure that at + 1 lies inside the
// span, as nothing here checks it.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

bool BuildWorkingProfileFromKeyboard(AppState& state, const std::filesystem::path& path,
                                     std::u16string_view newMacroPrefix) {
  const int active = GetActiveProfile(state);
  // The index is only a gate: the loop below reads every profile's table, whichever one is active.
  if (active < 0 || active > 3) return false;

  const auto geometry = device::CurrentKeyTableGeometry();
  std::array<std::vector<uint8_t>, model::kOnBoardProfileCount> tables;
  for (int p = 0; p < model::kOnBoardProfileCount; ++p) {
    tables[p].assign(geometry.tableSize, 0);
    if (device::ReadKeyTable(p, tables[p]) != device::DeviceResult::ok) return false;
  }

  // The image is read in two passes, because its length is known only from its own header. A
  // header-sized read comes first; if the signature matches, the buffer grows and is filled again
  // from a fresh read. Length bytes 00 04 at offset 2 ask for 1024 bytes, provided the header
  // itself is no larger.
  std::vector<uint8_t> image(model::kMacroImageHeaderSize);
  if (device::ReadMacroImage(image) != device::DeviceResult::ok) return false;
  if (Word(image, 0) == model::kMacroImageSignature) {
    // The header says how much there is; never less than the header itself.
    image.assign(std::max<size_t>(Word(image, 2), model::kMacroImageHeaderSize), 0);
    if (device::ReadMacroImage(image) != device::DeviceResult::ok) return false;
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
  copy.macros = model::ParseMacroImage(image, newMacroPrefix);
  const std::string bytes = storage::EncodeProfileFile(copy);
  // An empty encoding counts as a failure, so the file at `path` is not replaced by an empty one.
  return !bytes.empty() && platform::ReplaceFileContents(path, bytes);
}

bool LoadWorkingProfile(const ProfileFlowEnv& env, bool keepApply) {
  const bool fromKeyboard = RebuildEditingCopyFromKeyboard(env);
  // Taken only after the rebuild has returned, because the rebuild locks EditLock itself;
  // refreshKeyButtons needs its caller to hold it.
  std::lock_guard edit(env.state.configuration.EditLock());
  if (env.refreshKeyButtons) env.refreshKeyButtons();
  if (!keepApply && env.setPendingChanges) env.setPendingChanges(false);
  return fromKeyboard;
}

bool RebuildEditingCopyFromKeyboard(const ProfileFlowEnv& env) {
  storage::PrepareDataFolder(env.user, env.colourTemplate);
  model::Configuration& config = env.state.configuration;
  const std::filesystem::path working = env.user.WorkingProfileFile();
  bool fromKeyboard = false;
  if (GetActiveProfile(env.state) >= 0 &&
      BuildWorkingProfileFromKeyboard(env.state, working, model::MacroNewPrefix(env.texts))) {
    // This guard ends with the block, so the lock taken further down is not a second one on the
    // same thread.
    std::lock_guard edit(config.EditLock());
    fromKeyboard = storage::LoadProfileFile(working, config);
  }
  std::lock_guard edit(config.EditLock());
  if (!fromKeyboard) storage::MakeEmptyEditingCopy(config);
  return fromKeyboard;
}

bool ExportProfile(AppState& state, const std::filesystem::path& path) {
  return storage::WriteProfileFile(path, state.configuration, true);
}

ImportOutcome ImportProfile(const ProfileFlowEnv& env, const std::filesystem::path& path) {
  const int valid = storage::ValidateProfileFile(
      path, env.texts,
      [&](const std::string& text) { if (env.show) env.show("PROFILE_FORMAT_ERROR", text); });
  model::Configuration& config = env.state.configuration;
  if (valid != storage::kProfileValid) {
    if (env.show) env.show("MAIN_PROMPT_INPORT", env.texts.Text(model::kTextSection, "MAIN_PROMPT_INPORT"));
    return ImportOutcome::refused;
  }
  // Held until the function returns, so code that honours the lock cannot change the configuration
  // between loading, saving and sending it.
  std::lock_guard edit(config.EditLock());
  if (!storage::LoadProfileFile(path, config)) {
    // Passed the header checks but its body is short or damaged: refused like any bad file.
    if (env.show) env.show("MAIN_PROMPT_INPORT", env.texts.Text(model::kTextSection, "MAIN_PROMPT_INPORT"));
    return ImportOutcome::refused;
  }
  storage::SaveWorkingProfile(env.user, config, false);
  const ApplyResult result = ApplyConfiguration(env.state, true, [&](std::string_view key) {
    if (env.show) env.show(key, env.texts.Text(model::kTextSection, key));
  });
  if (env.refreshKeyButtons) env.refreshKeyButtons();
  if (env.setPendingChanges) env.setPendingChanges(false);
  return result.result == 1 ? ImportOutcome::applied : ImportOutcome::applyFailed;
}

}  // namespace keysmith::app
