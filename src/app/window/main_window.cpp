/*
 * Turns the window's events into calls on the panels that do the work. Commands, list selections,
 * colours and timers arrive with a control or timer id, and each handler passes them to the
 * lighting, colour or profile panel, to the host or back to the view. The panels work on one
 * shared state, and its panelOn flag decides whether a click on a key button paints the key or
 * opens its editor. Initialise gives the controls their texts and first look, and comes before the
 * lighting has been read, so the option groups start hidden.
 */
#include "app/window/main_window.h"

#include <array>
#include <charconv>

#include "app/window/main_window_keys.h"
#include "app/base/main_window_port.h"
#include "model/key_button_table.h"
#include "model/keys.h"
#include "model/profiles.h"
#include "model/text_format.h"

namespace keysmith::app {

namespace ctl = model::ctl;

namespace {

constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
// The arrow keys have consecutive Windows codes, 0x25 to 0x28 for left, up, right and down, so
// SwallowKey needs only the two ends.
constexpr int kVkLeft = 0x25;
constexpr int kVkDown = 0x28;

// These six controls share OnKeyButton with the keys of the button table, so they can be painted
// although they have no editor.
bool IsSecondFunctionKey(ControlId id) { return id >= 1016 && id <= 1021; }

// Pairs a control with the key of its text. The section is not stored: ApplyLanguage picks it for
// each table, so an entry must stand in the table whose section holds its key.
struct LanguageText {
  ControlId id;
  std::string_view key;
};

// Captions from the light section. When adding a row to one of these tables, raise its count as
// well: a count too small does not compile, and one too large leaves a row with id 0 and an empty
// key.
constexpr std::array<LanguageText, 12> kLightTexts = {{
    {1204, "Usb"},
    {ctl::kEffectListLabel, "Deng"},
    {ctl::kBrightnessLabel, "Light"},
    {ctl::kDirectionLabel, "FX"},
    {ctl::kSpeedLabel, "Speed"},
    {ctl::kSecondColourLabel, "Color"},
    {ctl::kMainColourLabel, "Color"},
    {ctl::kUserColourLabel, "Color"},
    {ctl::kBaseColourLabel, "JColor"},
    {ctl::kMainColourfulLabel, "DC"},
    {ctl::kSecondColourfulLabel, "DC"},
    {ctl::kToolLabel, "Tool"},
}};

// Captions from the general text section.
constexpr std::array<LanguageText, 8> kButtonTexts = {{
    {1135, "PROFILE_1"},
    {1136, "PROFILE_2"},
    {1137, "PROFILE_3"},
    {cmd::kMacroEditor, "PROFILE_MACRO"},
    {kRestoreDefaultsButton, "PROFILE_DEFAULT"},
    {cmd::kOk, "PROFILE_OK"},
    {cmd::kCancel, "PROFILE_CANCLE"},
    {cmd::kApply, "PROFILE_APPLY"},
}};

// Every control without a caption of its own says what it does in its tool tip, which is also
// the name a screen reader gives it.
constexpr std::array<LanguageText, 28> kTooltips = {{
    {cmd::kMinimise, "MAIN_MINIMIZE_PROMPT"},
    {cmd::kBackupMenu, "MAIN_MENU_PROMPT"},
    {cmd::kClose, "MAIN_CLOSE_PROMPT"},
    {cmd::kLink, "MAIN_LINK_PROMPT"},
    {cmd::kBrandSite, "MAIN_SITE_PROMPT"},
    {cmd::kSocial1, "MAIN_SOCIAL1_PROMPT"},
    {cmd::kSocial2, "MAIN_SOCIAL2_PROMPT"},
    {ctl::kLamp, "MAIN_LAMP_PROMPT"},
    {cmd::kMacroEditor, "MAIN_MACRO_PROMPT"},
    {kRestoreDefaultsButton, "MAIN_DEFAULT_PROMPT"},
    {model::kReportRateButtons[0], "MAIN_REPORT_PROMPT1"},
    {model::kReportRateButtons[1], "MAIN_REPORT_PROMPT2"},
    {model::kReportRateButtons[2], "MAIN_REPORT_PROMPT3"},
    {model::kReportRateButtons[3], "MAIN_REPORT_PROMPT4"},
    {ctl::kDirectionLeft, "MAIN_DIRECTION1_PROMPT"},
    {ctl::kDirectionRight, "MAIN_DIRECTION2_PROMPT"},
    {ctl::kChoiceRed, "MAIN_CHOICE1_PROMPT"},
    {ctl::kChoiceYellow, "MAIN_CHOICE2_PROMPT"},
    {ctl::kChoiceGreen, "MAIN_CHOICE3_PROMPT"},
    {ctl::kChoiceBlue, "MAIN_CHOICE4_PROMPT"},
    {ctl::kTool0, "MAIN_TOOL1_PROMPT"},
    {ctl::kTool1, "MAIN_TOOL2_PROMPT"},
    {cmd::kEditRed, "MAIN_RED_PROMPT"},
    {cmd::kEditGreen, "MAIN_GREEN_PROMPT"},
    {cmd::kEditBlue, "MAIN_BLUE_PROMPT"},
    {ctl::kSlotList, "MAIN_SLOT_PROMPT"},
    {model::kFlipButtons[0], "MAIN_FLIP_PROMPT"},
    {model::kFlipButtons[1], "MAIN_FLIP_PROMPT"},
}};

// The same from section "LIGHT": controls that its labels name.
constexpr std::array<LanguageText, 3> kLightTooltips = {{
    {ctl::kMainColourful, "DC"},
    {ctl::kSecondColourful, "DC"},
    {ctl::kEffectList, "Deng"},
}};

}  // namespace

// The panels are given the same state_, and profiles_ also gets the two other panels to drive
// them. Members are initialised in the order the class declares them, not in the order written
// here.
MainWindow::MainWindow(View& view, const model::TextLookup& texts,
                       storage::UserDataFiles& files,
                       WindowHost& host, MainWindowLinks links)
    : view_(view),
      texts_(texts),
      host_(host),
      links_(std::move(links)),
      colours_(state_, view, files, host, previewClock_),
      lighting_(state_, view, texts, files, host, colours_, preview_, previewClock_),
      profiles_(state_, view, texts, host, lighting_, colours_) {}

// Sets the window up without starting a lighting read; the flip setting comes from the host.
void MainWindow::Initialise() {
  ApplyFlipEnabling(view_, host_.ReadFlip());
  view_.SetText(cmd::kVersionLabel, "");
  view_.SetVisible(cmd::kBusyIndicator, false);
  lighting_.ShowGroups(0);
  ApplyLanguage();
  previewClock_.FramesChanged();
}

// Ids that belong to a family are looked up first, and the switch handles the single ones. Each
// branch returns, so if an id were in two families the earlier test would win.
void MainWindow::OnCommand(ControlId id) {
  if (model::ButtonRowOfControl(id) || IsSecondFunctionKey(id)) {
    OnKeyButton(id);
    return;
  }
  // G keys open their editor even while the lighting panel is on, unlike the key buttons above.
  if (model::GKeyOfControl(id)) {
    OpenKeyEditor(id);
    return;
  }
  if (const auto profile = model::ProfileOfButton(id)) {
    profiles_.OnProfileButton(*profile);
    return;
  }
  // The test is for a match and not for the value, so report rate code 0 is still acted on.
  if (const auto code = model::ReportRateOfButton(id)) {
    lighting_.OnReportRate(*code);
    return;
  }
  switch (id) {
    // This button can only be painted; with the panel off a click does nothing.
    case kFnButton:
      if (state_.lighting.panelOn) colours_.PaintKey(id);
      return;
    // The macro button opens the ordinary key editor, on the control of the macro-only G key.
    case cmd::kMacroEditor: OpenKeyEditor(model::kMacroOnlyGKeyControlId); return;
    case cmd::kProfileManager: host_.OpenProfileManager(); return;
    case cmd::kApply: host_.Apply(); return;
    // The same as Apply followed by hiding the window, whereas Cancel hides it without applying.
    case cmd::kOk:
      host_.Apply();
      view_.ShowWindow(false);
      return;
    case cmd::kCancel: view_.ShowWindow(false); return;
    case cmd::kMinimise: view_.MinimiseWindow(); return;
    // The window is hidden first and the shutdown asked for afterwards.
    case cmd::kClose:
      view_.ShowWindow(false);
      host_.Shutdown();
      return;
    case cmd::kBackupMenu: ShowBackupMenu(); return;
    case kCommandUpdateDialog: host_.RunBackupCommand(id); return;
    case cmd::kLink: Open(links_.link); return;
    case cmd::kBrandSite: Open(links_.brand); return;
    case cmd::kSocial1: Open(links_.social1); return;
    case cmd::kSocial2: Open(links_.social2); return;
    case cmd::kHelp: Open(links_.helpFile); return;
    case kRestoreDefaultsButton: profiles_.OnRestoreDefaults(); return;
    case model::kFlipButtons[0]:
    case model::kFlipButtons[1]: profiles_.OnFlip(); return;
    case ctl::kLamp: profiles_.OnLampToggle(); return;
    case ctl::kDirectionLeft:
    case ctl::kDirectionRight: lighting_.OnDirection(id); return;
    case ctl::kMainColourful:
    case ctl::kSecondColourful: lighting_.OnColourfulToggled(); return;
    case ctl::kChoiceRed:
    case ctl::kChoiceYellow:
    case ctl::kChoiceGreen:
    case ctl::kChoiceBlue: lighting_.OnColourChoice(id); return;
    case ctl::kTool0: colours_.OnToolChosen(0); return;
    case ctl::kTool1: colours_.OnToolChosen(1); return;
    default: return;  // indicators, Flip0, the version label: no action
  }
}

void MainWindow::OnKeyButton(ControlId id) {
  if (state_.lighting.panelOn) {
    colours_.PaintKey(id);
  } else {
    OpenKeyEditor(id);
  }
}

// Finds the record slot behind a control and runs the editor for it. A control that is neither a G
// key nor in the button table is turned away before anything is shown as pressed.
void MainWindow::OpenKeyEditor(ControlId id) {
  KeyEditorRequest request;
  request.control = id;
  if (const auto g = model::GKeyOfControl(id)) {
    // G keys are numbered from 1, so the first has kGKeyFirstSlot itself and the third
    // kGKeyFirstSlot + 2.
    request.slot = model::kGKeyFirstSlot + *g - 1;
  } else if (const auto row = model::ButtonRowOfControl(id)) {
    // The slot belongs to the key the row stands for; the row number itself is not a slot.
    request.slot = model::SlotOfKey(model::kKeyButtonTable[static_cast<std::size_t>(*row)].key);
  } else {
    return;  // D1-D6 have no key record of their own
  }
  request.isG9 = id == model::kMacroOnlyGKeyControlId;
  view_.SetPressedLook(id, true);
  // The flag and the pressed look hold just while the call below runs. That depends on
  // OpenKeyEditor returning only when the editor has closed.
  state_.keyEditorOpen = true;
  view_.OpenKeyEditor(request);
  state_.keyEditorOpen = false;
  view_.SetPressedLook(id, false);
}

void MainWindow::ShowBackupMenu() {
  const std::array<MenuItem, 5> items = {
      MenuItem{cmd::kMenuRestoreBackup, texts_.Text(model::kTextSection, "MENU_1")},
      MenuItem{cmd::kMenuWriteBackup, texts_.Text(model::kTextSection, "MENU_2")},
      MenuItem{cmd::kMenuExportText, texts_.Text(model::kTextSection, "MENU_3")},
      MenuItem{cmd::kMenuImportText, texts_.Text(model::kTextSection, "MENU_4")},
      MenuItem{cmd::kMenuFocusRules, texts_.Text(model::kTextSection, "MENU_5")}};
  const int chosen = view_.PopupMenu(items);
  // The answer is passed on only if it is one of the commands offered, so a menu left without a
  // choice runs nothing. A new entry needs just a row in the array and a larger count.
  for (const MenuItem& item : items) {
    if (chosen == item.command) host_.RunBackupCommand(chosen);
  }
}

void MainWindow::Open(const std::string& target) {
  // A link that was not configured is an empty string, and its button then does nothing.
  if (!target.empty()) view_.OpenExternal(target);
}

void MainWindow::OnListSelection(ControlId list, int index) {
  if (list == ctl::kEffectList) {
    lighting_.OnEffectSelected(index);
  } else if (list == ctl::kSlotList) {
    colours_.OnSlotSelected(index);
  }
}

// The main and the second picker show the same effect colour, so both lead to the same handler.
void MainWindow::OnColourPicked(ControlId picker, Colour colour) {
  switch (picker) {
    case ctl::kMainColourPicker:
    case ctl::kSecondColourPicker: lighting_.OnEffectColourPicked(colour); return;
    case ctl::kUserColourPicker: colours_.OnColourPicked(colour); return;
    case ctl::kBaseColourPicker: colours_.OnBaseColourPicked(colour); return;
    default: return;
  }
}

// Returns the text to put in place of what was typed, or nothing to leave it alone: "300" becomes
// "255", while "255" and "12a" stay as they are. The ids of the three edits must be consecutive
// for the range test to hold.
std::optional<std::string> MainWindow::OnColourEditChanged(ControlId edit,
                                                           std::string_view text) const {
  if (edit < cmd::kEditRed || edit > cmd::kEditBlue || text.empty()) return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Something other than a digit stopped the parse. A number too large for the type still passes
  // here, since from_chars reads over all its digits, and is capped below.
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range || (error == std::errc{} && value >= 256)) {
    return std::string("255");
  }
  return std::nullopt;
}

