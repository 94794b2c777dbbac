// The macro half of the key editor: the macro list, the action table, the memory gauge and
// the recorder. The key-capture half and the dialog's frame are in key_editor.cpp.

#include "app/editors/key_editor.h"

#include <algorithm>
#include <mutex>

#include "app/base/app_state.h"
#include "app/base/main_window_ports.h"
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

// Stored for a recorded pause when recordDelays_ is off, whatever time was really measured.
constexpr std::uint32_t kDefaultRecordedDelayMs = 50;
// The pause between the inserted press of a release-only key and its release. RecordAction stores
// it only while recordDelays_ is on; otherwise the default delay takes its place.
constexpr std::uint32_t kSpecialKeyPressPauseMs = 2;
constexpr KeyId kKeyPrintScreen = 0x137;

// Buttons that act on the current macro's actions. EnableActionControls switches them together, so
// a new button of this kind belongs here.
constexpr std::array<ControlId, 7> kActionButtons{kRecord,  kDeleteAction, kClearActions, kMoveTop,
                                                  kMoveUp,  kMoveDown,     kMoveBottom};

// Keys whose press a Windows keyboard hook never sees (Sys Req, two language keys, Print Screen).
bool IsReleaseOnlyKey(KeyId key) {
  return key == 0x054 || key == 0x071 || key == 0x072 || key == kKeyPrintScreen;
}

}  // namespace

// Rates the list against the capacity, testing from worst to best so that the first match wins. A
// capacity of 0 means the size is not known, and no comparison is made. The last 10 percent counts
// as nearly full, worked out in whole numbers: with a capacity of 1000, a full size of 900 gives
// 9000 >= 9000 and is nearly full, while 899 gives 8990 and is ok.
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

// ---- macro list ----

void KeyEditor::FillMacroList() {
  // Rewrites the whole list and then marks current_, so current_ has to be right, or -1, before
  // the call. The action table is not touched; SelectMacro does that.
  std::vector<std::string> names;
  names.reserve(macros_.size());
  for (const model::MacroRecord& m : macros_) names.push_back(model::Utf16ToUtf8(m.name));
  ui_.SetListItems(kMacroList, names);
  ui_.SetListSelection(kMacroList, current_);
}

// The pointer goes into macros_, so adding or erasing a macro makes it invalid; fetch it again
// after such a change. Null means that no macro is selected.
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
  // With no macros left the name generator starts over. This has to happen before GeneratedName is
  // called below.
  if (macros_.empty()) names_.Reset();
  model::MacroRecord macro;
  macro.name = GeneratedName();
  macro.repeatCount = 1;
  macro.newFlag = 1;
  // The id is chosen before the new macro joins the list, so only the ids of the existing macros
  // are looked at. If there is no free id it falls back to 0.
  macro.id = model::NextFreeMacroId(macros_).value_or(0);
  macros_.push_back(std::move(macro));
  current_ = static_cast<int>(macros_.size()) - 1;
  FillMacroList();
  SelectMacro(current_);
  SetDirty(true);
}

// Renames the current macro, or creates the first one when text is entered while the list is
// empty. Edits are ignored during recording.
void KeyEditor::OnMacroNameEdited(std::string_view text) {
  if (!open_ || recording_) return;
  std::u16string name = model::Utf8ToUtf16(text);
  // The limit counts UTF-16 units, not the bytes of the UTF-8 text that came in.
  if (name.size() > model::kMaxMacroNameLength) name.resize(model::kMaxMacroNameLength);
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
  // The macro being renamed is skipped, since its own stored name would otherwise count as a
  // clash. Empty text is treated like a clash, and both lead to a generated name instead of the
  // typed one.
  const bool clashes = name.empty() || std::any_of(macros_.begin(), macros_.end(),
                                                   [&](const model::MacroRecord& other) {
                                                     return &other != macro &&
                                                            model::StartsWithIgnoringCase(other.name, name);
                                                   });
  macro->name = clashes ? GeneratedName() : name;
  ui_.SetListItem(kMacroList, current_, model::Utf16ToUtf8(macro->name));
  SetDirty(true);
  UpdateMemory();
}

