#pragma once
// The editors' DialogView over Qt widgets: each control id names one widget of the dialog, and
// every call is carried out on that widget by its kind (label, line edit, button, combo box, table,
// progress bar). Message boxes and file dialogs go through replaceable functions, so tests answer
// them without a modal loop.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>

#include "app/base/dialog_view.h"
#include "controls/skin_images.h"

namespace keysmith::app {
class FileDialogFolder;
}

namespace keysmith::ui {

// Where every file dialog of the program opens (the user's home, then the last folder used).
app::FileDialogFolder& ProgramFileDialogFolder();

class QtDialogView : public app::DialogView {
 public:
  explicit QtDialogView(QDialog& dialog) : dialog_(dialog) {}

  void Add(app::ControlId id, QWidget* widget) { widgets_[id] = widget; }
  QWidget* Widget(app::ControlId id) const;
  template <typename W>
  W* As(app::ControlId id) const {
    return qobject_cast<W*>(Widget(id));
  }
  // True while the view itself changes a control, so the dialog can tell its own changes from
  // the user's.
  bool updating() const { return updating_ > 0; }

  // Replace these to answer message boxes and file dialogs without showing them.
  std::function<app::MessageAnswer(std::string_view key, std::string_view text,
                                   app::MessageButtons buttons)>
      messageBox;
  std::function<std::optional<std::filesystem::path>(const app::FileDialogRequest&)> fileDialog;

  void SetVisible(app::ControlId id, bool visible) override;
  void SetEnabled(app::ControlId id, bool enabled) override;
  void SetChecked(app::ControlId id, bool checked) override;
  void SetText(app::ControlId id, std::string_view text) override;
  void SetTooltip(app::ControlId id, std::string_view text) override;
  void SetPressedLook(app::ControlId id, bool pressed) override;
  void SetListItems(app::ControlId id, std::span<const std::string> items) override;
  void SetListItem(app::ControlId id, int index, std::string_view text) override;
  void SetListSelection(app::ControlId id, int index) override;
  void SetTableRows(app::ControlId id, std::span<const app::TableRow> rows) override;
  void SetTableRow(app::ControlId id, int row, const app::TableRow& cells) override;
  void InsertTableRow(app::ControlId id, int row, const app::TableRow& cells) override;
  void SetTableSelection(app::ControlId id, int row) override;
  void SetRowChecked(app::ControlId id, int row, bool checked) override;
  void SetProgress(app::ControlId id, int value, int maximum) override;
  void SetFocus(app::ControlId id) override;
  app::MessageAnswer ShowMessage(std::string_view key, std::string_view text,
                                 app::MessageButtons buttons) override;
  std::optional<std::filesystem::path> AskFile(const app::FileDialogRequest& request) override;
  void Close() override;

 private:
  struct Updating {
    explicit Updating(int& count) : count_(count) { ++count_; }
    ~Updating() { --count_; }
    int& count_;
  };

  QDialog& dialog_;
  std::map<app::ControlId, QWidget*> widgets_;
  int updating_ = 0;
};

// "(*.kbx)|*.kbx|(*.*)|*.*||" as a Qt name filter list.
QString QtNameFilters(std::string_view filter);
using controls::ToQString;

}  // namespace keysmith::ui
