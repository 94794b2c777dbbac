/*
 * Runs the dialog that assigns a single key, pointer action, macro, media key or function key to
 * one keyboard slot, and edits and records the macros. Open copies the macro list out of the
 * configuration under EditLock; from then on the handlers change that private copy and push each
 * visible change to the view. The current choice is spread over kind_ and one field per view, so
 * switching views loses nothing. Apply commits the macro list first and then stores the slot's
 * assignment, which needs the committed ids. Close drops whatever was not applied.
 */
#include "app/key_editor.h"

#include <algorithm>
#include <mutex>

#include "app/app_state.h"
#include "app/main_window_ports.h"
#include "app/text_numbers.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/keys.h"
#include "model/macro_image.h"
#include "model/macro_list.h"
#include "model/text_format.h"
#include "model/utf16.h"
#include "platform/preferences.h"

namespace keysmith::app {

namespace {

using model::AssignmentType;
using model::KeyId;
using namespace kectl;

// Used for each recorded action while the record-delays option is off; the measured pause is then
// ignored.
constexpr std::uint32_t kDefaultRecordedDelayMs = 50;
// The pause handed to RecordAction between a press that RecordEvent adds itself and the real
// release. With the record-delays option off, the 50 ms above replaces it.
constexpr std::uint32_t kSpecialKeyPressPauseMs = 2;
constexpr KeyId kKeyPrintScreen = 0x137;

// ShowView shows or hides these four lists one after the other, so a control must stand in one
// list only: in two, the later call would win. The array size must match the entries, since a
// larger one leaves zero ids that ShowAll would pass to the view.
constexpr std::array<ControlId, 9> kSingleControls{
    kKeyName, kKeyboardChoice, kPointerChoice, kPointerList, kClear, kOnScreenKeyboard,
    kSingleLabel, kKeyboardLabel, kPointerLabel};
constexpr std::array<ControlId, 18> kMacroControls{
    kMacroList,   kAddMacro,     kDeleteMacro, kActionList,   kRecord,         kDeleteAction,
    kClearActions, kMoveTop,     kMoveUp,      kMoveDown,     kMoveBottom,     kRecordDelays,
    kRepeatCount, kMacroLabel,   kRepeatLabel, kRecordDelaysLabel, kMemoryGauge, kMemoryLabel};
constexpr std::array<ControlId, 2> kMediaControls{kMediaList, kMediaLabel};
constexpr std::array<ControlId, 2> kFunctionControls{kFunctionList, kFunctionLabel};
// The part of the macro controls that needs a current macro. Adding a macro is left out, because
// it has to work on an empty list.
constexpr std::array<ControlId, 7> kActionButtons{kRecord,  kDeleteAction, kClearActions, kMoveTop,
                                                  kMoveUp,  kMoveDown,     kMoveBottom};

// The order must match kPointerKeys: the row chosen in this list is used directly as the index
// into that table.
constexpr std::array<std::string_view, 5> kPointerTextKeys{
    "IDS_KEYBOARD_MOU_LEFT", "IDS_KEYBOARD_MOU_RIGHT", "IDS_KEYBOARD_MOU_MIDDLE",
    "IDS_KEYBOARD_ROLL_UP", "IDS_KEYBOARD_ROLL_DOWN"};

struct LabelText {
  ControlId id;
  std::string_view key;
};
// ApplyLanguage walks this table at each Open. Controls whose text depends on macroOnly_ are set
// there by hand instead.
constexpr std::array<LabelText, 10> kLabelTexts{{
    {kRepeatLabel, "MACRO_CYCLES"},
    {kRecordDelaysLabel, "RECORD_DELAY"},
    {kKeyboardLabel, "IDS_MACRO_KB_KEY"},
    {kPointerLabel, "IDS_MACRO_MOU_KEY"},
    {kSingleLabel, "SINGLE_STATIC"},
    {kMacroLabel, "MACRO_NAME_SETTING"},
    {kMediaLabel, "MEDIA_EDIT_TISHI"},
    {kFunctionLabel, "FUNCTION_TISHI"},
    {kOk, "MACRO_OK"},
    {kCancel, "MACRO_CANCLE"},
}};
constexpr std::array<LabelText, 8> kTooltipTexts{{
    {kDeleteAction, "A_DELETE"},
    {kClearActions, "A_CLEAR"},
    {kMoveTop, "A_TOP"},
    {kMoveUp, "A_UP"},
    {kMoveDown, "A_DOWN"},
    {kMoveBottom, "A_BOTTOM"},
    {kClear, "COMPOSITE_PROMPT_CLEAR"},
    {kOnScreenKeyboard, "COMPOSITE_PROMPT_OSK"},
}};

// OnKeyEvent uses this to leave media keys alone, so they are neither captured nor recorded.
bool IsMediaKey(KeyId key) {
  return std::any_of(model::kMediaKeyTable.begin(), model::kMediaKeyTable.end(),
                     [&](const model::MediaKey& m) { return m.namedAs == key; });
}

bool IsWindowsKey(KeyId key) { return key == 0x15B || key == 0x15C || key == 0x15D; }

// Keys whose press a Windows keyboard hook never sees (Sys Req, two language keys, Print Screen).
bool IsReleaseOnlyKey(KeyId key) {
  return key == 0x054 || key == 0x071 || key == 0x072 || key == kKeyPrintScreen;
}

// The hook's lParam for an event: scan code in bits 16 to 23, extended flag in bit 24, the
// previous key state in bit 30 and the transition in bit 31.
std::uint32_t HookParam(const EditorKeyEvent& e) {
  // An extended key with scan code 0x1C gives 0x011C0000 when pressed and 0xC11C0000 when
  // released.
  std::uint32_t lParam = static_cast<std::uint32_t>(e.scanCode) << 16;
  if (e.extended) lParam |= 1u << 24;
  // A release sets the previous-state bit too, because a key must have been down to be let go.
  if (e.repeat || e.release) lParam |= 1u << 30;
  if (e.release) lParam |= 1u << 31;
  return lParam;
}

// Turns a stored value back into its row in the pointer list. No result tells ShowView that the
// value names a keyboard key.
std::optional<int> PointerIndexOf(std::uint32_t value) {
  for (std::size_t i = 0; i < kPointerKeys.size(); ++i) {
    if (kPointerKeys[i] == value) return static_cast<int>(i);
  }
  return std::nullopt;
}

template <std::size_t N>
void ShowAll(DialogView& ui, const std::array<ControlId, N>& ids, bool visible) {
  for (ControlId id : ids) ui.SetVisible(id, visible);
}

}  // namespace

// Compares two sizes of the list with the capacity: minimal is what has to fit, full is what fits
// without dropping names. With a capacity of 1000, a minimal size of 1001 is tooLong, a full size
// of 1001 is namesDropped, 900 is nearlyFull and 899 is ok. The order of the tests matters, as a
// list that is too long also exceeds the capacity with its full size. Capacity 0 means the size is
// not known.
MacroMemory MeasureMacroMemory(std::span<const model::MacroRecord> list, std::size_t capacity) {
  const model::MacroImageSize sizes = model::MacroImageSizes(list);
  MacroMemory memory{sizes.minimal, sizes.full, capacity, MemoryLevel::unknown};
  if (capacity == 0) return memory;
  if (sizes.minimal > capacity) {
    memory.level = MemoryLevel::tooLong;
  } else if (sizes.full > capacity) {
    memory.level = MemoryLevel::namesDropped;
  } else if (sizes.full * 10 >= capacity * 9) {
    memory.level = MemoryLevel::nearlyFull;
  } else {
    memory.level = MemoryLevel::ok;
  }
  return memory;
}

// Tries right and below, right and above, left and below, then left and above the button, and
// takes the first place where the window fits. On a 1920 by 1080 screen, a 300 by 200 window for a
// button at left 1800, right 1850 and bottom 540 has 70 pixels to the right, so it goes to 1500,
// 540. If nothing fits, it goes right and below and may pass the screen's edge.
ScreenPoint PlaceBesideButton(int left, int top, int right, int bottom, int width, int height,
                              int screenWidth, int screenHeight) {
  const bool roomRight = screenWidth - right >= width;
  if (roomRight && screenHeight - bottom >= height) return {right, bottom};
  if (roomRight && top >= height) return {right, top - height};
  if (left < width) return {right, bottom};
  if (screenHeight - bottom >= height) return {left - width, bottom};
  if (top >= height) return {left - width, top - height};
  return {right, bottom};
}

// The entry's name is itself a looked-up text, so reading and writing must use the same text key
// to meet the same entry. Any stored value but "1" reads as off.
bool ReadRecordDelays(const platform::Preferences& preferences, const model::TextLookup& texts) {
  const std::string name = texts.Text(model::kTextSection, "MACRO_ACTION_RECORD_DELAY");
  return preferences.GetProfileString(platform::Preferences::kProfilesSection, name, "0") == "1";
}

void WriteRecordDelays(platform::Preferences& preferences, const model::TextLookup& texts,
                       bool on) {
  const std::string name = texts.Text(model::kTextSection, "MACRO_ACTION_RECORD_DELAY");
  preferences.WriteProfileString(platform::Preferences::kProfilesSection, name, on ? "1" : "0");
}

KeyEditor::KeyEditor(DialogView& view, KeyEditorEnv env) : ui_(view), env_(std::move(env)) {}

std::string KeyEditor::Text(std::string_view key) const {
  return env_.texts.Text(model::kTextSection, key);
}

// The position of a name is its list code, which OnActionKeyChosen gets back as listCode. Leaving
// a name out or sorting the list would make rows choose other keys.
std::vector<std::string> KeyEditor::SelectableKeyNames() const {
  std::vector<std::string> names;
  for (model::KeyListCode code = 0; code < model::kSelectableKeyCount; ++code) {
    names.push_back(model::ListKeyName(env_.texts, code));
  }
  return names;
}

// Resets the state of the last use, fills the lists, copies the macros and reads the slot's
// assignment, then lets ShowView choose the first view from its type. The resets come first
// because ApplyLanguage and ShowView already read macroOnly_ and the indexes.
void KeyEditor::Open(const KeyEditorRequest& request) {
  open_ = true;
  slot_ = request.slot;
  control_ = request.control;
  macroOnly_ = request.isG9;
  // Cleared directly, so the StopRecording inside ShowView finds nothing to stop and leaves the
  // controls alone.
  recording_ = false;
  pressedSpecial_ = 0;
  dirty_ = false;
  viewShown_ = false;
  macroViewVisited_ = false;
  selectedAction_ = -1;
  current_ = -1;
  captured_ = 0;
  pointer_ = false;
  pointerIndex_ = mediaIndex_ = functionIndex_ = 0;

  ApplyLanguage();

  std::vector<std::string> items;
  for (std::string_view key : kPointerTextKeys) items.push_back(Text(key));
  ui_.SetListItems(kPointerList, items);
  items.clear();
  for (const model::MediaKey& m : model::kMediaKeyTable) {
    items.push_back(model::KeyName(env_.texts, m.namedAs));
  }
  ui_.SetListItems(kMediaList, items);
  items.clear();
  for (std::uint32_t f = 0; f < model::kFunctionKeyCount; ++f) {
    items.push_back(Text(model::FunctionKeyTextKey(f)));
  }
  ui_.SetListItems(kFunctionList, items);
  for (ControlId list : {kPointerList, kMediaList, kFunctionList}) ui_.SetListSelection(list, 0);
  ui_.SetText(kRepeatCount, "1");

  model::Configuration& config = env_.state.configuration;
  {
    std::lock_guard edit(config.EditLock());
    // A full copy, so later edits need no lock and reach the configuration only through Apply.
    macros_ = config.Editing().macros;
  }
  // Macros that come from the configuration are not new. DeleteMacro relies on this flag to know
  // which macros a key may already play.
  for (model::MacroRecord& m : macros_) m.newFlag = 0;
  FillMacroList();
  ShowActions();

  // A stored value other than 0 or 1 counts as 0 and is put right at once.
  const std::string name = Text("MACRO_ACTION_RECORD_DELAY");
  const std::string stored =
      env_.preferences.GetProfileString(platform::Preferences::kProfilesSection, name, "0");
  recordDelays_ = stored == "1";
  if (stored != "1" && stored != "0") WriteRecordDelays(env_.preferences, env_.texts, false);
  ui_.SetChecked(kRecordDelays, recordDelays_);

  model::KeyAssignment record;
  // With no active profile, or a slot outside the block, the record keeps its default values and
  // the dialog still opens.
  const int profile = env_.host.GetActiveProfile();
  if (profile >= 0 && profile < static_cast<int>(model::kProfileBlockCount) && slot_ >= 0 &&
      slot_ < static_cast<int>(model::kProfileBlockSlots)) {
    std::lock_guard edit(config.EditLock());
    record = model::BlockOf(config.Editing().assignments,
                            static_cast<std::size_t>(profile))[static_cast<std::size_t>(slot_)];
  }
  kind_ = record.type;
  value_ = record.value;
  const bool enableOthers = !macroOnly_;
  for (ControlId id : {kViewSingle, kViewMedia, kViewFunction, kClear}) {
    ui_.SetEnabled(id, enableOthers);
  }
  if (macroOnly_) kind_ = AssignmentType::PlayMacro;

  // The single view also serves the default function and the types that have no view of their own.
  EditorView initial = EditorView::single;
  if (kind_ == AssignmentType::PlayMacro) initial = EditorView::macro;
  if (kind_ == AssignmentType::Multimedia) initial = EditorView::media;
  if (kind_ == AssignmentType::FunctionKey) initial = EditorView::function;
  ShowView(initial, true);
  if (macroOnly_) {
    for (ControlId id : {kSingleLabel, kMediaLabel, kFunctionLabel}) ui_.SetVisible(id, false);
  }
  SetDirty(false);
  // SelectMacro measures the memory too, but it does not run when the dialog opens in another view
  // or without macros. Apply reads memory_ in those cases as well.
  UpdateMemory();
}

// Needs macroOnly_ to be set already, since the title and three view buttons depend on it. It also
// empties the action table, which Open fills again through ShowActions.
void KeyEditor::ApplyLanguage() {
  for (const auto& [id, key] : kLabelTexts) ui_.SetText(id, Text(key));
  ui_.SetText(kTitleLabel, Text(macroOnly_ ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
  ui_.SetText(kViewSingle, macroOnly_ ? "" : Text("SINGLE_KEY"));
  ui_.SetText(kViewMacro, Text("MACRO_SETTING"));
  ui_.SetText(kViewMedia, macroOnly_ ? "" : Text("MULTI_MEDIA"));
  ui_.SetText(kViewFunction, macroOnly_ ? "" : Text("FUNCTION_KEY"));
  ui_.SetText(kRecord, Text("A_RECORD"));
  // These buttons carry pictures, no text: only their tips come from the language file.
  for (const auto& [id, key] : kTooltipTexts) ui_.SetTooltip(id, Text(key));
  ui_.SetTableRows(kActionList, {});
}

// Keeps the flag and the Apply button in step; setting dirty_ alone would leave the button as it
// was.
void KeyEditor::SetDirty(bool dirty) {
  dirty_ = dirty;
  ui_.SetEnabled(kApply, dirty);
}

// Switches the visible controls and sets kind_ to what the view edits. With opening true, the
// stored value_ chooses the selected entry; later switches ignore value_ and keep what was chosen
// in that view before. Recording ends first, because its controls are about to be hidden.
void KeyEditor::ShowView(EditorView view, bool opening) {
  StopRecording();
  view_ = view;
  viewShown_ = true;
  ShowAll(ui_, kSingleControls, view == EditorView::single);
  ShowAll(ui_, kMacroControls, view == EditorView::macro);
  ShowAll(ui_, kMediaControls, view == EditorView::media);
  ShowAll(ui_, kFunctionControls, view == EditorView::function);
  ui_.SetPressedLook(kViewSingle, view == EditorView::single);
  ui_.SetPressedLook(kViewMacro, view == EditorView::macro);
  ui_.SetPressedLook(kViewMedia, view == EditorView::media);
  ui_.SetPressedLook(kViewFunction, view == EditorView::function);

  switch (view) {
    case EditorView::macro: {
      kind_ = AssignmentType::PlayMacro;
      int select = -1;
      if (opening) {
        // The range check comes before the narrowing: 0x10001 would otherwise become 1 and select
        // the macro with that id. An id that is not found falls back to the first row.
        const auto position = value_ <= 0xFFFF
                                  ? model::FindMacroPosition(macros_, static_cast<std::uint16_t>(value_))
                                  : std::nullopt;
        select = position ? static_cast<int>(*position) : 0;
      } else if (!macroViewVisited_) {
        // The first visit after opening in another view selects row 0. Later visits leave select
        // at -1 and so keep the current macro and its selected action.
        select = 0;
      }
      macroViewVisited_ = true;
      // With an empty list nothing is selected and current_ stays -1, so the next call disables
      // the action buttons.
      if (select >= 0 && select < static_cast<int>(macros_.size())) SelectMacro(select);
      EnableActionControls();
      return;
    }
    case EditorView::media:
      kind_ = AssignmentType::Multimedia;
      // The stored value is a row of the media table; one outside it leaves the first row
      // selected.
      if (opening && value_ < model::kMediaKeyTable.size()) {
        mediaIndex_ = static_cast<int>(value_);
        ui_.SetListSelection(kMediaList, mediaIndex_);
      }
      return;
    case EditorView::function:
      kind_ = AssignmentType::FunctionKey;
      if (opening && value_ < model::kFunctionKeyCount) {
        functionIndex_ = static_cast<int>(value_);
        ui_.SetListSelection(kFunctionList, functionIndex_);
      }
      return;
    case EditorView::single:
      if (!opening) {
        kind_ = AssignmentType::SingleKey;
        return;
      }
      // Only a single-key record names a key; the value of any other type (a macro id, a media
      // number) must not turn into a key when the user switches to this view.
      if (kind_ == AssignmentType::SingleKey) {
        // Pointer actions and keys share the single-key type, so the value is checked against the
        // pointer table before it is taken as a key.
        if (const auto index = PointerIndexOf(value_)) {
          pointerIndex_ = *index;
          ui_.SetListSelection(kPointerList, pointerIndex_);
          ChooseKeyboard(false);
          kind_ = AssignmentType::SingleKey;
          return;
        }
        captured_ = static_cast<KeyId>(value_);
      }
      const auto kind = kind_;
      ChooseKeyboard(true);
      kind_ = kind;  // opening keeps the record's own type until the user changes something
      ui_.SetText(kKeyName, captured_ != 0 ? model::KeyName(env_.texts, captured_) : "");
      return;
  }
}

// Enables one of the two inputs and disables the other. It also sets kind_ to SingleKey, so a
// caller that wants another kind must set it after this call, as ShowView and Clear do.
void KeyEditor::ChooseKeyboard(bool keyboard) {
  pointer_ = !keyboard;
  ui_.SetChecked(kKeyboardChoice, keyboard);
  ui_.SetChecked(kPointerChoice, !keyboard);
  ui_.SetEnabled(kKeyName, keyboard);
  ui_.SetEnabled(kPointerList, !keyboard);
  kind_ = AssignmentType::SingleKey;
}

// Takes a key as the new choice without storing it; Apply turns captured_ into the assignment.
void KeyEditor::Capture(KeyId key) {
  captured_ = key;
  ui_.SetText(kKeyName, model::KeyName(env_.texts, key));
  kind_ = AssignmentType::SingleKey;
  SetDirty(true);
}

void KeyEditor::Clear() {
  // The switch sets kind_ to SingleKey, so clearing from another view passes the check below.
  if (view_ != EditorView::single) ShowView(EditorView::single, false);
  // A second Clear in a row ends here: the first one left kind_ at DefaultFunction.
  if (kind_ != AssignmentType::SingleKey) return;
  captured_ = 0;
  ui_.SetText(kKeyName, "");
  ChooseKeyboard(true);
  kind_ = AssignmentType::DefaultFunction;
  SetDirty(true);
}

void KeyEditor::OnCommand(ControlId id) {
  if (!open_) return;
  // A click on the view already shown is ignored, so it neither stops a recording nor marks the
  // dialog as changed. A real switch counts as a change because it alters kind_.
  const auto switchTo = [&](EditorView view) {
    if (macroOnly_ && view != EditorView::macro) return;
    if (view == view_) return;
    ShowView(view, false);
    SetDirty(true);
  };
  switch (id) {
    case kViewSingle: switchTo(EditorView::single); return;
    case kViewMacro: switchTo(EditorView::macro); return;
    case kViewMedia: switchTo(EditorView::media); return;
    case kViewFunction: switchTo(EditorView::function); return;
    case kKeyboardChoice:
    case kPointerChoice:
      if (view_ != EditorView::single || macroOnly_) return;
      ChooseKeyboard(id == kKeyboardChoice);
      SetDirty(true);
      return;
    case kClear:
      if (!macroOnly_) Clear();
      return;
    case kOnScreenKeyboard: {
      // Tries the names in their order. A program that is found but does not start lets the next
      // one have its turn, and the message appears when none has started.
      for (std::string_view name : kOnScreenKeyboards) {
        if (const auto program = env_.launcher.FindProgram(name)) {
          if (env_.launcher.Start(*program, {})) return;
        }
      }
      ui_.ShowMessage("COMPOSITE_OSK_MISSING", Text("COMPOSITE_OSK_MISSING"), MessageButtons::ok);
      return;
    }
    case kAddMacro: AddMacro(); return;
    case kDeleteMacro: DeleteMacro(); return;
    case kRecord:
      if (recording_) {
        StopRecording();
      } else {
        StartRecording();
      }
      return;
    case kDeleteAction: DeleteAction(); return;
    case kClearActions: ClearActions(); return;
    case kMoveTop:
    case kMoveUp:
    case kMoveDown:
    case kMoveBottom: MoveAction(id); return;
    case kRecordDelays:
      recordDelays_ = !recordDelays_;
      WriteRecordDelays(env_.preferences, env_.texts, recordDelays_);
      ui_.SetChecked(kRecordDelays, recordDelays_);
      return;
    case kApply: Apply(); return;
    case kOk:
      // Apply has to come first, because Close empties the macro list.
      Apply();
      Close();
      return;
    case kCancel: Close(); return;
    default: return;
  }
}

// True means the editor took the event. Unknown and media keys are refused before anything else,
// even while recording. Recording then takes each remaining key in any view, and without it the
// keys matter to the single view alone.
bool KeyEditor::OnKeyEvent(const EditorKeyEvent& event) {
  if (!open_) return false;
  const KeyId key = model::KeyFromHookEvent(event.virtualKey, HookParam(event));
  if (key == model::kNoKey || IsMediaKey(key)) return false;
  if (recording_) {
    if (event.repeat) return true;  // held keys are recorded once
    RecordEvent(key, event.release);
    return true;
  }
  if (view_ != EditorView::single) return false;
  if (IsWindowsKey(key)) {
    // Windows and menu keys are taken whatever "KB" or "MOU" says, so they never reach the desktop.
    if (!event.repeat) Capture(key);
    return true;
  }
  // Other keys are captured on their first press and only while the keyboard is chosen. Print
  // Screen is captured on any of its events, the release included, since its press may never be
  // seen. Keys that are not captured are still taken.
  if ((!pointer_ && !event.release && !event.repeat) || key == kKeyPrintScreen) Capture(key);
  return true;
}

void KeyEditor::OnPointerSelected(int index) {
  if (index < 0 || index >= static_cast<int>(kPointerKeys.size())) return;
  pointerIndex_ = index;
  // While the keyboard is chosen, only the row is remembered. After a Clear, for example, kind_
  // stays DefaultFunction until the pointer itself is chosen.
  if (pointer_) kind_ = AssignmentType::SingleKey;
  SetDirty(true);
}

// Leaves kind_ alone: ShowView already set it when the media view came up. OnFunctionSelected
// works the same way for its view.
void KeyEditor::OnMediaSelected(int index) {
  if (index < 0 || index >= static_cast<int>(model::kMediaKeyTable.size())) return;
  mediaIndex_ = index;
  SetDirty(true);
}

void KeyEditor::OnFunctionSelected(int index) {
  if (index < 0 || index >= static_cast<int>(model::kFunctionKeyCount)) return;
  functionIndex_ = index;
  SetDirty(true);
}

// Commits the macros, stores the slot's assignment, and tells the host to redraw and to mark
// changes as pending. Without an active profile it shows a message, changes nothing in the
// configuration and returns false.
bool KeyEditor::Apply() {
  StopRecording();
  const int profile = env_.host.GetActiveProfile();
  if (profile < 0) {
    ui_.ShowMessage("APPLY_PROMPT", Text("APPLY_PROMPT"), MessageButtons::ok);
    return false;
  }
  model::Configuration& config = env_.state.configuration;
  const model::MacroCommit commit = model::CommitMacroList(config, macros_);
  // Committed macros are no longer new: a second apply must not take them for ids that a new
  // macro took over, which would reset the keys assigned to them at the first apply.
  if (commit.committed) {
    for (model::MacroRecord& m : macros_) m.newFlag = 0;
  }

  const auto slot = static_cast<std::size_t>(slot_);
  // The tag is the slot's own code, except for a macro, where the repeat count takes its place.
  std::uint16_t tag = model::GCodeOfSlot(slot);
  std::uint32_t value = 0;
  AssignmentType type = kind_;
  bool store = true;
  switch (kind_) {
    case AssignmentType::SingleKey:
      if (pointer_) {
        value = kPointerKeys[static_cast<std::size_t>(pointerIndex_)];
      } else if (captured_ == model::kNoKey || model::SlotOfKey(captured_) == slot) {
        type = AssignmentType::DefaultFunction;  // the key keeps its own function
      } else {
        value = captured_;
      }
      break;
    case AssignmentType::PlayMacro:
      if (current_ >= 0 && !macros_.empty()) {
        // The id is read from the configuration by position, so the commit above must have run;
        // before it, the same position could name another macro or none. The repeat count comes
        // from the private copy.
        value = model::MacroIdAt(config, current_);
        tag = macros_[static_cast<std::size_t>(current_)].repeatCount;
      } else {
        type = AssignmentType::DefaultFunction;
      }
      break;
    case AssignmentType::Multimedia: value = static_cast<std::uint32_t>(mediaIndex_); break;
    case AssignmentType::FunctionKey: value = static_cast<std::uint32_t>(functionIndex_); break;
    case AssignmentType::DefaultFunction: break;
    default: store = false; break;  // a type the editor does not offer stays as it is
  }
  if (store) model::StoreAssignment(config, profile, slot, type, tag, value);
  env_.host.RedrawKeyAssignments();
  // If the macro list was not committed, Apply stays enabled so that the user can try again.
  SetDirty(!commit.committed);
  env_.host.SetPendingChanges(true);
  // The list was measured when it last changed. The message only informs: the assignment is
  // already stored and the result is still true.
  if (memory_.level == MemoryLevel::tooLong) {
    ui_.ShowMessage("MACRO_MEMORY_TOO_LONG", memoryText_, MessageButtons::ok);
  }
  return true;
}

void KeyEditor::Close() {
  if (!open_) return;
  StopRecording();
  macros_.clear();
  current_ = -1;
  selectedAction_ = -1;
  ui_.SetTableRows(kActionList, {});
  SetDirty(false);
  // Set before the view closes, so commands and keys that arrive from then on are ignored and a
  // second Close returns at once.
  open_ = false;
  ui_.Close();
}

// ---- macro list ----

void KeyEditor::FillMacroList() {
  // Rows and macros_ share their positions. The selection is set again after the items are
  // replaced; current_ may be -1 here for none.
  std::vector<std::string> names;
  names.reserve(macros_.size());
  for (const model::MacroRecord& m : macros_) names.push_back(model::Utf16ToUtf8(m.name));
  ui_.SetListItems(kMacroList, names);
  ui_.SetListSelection(kMacroList, current_);
}

// The pointer leads into macros_, so adding or erasing a macro makes it invalid. It is null when
// no macro is current, which is what the callers test for.
model::MacroRecord* KeyEditor::Current() {
  if (current_ < 0 || current_ >= static_cast<int>(macros_.size())) return nullptr;
  return &macros_[static_cast<std::size_t>(current_)];
}

std::u16string KeyEditor::GeneratedName() {
  return names_.Next(macros_, model::MacroNewPrefix(env_.texts));
}

void KeyEditor::AddMacro() {
  if (macros_.size() >= model::kMaxMacros) {
    ui_.ShowMessage("MACRO_ERR_MAX",
                    model::FormatText(Text("MACRO_ERR_MAX"), {static_cast<int>(model::kMaxMacros)}),
                    MessageButtons::ok);
    return;
  }
  // Starts the generated names afresh once the list is empty.
  if (macros_.empty()) names_.Reset();
  model::MacroRecord macro;
  macro.name = GeneratedName();
  macro.repeatCount = 1;
  macro.newFlag = 1;
  macro.id = model::NextFreeMacroId(macros_).value_or(0);
  macros_.push_back(std::move(macro));
  // Set before FillMacroList, which uses it to select the new last row.
  current_ = static_cast<int>(macros_.size()) - 1;
  FillMacroList();
  SelectMacro(current_);
  SetDirty(true);
}

void KeyEditor::OnMacroNameEdited(std::string_view text) {
  if (!open_ || recording_) return;
  std::u16string name = model::Utf8ToUtf16(text);
  if (name.size() > model::kMaxMacroNameLength) name.resize(model::kMaxMacroNameLength);
  // Typing a name while the list is empty creates the first macro with that name. Id 1 is free
  // because there are no others.
  if (macros_.empty()) {
    names_.Reset();
    model::MacroRecord macro;
    macro.name = name.empty() ? GeneratedName() : name;
    macro.newFlag = 1;
    macro.id = 1;
    macros_.push_back(std::move(macro));
    current_ = 0;
    FillMacroList();
    SelectMacro(0);
    SetDirty(true);
    return;
  }
  model::MacroRecord* macro = Current();
  if (macro == nullptr) return;
  // A name also clashes when another macro's name merely begins with it, in any letter case: with
  // "Macro1" in the list, "mac" is refused but "Macro10" is accepted. The macro itself is left
  // out, or keeping its own name would clash. An empty or clashing name is replaced by a generated
  // one.
  const bool clashes = name.empty() || std::any_of(macros_.begin(), macros_.end(),
                                                   [&](const model::MacroRecord& other) {
                                                     return &other != macro &&
                                                            model::StartsWithIgnoringCase(other.name, name);
                                                   });
  macro->name = clashes ? GeneratedName() : name;
  ui_.SetListItem(kMacroList, current_, model::Utf16ToUtf8(macro->name));
  SetDirty(true);
  // Names count towards the full size, so a rename can change the memory level.
  UpdateMemory();
}

void KeyEditor::DeleteMacro() {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || recording_) return;
  const int profile = env_.host.GetActiveProfile();
  // A macro that is still new has not been committed, so no stored assignment can be playing it
  // and no question is needed.
  if (macro->newFlag == 0 && profile >= 0 && profile < static_cast<int>(model::kProfileBlockCount)) {
    // Only this profile's keys are looked at: deleting the macro resets the keys of the other
    // profiles too, but those are not on the screen the user is looking at.
    bool used = false;
    {
      model::Configuration& config = env_.state.configuration;
      std::lock_guard edit(config.EditLock());
      for (const model::KeyAssignment& r :
           model::BlockOf(config.Editing().assignments, static_cast<std::size_t>(profile))) {
        if (r.type == AssignmentType::PlayMacro && r.value == macro->id) used = true;
      }
    }
    // The block above has released EditLock, so the lock is not held while the question waits for
    // its answer.
    if (used && ui_.ShowMessage("MACRO_DELETE_CONFIRM_OF_KEYS", Text("MACRO_DELETE_CONFIRM_OF_KEYS"),
                                MessageButtons::yesNo) != MessageAnswer::yes) {
      return;
    }
  }
  macros_.erase(macros_.begin() + current_);
  // The row before the deleted one is selected next: deleting row 2 selects row 1, deleting row 0
  // selects the macro that moved up into row 0, and deleting the last macro left gives -1.
  const int next = macros_.empty() ? -1 : std::max(current_ - 1, 0);
  // The old index may now lie past the end, so FillMacroList must not select it.
  current_ = -1;
  FillMacroList();
  if (next >= 0) {
    SelectMacro(next);
  } else {
    // Without a macro SelectMacro does not run, so its display steps are done here.
    ShowActions();
    EnableActionControls();
    UpdateMemory();
  }
  SetDirty(true);
}

void KeyEditor::OnMacroSelected(int index) {
  // A report of the macro already shown ends here and keeps the selected action. While recording,
  // a change of macro would send the next actions elsewhere.
  if (!open_ || recording_ || index == current_) return;
  if (index < 0 || index >= static_cast<int>(macros_.size())) return;
  SelectMacro(index);
}

// The caller must pass a valid row. The selected action is dropped because its row belonged to the
// previous macro.
void KeyEditor::SelectMacro(int index) {
  current_ = index;
  selectedAction_ = -1;
  ui_.SetListSelection(kMacroList, index);
  const model::MacroRecord* macro = Current();
  ui_.SetText(kRepeatCount, std::to_string(macro != nullptr ? macro->repeatCount : 1));
  ShowActions();
  EnableActionControls();
  UpdateMemory();
}

void KeyEditor::OnRepeatCountEdited(std::string_view text) {
  if (!open_) return;
  const long long typed = ParseDecimal(text);
  // The count is stored in eight bits and a macro runs at least once: 300 becomes 255 and 0
  // becomes 1. The field is rewritten only when the number had to change.
  const long long count = std::clamp<long long>(typed, 1, 255);
  if (count != typed) ui_.SetText(kRepeatCount, std::to_string(count));
  if (model::MacroRecord* macro = Current()) macro->repeatCount = static_cast<std::uint8_t>(count);
  SetDirty(true);
}

// ---- action list ----

void KeyEditor::ShowActions() {
  // Rebuilds the whole table. Without a current macro it ends up empty, which is how the view is
  // cleared after the last macro is deleted.
  std::vector<TableRow> rows;
  if (const model::MacroRecord* macro = Current()) {
    rows.reserve(macro->actions.size());
    for (const model::MacroAction& a : macro->actions) rows.push_back(ActionRow(a));
  }
  ui_.SetTableRows(kActionList, rows);
  ui_.SetTableSelection(kActionList, selectedAction_);
}

TableRow KeyEditor::ActionRow(const model::MacroAction& action) const {
  // The order of the cells is the column numbering that OnActionCellClicked uses: key 0, direction
  // 1, delay 2.
  return {model::KeyName(env_.texts, action.key),
          model::Utf16ToUtf8(model::MacroDirectionLabel(action.direction)),
          std::to_string(action.delay)};
}

void KeyEditor::ShowActionRow(int row) {
  const model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  ui_.SetTableRow(kActionList, row, ActionRow(macro->actions[static_cast<std::size_t>(row)]));
}

void KeyEditor::SelectAction(int row) {
  selectedAction_ = row;
  ui_.SetTableSelection(kActionList, row);
}

void KeyEditor::OnActionSelected(int row) {
  const model::MacroRecord* macro = Current();
  if (macro == nullptr || row >= static_cast<int>(macro->actions.size())) return;
  // This row also decides where recording inserts: after it, or at the end when it is -1.
  selectedAction_ = row < 0 ? -1 : row;
}

void KeyEditor::EnableActionControls() {
  const bool enabled = Current() != nullptr;
  for (ControlId id : kActionButtons) ui_.SetEnabled(id, enabled);
}

void KeyEditor::MoveAction(ControlId how) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || selectedAction_ < 0 ||
      selectedAction_ >= static_cast<int>(macro->actions.size())) {
    return;
  }
  auto& actions = macro->actions;
  const int last = static_cast<int>(actions.size()) - 1;
  const int from = selectedAction_;
  int to = from;
  if (how == kMoveTop) to = 0;
  if (how == kMoveUp) to = std::max(from - 1, 0);
  if (how == kMoveDown) to = std::min(from + 1, last);
  if (how == kMoveBottom) to = last;
  const auto at = [&](int i) { return actions.begin() + i; };
  // Rotating moves one action and keeps the order of the others, which swapping the two ends would
  // not. Moving D to the top of A B C D gives D A B C; moving A to the bottom gives B C D A.
  if (to < from) std::rotate(at(to), at(from), at(from + 1));
  if (to > from) std::rotate(at(from), at(from + 1), at(to + 1));
  // Only the rows between the two positions have changed, so the others are not redrawn.
  for (int row = std::min(from, to); row <= std::max(from, to); ++row) ShowActionRow(row);
  SelectAction(to);
  ui_.SetFocus(kActionList);
  SetDirty(true);
}