// Removes the current macro, asking first only if a key of the active profile plays it. A macro
// whose newFlag is still set, as AddMacro leaves it, goes without the question, and so does any
// macro while the active profile is not a valid index.
void KeyEditor::DeleteMacro() {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || recording_) return;
  const int profile = env_.host.GetActiveProfile();
  if (macro->newFlag == 0 && profile >= 0 && profile < static_cast<int>(model::kProfileBlockCount)) {
    // Only this profile's keys are looked at: deleting the macro resets the keys of the other
    // profiles too, but those are not on the screen the user is looking at.
    bool used = false;
    {
      model::Configuration& config = env_.state.configuration;
      // The lock covers only this inner block. It is released before the question below, so the
      // configuration is not held while the user thinks.
      std::lock_guard edit(config.EditLock());
      for (const model::KeyAssignment& r :
           model::BlockOf(config.Editing().assignments, static_cast<std::size_t>(profile))) {
        if (r.type == AssignmentType::PlayMacro && r.value == macro->id) used = true;
      }
    }
    if (used && ui_.ShowMessage("MACRO_DELETE_CONFIRM_OF_KEYS", Text("MACRO_DELETE_CONFIRM_OF_KEYS"),
                                MessageButtons::yesNo) != MessageAnswer::yes) {
      return;
    }
  }
  macros_.erase(macros_.begin() + current_);
  // Selects the macro before the deleted one: deleting index 3 selects 2, and deleting index 0
  // selects the new first macro. -1 means the list is now empty.
  const int next = macros_.empty() ? -1 : std::max(current_ - 1, 0);
  // The old index may lie past the end after the erase, so it is cleared before FillMacroList
  // passes it to the list.
  current_ = -1;
  FillMacroList();
  if (next >= 0) {
    SelectMacro(next);
  } else {
    // Without a macro Current() returns null, so this empties the action table and disables its
    // buttons.
    ShowActions();
    EnableActionControls();
    UpdateMemory();
  }
  SetDirty(true);
}

// The user's choice in the list. Choosing the current macro again changes nothing, so its selected
// action stays selected. During recording the choice is refused, because events go to whichever
// macro is current.
void KeyEditor::OnMacroSelected(int index) {
  if (!open_ || recording_ || index == current_) return;
  if (index < 0 || index >= static_cast<int>(macros_.size())) return;
  SelectMacro(index);
}

// Makes a macro current and refreshes what depends on it. Both indexes are set first, because
// Current and ShowActions read them. It lacks the guards of OnMacroSelected, so AddMacro can call
// it for an index that is already current.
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
  // Keeps the count within 1 to 255 so that it fits the 8-bit field: 300 becomes 255 and 0 becomes
  // 1. The edit box is rewritten only when the number had to change.
  const long long count = std::clamp<long long>(typed, 1, 255);
  if (count != typed) ui_.SetText(kRepeatCount, std::to_string(count));
  if (model::MacroRecord* macro = Current()) macro->repeatCount = static_cast<std::uint8_t>(count);
  SetDirty(true);
}

// ---- action list ----

void KeyEditor::ShowActions() {
  // Rebuilds the whole table, which is needed when the number of rows changes; ShowActionRow is
  // enough when a single row's content does. With no macro the table becomes empty.
  std::vector<TableRow> rows;
  if (const model::MacroRecord* macro = Current()) {
    rows.reserve(macro->actions.size());
    for (const model::MacroAction& a : macro->actions) rows.push_back(ActionRow(a));
  }
  ui_.SetTableRows(kActionList, rows);
  ui_.SetTableSelection(kActionList, selectedAction_);
}

