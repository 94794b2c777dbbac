#include "ui/profile_manager_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/report_ctrl.h"

namespace keysmith::ui {

namespace pm = app::pmctl;

ProfileManagerDialog::ProfileManagerDialog(app::ProfileManagerEnv env, QWidget* parent)
    : QDialog(parent), manager_(view_, env) {
  setObjectName(QStringLiteral("ProfileManager"));
  auto* layout = new QVBoxLayout(this);
  // The list of the skinned control kit: fixed headers, grid lines, single-check boxes.
  list_ = new controls::CReportCtrl(this);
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
  list_->setMinimumSize(440, 180);
  view_.Add(pm::kList, list_);
  layout->addWidget(list_);
  connect(list_, &controls::CReportCtrl::checkChanged, this, [this](int row, bool checked) {
    if (!view_.updating()) manager_.OnRowChecked(row, checked);
  });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!view_.updating()) manager_.OnRowSelected(list_->currentRow());
  });

  auto* rowButtons = new QHBoxLayout;
  auto* bottom = new QHBoxLayout;
  const auto button = [&](app::ControlId id, const QString& text, QHBoxLayout* into) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    b->setObjectName(QStringLiteral("c%1").arg(id));
    view_.Add(id, b);
    into->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, id] { manager_.OnCommand(id); });
  };
  const auto text = [&](std::string_view key) {
    return ToQString(env.texts.Text(model::kTextSection, key));
  };
  button(pm::kAdd, QStringLiteral("+"), rowButtons);
  button(pm::kLoad, QStringLiteral("…"), rowButtons);
  button(pm::kDelete, QStringLiteral("−"), rowButtons);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);
  bottom->addStretch();
  button(pm::kOk, text("PROFILE_OK"), bottom);
  button(pm::kCancel, text("PROFILE_CANCLE"), bottom);
  button(pm::kApply, text("PROFILE_APPLY"), bottom);
  layout->addLayout(bottom);
}

int ProfileManagerDialog::Run() {
  Prepare();
  return exec();
}

void ProfileManagerDialog::reject() {
  if (manager_.isOpen()) {
    manager_.Close();
    return;
  }
  QDialog::reject();
}

}  // namespace keysmith::ui