void KeyEditor::DeleteAction() {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || selectedAction_ < 0 ||
      selectedAction_ >= static_cast<int>(macro->actions.size())) {
    return;
  }
  macro->actions.erase(macro->actions.begin() + selectedAction_);
  // The selection stays on the same row, now holding the next action, and steps back only at the
  // end. Of three rows, deleting row 2 selects row 1; deleting the only row gives -1.
  selectedAction_ = std::min(selectedAction_, static_cast<int>(macro->actions.size()) - 1);
  ShowActions();
  SetDirty(true);
  UpdateMemory();
}

void KeyEditor::ClearActions() {
  model::MacroRecord* macro = Current();
  // An empty macro returns before the question, as there is nothing to confirm.
  if (macro == nullptr || macro->actions.empty()) return;
  if (ui_.ShowMessage("MACRO_ACTION_CLEAR_CONFIRM", Text("MACRO_ACTION_CLEAR_CONFIRM"),
                      MessageButtons::yesNo) != MessageAnswer::yes) {
    return;
  }
  macro->actions.clear();
  selectedAction_ = -1;
  ShowActions();
  SetDirty(true);
  UpdateMemory();
}

// Tells the view which editor to open in the clicked cell; the choice comes back through the
// matching handler below.
CellEditor KeyEditor::OnActionCellClicked(int row, int column) {
  const model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) {
    return CellEditor::none;
  }
  switch (column) {
    case 0: return CellEditor::keyList;
    case 1: return CellEditor::directionList;
    // While recording, OnKeyEvent takes the keys, so digits typed for the delay would be recorded
    // as actions.
    case 2: StopRecording(); return CellEditor::delayEdit;
    default:
      ui_.ShowMessage("MACRO_ACTION_ERR_MODIFY", Text("MACRO_ACTION_ERR_MODIFY"), MessageButtons::ok);
      return CellEditor::none;
  }
}

