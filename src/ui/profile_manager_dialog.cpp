/*
 * Builds a modal window with a three-column checkable list and six skinned buttons, and leaves
 * every decision to manager_. List signals and button clicks go to manager_, which is constructed
 * with view_, the same object the controls are registered with as they are placed. Run prepares
 * the window before its event loop starts, and reject hands a dismissal to manager_ while that is
 * open.
 */
#include "ui/profile_manager_dialog.h"

#include <QHeaderView>
#include <QTableWidget>

#include "controls/report_ctrl.h"
#include "ui/skinned_window.h"

namespace keysmith::ui {

namespace pm = app::pmctl;

ProfileManagerDialog::ProfileManagerDialog(app::ProfileManagerEnv env,
                                           const std::filesystem::path& programFolder,
                                           QWidget* parent)
    : controls::SkinnedDialog(programFolder, parent), manager_(view_, env) {
  setObjectName(QStringLiteral("ProfileManager"));
  LoadEditorSkin(*this, programFolder, "Profile.ini");
  // The disabled look is the pressed picture, the checked look the normal one.
  const controls::StateImages images =
      Images().States("Skins/Profile_normal.jpg", "Skins/Profile_over.jpg", "Skins/Profile_down.jpg",
                      "Skins/Profile_down.jpg", "Skins/Profile_normal.jpg");
  // The list of the skinned control kit: fixed headers, grid lines, single-check boxes.
  list_ = new controls::CReportCtrl(this);
  // Column c takes entry c of both the headings and the widths, so each array needs at least three
  // entries.
  for (int c = 0; c < 3; ++c) {
    const auto i = static_cast<std::size_t>(c);
    list_->InsertColumn(c, ToQString(app::kProfileColumnHeadings[i]), controls::CReportCtrl::kFormatLeft,
                        app::kProfileColumnWidths[i]);
  }
  list_->SetCheckboxStyle(controls::CReportCtrl::kSingleCheckbox);
  list_->SetHeaderClickable(false);
  list_->SetGridLines(true);
  list_->verticalHeader()->hide();
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlaceSkinControl(*this, view_, pm::kList, "PROGRAM_LIST", list_);
  connect(list_, &controls::CReportCtrl::checkChanged, this, [this](int row, bool checked) {
    // Checks that change while view_ is updating are dropped here, so they do not reach manager_
    // as a user's choice.
    if (!view_.updating()) manager_.OnRowChecked(row, checked);
  });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    // The signal carries no row, so the current one is read; Qt gives -1 when there is no current
    // cell, and that is passed on as it is.
    if (!view_.updating()) manager_.OnRowSelected(list_->currentRow());
  });

  const auto text = [&](std::string_view key) {
    return ToQString(env.texts.Text(model::kTextSection, key));
  };
  // The pictures carry no captions: the language file's where it has them, signs otherwise.
  const struct {
    app::ControlId id;
    const char* key;
    QString caption;
  } buttons[] = {{pm::kAdd, "FUNC_ADD", QStringLiteral("+")},
                 {pm::kLoad, "FUNC_LOAD", QStringLiteral("…")},
                 {pm::kDelete, "FUNC_DELETE", QStringLiteral("−")},
                 {pm::kOk, "CONTROL_OK", text("PROFILE_OK")},
                 {pm::kCancel, "CONTROL_CANCEL", text("PROFILE_CANCLE")},
                 {pm::kApply, "CONTROL2_APPLY", text("PROFILE_APPLY")}};
  for (const auto& b : buttons) {
    // The click handler outlives this local array, so it captures a copy of the id, not the loop's
    // reference.
    const app::ControlId id = b.id;
    controls::CPngButton* button = AddSkinnedButton(*this, view_, id, b.key, images);
    button->setText(b.caption);
    connect(button, &QAbstractButton::clicked, this, [this, id] { manager_.OnCommand(id); });
  }
  controls::OrderTabsByPosition(*this);
}

int ProfileManagerDialog::Run() {
  Prepare();
  return exec();
}

void ProfileManagerDialog::reject() {
  // QDialog also calls this for Escape. While manager_ is open it gets Close and the base reject
  // is skipped; otherwise the dialog ends as rejected.
  if (manager_.isOpen()) {
    manager_.Close();
    return;
  }
  QDialog::reject();
}

}  // namespace keysmith::ui
