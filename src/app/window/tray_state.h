#pragma once
// The tray icon's state as a plain class: which icon is shown, the remembered normal icon (no
// keyboard or connected), the menu texts, and what a click does. The Qt tray only carries out
// what this says through TrayHost. UI thread only.

#include <string>
#include <string_view>
#include <vector>

#include "app/base/view.h"
#include "model/text_lookup.h"

namespace keysmith::app {

// Tray menu commands.
inline constexpr int kTrayOpen = 32771;
inline constexpr int kTrayAbout = 32773;
inline constexpr int kTrayExit = 32774;

// The notification-area icon as the desktop shows it.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // Adds the icon (icon number 128, 141 or 142) with its tip text.
  virtual void AddTrayIcon(int icon, std::string_view tip) = 0;
  virtual void SetTrayIcon(int icon) = 0;
  virtual void RemoveTrayIcon() = 0;
  // A short message from the icon (a balloon or a desktop notification), for what the program
  // has to say while its window is hidden.
  virtual void ShowTrayMessage(std::string_view /*title*/, std::string_view /*text*/) {}
  virtual void SetTrayTip(std::string_view) {}
};

enum class TrayClick { left, right, leftDouble };

class TrayState {
 public:
  TrayState(TrayHost& host, const model::TextLookup& texts);

  // Adds the icon with the tip "KEYBOARD_TRAY_DESC": the no-keyboard icon, or the icon the
  // connection monitor asked for before the icon existed.
  void Create();
  // Takes the icon out (the shutdown sequence); later icon changes are ignored.
  void Remove();
  // The notification area restarted: the icon is added again as it was shown.
  void Readd();

  // The connection monitor's icon: shown and remembered as the normal icon.
  void ShowTrayIcon(int icon);
  // The keyboard's indicator state (icon 142).
  void ShowIndicatorIcon();
  // The remembered normal icon again.
  void RestoreTrayIcon();
  // The language text of `textKey` as a message from the icon, titled with the tip's text.
  // Nothing once the icon is gone.
  void ShowMessage(std::string_view textKey);

  // The menu's items in order, texts from the current language; the first is the default item.
  std::vector<MenuItem> MenuItems() const;
  // The command a click sends to the window: the default item on a double click, else none (0).
  int CommandOfClick(TrayClick click) const;

  // A second line of the tip: the active profile and the rule that chose it (empty: none).
  void SetFollowText(std::string text);
  std::string Tip() const;

  bool added() const { return added_; }
  int shownIcon() const { return shown_; }
  int normalIcon() const { return normal_; }

 private:
  void Show(int icon);

  TrayHost& host_;
  const model::TextLookup& texts_;
  bool added_ = false;
  bool removed_ = false;
  int shown_ = 0;
  int normal_ = 0;
  std::string followText_;
};

}  // namespace keysmith::app
