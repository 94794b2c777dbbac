#pragma once
// The rules dialog's window over app::RulesDialog: the rules in a list, the open windows and the
// fields of a new rule, the buttons that add, move and delete, the fallback and the status line.

#include <filesystem>

#include "controls/skinned_dialog.h"

#include "app/editors/rules_dialog.h"
#include "ui/qt_dialog_view.h"

namespace keysmith::ui {

class RulesDialogWindow : public controls::SkinnedDialog {
  Q_OBJECT
 public:
  // The skin comes from Skins/Rules.ini under `programFolder`.
  RulesDialogWindow(app::RulesDialogEnv env, const std::filesystem::path& programFolder,
                    QWidget* parent = nullptr);

  void Prepare() { dialog_.Open(); }
  int Run();

  app::RulesDialog& dialog() { return dialog_; }
  QtDialogView& view() { return view_; }
  QWidget* control(app::ControlId id) const { return view_.Widget(id); }

 private:
  QtDialogView view_{*this};
  app::RulesDialog dialog_;
};

}  // namespace keysmith::ui
