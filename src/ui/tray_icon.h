#pragma once
// The notification-area icon over QSystemTrayIcon: the three icons (no keyboard, keyboard
// connected, indicator), the tip, and the menu whose items the tray state gives each time before
// it shows, the first one the default (bold). Clicks go back to the tray state, which decides
// what they do. Qt's tray docks the icon again by itself when the notification area restarts.
//
// Two kinds of notification area: the StatusNotifierItem protocol over D-Bus (KDE Plasma, GNOME's
// AppIndicator extension, every Wayland desktop with a tray) and the XEmbed tray of X11. Qt picks
// one when the first tray icon is made and never looks again, so the icon is made only once the
// kind is known: at once when a StatusNotifierItem host is registered or the session is X11 (Qt
// itself docks the icon in an XEmbed tray that appears later); otherwise (a Wayland session
// without a tray) when a StatusNotifierItem host registers later.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/window/tray_state.h"
#include "app/base/view.h"

namespace keysmith::ui {

// The picture of tray icon 128, 141 or 142: the skin's "tray_disconnected.png",
// "tray_connected.png" or "tray_indicator.png", else a small keyboard drawn in the icon's colour
// (grey, green, amber).
QIcon TrayIconPicture(int icon, const std::filesystem::path& skinFolder);

// Whether a StatusNotifierItem host (a tray that shows items) is registered with the session
// bus's StatusNotifierWatcher: the question Qt asks once to choose the kind of its tray icons.
bool StatusNotifierHostRegistered();

struct TrayCallbacks {
  std::function<std::vector<app::MenuItem>()> menuItems;
  std::function<void(int)> command;
  std::function<void(app::TrayClick)> click;
};

class QtTray final : public QObject, public app::TrayHost {
  Q_OBJECT

 public:
  explicit QtTray(std::filesystem::path skinFolder, QObject* parent = nullptr);
  ~QtTray() override;

  // Set once the desktop exists (it needs the tray first).
  void SetCallbacks(TrayCallbacks callbacks) { callbacks_ = std::move(callbacks); }

  void AddTrayIcon(int icon, std::string_view tip) override;
  void SetTrayIcon(int icon) override;
  void RemoveTrayIcon() override;
  void ShowTrayMessage(std::string_view title, std::string_view text) override;
  void SetTrayTip(std::string_view tip) override;

  bool shown() const { return shown_; }
  // The text of the last message from the icon (tests look at it without a notification area).
  const QString& lastMessage() const { return lastMessage_; }
  int icon() const { return icon_; }
  // Fills the menu as it is about to show (tests look at it without a notification area).
  QMenu& PrepareMenu();
  // Whether the desktop shows the icon in a notification area (else the program's window is the
  // only way to it).
  bool Available() const;
  // Whether the icon is a StatusNotifierItem (false: XEmbed, or no icon yet).
  bool statusNotifier() const { return statusNotifier_; }
  // What the notification area reports of a click (Qt's tray calls this).
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

 private slots:
  // A StatusNotifierWatcher appeared on the session bus, or a host registered with it.
  void OnStatusNotifierHostChanged();

 private:
  void MakeIcon(bool statusNotifier);

  std::filesystem::path skinFolder_;
  TrayCallbacks callbacks_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  bool statusNotifier_ = false;
  QString tip_;
  std::unique_ptr<QMenu> menu_;
  bool shown_ = false;
  int icon_ = 0;
  QString lastMessage_;
};

}  // namespace keysmith::ui