void KeyEditor::OnActionKeyChosen(int row, int listCode) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  if (listCode < 0 || listCode >= model::kSelectableKeyCount) return;
  const KeyId key = model::KeyOfListCode(static_cast<model::KeyListCode>(listCode));
  // A list code without a key leaves the row as it was.
  if (key == model::kNoKey) return;
  macro->actions[static_cast<std::size_t>(row)].key = key;
  ShowActionRow(row);
  SetDirty(true);
}

void KeyEditor::OnActionDirectionChosen(int row, int direction) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  // 0 is a press and 1 a release, as in RecordEvent; any other number counts as a release.
  macro->actions[static_cast<std::size_t>(row)].direction = direction == 0 ? 0 : 1;
  ShowActionRow(row);
  SetDirty(true);
}

void KeyEditor::OnActionDelayEdited(int row, std::string_view text) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  const long long typed = std::max<long long>(ParseDecimal(text), 0);
  // The limit is checked on the number as typed: 40005 is above it even though it rounds to it.
  const bool overLimit = typed > static_cast<long long>(model::kMaxMacroDelayMs);
  // The cast is reached only by numbers from 0 up to the limit. A larger number is replaced by the
  // limit, and the row still changes after the message.
  const model::TypedDelay delay = model::TypedMacroDelay(
      overLimit ? model::kMaxMacroDelayMs : static_cast<std::uint64_t>(typed));
  if (overLimit) {
    ui_.ShowMessage("MACRO_ACTION_ERR_DELAY_MAX",
                    model::FormatText(Text("MACRO_ACTION_ERR_DELAY_MAX"), {model::kMaxMacroDelayMs}),
                    MessageButtons::ok);
  }
  macro->actions[static_cast<std::size_t>(row)].delay = delay.delay;
  ShowActionRow(row);
  SetDirty(true);
}

