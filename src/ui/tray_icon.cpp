#include "ui/tray_icon.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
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
  const std::filesystem::path file = skinFolder / SkinFileOf(icon);
  const QString name = QString::fromStdString(file.string());
  if (QFile::exists(name)) {
    QIcon fromSkin(name);
    if (!fromSkin.isNull()) {
      // Qt does not look for the twice-sized twin on its own; a tray on a screen scaled above 1
      // picks it by its device pixel ratio.
      QPixmap twin(QString::fromStdString(controls::TwiceSizedName(file).string()));
      if (!twin.isNull()) {
        twin.setDevicePixelRatio(2);
        fromSkin.addPixmap(twin);
      }
      return fromSkin;
    }
  }
  QIcon drawn;
  for (int size : {16, 22, 24, 32, 48}) drawn.addPixmap(DrawnIcon(icon, size));
  return drawn;
}

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(
      kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  // A watcher that hangs must not hold up the start for D-Bus's 25 s.
  const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

QtTray::QtTray(std::filesystem::path skinFolder, QObject* parent)
    : QObject(parent), skinFolder_(std::move(skinFolder)), menu_(std::make_unique<QMenu>()) {
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { PrepareMenu(); });
  if (StatusNotifierHostRegistered()) {
    MakeIcon(true);
    return;
  }
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    MakeIcon(false);
    return;
  }
  // No tray yet: the program is reachable through its window, and moves into a tray that
  // appears (a desktop that starts its panel after its autostart programs, a user who turns the
  // AppIndicator extension on).
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* watcher = new QDBusServiceWatcher(kWatcherService, bus,
                                          QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
          &QtTray::OnStatusNotifierHostChanged);
  bus.connect(kWatcherService, kWatcherPath, kWatcherService,
              QStringLiteral("StatusNotifierHostRegistered"), this,
              SLOT(OnStatusNotifierHostChanged()));
}

QtTray::~QtTray() { RemoveTrayIcon(); }

void QtTray::MakeIcon(bool statusNotifier) {
  statusNotifier_ = statusNotifier;
  tray_ = std::make_unique<QSystemTrayIcon>();
  connect(tray_.get(), &QSystemTrayIcon::activated, this, &QtTray::OnActivated);
  tray_->setContextMenu(menu_.get());
  if (!shown_) return;
  tray_->setIcon(TrayIconPicture(icon_, skinFolder_));
  tray_->setToolTip(tip_);
  tray_->show();
}

void QtTray::OnStatusNotifierHostChanged() {
  if (tray_ || !StatusNotifierHostRegistered()) return;
  MakeIcon(true);
}

bool QtTray::Available() const {
  if (!tray_) return false;
  return statusNotifier_ || QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTray::AddTrayIcon(int icon, std::string_view tip) {
  icon_ = icon;
  // A notification area shows at most 127 characters of a tip.
  tip_ = controls::ToQString(tip).left(127);
  PrepareMenu();
  shown_ = true;
  if (!tray_) return;
  tray_->setIcon(TrayIconPicture(icon, skinFolder_));
  tray_->setToolTip(tip_);
  tray_->show();
}

void QtTray::SetTrayTip(std::string_view tip) {
  tip_ = controls::ToQString(tip).left(127);
  if (tray_) tray_->setToolTip(tip_);
}

void QtTray::SetTrayIcon(int icon) {
  icon_ = icon;
  if (tray_) tray_->setIcon(TrayIconPicture(icon, skinFolder_));
}

void QtTray::RemoveTrayIcon() {
  if (tray_) tray_->hide();
  shown_ = false;
}

void QtTray::ShowTrayMessage(std::string_view title, std::string_view text) {
  lastMessage_ = controls::ToQString(text);
  if (shown_ && tray_) tray_->showMessage(controls::ToQString(title), lastMessage_, tray_->icon());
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
  app::TrayClick click;
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: click = app::TrayClick::leftDouble; break;
    // A StatusNotifierItem tray has no double click: its click (Activate) is what opens.
    case QSystemTrayIcon::Trigger:
      click = statusNotifier_ ? app::TrayClick::activate : app::TrayClick::left;
      break;
    default: return;  // the context menu is shown by Qt itself
  }
  // The click runs after the notification area's call has returned: Open without a keyboard
  // asks in a message box, and a D-Bus Activate held until the box is closed runs into the
  // tray's time-out.
  QMetaObject::invokeMethod(
      this, [this, click] { callbacks_.click(click); }, Qt::QueuedConnection);
}

}  // namespace keysmith::ui