// An unknown timer id is ignored. For the preview the frame is drawn first and the clock told
// afterwards.
void MainWindow::OnTimer(int timerId) {
  if (timerId == kTimerRereadLighting) {
    profiles_.OnSettingsChanged();
  } else if (timerId == kTimerRereadProfile) {
    profiles_.OnKeyboardReset();
  } else if (timerId == kTimerEffectPreview) {
    preview_.PreviewTick(state_.lighting, previewFrames_);
    previewClock_.Ticked();
  }
}

void MainWindow::PreviewFrames::SetFrame(int control, model::Colour colour) {
  view_.SetColourFrame(control, colour);
}

// An empty colour takes the frame away, which differs from setting a black one.
void MainWindow::PreviewFrames::ClearFrames() {
  for (ControlId id : FramedKeyButtons()) view_.SetColourFrame(id, std::nullopt);
}

void MainWindow::OnDeviceLost() {
  view_.CloseOpenDialogs();
  view_.SetFocus(ctl::kEffectList);
  // The second call decides where the focus ends; the effect list has it only in between.
  view_.SetFocus(0);
}

// The index counts from 0 for both the id table and the host, unlike the G key number in
// OpenKeyEditor, which counts from 1.
void MainWindow::OnRedrawGKeys() {
  for (int j = 0; j < model::kGKeyCount; ++j) {
    view_.SetChecked(model::kGKeyControlIds[static_cast<std::size_t>(j)], host_.GKeyAssigned(j));
  }
}

