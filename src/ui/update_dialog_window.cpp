/*
 * Builds the update dialog's controls on its skin and passes button clicks to the dialog logic by
 * control id. The constructor only lays out and connects; Run opens the logic and then enters the
 * modal loop.
 */
#include "ui/update_dialog_window.h"

#include <QLineEdit>

#include "controls/color_static.h"
#include "ui/skinned_window.h"

namespace keysmith::ui {

namespace ud = app::udctl;

// The class declares view_ ahead of dialog_, so the view is already constructed when dialog_
// receives it; keep that order.
UpdateDialogWindow::UpdateDialogWindow(app::UpdateDialogEnv env,
                                       const std::filesystem::path& programFolder, QWidget* parent)
    : controls::SkinnedDialog(programFolder, parent), dialog_(view_, std::move(env)) {
  setObjectName(QStringLiteral("UpdateDialog"));
  // Must precede the Add and Place calls below, which read the skin file loaded here.
  LoadEditorSkin(*this, programFolder, "UpdateDlg.ini");
  // One picture for the normal look, the other for every other.
  const controls::StateImages images =
      Images().States("Skins/update_normal.jpg", "Skins/update_over.jpg", "Skins/update_over.jpg",
                      "Skins/update_over.jpg", "Skins/update_over.jpg");
  AddSkinLabel(*this, view_, ud::kCaption, "CONTROL_UPStatic")->setWordWrap(true);
  // The chosen program stays in view, so the user sees what "更新" will start.
  auto* path = new QLineEdit(this);
  // Read-only rather than disabled, so the text can still be selected and keeps its normal colour.
  path->setReadOnly(true);
  PlaceSkinControl(*this, view_, ud::kProgramPath, "CONTROL_UPCombox", path);
  const struct {
    app::ControlId id;
    const char* key;
    const char* caption;
  } buttons[] = {{ud::kOpen, "CONTROL_OPENButton", "Open"},
                 {ud::kUpdate, "CONTROL_UPButton", "更新"},
                 {ud::kCancelUpdate, "CONTROL_CUPButton", "取消更新"},
                 {ud::kBackup, "CONTROL_BACKUPButton", "备份"}};
  for (const auto& b : buttons) {
    // Copied so that the lambda holds the value itself; the table is gone once the constructor
    // returns.
    const app::ControlId id = b.id;
    controls::CPngButton* button = AddSkinnedButton(*this, view_, id, b.key, images);
    button->setText(QString::fromUtf8(b.caption));
    connect(button, &QAbstractButton::clicked, this, [this, id] { dialog_.OnCommand(id); });
  }
  // Comes last because it needs every control created and placed.
  controls::OrderTabsByPosition(*this);
}

int UpdateDialogWindow::Run() {
  Prepare();
  return exec();
}

}  // namespace keysmith::ui
