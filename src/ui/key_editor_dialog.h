#pragma once
// The composite key editor's window: the controls of the four views, forwarding every user action
// to app::KeyEditor and carrying out what it asks through the QtDialogView. While the dialog is
// open it takes the key events of all its widgets first, which is how keys are captured and
// recorded on a Linux desktop.

#include <array>
#include <vector>

#include "controls/skinned_dialog.h"
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <filesystem>

#include "app/editors/key_editor.h"
#include "ui/qt_dialog_view.h"

class QTableWidget;
namespace keysmith::controls {
class CPngButton;
}

namespace keysmith::ui {

class KeyEditorDialog : public controls::SkinnedDialog {
  Q_OBJECT
 public:
  // The skin comes from Skins/Composite.ini under `programFolder`; `helpFile` opens on F1
  // (empty: F1 does nothing).
  KeyEditorDialog(app::KeyEditorEnv env, const std::filesystem::path& programFolder,
                  std::filesystem::path helpFile, QWidget* parent = nullptr);

  // The decoration buttons: the title mark and the bar under the view buttons.
  static constexpr app::ControlId kTitleMark = 1033;
  static constexpr app::ControlId kPageBar = 1131;

  // Fills the dialog for the key of `request` and places it beside `button` (screen coordinates;
  // an empty rectangle or G9 centres it on the screen). Show() or exec() it afterwards.
  void Prepare(const app::KeyEditorRequest& request, const QRect& button = {});
  // Prepare, then run modally until OK or Cancel.
  int Run(const app::KeyEditorRequest& request, const QRect& button = {});

  app::KeyEditor& editor() { return editor_; }
  QtDialogView& view() { return view_; }
  QWidget* control(app::ControlId id) const { return view_.Widget(id); }
  // The in-place editor open in the action list, if any (a combo box or a line edit).
  QWidget* cellEditor() const { return cellEditor_.data(); }
  // Esc, the window's close button and the main window's closing all cancel the editor.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build(const std::filesystem::path& programFolder);
  void Command(app::ControlId id);
  void SyncViewButtons();
  void OnCellClicked(int row, int column);
  // Writes what the in-place editor holds to its action, then takes it out of the table.
  void CommitCellEditor();
  // Takes the in-place editor out of the table without writing it.
  void CloseCellEditor();
  void Place(const QRect& button);

  QtDialogView view_{*this};
  app::KeyEditor editor_;
  const model::TextLookup& texts_;
  std::filesystem::path helpFile_;
  // Image sets: single key, macro, media, function, and the macro page of G9.
  static constexpr int kPageSets = 5;
  std::array<controls::StateImages, kPageSets> pageImages_;
  std::vector<controls::CPngButton*> skinnedButtons_;
  int page_ = 0;
  QTableWidget* actions_ = nullptr;
  // The in-place editor and its cell. Every change of the action list (a delete, a move, a
  // recorded key, another macro) may rebuild the table, which takes its cell widgets with it: the
  // editor is watched rather than owned, and its cell follows inserted and removed rows (and
  // becomes invalid with its row).
  QPointer<QWidget> cellEditor_;
  QPersistentModelIndex cellIndex_;
};

}  // namespace keysmith::ui
