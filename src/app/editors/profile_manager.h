#pragma once
// The profile manager: one row per profile slot (the three on-board profiles, all naming the
// working profile file, then the files the user added), a check box marking the keyboard's active
// on-board profile, and Apply, which writes the list to the settings, switches the keyboard to the
// checked profile and reloads the editing copy from the keyboard. Also the caption of the main
// window's profiles button, which names the keyboard's active profile.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/dialog_view.h"
#include "app/base/view.h"
#include "model/text_lookup.h"
#include "platform/paths.h"

namespace keysmith::platform {
class Preferences;
}

namespace keysmith::app {

class WindowHost;

namespace pmctl {
inline constexpr ControlId kOk = 1;
inline constexpr ControlId kCancel = 2;
inline constexpr ControlId kList = 1007;
inline constexpr ControlId kLoad = 1008;
inline constexpr ControlId kAdd = 1010;
inline constexpr ControlId kDelete = 1011;
inline constexpr ControlId kApply = 1012;
}  // namespace pmctl

// The main window's profiles button.
inline constexpr ControlId kProfilesButton = 1005;

// The list's fixed column headings and widths in pixels.
inline constexpr std::array<std::string_view, 3> kProfileColumnHeadings{"激活", "名称", "路径"};
inline constexpr std::array<int, 3> kProfileColumnWidths{60, 120, 230};

inline constexpr int kOnBoardProfileRows = 3;

struct ProfileRow {
  std::string name;    // the file's name without extension
  std::string folder;  // its folder, ending in a separator
  std::string FullPath() const { return folder + name + ".kbx"; }
};
// The row of a file: its name without extension and its folder.
ProfileRow RowOfFile(const std::filesystem::path& file);

// The caption and tool tip of the profiles button for the keyboard's active profile (-1: unknown).
struct ProfileCaption {
  std::string text;
  std::string tooltip;
};
ProfileCaption CaptionOfProfile(const model::TextLookup& texts, int activeProfile,
                                const platform::UserPaths& user);
// Sets the main window's profiles button from the keyboard's active profile.
void RefreshProfileCaption(View& view, const model::TextLookup& texts, int activeProfile,
                           const platform::UserPaths& user);

struct ProfileManagerEnv {
  const model::TextLookup& texts;
  platform::Preferences& preferences;
  WindowHost& host;  // active profile, working profile, main window's Apply and caption
  platform::UserPaths user;
  std::filesystem::path colourTemplate;  // for making the data folder ready
};

class ProfileManager {
 public:
  ProfileManager(DialogView& view, ProfileManagerEnv env);

  void Open();
  void OnCommand(ControlId id);
  // The user ticked or unticked a row's check box (the list keeps one row checked at most).
  void OnRowChecked(int row, bool checked);
  void OnRowSelected(int row);
  // After a profile was selected elsewhere without pending changes: check its row, disable Apply.
  void Follow(int profile);
  void Close();

  bool isOpen() const { return openCount_ > 0; }
  const std::vector<ProfileRow>& rows() const { return rows_; }
  int checkedRow() const { return checked_; }
  int selectedRow() const { return selected_; }
  bool pending() const { return pending_; }

 private:
  void SetPending(bool pending);
  void ShowRows();
  void Check(int row);
  void AddRow(const std::filesystem::path& file);
  void AddNew();
  void Load();
  void Delete();
  void Apply();

  DialogView& ui_;
  ProfileManagerEnv env_;
  std::vector<ProfileRow> rows_;
  int checked_ = -1;
  int selected_ = -1;
  bool pending_ = false;
  int openCount_ = 0;
};

}  // namespace keysmith::app
