#pragma once
// The update and backup dialog's window over app::UpdateDialog: the chosen update program, and
// the update, cancel-update, open and backup buttons with their fixed captions.

#include <filesystem>

#include "controls/skinned_dialog.h"

#include "app/editors/update_dialog.h"
#include "ui/qt_dialog_view.h"

namespace keysmith::ui {

class UpdateDialogWindow : public controls::SkinnedDialog {
  Q_OBJECT
 public:
  // The skin comes from Skins/UpdateDlg.ini under `programFolder`.
  UpdateDialogWindow(app::UpdateDialogEnv env, const std::filesystem::path& programFolder,
                     QWidget* parent = nullptr);

  void Prepare() { dialog_.Open(); }
  int Run();

  app::UpdateDialog& dialog() { return dialog_; }
  QtDialogView& view() { return view_; }
  QWidget* control(app::ControlId id) const { return view_.Widget(id); }

 private:
  QtDialogView view_{*this};
  app::UpdateDialog dialog_;
};

}  // namespace keysmith::ui
