/*
 * Keeps the tray icon's number, tip and messages in step with a TrayHost. Icon changes pass
 * through Show, which drops them until Create has run, after Remove, and when the icon is already
 * shown. ShowTrayIcon also records its number in normal_, which lets RestoreTrayIcon undo
 * ShowIndicatorIcon.
 */
#include "app/window/tray_state.h"

#include "app/base/main_window_port.h"

namespace keysmith::app {

TrayState::TrayState(TrayHost& host, const model::TextLookup& texts)
    : host_(host), texts_(texts) {}

void TrayState::Create() {
  // Remove is final: once removed_ is set, Create does nothing, even if no icon was ever added.
  if (added_ || removed_) return;
  // A connection reported before the icon existed is not lost.
  if (normal_ == 0) normal_ = kIconNoKeyboard;
  shown_ = normal_;
  host_.AddTrayIcon(shown_, Tip());
  added_ = true;
}

std::string TrayState::Tip() const {
  std::string tip = texts_.Text(model::kTextSection, "KEYBOARD_TRAY_DESC");
  if (!followText_.empty()) tip += "\n" + followText_;
  return tip;
}

void TrayState::SetFollowText(std::string text) {
  if (text == followText_) return;
  followText_ = std::move(text);
  // Before Create the text is only stored; Create then builds its tip from it.
  if (added_) host_.SetTrayTip(Tip());
}

void TrayState::Remove() {
  if (added_) host_.RemoveTrayIcon();
  added_ = false;
  removed_ = true;
}

void TrayState::Readd() {
  if (!added_) return;
  // Uses shown_, not normal_, so an indicator icon that was showing comes back as such.
  host_.AddTrayIcon(shown_, Tip());
}

void TrayState::Show(int icon) {
  if (!added_ || icon == shown_) return;
  host_.SetTrayIcon(icon);
  shown_ = icon;
}

void TrayState::ShowTrayIcon(int icon) {
  // Recorded even when Show ignores the call: 141 before Create leaves shown_ at 0, and Create
  // then adds 141.
  normal_ = icon;
  Show(icon);
}

void TrayState::ShowIndicatorIcon() { Show(kIconIndicator); }

void TrayState::RestoreTrayIcon() {
  if (normal_ != 0) Show(normal_);
}

void TrayState::ShowMessage(std::string_view textKey) {
  if (!added_) return;
  host_.ShowTrayMessage(texts_.Text(model::kTextSection, "KEYBOARD_TRAY_DESC"),
                        texts_.Text(model::kTextSection, textKey));
}

std::vector<MenuItem> TrayState::MenuItems() const {
  return {MenuItem{kTrayOpen, texts_.Text(model::kTextSection, "MENU_11")},
          MenuItem{kTrayAbout, texts_.Text(model::kTextSection, "MENU_22")},
          MenuItem{kTrayExit, texts_.Text(model::kTextSection, "MENU_33")}};
}

int TrayState::CommandOfClick(TrayClick click) const {
  return click == TrayClick::leftDouble ? kTrayOpen : 0;
}

}  // namespace keysmith::app