// The order of the cells has to match the column numbers in OnActionCellClicked: key, direction,
// delay.
TableRow KeyEditor::ActionRow(const model::MacroAction& action) const {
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

// A negative row clears the selection, after which recorded actions go to the end of the list. A
// row past the end is ignored.
void KeyEditor::OnActionSelected(int row) {
  const model::MacroRecord* macro = Current();
  if (macro == nullptr || row >= static_cast<int>(macro->actions.size())) return;
  selectedAction_ = row < 0 ? -1 : row;
}

void KeyEditor::EnableActionControls() {
  const bool enabled = Current() != nullptr;
  for (ControlId id : kActionButtons) ui_.SetEnabled(id, enabled);
}

// Moves the selected action and keeps the others in their order. The delay is part of the action
// and travels with it. At the top or bottom edge the target equals the start, so nothing is
// rotated.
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
  // Moving up, row 2 of A B C D to the top rotates the range 0 to 2 and gives C A B D. Moving
  // down, row 1 to the bottom rotates the range 1 to 3 and gives A C D B.
  if (to < from) std::rotate(at(to), at(from), at(from + 1));
  if (to > from) std::rotate(at(from), at(from + 1), at(to + 1));
  // Rows outside the two positions have not changed, so only this range is redrawn.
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
  // The index stays where it is, so the next action slides into the selection. Deleting the last
  // of three rows gives min(2, 1) = 1, and deleting the only row gives -1.
  selectedAction_ = std::min(selectedAction_, static_cast<int>(macro->actions.size()) - 1);
  ShowActions();
  SetDirty(true);
  UpdateMemory();
}

void KeyEditor::ClearActions() {
  model::MacroRecord* macro = Current();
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

CellEditor KeyEditor::OnActionCellClicked(int row, int column) {
  const model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) {
    return CellEditor::none;
  }
  switch (column) {
    case 0: return CellEditor::keyList;
    case 1: return CellEditor::directionList;
    // The delay is typed on the keyboard, so recording ends before the cell opens. The two list
    // columns leave recording running.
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
  // Some list codes may stand for no key; choosing one leaves the action as it was.
  if (key == model::kNoKey) return;
  macro->actions[static_cast<std::size_t>(row)].key = key;
  ShowActionRow(row);
  SetDirty(true);
}

// 0 is a press and anything else is stored as 1, a release, the same values RecordEvent uses.
void KeyEditor::OnActionDirectionChosen(int row, int direction) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  macro->actions[static_cast<std::size_t>(row)].direction = direction == 0 ? 0 : 1;
  ShowActionRow(row);
  SetDirty(true);
}

void KeyEditor::OnActionDelayEdited(int row, std::string_view text) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || row < 0 || row >= static_cast<int>(macro->actions.size())) return;
  // Negative numbers become 0 here, before the cast to unsigned below could turn them into huge
  // ones.
  const long long typed = std::max<long long>(ParseDecimal(text), 0);
  // The limit is checked on the number as typed: 40005 is above it even though it rounds to it.
  const bool overLimit = typed > static_cast<long long>(model::kMaxMacroDelayMs);
  // A number above the limit is still stored, as the limit itself, and the message follows. The
  // row is redrawn later because the stored delay can differ from the typed one.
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
  // The maximum grows with the content so that the bar's value cannot exceed it: 1200 used of 1000
  // shows as 1200 of 1200.
  const auto maximum = static_cast<int>(std::max(memory_.capacity, memory_.full));
  ui_.SetProgress(kMemoryGauge, static_cast<int>(memory_.full), maximum);
  std::string_view key = "MACRO_MEMORY_USED";
  std::size_t shown = memory_.full;
  switch (memory_.level) {
    case MemoryLevel::unknown: key = "MACRO_MEMORY_UNKNOWN"; break;
    case MemoryLevel::ok: break;
    case MemoryLevel::nearlyFull: key = "MACRO_MEMORY_NEARLY_FULL"; break;
    case MemoryLevel::namesDropped:
      // The label now gets the size without names, while the bar keeps the full size. With a
      // capacity of 1000, a full size of 1100 and a minimal size of 900, the label gets 900 and
      // 1000 and the bar is full.
      key = "MACRO_MEMORY_NO_NAMES";
      shown = memory_.minimal;
      break;
    case MemoryLevel::tooLong:
      key = "MACRO_MEMORY_TOO_LONG";
      shown = memory_.minimal;
      break;
  }
  memoryText_ = model::FormatText(Text(key), {shown, memory_.capacity});
  ui_.SetText(kMemoryLabel, memoryText_);
}