// ---- memory gauge ----

void KeyEditor::UpdateMemory() {
  memory_ = MeasureMacroMemory(macros_, env_.state.macroCapacity.load());
  // The gauge's end is the larger of capacity and full size, so the value never passes it: 1200
  // bytes with a capacity of 1000 show as 1200 of 1200.
  const auto maximum = static_cast<int>(std::max(memory_.capacity, memory_.full));
  ui_.SetProgress(kMemoryGauge, static_cast<int>(memory_.full), maximum);
  std::string_view key = "MACRO_MEMORY_USED";
  // The full size is shown while names fit; once they do not, the minimal size is the one that
  // counts against the capacity.
  std::size_t shown = memory_.full;
  switch (memory_.level) {
    case MemoryLevel::unknown: key = "MACRO_MEMORY_UNKNOWN"; break;
    case MemoryLevel::ok: break;
    case MemoryLevel::nearlyFull: key = "MACRO_MEMORY_NEARLY_FULL"; break;
    case MemoryLevel::namesDropped:
      key = "MACRO_MEMORY_NO_NAMES";
      shown = memory_.minimal;
      break;
    case MemoryLevel::tooLong:
      key = "MACRO_MEMORY_TOO_LONG";
      shown = memory_.minimal;
      break;
  }
  // Kept as a member because Apply shows the same text when the list is too long.
  memoryText_ = model::FormatText(Text(key), {shown, memory_.capacity});
  ui_.SetText(kMemoryLabel, memoryText_);
}

