#pragma once
// Profiles on the main window: the current profile (the one the window shows and writes) versus
// the keyboard's active profile, the profile and report-rate buttons, restore defaults, Flip, and
// the keyboard's notifications that a profile or its settings changed.

#include <functional>

#include "app/window/key_colour_panel.h"
#include "app/window/lighting_panel.h"
#include "app/window/main_window_keys.h"
#include "app/base/main_window_ports.h"
#include "app/base/main_window_state.h"
#include "app/base/view.h"
#include "model/text_lookup.h"

namespace keysmith::app {

inline constexpr ControlId kRestoreDefaultsButton = 1138;

class ProfilePanel {
 public:
  ProfilePanel(MainWindowState& state, View& view, const model::TextLookup& texts,
               WindowHost& host, LightingPanel& lighting, KeyColourPanel& colours);

  // Makes `index` the keyboard's active profile, first settling pending key changes (an apply
  // writes them to the profile active until then), then calls `then` with 0 when refused (the
  // key editor is open, or the question about pending changes is already on screen), else 1.
  // The device exchanges go through the host's device jobs, so `then` may run later, on the UI
  // thread, once they have ended.
  void SelectActiveProfile(int index, std::function<void(int)> then = {});
  // Checks the active profile's button and makes it the current profile.
  void SyncProfileButtons();
  // After the keyboard's active profile was changed elsewhere (the profile manager): the window
  // shows the active profile everywhere, as its profile button does (button, lighting, report
  // rate, user slot), with its keys and the profiles caption.
  void ShowActiveProfile();

  void OnProfileButton(int profile);
  // A switch no one clicked (the window in front changed): the keyboard switches first and the
  // window then reads and shows the profile as after its button, so the switch is not kept
  // waiting behind the lighting read that the click makes first.
  void FollowProfile(int profile);
  void OnRestoreDefaults();
  void OnFlip();
  // The lamp toggle (image 1167).
  void OnLampToggle();

  // The keyboard was found: rebuild the editing copy and refresh every panel.
  void OnProfileChanged();
  // Its second half, once the working profile has been loaded as the editing copy: the profile
  // buttons, the lighting read of the current profile and the colour marks.
  void AfterWorkingProfileLoaded();
  // Timer 1051: the keyboard changed its lighting by itself.
  void OnSettingsChanged();
  // Timer 1053: the keyboard was reset.
  void OnKeyboardReset();

 private:
  void CheckProfileButton(int profile);
  // Timer 1053's flow once the device state has been read.
  void AfterKeyboardResetRead();
  // The switch itself, once pending changes are settled; `then(1)` afterwards.
  void SwitchActiveProfile(int index, bool managerFollows, std::function<void(int)> then);
  std::string Text(std::string_view key) const;

  MainWindowState& state_;
  View& view_;
  const model::TextLookup& texts_;
  WindowHost& host_;
  LightingPanel& lighting_;
  KeyColourPanel& colours_;
  int profileClicks_ = 0;  // numbers the profile buttons' reads; the newest one goes on
};

}  // namespace keysmith::app
