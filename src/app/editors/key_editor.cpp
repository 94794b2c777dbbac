/*
 * Drives the key assignment dialog. Open copies the macro list and the slot's stored record out of
 * the configuration's editing copy into the editor's own fields. The command, key and list
 * handlers then change those fields, and Apply writes them back. kind_ decides which field Apply
 * stores, so switching views or choosing a key has to keep it in step. Key events go to the
 * recorder first, then to an armed capture, and otherwise on to the focused control. The
 * record-delays option stands apart, because it is saved as soon as it is toggled.
 */
#include "app/editors/key_editor.h"

#include <algorithm>
#include <mutex>

#include "app/base/app_state.h"
#include "app/base/main_window_ports.h"
#include "app/base/screen_placement.h"
#include "app/base/text_numbers.h"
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

constexpr KeyId kKeyPrintScreen = 0x137;

// ShowView shows one of these four groups and hides the other three, so a new control of a view
// must be added to its group or it will stay visible in every view.
constexpr std::array<ControlId, 9> kSingleControls{
    kKeyName, kKeyboardChoice, kPointerChoice, kPointerList, kClear, kOnScreenKeyboard,
    kSingleLabel, kKeyboardLabel, kPointerLabel};
constexpr std::array<ControlId, 18> kMacroControls{
    kMacroList,   kAddMacro,     kDeleteMacro, kActionList,   kRecord,         kDeleteAction,
    kClearActions, kMoveTop,     kMoveUp,      kMoveDown,     kMoveBottom,     kRecordDelays,
    kRepeatCount, kMacroLabel,   kRepeatLabel, kRecordDelaysLabel, kMemoryGauge, kMemoryLabel};
constexpr std::array<ControlId, 2> kMediaControls{kMediaList, kMediaLabel};
constexpr std::array<ControlId, 2> kFunctionControls{kFunctionList, kFunctionLabel};

// Row order must match kPointerKeys, because the row index is used directly to look up the stored
// value: row 3 shows the IDS_KEYBOARD_ROLL_UP text and stores 0x161.
constexpr std::array<std::string_view, 5> kPointerTextKeys{
    "IDS_KEYBOARD_MOU_LEFT", "IDS_KEYBOARD_MOU_RIGHT", "IDS_KEYBOARD_MOU_MIDDLE",
    "IDS_KEYBOARD_ROLL_UP", "IDS_KEYBOARD_ROLL_DOWN"};

// Pairs a control with the language text it shows, either as its caption or as its tooltip.
struct LabelText {
  ControlId id;
  std::string_view key;
};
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

// Media keys are assigned by their row in the media view, so OnKeyEvent uses this test to leave
// them out of both capture and recording.
bool IsMediaKey(KeyId key) {
  return std::any_of(model::kMediaKeyTable.begin(), model::kMediaKeyTable.end(),
                     [&](const model::MediaKey& m) { return m.namedAs == key; });
}

bool IsWindowsKey(KeyId key) { return key == 0x15B || key == 0x15C || key == 0x15D; }

// The hook's lParam for an event: scan code in bits 16 to 23, extended flag in bit 24, the
// previous key state in bit 30 and the transition in bit 31.
std::uint32_t HookParam(const EditorKeyEvent& e) {
  // Example: the release of an extended key with scan code 0x1D gives 0x001D0000 + 0x01000000 +
  // 0x40000000 + 0x80000000 = 0xC11D0000.
  std::uint32_t lParam = static_cast<std::uint32_t>(e.scanCode) << 16;
  if (e.extended) lParam |= 1u << 24;
  // A key being released was down before, so a release sets bit 30 just as an auto-repeat does.
  if (e.repeat || e.release) lParam |= 1u << 30;
  if (e.release) lParam |= 1u << 31;
  return lParam;
}

// Turns a stored value into its row in the pointer list, for example 0x161 into 3. An empty result
// means the value names an ordinary key.
std::optional<int> PointerIndexOf(std::uint32_t value) {
  for (std::size_t i = 0; i < kPointerKeys.size(); ++i) {
    if (kPointerKeys[i] == value) return static_cast<int>(i);
  }
  return std::nullopt;
}

// The array size is a template parameter so that one function serves groups of different lengths.
template <std::size_t N>
void ShowAll(DialogView& ui, const std::array<ControlId, N>& ids, bool visible) {
  for (ControlId id : ids) ui.SetVisible(id, visible);
}

}  // namespace

