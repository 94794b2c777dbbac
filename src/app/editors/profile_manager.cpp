#include "app/editors/profile_manager.h"

#include <cstdio>
#include <utility>

#include "app/base/main_window_ports.h"
#include "platform/preferences.h"
#include "storage/profile_file.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

namespace {

constexpr std::string_view kProfileFilter = "(*.kbx)|*.kbx|(*.*)|*.*||";

std::string ProfileKey(int number) {
  char key[32];
  std::snprintf(key, sizeof key, "%s%02d", "PROFILE", number);
  return key;
}

}  // namespace

ProfileRow RowOfFile(const std::filesystem::path& file) {
  std::string folder = file.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return {file.stem().string(), folder};
}

ProfileCaption CaptionOfProfile(const model::TextLookup& texts, int activeProfile,
                                const platform::UserPaths& user) {
  std::string name;
  if (activeProfile < 0) {
    name = texts.Text(model::kTextSection, "DEFAULT_PROFILE_NAME");
  } else if (activeProfile < kOnBoardProfileRows) {
    name = user.WorkingProfileFile().stem().string();
  }
  return {name, texts.Text(model::kTextSection, "PROFILE_TIP") + name};
}

void RefreshProfileCaption(View& view, const model::TextLookup& texts, int activeProfile,
                           const platform::UserPaths& user) {
  const ProfileCaption caption = CaptionOfProfile(texts, activeProfile, user);
  view.SetText(kProfilesButton, caption.text);
  view.SetTooltip(kProfilesButton, caption.tooltip);
}

ProfileManager::ProfileManager(DialogView& view, ProfileManagerEnv env)
    : ui_(view), env_(std::move(env)) {}

void ProfileManager::SetPending(bool pending) {
  pending_ = pending;
  ui_.SetEnabled(pmctl::kApply, pending);
}

void ProfileManager::Open() {
  ++openCount_;
  rows_.assign(kOnBoardProfileRows, RowOfFile(env_.user.WorkingProfileFile()));
  checked_ = -1;
  selected_ = -1;
  ShowRows();
  const int active = env_.host.GetActiveProfile();
  if (active >= 0 && active < static_cast<int>(rows_.size())) Check(active);
  SetPending(false);
}

void ProfileManager::ShowRows() {
  std::vector<TableRow> table;
  for (const ProfileRow& row : rows_) table.push_back({"", row.name, row.folder});
  ui_.SetTableRows(pmctl::kList, table);
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    ui_.SetRowChecked(pmctl::kList, row, row == checked_);
  }
  ui_.SetTableSelection(pmctl::kList, selected_);
}

void ProfileManager::Check(int row) {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    ui_.SetRowChecked(pmctl::kList, r, r == row);
  }
  checked_ = row;
}

void ProfileManager::OnRowChecked(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (checked) {
    Check(row);
  } else if (row == checked_) {
    checked_ = -1;
    ui_.SetRowChecked(pmctl::kList, row, false);
  }
  SetPending(true);
}

void ProfileManager::OnRowSelected(int row) {
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void ProfileManager::Follow(int profile) {
  if (!isOpen()) return;
  if (profile >= 0 && profile < static_cast<int>(rows_.size())) Check(profile);
  SetPending(false);
}

void ProfileManager::OnCommand(ControlId id) {
  switch (id) {
    case pmctl::kAdd: AddNew(); return;
    case pmctl::kLoad: Load(); return;
    case pmctl::kDelete: Delete(); return;
    case pmctl::kApply: Apply(); return;
    case pmctl::kOk:
      Apply();
      Close();
      return;
    case pmctl::kCancel: Close(); return;
    default: return;
  }
}

void ProfileManager::AddRow(const std::filesystem::path& file) {
  rows_.push_back(RowOfFile(file));
  ShowRows();
  SetPending(true);
}

void ProfileManager::AddNew() {
  storage::PrepareDataFolder(env_.user, env_.colourTemplate);
  // The suggested name is the language text put straight after the data folder's name.
  const std::filesystem::path suggested =
      env_.user.dataFolder.string() + env_.texts.Text(model::kTextSection, "PROFILE_NEW");
  FileDialogRequest request{"kbx", std::string(kProfileFilter), suggested.parent_path(),
                            suggested.filename().string(), true};
  const auto file = ui_.AskFile(request);
  if (!file) return;
  storage::CreateEmptyProfileFile(*file);  // a file that cannot be made still gets its row
  AddRow(*file);
}

void ProfileManager::Load() {
  storage::PrepareDataFolder(env_.user, env_.colourTemplate);
  FileDialogRequest request{"kbx", std::string(kProfileFilter), env_.user.dataFolder, "*.kbx",
                            false};
  if (const auto file = ui_.AskFile(request)) AddRow(*file);
}

void ProfileManager::Delete() {
  if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return;
  const int row = selected_;
  rows_.erase(rows_.begin() + row);
  if (checked_ == row) checked_ = -1;
  if (checked_ > row) --checked_;
  selected_ = rows_.empty() ? -1 : std::min(row, static_cast<int>(rows_.size()) - 1);
  ShowRows();
  SetPending(true);
}

void ProfileManager::Apply() {
  const std::string_view section = platform::Preferences::kProfilesSection;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    env_.preferences.WriteProfileString(section, ProfileKey(static_cast<int>(i) + 1),
                                        rows_[i].FullPath());
  }
  env_.preferences.WriteProfileString(section, ProfileKey(0), std::to_string(rows_.size()));
  SetPending(false);
  // Only the three on-board rows name a profile the keyboard has; a checked file row leaves the
  // keyboard as it is rather than sending it a profile number it does not know.
  const int profile = checked_ >= 0 && checked_ < kOnBoardProfileRows ? checked_ : -1;
  WindowHost& host = env_.host;
  auto switchProfile = [&host, profile] {
    // An apply that did not land has said so and left the key edits pending: the keyboard stays
    // on its profile rather than having the edits read over from it.
    if (host.PendingChanges()) return;
    if (profile >= 0) host.SetActiveProfile(profile);
    host.LoadWorkingProfile();
    host.RefreshProfileCaption();
    host.SetPendingChanges(false);
    // The main window follows: it would otherwise go on showing the lighting, report rate and
    // button of the profile active before, while its keys and edits are the new one's.
    host.ShowActiveProfile();
  };
  if (!host.PendingChanges()) {
    switchProfile();
    return;
  }
  // The editing copy is read again from the keyboard after the switch: key edits not yet applied
  // go where the user says first, as they do before a switch by the profile buttons.
  const MessageAnswer reply =
      ui_.ShowMessage("PROFILE_SELECT_PROMPT",
                      env_.texts.Text(model::kTextSection, "PROFILE_SELECT_PROMPT"),
                      MessageButtons::yesNo);
  if (reply == MessageAnswer::yes) {
    host.ApplyThen(std::move(switchProfile));
    return;
  }
  host.SetPendingChanges(false);
  host.ReloadEditingCopy();
  switchProfile();
}

void ProfileManager::Close() {
  if (openCount_ == 0) return;
  SetPending(false);
  --openCount_;
  ui_.Close();
}

}  // namespace keysmith::app