// Sets the tool tips and then the captions, looking each text up afresh and keeping none of them.
void MainWindow::ApplyLanguage() {
  for (const auto& [id, key] : kTooltips) {
    view_.SetTooltip(id, texts_.Text(model::kTextSection, key));
  }
  for (const auto& [id, key] : kLightTooltips) {
    view_.SetTooltip(id, texts_.Text(model::kLightSection, key));
  }
  const std::string profileTip = texts_.Text(model::kTextSection, "MAIN_PROFILE_PROMPT");
  for (std::size_t p = 0; p < model::kProfileButtons.size(); ++p) {
    // One pattern serves all the profile buttons; the button at index 0 is given the number 1.
    view_.SetTooltip(model::kProfileButtons[p], model::FormatText(profileTip, {p + 1}));
  }
  view_.SetText(cmd::kRgbLabel, "RGB");
  for (const auto& [id, key] : kLightTexts) {
    view_.SetText(id, texts_.Text(model::kLightSection, key));
  }
  for (const auto& [id, key] : kButtonTexts) {
    view_.SetText(id, texts_.Text(model::kTextSection, key));
  }
}

// Only the two flip buttons show an arrow. Leaving the button just hides it; entering places it
// and picks its picture before making it visible, so an outdated picture does not appear.
void MainWindow::OnHover(ControlId id, bool entering) {
  ControlId arrow;
  std::string_view placement;
  std::string_view side;
  if (id == model::kFlipButtons[0]) {
    arrow = cmd::kLeftArrow;
    placement = "LEFT_ARROW";
    side = "LEFT";
  } else if (id == model::kFlipButtons[1]) {
    arrow = cmd::kRightArrow;
    placement = "RIGHT_ARROW";
    side = "RIGHT";
  } else {
    return;  // the other hover redraws are the view's own drawing
  }
  if (!entering) {
    view_.SetVisible(arrow, false);
    return;
  }
  view_.PlaceFromSkin(arrow, placement);
  // Read on each entry, so the arrow follows a flip made since the last hover.
  const bool flipped = model::NormaliseFlip(host_.ReadFlip()) == 1;
  // Unflipped, the right button gives "DOWN_ARROW_RIGHT1"; flipped, the left one gives
  // "UP_ARROW_LEFT1".
  const std::string key = std::string(flipped ? "UP_ARROW_" : "DOWN_ARROW_") + std::string(side) + "1";
  view_.SetSkinPicture(arrow, "BUTTONINFO2", key);
  view_.SetVisible(arrow, true);
}

// Hides the window and returns true while the count is below 2, then returns false and leaves the
// window alone. Counting from 0, that covers the first two paints; the count stops at 2 and cannot
// overflow.
bool MainWindow::OnNonClientPaint() {
  if (nonClientPaints_ >= 2) return false;
  ++nonClientPaints_;
  view_.ShowWindow(false);
  return true;
}

// True means the key is to go no further. Return and Escape are held back whatever has the focus.
bool MainWindow::SwallowKey(int virtualKey, ControlId focused) {
  if (virtualKey == kVkReturn || virtualKey == kVkEscape) return true;
  // The arrow keys are held back only from the effect list, where a changed selection would write
  // to the keyboard; other controls still get them.
  return focused == ctl::kEffectList && virtualKey >= kVkLeft && virtualKey <= kVkDown;
}

}  // namespace keysmith::app