// Example for the horizontal axis: on a screen 1000 wide, a button from 900 to 950 leaves only 50
// on its right, so a dialog 300 wide goes to x = 900 - 300 = 600. With a button from 200 to 800
// neither side has 300 free, so x starts at 800 and FitInside moves it back.
ScreenPoint PlaceBesideButton(int left, int top, int right, int bottom, int width, int height,
                              int screenWidth, int screenHeight) {
  // Right of the button, else left of it; below it, else above it; where neither side has room
  // the dialog is pushed inside the screen, still beside the button on the other axis.
  const int x = screenWidth - right >= width || left < width ? right : left - width;
  const int y = screenHeight - bottom >= height || top < height ? bottom : top - height;
  const ScreenRect at = FitInside({x, y, width, height}, {0, 0, screenWidth, screenHeight});
  return {at.x, at.y};
}

// The entry's name is itself a translated text, so a language with a different text has its own
// entry, which reads as off until it is written.
bool ReadRecordDelays(const platform::Preferences& preferences, const model::TextLookup& texts) {
  const std::string name = texts.Text(model::kTextSection, "MACRO_ACTION_RECORD_DELAY");
  return preferences.GetProfileString(platform::Preferences::kProfilesSection, name, "0") == "1";
}

// Must build the entry name exactly as ReadRecordDelays does, or the saved choice would not be
// found again.
void WriteRecordDelays(platform::Preferences& preferences, const model::TextLookup& texts,
                       bool on) {
  const std::string name = texts.Text(model::kTextSection, "MACRO_ACTION_RECORD_DELAY");
  preferences.WriteProfileString(platform::Preferences::kProfilesSection, name, on ? "1" : "0");
}

// The view and most members of the environment are held by reference, so they must outlive the
// editor.
KeyEditor::KeyEditor(DialogView& view, KeyEditorEnv env) : ui_(view), env_(std::move(env)) {}

std::string KeyEditor::Text(std::string_view key) const {
  return env_.texts.Text(model::kTextSection, key);
}

std::vector<std::string> KeyEditor::SelectableKeyNames() const {
  std::vector<std::string> names;
  // Codes are added in ascending order from 0, so a name's position in the result equals its list
  // code.
  for (model::KeyListCode code = 0; code < model::kSelectableKeyCount; ++code) {
    names.push_back(model::ListKeyName(env_.texts, code));
  }
  return names;
}

// The order matters: macroOnly_ must be set before ApplyLanguage picks the captions, and macros_,
// kind_ and value_ must be loaded before ShowView looks the record up in them.
void KeyEditor::Open(const KeyEditorRequest& request) {
  open_ = true;
  slot_ = request.slot;
  control_ = request.control;
  macroOnly_ = request.isG9;
  recording_ = false;
  // Cleared directly, so that the DisarmCapture call inside ShowView finds nothing left from an
  // earlier opening and does not rewrite the key field.
  captureArmed_ = false;
  releasePending_ = false;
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
  // Row 0 matches the indices zeroed above. ShowView moves the selection later if the stored
  // record names another row.
  for (ControlId list : {kPointerList, kMediaList, kFunctionList}) ui_.SetListSelection(list, 0);
  ui_.SetText(kRepeatCount, "1");

  model::Configuration& config = env_.state.configuration;
  {
    // The lock is held only for the copy. From here on the dialog works on its own list, so
    // closing without Apply discards the macro edits.
    std::lock_guard edit(config.EditLock());
    macros_ = config.Editing().macros;
  }
  // Macros that were already stored must not count as added in this dialog when the list is
  // committed.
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
  const int profile = env_.host.GetActiveProfile();
  // Without a valid profile or slot, the default-constructed record is used instead of indexing
  // outside the block.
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
  // Forces the macro view even when the key currently holds another type of assignment.
  if (macroOnly_) kind_ = AssignmentType::PlayMacro;

  // Default-function records, and types without a view of their own, open in the single-key view.
  EditorView initial = EditorView::single;
  if (kind_ == AssignmentType::PlayMacro) initial = EditorView::macro;
  if (kind_ == AssignmentType::Multimedia) initial = EditorView::media;
  if (kind_ == AssignmentType::FunctionKey) initial = EditorView::function;
  ShowView(initial, true);
  if (macroOnly_) {
    for (ControlId id : {kSingleLabel, kMediaLabel, kFunctionLabel}) ui_.SetVisible(id, false);
  }
  // Filling the controls is not a user change, so the dialog opens with Apply disabled.
  SetDirty(false);
  UpdateMemory();
}

