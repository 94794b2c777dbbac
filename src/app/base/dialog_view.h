#pragma once
// What the editors' logic (key editor, profile manager, update dialog) asks of its dialog window.
// Like the main window's View it names controls by their control ids; it adds what dialogs have
// and the main window has not: report lists with several columns and check boxes per row, file
// dialogs, and starting other programs. Every call is made on the user-interface thread.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/view.h"

namespace keysmith::app {

// One row of a report list: the texts of its columns, left to right.
using TableRow = std::vector<std::string>;

// A file dialog: default extension (without dot), the filter in the "(*.kbx)|*.kbx|..." form,
// the folder it opens in and the name it suggests (which may be a pattern such as "*.exe").
struct FileDialogRequest {
  std::string defaultExtension;
  std::string filter;
  std::filesystem::path folder;
  std::string fileName;
  bool save = false;  // a save dialog asks before overwriting; an open dialog wants a file that exists
};

class DialogView {
 public:
  virtual ~DialogView() = default;

  virtual void SetVisible(ControlId id, bool visible) = 0;
  virtual void SetEnabled(ControlId id, bool enabled) = 0;
  virtual void SetChecked(ControlId id, bool checked) = 0;
  virtual void SetText(ControlId id, std::string_view text) = 0;
  virtual void SetTooltip(ControlId id, std::string_view text) = 0;
  // The pressed look of an image button (the view buttons show the view in force with it).
  virtual void SetPressedLook(ControlId id, bool pressed) = 0;

  // Combo boxes and drop-down lists: replaces the entries (selection cleared), one entry in place,
  // the selection (-1 for none).
  virtual void SetListItems(ControlId id, std::span<const std::string> items) = 0;
  virtual void SetListItem(ControlId id, int index, std::string_view text) = 0;
  virtual void SetListSelection(ControlId id, int index) = 0;

  // Report lists: all rows at once (selection cleared), one row in place, the selected row
  // (-1 for none; a selected row is scrolled into view), a row's check box.
  virtual void SetTableRows(ControlId id, std::span<const TableRow> rows) = 0;
  virtual void SetTableRow(ControlId id, int row, const TableRow& cells) = 0;
  virtual void InsertTableRow(ControlId id, int row, const TableRow& cells) = 0;
  virtual void SetTableSelection(ControlId id, int row) = 0;
  virtual void SetRowChecked(ControlId id, int row, bool checked) = 0;

  // A progress bar or gauge: value of maximum.
  virtual void SetProgress(ControlId id, int value, int maximum) = 0;
  virtual void SetFocus(ControlId id) = 0;

  // A message box with the text (looked up under `textKey`, or a fixed text) and its buttons.
  virtual MessageAnswer ShowMessage(std::string_view textKey, std::string_view text,
                                    MessageButtons buttons) = 0;
  // A file dialog; nothing when the user cancelled it.
  virtual std::optional<std::filesystem::path> AskFile(const FileDialogRequest& request) = 0;
  // Ends the dialog (its modal run returns).
  virtual void Close() = 0;
};

// Starts programs outside this one, detached: they keep running when Keysmith ends. The program is
// run directly with the arguments given, never through a shell.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // The full path of a program found on PATH; nothing when it is not installed.
  virtual std::optional<std::filesystem::path> FindProgram(std::string_view name) = 0;
  // False when the program could not be started.
  virtual bool Start(const std::filesystem::path& program, const std::filesystem::path& workingFolder) = 0;
};

}  // namespace keysmith::app
