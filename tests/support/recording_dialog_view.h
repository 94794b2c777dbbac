/*
 * Holds a dialog's state in maps keyed by control id, so a test can run dialog code with no window
 * and then read what it left behind. State setters overwrite the entry for their control, while
 * message boxes, file requests and program starts are appended to lists in call order. Questions
 * return at once with a scripted answer, so the script must be filled before the dialog code asks.
 * The launcher beside the view works the same way for finding and starting programs.
 */
#pragma once
// A DialogView for tests: keeps the state each control was left in, records the message boxes
// shown (their text keys and texts), answers them and the file dialogs from a script, and counts
// the times the dialog was closed.

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/base/dialog_view.h"

namespace keysmith::test {

class RecordingDialogView : public app::DialogView {
 public:
  // ---- what the dialog shows ----
  std::map<app::ControlId, bool> visible, enabled, checked, pressed;
  std::map<app::ControlId, std::string> texts, tooltips;
  std::map<app::ControlId, std::vector<std::string>> lists;
  std::map<app::ControlId, int> listSelection, tableSelection;
  std::map<app::ControlId, std::vector<app::TableRow>> tables;
  // Row number to tick; a row that was never set has no entry, and CheckedRows leaves it out.
  std::map<app::ControlId, std::map<int, bool>> rowChecks;
  // Value first, then maximum.
  std::map<app::ControlId, std::pair<int, int>> progress;
  std::vector<std::string> messageKeys, messageTexts;
  std::vector<app::FileDialogRequest> fileRequests;
  int closed = 0;

  // ---- script ----
  // Yes/No boxes with this key get the answer (unscripted: No); OK boxes are answered OK.
  std::map<std::string, app::MessageAnswer> answers;
  // Answers of the next file dialogs, in order (none left: cancelled).
  std::deque<std::optional<std::filesystem::path>> files;

  // Looks up with find, since operator[] would add an entry; a control never set reads as false,
  // the same as one set to false.
  bool Is(const std::map<app::ControlId, bool>& state, app::ControlId id) const {
    const auto it = state.find(id);
    return it != state.end() && it->second;
  }
  std::string Text(app::ControlId id) const {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  std::vector<app::TableRow> Table(app::ControlId id) const {
    const auto it = tables.find(id);
    return it == tables.end() ? std::vector<app::TableRow>{} : it->second;
  }
  // The rows whose check box is ticked.
  std::vector<int> CheckedRows(app::ControlId id) const {
    std::vector<int> rows;
    if (const auto it = rowChecks.find(id); it != rowChecks.end()) {
      // The map is ordered by row, so the result ascends however the ticks were made: ticking 4
      // and then 1 gives 1, 4.
      for (const auto& [row, on] : it->second)
        if (on) rows.push_back(row);
    }
    return rows;
  }

  void SetVisible(app::ControlId id, bool v) override { visible[id] = v; }
  void SetEnabled(app::ControlId id, bool v) override { enabled[id] = v; }
  void SetChecked(app::ControlId id, bool v) override { checked[id] = v; }
  void SetText(app::ControlId id, std::string_view text) override { texts[id] = std::string(text); }
  void SetTooltip(app::ControlId id, std::string_view text) override {
    tooltips[id] = std::string(text);
  }
  void SetPressedLook(app::ControlId id, bool v) override { pressed[id] = v; }
  void SetListItems(app::ControlId id, std::span<const std::string> items) override {
    lists[id].assign(items.begin(), items.end());
    // New items drop the old selection; a caller that wants one must select after filling, not
    // before.
    listSelection[id] = -1;
  }
  void SetListItem(app::ControlId id, int index, std::string_view text) override {
    auto& list = lists[id];
    // An index outside the list is ignored and leaves the items as they were.
    if (index >= 0 && index < static_cast<int>(list.size())) list[static_cast<size_t>(index)] = text;
  }
  void SetListSelection(app::ControlId id, int index) override { listSelection[id] = index; }
  void SetTableRows(app::ControlId id, std::span<const app::TableRow> rows) override {
    tables[id].assign(rows.begin(), rows.end());
    tableSelection[id] = -1;
    // Ticks are stored by row number, so old ones would otherwise mark the new rows.
    rowChecks[id].clear();
  }
  void SetTableRow(app::ControlId id, int row, const app::TableRow& cells) override {
    auto& table = tables[id];
    if (row >= 0 && row < static_cast<int>(table.size())) table[static_cast<size_t>(row)] = cells;
  }
  void InsertTableRow(app::ControlId id, int row, const app::TableRow& cells) override {
    auto& table = tables[id];
    // The row may equal the size, which appends: with two rows, 2 adds at the end and 3 is
    // ignored.
    if (row >= 0 && row <= static_cast<int>(table.size())) table.insert(table.begin() + row, cells);
  }
  void SetTableSelection(app::ControlId id, int row) override { tableSelection[id] = row; }
  void SetRowChecked(app::ControlId id, int row, bool v) override { rowChecks[id][row] = v; }
  void SetProgress(app::ControlId id, int value, int maximum) override {
    progress[id] = {value, maximum};
  }
  void SetFocus(app::ControlId) override {}
  app::MessageAnswer ShowMessage(std::string_view key, std::string_view text,
                                 app::MessageButtons buttons) override {
    // Recorded before the answer is chosen, so OK boxes are listed too.
    messageKeys.emplace_back(key);
    messageTexts.emplace_back(text);
    if (buttons == app::MessageButtons::ok) return app::MessageAnswer::ok;
    // The script entry stays in place, so later boxes with this key get the same answer.
    const auto it = answers.find(std::string(key));
    return it == answers.end() ? app::MessageAnswer::no : it->second;
  }
  std::optional<std::filesystem::path> AskFile(const app::FileDialogRequest& request) override {
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    // An empty optional in the queue cancels this one dialog and leaves the later answers for the
    // next ones.
    auto answer = files.front();
    files.pop_front();
    return answer;
  }
  void Close() override { ++closed; }
};

// A launcher that finds only the programs it is told about and records what it started.
class FakeLauncher : public app::ProgramLauncher {
 public:
  std::map<std::string, std::filesystem::path> installed;
  bool startSucceeds = true;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> started;

  std::optional<std::filesystem::path> FindProgram(std::string_view name) override {
    const auto it = installed.find(std::string(name));
    if (it == installed.end()) return std::nullopt;
    return it->second;
  }
  bool Start(const std::filesystem::path& program, const std::filesystem::path& folder) override {
    // Recorded even when startSucceeds is false, so the list holds attempts, not successes.
    started.emplace_back(program, folder);
    return startSucceeds;
  }
};

}  // namespace keysmith::test