void KeyEditor::ApplyLanguage() {
  for (const auto& [id, key] : kLabelTexts) ui_.SetText(id, Text(key));
  ui_.SetText(kTitleLabel, Text(macroOnly_ ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
  // In macro-only mode the disabled view buttons get empty captions.
  ui_.SetText(kViewSingle, macroOnly_ ? "" : Text("SINGLE_KEY"));
  ui_.SetText(kViewMacro, Text("MACRO_SETTING"));
  ui_.SetText(kViewMedia, macroOnly_ ? "" : Text("MULTI_MEDIA"));
  ui_.SetText(kViewFunction, macroOnly_ ? "" : Text("FUNCTION_KEY"));
  ui_.SetText(kRecord, Text("A_RECORD"));
  // These buttons carry pictures, no text: only their tips come from the language file.
  for (const auto& [id, key] : kTooltipTexts) ui_.SetTooltip(id, Text(key));
  ui_.SetTableRows(kActionList, {});
}

// Keeps the flag and the Apply button in step; change dirty_ through here while the dialog is
// open.
void KeyEditor::SetDirty(bool dirty) {
  dirty_ = dirty;
  ui_.SetEnabled(kApply, dirty);
}

// With `opening` true, the stored value_ is loaded into the view's controls. With false the user
// has switched views, so earlier choices in the view are kept and only kind_ follows.
void KeyEditor::ShowView(EditorView view, bool opening) {
  // OnKeyEvent tests recording_ before it looks at the view, so a recording left running would go
  // on taking keys after its controls were hidden.
  StopRecording();
  DisarmCapture();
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
        // Macro ids are 16 bits wide but value_ has 32. Without the range test 0x10005 would be
        // cut to 5 and could select an unrelated macro.
        const auto position = value_ <= 0xFFFF
                                  ? model::FindMacroPosition(macros_, static_cast<std::uint16_t>(value_))
                                  : std::nullopt;
        // An id that is no longer in the list falls back to the first macro.
        select = position ? static_cast<int>(*position) : 0;
      } else if (!macroViewVisited_) {
        // Only the first visit selects macro 0. On later visits select stays -1, which keeps the
        // macro the user was working on.
        select = 0;
      }
      macroViewVisited_ = true;
      if (select >= 0 && select < static_cast<int>(macros_.size())) SelectMacro(select);
      EnableActionControls();
      return;
    }
    case EditorView::media:
      kind_ = AssignmentType::Multimedia;
      // A stored number beyond the table leaves row 0 selected.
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
        // Pointer functions are stored as single-key records too, so the value is tried against
        // the pointer list before it is taken as a keyboard key.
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

void KeyEditor::ChooseKeyboard(bool keyboard) {
  if (!keyboard) DisarmCapture();
  pointer_ = !keyboard;
  ui_.SetChecked(kKeyboardChoice, keyboard);
  ui_.SetChecked(kPointerChoice, !keyboard);
  ui_.SetEnabled(kKeyName, keyboard);
  ui_.SetEnabled(kPointerList, !keyboard);
  // This side effect applies to every caller: Clear and the opening path of ShowView need another
  // type and must set kind_ after this call.
  kind_ = AssignmentType::SingleKey;
}

// captured_ is left alone while the prompt is shown, so DisarmCapture can put the earlier key name
// back.
void KeyEditor::ArmCapture() {
  if (view_ != EditorView::single || pointer_ || macroOnly_) return;
  captureArmed_ = true;
  ui_.SetText(kKeyName, Text("KEY_CAPTURE_PROMPT"));
  ui_.SetFocus(kKeyName);
}

void KeyEditor::DisarmCapture() {
  // Without this guard, every view switch would rewrite the key field even though no prompt was
  // showing.
  if (!captureArmed_) return;
  captureArmed_ = false;
  ui_.SetText(kKeyName, captured_ != 0 ? model::KeyName(env_.texts, captured_) : "");
}

void KeyEditor::Capture(KeyId key) {
  captureArmed_ = false;
  // Lets OnKeyEvent also swallow the release that follows a captured press, so the focused control
  // does not receive half a keystroke.
  releasePending_ = true;
  captured_ = key;
  ui_.SetText(kKeyName, model::KeyName(env_.texts, key));
  kind_ = AssignmentType::SingleKey;
  SetDirty(true);
}

// Gives the key back its default function. The change reaches the editing copy only at Apply.
void KeyEditor::Clear() {
  DisarmCapture();
  // This switch sets kind_ to SingleKey, so the next test passes when coming from another view. In
  // the single-key view itself, a record already at its default returns there without becoming
  // dirty.
  if (view_ != EditorView::single) ShowView(EditorView::single, false);
  if (kind_ != AssignmentType::SingleKey) return;
  captured_ = 0;
  ui_.SetText(kKeyName, "");
  ChooseKeyboard(true);
  kind_ = AssignmentType::DefaultFunction;
  SetDirty(true);
}

void KeyEditor::OnCommand(ControlId id) {
  if (!open_) return;
  const auto switchTo = [&](EditorView view) {
    if (macroOnly_ && view != EditorView::macro) return;
    // Clicking the button of the current view is not a change and must not enable Apply.
    if (view == view_) return;
    ShowView(view, false);
    // A switch alone counts as a change, because it alters kind_ and with it what Apply would
    // store.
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
    case kKeyName: ArmCapture(); return;
    case kOnScreenKeyboard: {
      // A program that is missing or fails to start leads to the next one. The message appears
      // only when none could be started.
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
      // Saved at once and not through Apply, so Cancel does not undo it and the dialog does not
      // become dirty.
      recordDelays_ = !recordDelays_;
      WriteRecordDelays(env_.preferences, env_.texts, recordDelays_);
      ui_.SetChecked(kRecordDelays, recordDelays_);
      return;
    case kApply: Apply(); return;
    case kOk:
      // Runs without looking at dirty_, so OK stores the assignment even when nothing was changed.
      Apply();
      Close();
      return;
    case kCancel: Close(); return;
    default: return;
  }
}

// A true result keeps the event from the focused control. Unknown and media keys are passed on in
// every state, even while recording.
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
  if (!captureArmed_) {
    // The release of the key just captured belongs to the capture too.
    if (!event.release || key != captured_ || !releasePending_) return false;
    // Cleared after one release, so later strokes of the same key work the dialog again.
    releasePending_ = false;
    return true;
  }
  if (IsWindowsKey(key)) {
    // Windows and menu keys are taken on their press and on their release alike.
    if (!event.repeat) Capture(key);
    return true;
  }
  // Only a fresh press counts. When Enter on the key field arms the capture, its auto-repeats and
  // its release arrive while armed and must not be taken as the chosen key. Print Screen is
  // accepted on any of its events.
  if ((!pointer_ && !event.release && !event.repeat) || key == kKeyPrintScreen) Capture(key);
  // Events that are not captured are still swallowed while armed, so they cannot operate the
  // dialog.
  return true;
}

void KeyEditor::OnPointerSelected(int index) {
  if (index < 0 || index >= static_cast<int>(kPointerKeys.size())) return;
  pointerIndex_ = index;
  // The row is remembered even while the keyboard choice is active, but only with the pointer
  // choice does it decide the type.
  if (pointer_) kind_ = AssignmentType::SingleKey;
  SetDirty(true);
}

// kind_ needs no change here, because showing the media view has already set it. The range check
// also drops -1, so an empty selection keeps the last row.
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

// Writes to the editing copy in a fixed order: the macro list first, then the slot's assignment,
// which may refer to a macro in that list. Returns false, with nothing stored, only when there is
// no active profile.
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
  // The tag is the slot's own code unless a macro is assigned, in which case it carries the
  // macro's repeat count.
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
        // The id is read from the configuration, not from macros_, so the commit above has to come
        // first.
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
  // If the macro list was not committed, Apply stays enabled so the user can try again.
  SetDirty(!commit.committed);
  env_.host.SetPendingChanges(true);
  // This is only a warning: the assignment has already been stored in the editing copy by now.
  if (memory_.level == MemoryLevel::tooLong) {
    ui_.ShowMessage("MACRO_MEMORY_TOO_LONG", memoryText_, MessageButtons::ok);
  }
  return true;
}

// open_ is cleared before the view is closed, so a second call made while the view closes returns
// at the first test.
void KeyEditor::Close() {
  if (!open_) return;
  StopRecording();
  captureArmed_ = false;
  // Drops edits that were not applied; applied ones already live in the configuration.
  macros_.clear();
  current_ = -1;
  selectedAction_ = -1;
  ui_.SetTableRows(kActionList, {});
  SetDirty(false);
  open_ = false;
  ui_.Close();
}

}  // namespace keysmith::app
