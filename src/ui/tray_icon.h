#pragma once
// The notification-area icon over QSystemTrayIcon: the three icons (no keyboard, keyboard
// connected, indicator), the tip, and the menu whose items the tray state gives each time before
// it shows, the first one the default (bold). Clicks go back to the tray state, which decides
// what they do. Qt's tray docks the icon again by itself when the notification area restarts.

#include <QIcon>
#include <QMenu>
#include <QObject>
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
  QSystemTrayIcon& tray() { return tray_; }
  // Whether the desktop has a notification area at all.
  static bool Available();

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  std::filesystem::path skinFolder_;
  TrayCallbacks callbacks_;
  QSystemTrayIcon tray_;
  std::unique_ptr<QMenu> menu_;
  bool shown_ = false;
  int icon_ = 0;
  QString lastMessage_;
};

}  // namespace keysmith::ui
