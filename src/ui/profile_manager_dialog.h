#pragma once
// The profile manager's window: the profile list with its check boxes and the add, load, delete,
// OK, Cancel and Apply buttons, over app::ProfileManager.

#include <filesystem>

#include "controls/skinned_dialog.h"

#include "app/editors/profile_manager.h"
#include "ui/qt_dialog_view.h"

namespace keysmith::controls {
class CReportCtrl;
}

namespace keysmith::ui {

class ProfileManagerDialog : public controls::SkinnedDialog {
  Q_OBJECT
 public:
  // The skin comes from Skins/Profile.ini under `programFolder`.
  ProfileManagerDialog(app::ProfileManagerEnv env, const std::filesystem::path& programFolder,
                       QWidget* parent = nullptr);

  // Fills the list from the keyboard's active profile; show() or exec() it afterwards.
  void Prepare() { manager_.Open(); }
  int Run();

  app::ProfileManager& manager() { return manager_; }
  QtDialogView& view() { return view_; }
  QWidget* control(app::ControlId id) const { return view_.Widget(id); }
  void reject() override;  // Cancel

 private:
  QtDialogView view_{*this};
  app::ProfileManager manager_;
  controls::CReportCtrl* list_ = nullptr;
};

}  // namespace keysmith::ui
