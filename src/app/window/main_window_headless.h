#pragma once
// The main window's logic without a window, for keysmithctl: the window is built by the same
// composition root as the desktop's (WindowCore) behind a NullView; the keyboard is read the way
// the window reads it when the keyboard is found, and every change goes through the same handler
// the window's control would call, so the command line writes exactly what the window writes. Key
// assignments are not edited here, so there are never pending key changes to settle.

#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_core.h"
#include "app/base/view.h"
#include "model/text_lookup.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

enum class HeadlessResult {
  ok,
  noKeyboard,       // the device state could not be read
  notOffered,       // the keyboard does not offer that effect (or the user-colour effect)
  outOfRange,       // a level, code or slot outside what the control offers
  unknownKey,       // no key button by that name
};

class HeadlessMainWindow {
 public:
  HeadlessMainWindow(const model::TextLookup& texts, storage::UserDataFiles& files,
                     AppState& appState);

  // Reads the device state and the lighting of `profile` (the keyboard's active profile when
  // nullopt) and, when the keyboard offers the user-colour effect, that profile's user slot.
  // Nothing is written to the keyboard except the user-slot upload the window also makes, and
  // not even that without `loadUserSlot` (the slot is then neither loaded nor sent).
  HeadlessResult Load(std::optional<int> profile = std::nullopt, bool loadUserSlot = true);

  const MainWindowState& state() const { return core_.window().state(); }
  // The names of the effects the keyboard offers, as the effect list shows them.
  std::string EffectName(int id) const;

  // Lighting: each the handler of its control.
  HeadlessResult SelectEffect(int id);
  HeadlessResult SetBrightness(int level);
  HeadlessResult SetSpeed(int level);
  HeadlessResult SetDirection(bool leftUpOrSpread);
  void SetColour(model::Colour colour);
  void SetColourful(bool on);
  HeadlessResult SetColourChoice(int choice);
  HeadlessResult SetReportRate(int code);
  void RestoreLightingDefaults();
  // Makes the keyboard's active profile `profile` (the profile button's handler).
  HeadlessResult SelectProfile(int profile);

  // Per-key colours of the user-colour effect (the effect is selected first when it is not).
  HeadlessResult PaintKey(std::string_view keyName);
  HeadlessResult SetPaintColour(model::Colour colour);
  HeadlessResult SetBaseColour(model::Colour colour);
  HeadlessResult SetTool(int tool);
  HeadlessResult SelectSlot(int slot);
  HeadlessResult RenameSlot(std::string_view name);

 private:
  HeadlessResult EnterUserColours();

  MainWindow& window() { return core_.window(); }

  const model::TextLookup& texts_;
  NullView view_;
  WindowCore core_;
};

// The key button a name stands for: a key name of the key tables ("A", "ESC", "F1", a KeyId such
// as 0x01E) or "FN". Nothing for G keys, which cannot be painted, and for unknown names.
std::optional<ControlId> KeyButtonOfName(std::string_view name);

// "R,G,B" with three decimal numbers 0-255, or "#RRGGBB".
std::optional<model::Colour> ParseColour(std::string_view text);

}  // namespace keysmith::app
