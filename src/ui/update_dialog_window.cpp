#include "ui/update_dialog_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace keysmith::ui {

namespace ud = app::udctl;

UpdateDialogWindow::UpdateDialogWindow(app::UpdateDialogEnv env, QWidget* parent)
    : QDialog(parent), dialog_(view_, std::move(env)) {
  setObjectName(QStringLiteral("UpdateDialog"));
  auto* layout = new QGridLayout(this);
  auto* caption = new QLabel(this);
  view_.Add(ud::kCaption, caption);
  layout->addWidget(caption, 0, 0, 1, 4);
  // The chosen program stays in view, so the user sees what "更新" will start.
  auto* path = new QLineEdit(this);
  path->setReadOnly(true);
  path->setMinimumWidth(360);
  view_.Add(ud::kProgramPath, path);
  layout->addWidget(path, 1, 0, 1, 3);
  const auto button = [&](app::ControlId id, const char* text, int row, int column) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setAutoDefault(false);
    b->setObjectName(QStringLiteral("c%1").arg(id));
    view_.Add(id, b);
    layout->addWidget(b, row, column);
    connect(b, &QPushButton::clicked, this, [this, id] { dialog_.OnCommand(id); });
  };
  button(ud::kOpen, "Open", 1, 3);
  button(ud::kUpdate, "更新", 2, 1);
  button(ud::kCancelUpdate, "取消更新", 2, 2);
  button(ud::kBackup, "备份", 2, 3);
}

int UpdateDialogWindow::Run() {
  Prepare();
  return exec();
}

}  // namespace keysmith::ui
