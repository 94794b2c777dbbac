/*
 * Works the main window by plain calls instead of clicks: most setters range-check their argument
 * or ask whether the effect is offered, then hand the matching control id to the window's own
 * handler. Load has to come first, because it sets the current profile and fills the state that
 * the later checks consult. The user-colour calls share one gate, the offered effect, and painting
 * also switches to that effect. The two free functions at the end turn command-line text into a
 * key button or a colour and touch no window state.
 */
#include "app/window/main_window_headless.h"

#include <charconv>

#include "app/link/active_profile.h"
#include "app/base/key_spec.h"
#include "model/key_button_table.h"
#include "model/lighting.h"
#include "model/profiles.h"

namespace keysmith::app {

namespace ctl = model::ctl;

// Members are built in declaration order, so view_ already exists when core_ takes it, and it is
// destroyed after core_.
HeadlessMainWindow::HeadlessMainWindow(const model::TextLookup& texts,
                                       storage::UserDataFiles& files, AppState& appState)
    : texts_(texts),
      core_(appState, view_, texts, files, WindowCoreSetup{files.user(), files.colourTemplate(), {}, {}}) {}

// A bad number from the caller is outOfRange, while a bad number from the keyboard, asked only
// when no profile was given, means noKeyboard.
HeadlessResult HeadlessMainWindow::Load(std::optional<int> profile, bool loadUserSlot) {
  const int p = profile ? *profile : core_.host().GetActiveProfile();
  if (!model::IsProfile(p)) return profile ? HeadlessResult::outOfRange : HeadlessResult::noKeyboard;
  window().state().currentProfile = p;
  // Without a device worker the read and its completion run at once.
  int read = -1;
  // The callback writes to a local by reference, so it must run before Load returns. Starting at
  // -1 makes a callback that did not run count as a failed read.
  window().lighting().ReadLightingState(loadUserSlot, [&read](int result) { read = result; });
  if (read != 0) return HeadlessResult::noKeyboard;
  window().lighting().RefreshLightingControls();
  if (window().state().EffectOffered(model::kUserColourEffect)) window().colours().RecomputeMarks();
  return HeadlessResult::ok;
}

std::string HeadlessMainWindow::EffectName(int id) const {
  return texts_.Text(model::kModeSection, model::EffectNameKey(id));
}

// The list handler takes a row, not an effect id, so the id is first looked up among the offered
// modes.
HeadlessResult HeadlessMainWindow::SelectEffect(int id) {
  const int index = window().state().modes.IndexOf(id);
  if (index < 0) return HeadlessResult::notOffered;
  window().OnListSelection(ctl::kEffectList, index);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetBrightness(int level) {
  if (level < 0 || level > model::kMaxBrightness) return HeadlessResult::outOfRange;
  window().OnSliderMoved(ctl::kBrightnessSlider, level);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetSpeed(int level) {
  if (level < 0 || level > model::kMaxSpeed) return HeadlessResult::outOfRange;
  // The handler expects a slider position, which is not assumed to equal the speed level, hence
  // the conversion.
  window().OnSliderMoved(ctl::kSpeedSlider, model::SpeedSliderPosition(level));
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetDirection(bool leftUpOrSpread) {
  window().OnCommand(leftUpOrSpread ? ctl::kDirectionLeft : ctl::kDirectionRight);
  return HeadlessResult::ok;
}

void HeadlessMainWindow::SetColour(model::Colour colour) {
  window().OnColourPicked(ctl::kMainColourPicker, colour);
}

void HeadlessMainWindow::SetColourful(bool on) {
  // The button command carries no wanted value, so it is sent only when the state differs; asking
  // for the value already held sends nothing.
  if (window().state().lighting.colourful != on) window().OnCommand(ctl::kMainColourful);
}

HeadlessResult HeadlessMainWindow::SetColourChoice(int choice) {
  if (choice < 0 || choice > 3) return HeadlessResult::outOfRange;
  window().OnCommand(model::ColourChoiceControl(choice));
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetReportRate(int code) {
  if (code < 0 || code > model::kMaxReportRate) return HeadlessResult::outOfRange;
  // The code indexes the button table directly. The check above must stay in front of the cast,
  // since -1 would become a huge index.
  window().OnCommand(model::kReportRateButtons[static_cast<std::size_t>(code)]);
  return HeadlessResult::ok;
}

void HeadlessMainWindow::RestoreLightingDefaults() { window().lighting().RestoreLightingDefaults(); }

HeadlessResult HeadlessMainWindow::SelectProfile(int profile) {
  if (!model::IsProfile(profile)) return HeadlessResult::outOfRange;
  window().OnCommand(model::kProfileButtons[static_cast<std::size_t>(profile)]);
  return HeadlessResult::ok;
}

// Selects the effect only when another one is showing, so painting several keys in a row does not
// select it again each time.
HeadlessResult HeadlessMainWindow::EnterUserColours() {
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  if (window().state().SelectedEffect() != model::kUserColourEffect) {
    return SelectEffect(model::kUserColourEffect);
  }
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::PaintKey(std::string_view keyName) {
  const auto control = KeyButtonOfName(keyName);
  if (!control) return HeadlessResult::unknownKey;
  // The name is resolved before this step, so an unknown key leaves the selected effect as it was.
  if (const HeadlessResult r = EnterUserColours(); r != HeadlessResult::ok) return r;
  window().colours().PaintKey(*control);
  return HeadlessResult::ok;
}

// Unlike PaintKey, this needs the effect to be offered but does not select it.
HeadlessResult HeadlessMainWindow::SetPaintColour(model::Colour colour) {
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  window().OnColourPicked(ctl::kUserColourPicker, colour);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetBaseColour(model::Colour colour) {
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  window().OnColourPicked(ctl::kBaseColourPicker, colour);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SetTool(int tool) {
  if (tool != 0 && tool != 1) return HeadlessResult::outOfRange;
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  window().OnCommand(tool == 0 ? ctl::kTool0 : ctl::kTool1);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::SelectSlot(int slot) {
  if (slot < 0 || slot >= model::kUserSlotCount) return HeadlessResult::outOfRange;
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  window().OnListSelection(ctl::kSlotList, slot);
  return HeadlessResult::ok;
}

HeadlessResult HeadlessMainWindow::RenameSlot(std::string_view name) {
  if (!window().state().EffectOffered(model::kUserColourEffect)) return HeadlessResult::notOffered;
  window().OnSlotListEdited(name);
  return HeadlessResult::ok;
}

std::optional<ControlId> KeyButtonOfName(std::string_view name) {
  // FN is matched in either case before the key tables are asked. "F1" has the same length but
  // fails on its second character and goes on to ParseKeyName.
  if (name.size() == 2 && (name[0] == 'F' || name[0] == 'f') && (name[1] == 'N' || name[1] == 'n')) {
    return kFnButton;
  }
  const auto key = ParseKeyName(name);
  if (!key) return std::nullopt;
  // A name can parse to a key that has no row here; it then ends as nullopt, just like an unknown
  // name.
  for (const auto& row : model::kKeyButtonTable) {
    if (row.key == *key) return row.controlId;
  }
  return std::nullopt;
}

std::optional<model::Colour> ParseColour(std::string_view text) {
  if (text.size() == 7 && text[0] == '#') {
    std::uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    // Parsing stops at the first character that is not a hex digit, so the end check is what
    // refuses "#12G456", where only "12" was read.
    if (error != std::errc{} || end != text.data() + 7) return std::nullopt;
    // The casts keep the low byte of each shift: "#1E90FF" gives 0x1E = 30, then 0x1E90 cut to
    // 0x90 = 144, then 0xFF = 255.
    return model::MakeColour(static_cast<std::uint8_t>(rgb >> 16),
                             static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  }
  std::uint8_t parts[3];
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    // No spaces or signs are skipped, so "255, 0, 0" fails at its second number. A number too
    // large for unsigned comes back as an error, and 256 is caught by the range test.
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc{} || next == p || value > 255) return std::nullopt;
    parts[i] = static_cast<std::uint8_t>(value);
    p = next;
    // A comma is required after the first two numbers only; "10,20" fails here because the text
    // ends where the second comma should be.
    if (i < 2) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
  }
  // Refuses anything left after the third number, such as "1,2,3,4" or a trailing comma.
  if (p != end) return std::nullopt;
  return model::MakeColour(parts[0], parts[1], parts[2]);
}

}  // namespace keysmith::app