// ---- recorder ----

void KeyEditor::StartRecording() {
  if (Current() == nullptr || recording_) return;
  recording_ = true;
  pressedSpecial_ = 0;
  ui_.SetText(kRecord, Text("MACRO_ACTION_STOP_RECORD"));
  // Locked while recording, because RecordAction writes to the current macro and that must not
  // change under it.
  for (ControlId id : {kAddMacro, kDeleteMacro, kMacroList}) ui_.SetEnabled(id, false);
  // The first pause is counted from here, not from the last event of an earlier recording.
  lastEventMs_ = env_.clockMs();
  SetDirty(true);
}

// Does nothing unless a recording runs, so ShowView, Apply, Close and the delay cell can call it
// without asking first.
void KeyEditor::StopRecording() {
  if (!recording_) return;
  recording_ = false;
  ui_.SetText(kRecord, Text("MACRO_ACTION_RECORD"));
  for (ControlId id : {kAddMacro, kDeleteMacro, kMacroList}) ui_.SetEnabled(id, true);
}

void KeyEditor::RecordEvent(KeyId key, bool release) {
  const std::uint64_t now = env_.clockMs();
  // If the clock has gone back, the pause is 0; the unsigned subtraction would otherwise give a
  // huge number.
  const std::uint64_t pause = now >= lastEventMs_ ? now - lastEventMs_ : 0;
  lastEventMs_ = now;
  if (IsReleaseOnlyKey(key)) {
    // Windows hides the press of these keys from a hook; where the press was not seen it is put
    // in front of the release, so the macro still presses the key before letting it go.
    if (!release) {
      // Remembers a press that was seen, so its release is recorded alone through the common path
      // below.
      pressedSpecial_ = key;
    } else if (pressedSpecial_ != key) {
      // The measured pause belongs before the added press and the short one between press and
      // release. The order of the two calls matters, since each sets the delay of the row in front
      // of it.
      RecordAction(key, 0, pause);
      RecordAction(key, 1, kSpecialKeyPressPauseMs);
      return;
    } else {
      pressedSpecial_ = 0;
    }
  }
  RecordAction(key, release ? 1 : 0, pause);
}

