#pragma once
// The composite key editor: the one dialog through which a key's assignment in the keyboard's
// active profile is changed. Four views fill the record: a single key or pointer function, a
// macro (with the whole macro list: add, rename, delete, record, edit the actions, repeat count),
// a media key and a keyboard function. Only the editing copy changes; the keyboard is written
// when the user applies in the main window.
//
// Keys reach the editor as (virtual key, scan code, extended flag) events while the dialog has the
// focus; that is how keys are captured for the single-key view and recorded into macros. Capture
// takes keys only while it is armed: a click on the key-name field (or Enter or Space on it) arms
// it for one key, so that Tab, Enter and Esc work the dialog the rest of the time. Recording takes
// every key from Record to Stop.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/dialog_view.h"
#include "app/base/view.h"
#include "model/assignment.h"
#include "model/macro.h"
#include "model/text_lookup.h"

namespace keysmith::platform {
class Preferences;
}

namespace keysmith::app {

class AppState;
class WindowHost;

namespace kectl {
inline constexpr ControlId kOk = 1;
inline constexpr ControlId kCancel = 2;
inline constexpr ControlId kApply = 1015;
inline constexpr ControlId kViewSingle = 1028;
inline constexpr ControlId kViewMacro = 1029;
inline constexpr ControlId kViewMedia = 1030;
inline constexpr ControlId kViewFunction = 1031;
inline constexpr ControlId kClear = 1032;
inline constexpr ControlId kKeyName = 1127;
inline constexpr ControlId kKeyboardChoice = 1185;  // "KB"
inline constexpr ControlId kPointerChoice = 1186;   // "MOU"
inline constexpr ControlId kPointerList = 1187;
inline constexpr ControlId kOnScreenKeyboard = 1132;
inline constexpr ControlId kMacroList = 1126;
inline constexpr ControlId kAddMacro = 1017;
inline constexpr ControlId kDeleteMacro = 1018;
inline constexpr ControlId kActionList = 1019;
inline constexpr ControlId kRecord = 1020;
inline constexpr ControlId kDeleteAction = 1021;
inline constexpr ControlId kClearActions = 1022;
inline constexpr ControlId kMoveTop = 1023;
inline constexpr ControlId kMoveUp = 1024;
inline constexpr ControlId kMoveDown = 1025;
inline constexpr ControlId kMoveBottom = 1026;
inline constexpr ControlId kRecordDelays = 1027;
inline constexpr ControlId kRepeatCount = 1125;
inline constexpr ControlId kMediaList = 1128;
inline constexpr ControlId kFunctionList = 1129;
inline constexpr ControlId kTitleLabel = 1199;
inline constexpr ControlId kMacroLabel = 1200;
inline constexpr ControlId kSingleLabel = 1201;
inline constexpr ControlId kMediaLabel = 1202;
inline constexpr ControlId kFunctionLabel = 1203;
inline constexpr ControlId kRepeatLabel = 1130;
inline constexpr ControlId kRecordDelaysLabel = 1133;
inline constexpr ControlId kKeyboardLabel = 1134;
inline constexpr ControlId kPointerLabel = 1135;
// The macro memory gauge of the macro view (this program's own addition).
inline constexpr ControlId kMemoryGauge = 1300;
inline constexpr ControlId kMemoryLabel = 1301;
}  // namespace kectl

// The four views and the assignment type each fills.
enum class EditorView { single, macro, media, function };

// Pointer functions in the order of the pointer list.
inline constexpr std::array<model::KeyId, 5> kPointerKeys{0x171, 0x172, 0x173, 0x161, 0x162};

// A key event of the dialog as the keyboard hook saw it on Windows.
struct EditorKeyEvent {
  std::uint32_t virtualKey = 0;
  std::uint8_t scanCode = 0;  // PC scan code set 1, without the E0 prefix
  bool extended = false;      // sent with E0
  bool release = false;
  bool repeat = false;  // an auto-repeated press
};

// What a click on a cell of the action list opens.
enum class CellEditor { none, keyList, directionList, delayEdit };

// How full the macro memory would be with the macros as they stand in the editor.
enum class MemoryLevel {
  unknown,       // the keyboard has not reported its capacity
  ok,
  nearlyFull,    // nine tenths of the space or more
  namesDropped,  // the macros fit only without their names
  tooLong,       // the apply would refuse to write them
};
struct MacroMemory {
  std::size_t minimal = 0;
  std::size_t full = 0;
  std::size_t capacity = 0;
  MemoryLevel level = MemoryLevel::unknown;
};
MacroMemory MeasureMacroMemory(std::span<const model::MacroRecord> list, std::size_t capacity);

// Where the editor opens beside the key button that opened it: rectangle of the button (left,
// top, right, bottom), the dialog's size and the size of the screen's available area, all
// relative to that area; the dialog's top left, always inside the area.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
ScreenPoint PlaceBesideButton(int left, int top, int right, int bottom, int width, int height,
                              int screenWidth, int screenHeight);

// The settings value of the record-delays check box: section "PROFILES", value name = the language
// text of "MACRO_ACTION_RECORD_DELAY"; "1" is on, anything else off.
bool ReadRecordDelays(const platform::Preferences& preferences, const model::TextLookup& texts);
void WriteRecordDelays(platform::Preferences& preferences, const model::TextLookup& texts, bool on);

struct KeyEditorEnv {
  AppState& state;                  // editing copy, macro capacity
  WindowHost& host;                 // active profile, pending changes, key buttons
  const model::TextLookup& texts;
  platform::Preferences& preferences;
  ProgramLauncher& launcher;        // the on-screen keyboard
  // Milliseconds of a steady clock: the recorder's measured pauses.
  std::function<std::uint64_t()> clockMs;
};

// The on-screen keyboard programs tried, in order.
inline constexpr std::array<std::string_view, 2> kOnScreenKeyboards{"onboard", "florence"};

class KeyEditor {
 public:
  KeyEditor(DialogView& view, KeyEditorEnv env);

