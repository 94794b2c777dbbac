#include "ui/tray_icon.h"

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <string>

#include "controls/skin_images.h"

namespace keysmith::ui {

namespace {

QColor IconColour(int icon) {
  switch (icon) {
    case 141: return QColor(0x20, 0xC0, 0x60);  // connected
    case 142: return QColor(0xFF, 0x90, 0x10);  // indicator
    default: return QColor(0x90, 0x90, 0x90);   // no keyboard
  }
}

QPixmap DrawnIcon(int icon, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal u = size / 16.0;
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), u));
  p.setBrush(IconColour(icon));
  p.drawRoundedRect(QRectF(0.5 * u, 3.5 * u, 15 * u, 9 * u), 1.5 * u, 1.5 * u);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x20));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 5; ++col) {
      p.drawRect(QRectF((2 + col * 2.5) * u, (5 + row * 2.5) * u, 1.5 * u, 1.5 * u));
    }
  }
  p.drawRect(QRectF(4.5 * u, 10 * u, 7 * u, 1.2 * u));
  return pixmap;
}

const char* SkinFileOf(int icon) {
  switch (icon) {
    case 141: return "tray_connected.png";
    case 142: return "tray_indicator.png";
    default: return "tray_disconnected.png";
  }
}

}  // namespace

QIcon TrayIconPicture(int icon, const std::filesystem::path& skinFolder) {
  const QString name = QString::fromStdString((skinFolder / SkinFileOf(icon)).string());
  if (QFile::exists(name)) {
    QIcon fromSkin(name);
    if (!fromSkin.isNull()) return fromSkin;
  }
  QIcon drawn;
  for (int size : {16, 22, 24, 32, 48}) drawn.addPixmap(DrawnIcon(icon, size));
  return drawn;
}

QtTray::QtTray(std::filesystem::path skinFolder, QObject* parent)
    : QObject(parent), skinFolder_(std::move(skinFolder)), menu_(std::make_unique<QMenu>()) {
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { PrepareMenu(); });
  connect(&tray_, &QSystemTrayIcon::activated, this, &QtTray::OnActivated);
  tray_.setContextMenu(menu_.get());
}

QtTray::~QtTray() { RemoveTrayIcon(); }

bool QtTray::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTray::AddTrayIcon(int icon, std::string_view tip) {
  icon_ = icon;
  tray_.setIcon(TrayIconPicture(icon, skinFolder_));
  // A notification area shows at most 127 characters of a tip.
  tray_.setToolTip(controls::ToQString(tip).left(127));
  PrepareMenu();
  tray_.show();
  shown_ = true;
}

void QtTray::SetTrayTip(std::string_view tip) {
  tray_.setToolTip(controls::ToQString(tip).left(127));
}

void QtTray::SetTrayIcon(int icon) {
  icon_ = icon;
  tray_.setIcon(TrayIconPicture(icon, skinFolder_));
}

void QtTray::RemoveTrayIcon() {
  tray_.hide();
  shown_ = false;
}

void QtTray::ShowTrayMessage(std::string_view title, std::string_view text) {
  lastMessage_ = controls::ToQString(text);
  if (shown_) tray_.showMessage(controls::ToQString(title), lastMessage_, tray_.icon());
}

QMenu& QtTray::PrepareMenu() {
  menu_->clear();
  if (!callbacks_.menuItems) return *menu_;
  bool first = true;
  for (const app::MenuItem& item : callbacks_.menuItems()) {
    QAction* action = menu_->addAction(QString::fromStdString(item.text));
    action->setData(item.command);
    if (first) {
      // The default item, the one a double click runs.
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
      menu_->setDefaultAction(action);
      first = false;
    }
    // The command runs once the menu is done with the action: Exit may ask a question, and a
    // menu opened again meanwhile rebuilds its actions, this one among them.
    connect(action, &QAction::triggered, this, [this, command = item.command] {
      if (callbacks_.command) callbacks_.command(command);
    }, Qt::QueuedConnection);
  }
  return *menu_;
}

void QtTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!callbacks_.click) return;
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: callbacks_.click(app::TrayClick::leftDouble); break;
    case QSystemTrayIcon::Trigger: callbacks_.click(app::TrayClick::left); break;
    default: break;  // the context menu is shown by Qt itself
  }
}

}  // namespace keysmith::ui