void KeyEditor::RecordAction(KeyId key, std::uint16_t direction, std::uint64_t pauseMs) {
  model::MacroRecord* macro = Current();
  // A full macro drops further events without a message, and recording goes on.
  if (macro == nullptr || macro->actions.size() >= model::kMaxMacroActions) return;
  const std::uint32_t pause =
      recordDelays_ ? model::RecordedMacroDelay(pauseMs) : kDefaultRecordedDelayMs;
  auto& actions = macro->actions;
  // Inserts after the selected action, or at the end when none is selected.
  const std::size_t at = selectedAction_ >= 0 && selectedAction_ < static_cast<int>(actions.size())
                             ? static_cast<std::size_t>(selectedAction_) + 1
                             : actions.size();
  model::MacroAction action{0, key, direction};
  if (at > 0) {
    // Each delay is the pause after its action: the row before gets the pause just measured and
    // the new row takes over the pause that row had.
    action.delay = actions[at - 1].delay;
    actions[at - 1].delay = pause;
    ShowActionRow(static_cast<int>(at) - 1);
  }
  actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(at), action);
  ui_.InsertTableRow(kActionList, static_cast<int>(at), ActionRow(action));
  // Moves the selection to the new row, so the next event lands behind it and the recorded order
  // is kept.
  SelectAction(static_cast<int>(at));
  SetDirty(true);
  UpdateMemory();
}

}  // namespace keysmith::app