  // Opens the dialog on one key (the request of the main window) and fills every control. The
  // dialog state starts afresh; the generated-name counter carries over from earlier openings.
  void Open(const KeyEditorRequest& request);

  // ---- user actions ----
  void OnCommand(ControlId id);            // buttons, view buttons, check boxes, the key-name field
  // A key event while the dialog has the focus; true when the editor took it (it must not reach
  // the focused control).
  bool OnKeyEvent(const EditorKeyEvent& event);
  void OnPointerSelected(int index);
  void OnMediaSelected(int index);
  void OnFunctionSelected(int index);
  void OnMacroSelected(int index);
  // The macro name box's text was edited (typing renames the current macro).
  void OnMacroNameEdited(std::string_view text);
  void OnRepeatCountEdited(std::string_view text);
  void OnActionSelected(int row);
  // A click on a cell of the action list: what to open there (a refused column shows its message).
  CellEditor OnActionCellClicked(int row, int column);
  void OnActionKeyChosen(int row, int listCode);
  void OnActionDirectionChosen(int row, int direction);
  void OnActionDelayEdited(int row, std::string_view text);
  // F1: false while recording (help does not open then).
  bool HelpAllowed() const { return !recording_; }
  // The dialog is closing (OK after its apply, Cancel, or closed from outside).
  void Close();

  // ---- state, for the window and for tests ----
  EditorView view() const { return view_; }
  model::AssignmentType kind() const { return kind_; }
  model::KeyId capturedKey() const { return captured_; }
  bool pointerChosen() const { return pointer_; }
  int pointerIndex() const { return pointerIndex_; }
  int mediaIndex() const { return mediaIndex_; }
  int functionIndex() const { return functionIndex_; }
  const model::MacroList& macros() const { return macros_; }
  int currentMacro() const { return current_; }
  int selectedAction() const { return selectedAction_; }
  bool recording() const { return recording_; }
  // The next key pressed becomes the single key (armed by the key-name field).
  bool captureArmed() const { return captureArmed_; }
  bool recordDelays() const { return recordDelays_; }
  bool dirty() const { return dirty_; }
  bool isOpen() const { return open_; }
  bool macroOnly() const { return macroOnly_; }
  const MacroMemory& memory() const { return memory_; }
  // The selectable keys of the action list's key column (list codes 0 to 110).
  std::vector<std::string> SelectableKeyNames() const;

 private:
  std::string Text(std::string_view key) const;
  void ApplyLanguage();
  void ShowView(EditorView view, bool opening);
  void SetDirty(bool dirty);
  void ChooseKeyboard(bool keyboard);
  void Capture(model::KeyId key);
  void ArmCapture();
  void DisarmCapture();
  void Clear();
  bool Apply();
  // Macro list.
  void FillMacroList();
  void AddMacro();
  void DeleteMacro();
  void SelectMacro(int index);
  model::MacroRecord* Current();
  void ShowActions();
  TableRow ActionRow(const model::MacroAction& action) const;
  void ShowActionRow(int row);
  void SelectAction(int row);
  void EnableActionControls();
  void MoveAction(ControlId how);
  void DeleteAction();
  void ClearActions();
  void UpdateMemory();
  // Recorder.
  void StartRecording();
  void StopRecording();
  void RecordEvent(model::KeyId key, bool release);
  void RecordAction(model::KeyId key, std::uint16_t direction, std::uint64_t pauseMs);
  std::u16string GeneratedName();

  DialogView& ui_;
  KeyEditorEnv env_;
  model::MacroNameGenerator names_;

  bool open_ = false;
  int slot_ = 0;
  ControlId control_ = 0;
  bool macroOnly_ = false;
  int profile_ = -1;
  model::AssignmentType kind_ = model::AssignmentType::DefaultFunction;
  std::uint32_t value_ = 0;
  EditorView view_ = EditorView::single;
  bool viewShown_ = false;
  model::KeyId captured_ = 0;
  bool pointer_ = false;
  int pointerIndex_ = 0;
  int mediaIndex_ = 0;
  int functionIndex_ = 0;
  model::MacroList macros_;
  int current_ = -1;
  bool macroViewVisited_ = false;
  int selectedAction_ = -1;
  bool recordDelays_ = false;
  bool recording_ = false;
  bool captureArmed_ = false;
  bool releasePending_ = false;  // the captured key's release is still to come
  std::uint64_t lastEventMs_ = 0;
  model::KeyId pressedSpecial_ = 0;  // a Sys Req / Print Screen style key whose press was seen
  bool dirty_ = false;
  MacroMemory memory_;
  std::string memoryText_;
};

}  // namespace keysmith::app
