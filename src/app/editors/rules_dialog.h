#pragma once
// The rules dialog: the rules that make an on-board profile active for the window in front
// (docs/focus-rules.md), edited in the window. A rule is added from the list of open windows that
// the focus source in use gives (where it gives none, the application is typed in), rules are
// moved up and down and deleted, the fallback is chosen, and the status line says which rule is in
// force and why (the follower's own status). Every change is written to rules.conf at once through
// storage/focus_rules; the running follower reloads it as it reloads a change made by keysmithctl.
// A damaged file is not written back (its damaged lines would be lost): the dialog names them and
// changes nothing until the file is mended.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/dialog_view.h"
#include "app/follow/focus_follower.h"
#include "model/text_lookup.h"
#include "storage/focus_rules.h"

namespace keysmith::app {

namespace rulesctl {
inline constexpr ControlId kClose = 2;
inline constexpr ControlId kRules = 1301;      // report list: app, title, executable, profile
inline constexpr ControlId kWindows = 1302;    // drop-down list of the open windows
inline constexpr ControlId kApp = 1303;        // edit: the application glob
inline constexpr ControlId kTitle = 1304;      // edit: the title glob (empty: any)
inline constexpr ControlId kExe = 1305;        // edit: the executable glob (empty: any)
inline constexpr ControlId kProfile = 1306;    // drop-down list: the profile of a new rule
inline constexpr ControlId kAdd = 1307;
inline constexpr ControlId kUp = 1308;
inline constexpr ControlId kDown = 1309;
inline constexpr ControlId kDelete = 1310;
inline constexpr ControlId kFallback = 1311;   // drop-down list: leave as it is, profile 1..3
inline constexpr ControlId kStatus = 1312;     // the rule in force and why
inline constexpr ControlId kWindowsLabel = 1313;
inline constexpr ControlId kFallbackLabel = 1314;
}  // namespace rulesctl

inline constexpr int kRuleColumns = 4;

struct RulesDialogEnv {
  const model::TextLookup& texts;
  std::filesystem::path file;  // rules.conf
  // The windows open now, from the focus source in use; empty when it cannot list them.
  std::function<std::vector<storage::FocusedWindow>()> openWindows;
  // The follower's status: the source, the window in front, the rule in force and why.
  std::function<FocusFollowerStatus()> status;
};

class RulesDialog {
 public:
  RulesDialog(DialogView& view, RulesDialogEnv env);

  // Reads the file and fills every control.
  void Open();
  void OnCommand(ControlId id);
  void OnRuleSelected(int row);
  // A window of the list was chosen: its application (and nothing else) goes into the fields.
  void OnWindowChosen(int index);
  void OnTextChanged(ControlId edit, std::string_view text);
  void OnProfileChosen(int index);
  // 0: leave the profile as it is; 1..3: profile 0..2.
  void OnFallbackChosen(int index);
  // The follower's status changed: the status line follows.
  void RefreshStatus();

  const storage::FocusRules& rules() const { return rules_; }
  bool editable() const { return problem_.empty(); }

 private:
  std::string Text(std::string_view key) const;
  std::string ProfileName(int profile) const;
  void FillRules();
  void EnableButtons();
  // Writes the rules; on failure the message, and the rules go back to what the file holds.
  bool Save(const storage::FocusRules& changed);

  DialogView& ui_;
  RulesDialogEnv env_;
  storage::FocusRules rules_;
  std::string problem_;  // why the file cannot be edited here (damaged, unreadable)
  std::vector<storage::FocusedWindow> windows_;
  int selected_ = -1;
  storage::FocusRule draft_;
};

}  // namespace keysmith::app
