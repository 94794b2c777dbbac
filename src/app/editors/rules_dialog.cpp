/*
 * Lets the user edit an ordered list of rules that tie an application, and optionally a window
 * title and program, to one of three profiles, plus a fallback profile. Opening reads the rules
 * file and fills the controls. Each edit is made on a copy that is written to the file at once and
 * becomes the dialog's own state only if the write succeeded, so there is no separate apply step.
 * A draft collects the fields of the next rule to add. When the file cannot be read or parsed, the
 * status line shows that problem instead of the rule in force.
 */
#include "app/editors/rules_dialog.h"

#include <utility>

#include "model/text_format.h"

namespace keysmith::app {

namespace rc = rulesctl;

RulesDialog::RulesDialog(DialogView& view, RulesDialogEnv env) : ui_(view), env_(std::move(env)) {}

std::string RulesDialog::Text(std::string_view key) const {
  return env_.texts.Text(model::kTextSection, key);
}

// Profiles count from 0 in the code but from 1 in the text keys: profile 0 reads PROFILE_1.
std::string RulesDialog::ProfileName(int profile) const {
  return Text("PROFILE_" + std::to_string(profile + 1));
}

void RulesDialog::Open() {
  const storage::LoadedFocusRules loaded = storage::LoadFocusRules(env_.file);
  problem_.clear();
  // The rules stay empty unless the file was read and parsed without errors, so a damaged file is
  // not shown in part.
  rules_ = {};
  if (!loaded.readError.empty()) {
    problem_ = loaded.readError;
  } else if (!loaded.parsed.errors.empty()) {
    std::string lines;
    for (const auto& e : loaded.parsed.errors)
      lines += "\n" + env_.file.string() + ":" + std::to_string(e.line) + ": " + e.message;
    problem_ = model::FormatText(Text("RULES_DAMAGED"), {env_.file.string(), lines});
  } else {
    rules_ = loaded.parsed.rules;
  }
  selected_ = -1;
  draft_ = {};

  // The window source is optional. Without it, or with no windows open, the list is disabled and
  // the label asks for the application to be typed.
  windows_ = env_.openWindows ? env_.openWindows() : std::vector<storage::FocusedWindow>{};
  std::vector<std::string> items;
  items.reserve(windows_.size());
  for (const auto& w : windows_) {
    items.push_back(w.title.empty() ? w.appId : w.appId + " — " + w.title);
  }
  ui_.SetListItems(rc::kWindows, items);
  ui_.SetEnabled(rc::kWindows, !windows_.empty());
  ui_.SetText(rc::kWindowsLabel, Text(windows_.empty() ? "RULES_TYPE_APP" : "RULES_WINDOWS"));

  std::vector<std::string> profiles;
  for (int p = 0; p < 3; ++p) profiles.push_back(ProfileName(p));
  ui_.SetListItems(rc::kProfile, profiles);
  ui_.SetListSelection(rc::kProfile, 0);
  // The entry for keeping the profile comes first, so list positions are one above profile
  // numbers: position 0 is no fallback and position 2 is profile 1.
  std::vector<std::string> fallbacks{Text("RULES_KEEP")};
  fallbacks.insert(fallbacks.end(), profiles.begin(), profiles.end());
  ui_.SetListItems(rc::kFallback, fallbacks);
  ui_.SetText(rc::kApp, "");
  ui_.SetText(rc::kTitle, "");
  ui_.SetText(rc::kExe, "");
  // Runs after the fallback list is filled, because it also sets that list's selection.
  FillRules();
  RefreshStatus();
}

void RulesDialog::FillRules() {
  const std::string any = Text("RULES_ANY");
  std::vector<TableRow> rows;
  rows.reserve(rules_.rules.size());
  for (const auto& r : rules_.rules) {
    rows.push_back({r.app, r.title.empty() ? any : r.title, r.exe.empty() ? any : r.exe,
                    ProfileName(r.profile)});
  }
  ui_.SetTableRows(rc::kRules, rows);
  // After a deletion the selection may lie past the end: with the last of three rules gone, 2
  // becomes 1, and with the only rule gone, 0 becomes -1.
  if (selected_ >= static_cast<int>(rows.size())) selected_ = static_cast<int>(rows.size()) - 1;
  ui_.SetTableSelection(rc::kRules, selected_);
  ui_.SetListSelection(rc::kFallback, rules_.fallback ? *rules_.fallback + 1 : 0);
  EnableButtons();
}

void RulesDialog::EnableButtons() {
  const bool ok = editable();
  const int count = static_cast<int>(rules_.rules.size());
  ui_.SetEnabled(rc::kAdd, ok && !draft_.app.empty());
  ui_.SetEnabled(rc::kDelete, ok && selected_ >= 0);
  ui_.SetEnabled(rc::kUp, ok && selected_ > 0);
  ui_.SetEnabled(rc::kDown, ok && selected_ >= 0 && selected_ + 1 < count);
  ui_.SetEnabled(rc::kFallback, ok);
}

void RulesDialog::RefreshStatus() {
  if (!problem_.empty()) {
    ui_.SetText(rc::kStatus, problem_);
    return;
  }
  const FocusFollowerStatus status = env_.status ? env_.status() : FocusFollowerStatus{};
  std::string inForce;
  // Rule numbers count from 0 inside and from 1 in the text.
  if (status.rule) {
    inForce = model::FormatText(Text("RULES_IN_FORCE"),
                                {*status.rule + 1, status.wanted ? ProfileName(*status.wanted) : ""});
  } else {
    inForce = Text("RULES_NONE_IN_FORCE");
  }
  const std::string front = status.window ? status.window->appId : Text("RULES_NO_WINDOW");
  ui_.SetText(rc::kStatus, model::FormatText(Text("RULES_STATUS"),
                                             {status.source, front, inForce, status.why}));
}

void RulesDialog::OnRuleSelected(int row) {
  selected_ = row >= 0 && row < static_cast<int>(rules_.rules.size()) ? row : -1;
  EnableButtons();
}

// Only the application id is taken over; a title or program already typed in the draft stays.
void RulesDialog::OnWindowChosen(int index) {
  if (index < 0 || index >= static_cast<int>(windows_.size())) return;
  draft_.app = windows_[static_cast<std::size_t>(index)].appId;
  ui_.SetText(rc::kApp, draft_.app);
  EnableButtons();
}

void RulesDialog::OnTextChanged(ControlId edit, std::string_view text) {
  std::string value(text);
  switch (edit) {
    case rc::kApp: draft_.app = std::move(value); break;
    case rc::kTitle: draft_.title = std::move(value); break;
    case rc::kExe: draft_.exe = std::move(value); break;
    default: return;
  }
  EnableButtons();
}

void RulesDialog::OnProfileChosen(int index) {
  if (index >= 0 && index < 3) draft_.profile = index;
}

void RulesDialog::OnFallbackChosen(int index) {
  if (!editable() || index < 0 || index > 3) return;
  storage::FocusRules changed = rules_;
  changed.fallback = index == 0 ? std::nullopt : std::optional<int>(index - 1);
  // Choosing the entry already in force does not write the file again.
  if (changed != rules_) Save(changed);
}

// Writes first and adopts the copy only on success. After a failure rules_ is unchanged, and
// refilling puts the controls back to it, including a fallback the user had just picked.
bool RulesDialog::Save(const storage::FocusRules& changed) {
  if (!storage::SaveFocusRules(env_.file, changed)) {
    constexpr std::string_view key = "RULES_NOT_STORED";
    ui_.ShowMessage(key, model::FormatText(Text(key), {env_.file.string()}), MessageButtons::ok);
    FillRules();
    return false;
  }
  rules_ = changed;
  FillRules();
  return true;
}

void RulesDialog::OnCommand(ControlId id) {
  // Closing comes before the editable check, so the dialog can be closed even when its rules
  // cannot be edited.
  if (id == rc::kClose) {
    ui_.Close();
    return;
  }
  if (!editable()) return;
  storage::FocusRules changed = rules_;
  auto& list = changed.rules;
  // With no selection this is a huge number; it is used only after the move case has ruled out a
  // negative selected_.
  const auto at = static_cast<std::size_t>(selected_);
  switch (id) {
    case rc::kAdd:
      if (draft_.app.empty()) return;
      list.push_back(draft_);
      if (Save(changed)) {
        // Save has already refilled the table, but with the old selection, so it is filled once
        // more to mark the new rule.
        selected_ = static_cast<int>(list.size()) - 1;
        FillRules();
      }
      return;
    case rc::kDelete:
      if (selected_ < 0) return;
      list.erase(list.begin() + selected_);
      // The selected index is kept, so the next rule moves into it; the refill inside Save
      // corrects it if the last rule was deleted.
      Save(changed);
      return;
    case rc::kUp:
    case rc::kDown: {
      const int to = id == rc::kUp ? selected_ - 1 : selected_ + 1;
      if (selected_ < 0 || to < 0 || to >= static_cast<int>(list.size())) return;
      std::swap(list[at], list[static_cast<std::size_t>(to)]);
      if (Save(changed)) {
        // The selection follows the moved rule, so pressing the button again moves the same rule
        // further.
        selected_ = to;
        FillRules();
      }
      return;
    }
    default: return;
  }
}

}  // namespace keysmith::app