// ---- recorder ----

void KeyEditor::StartRecording() {
  if (Current() == nullptr || recording_) return;
  recording_ = true;
  pressedSpecial_ = 0;
  ui_.SetText(kRecord, Text("MACRO_ACTION_STOP_RECORD"));
  // The macro list and its buttons are locked so that the current macro stays the target until
  // StopRecording.
  for (ControlId id : {kAddMacro, kDeleteMacro, kMacroList}) ui_.SetEnabled(id, false);
  // The first event's pause is counted from here, not from the last event of an earlier recording.
  lastEventMs_ = env_.clockMs();
  SetDirty(true);
}

// Does nothing when no recording runs, so callers need not check first.
void KeyEditor::StopRecording() {
  if (!recording_) return;
  recording_ = false;
  ui_.SetText(kRecord, Text("MACRO_ACTION_RECORD"));
  for (ControlId id : {kAddMacro, kDeleteMacro, kMacroList}) ui_.SetEnabled(id, true);
}

void KeyEditor::RecordEvent(KeyId key, bool release) {
  const std::uint64_t now = env_.clockMs();
  // If the clock has gone backwards the pause is 0; the unsigned subtraction would otherwise wrap
  // to a huge number.
  const std::uint64_t pause = now >= lastEventMs_ ? now - lastEventMs_ : 0;
  lastEventMs_ = now;
  if (IsReleaseOnlyKey(key)) {
    // Windows hides the press of these keys from a hook; where the press was not seen it is put
    // in front of the release, so the macro still presses the key before letting it go.
    if (!release) {
      // The press was seen after all. Remembering the key lets its release be recorded as a plain
      // release, without a second press.
      pressedSpecial_ = key;
    } else if (pressedSpecial_ != key) {
      // The press takes the measured pause, which lands on the row before it; the release call
      // then puts the short pause on the press itself.
      RecordAction(key, 0, pause);
      RecordAction(key, 1, kSpecialKeyPressPauseMs);
      return;
    } else {
      pressedSpecial_ = 0;
    }
  }
  RecordAction(key, release ? 1 : 0, pause);
}

// Inserts one action after the selected row, or at the end if none is selected, and selects it so
// that the next event follows it. Once the macro holds the maximum number of actions, further
// events are dropped without a message.
void KeyEditor::RecordAction(KeyId key, std::uint16_t direction, std::uint64_t pauseMs) {
  model::MacroRecord* macro = Current();
  if (macro == nullptr || macro->actions.size() >= model::kMaxMacroActions) return;
  const std::uint32_t pause =
      recordDelays_ ? model::RecordedMacroDelay(pauseMs) : kDefaultRecordedDelayMs;
  auto& actions = macro->actions;
  const std::size_t at = selectedAction_ >= 0 && selectedAction_ < static_cast<int>(actions.size())
                             ? static_cast<std::size_t>(selectedAction_) + 1
                             : actions.size();
  model::MacroAction action{0, key, direction};
  // In an empty macro there is no earlier row to hold the measured pause, so it is discarded and
  // the first action starts with a delay of 0.
  if (at > 0) {
    // Each delay is the pause after its action: the row before gets the pause just measured and
    // the new row takes over the pause that row had.
    action.delay = actions[at - 1].delay;
    // With A 50 and B 70, A selected and a pause of 30, the new action takes 50 and A gets 30: A
    // 30, new 50, B 70. The old delay has to be copied before this line overwrites it.
    actions[at - 1].delay = pause;
    ShowActionRow(static_cast<int>(at) - 1);
  }
  actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(at), action);
  ui_.InsertTableRow(kActionList, static_cast<int>(at), ActionRow(action));
  SelectAction(static_cast<int>(at));
  SetDirty(true);
  UpdateMemory();
}

}  // namespace keysmith::app
