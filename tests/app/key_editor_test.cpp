/*
 * Drives the key editor dialog without a window: the tests open it on a key slot, feed it
 * commands, key events and list choices, then check the recorded UI state or the stored
 * assignment. The configuration's editing copy is the shared state: Store and SetMacros seed it
 * before an opening, the editor writes to it at OK or Apply, and Record reads it back.
 * Table-driven tests close the editor between rows with OK or Cancel, so the next opening starts
 * from the stored record. Memory measuring and dialog placement are tested as plain functions, and
 * one test goes on through ApplyConfiguration into the emulated keyboard.
 */
#include "app/editors/key_editor.h"

#include <gtest/gtest.h>

#include "app/editor_fixture.h"
#include "app/link/apply.h"
#include "model/key_button_table.h"
#include "model/macro_image.h"
#include "model/utf16.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::test {
namespace {

using app::EditorKeyEvent;
using app::EditorView;
using model::AssignmentType;
namespace k = app::kectl;

// The slot number of key A equals the scan code that kDownA carries, 0x1E.
constexpr std::size_t kSlotA = 0x1E;
// G keys follow one another from kGKeyFirstSlot, counted from zero, so G9 is at offset 8.
constexpr std::size_t kSlotG9 = model::kGKeyFirstSlot + 8;
constexpr int kButtonA = 1058;

// The last two flags are release and auto-repeat. The expected key ids in the tests are the scan
// code, plus 0x100 when extended is set: scan 0x1D gives 0x01D for left Ctrl and 0x11D for right
// Ctrl.
EditorKeyEvent Down(std::uint32_t vk, std::uint8_t scan, bool extended = false) {
  return {vk, scan, extended, false, false};
}
EditorKeyEvent Up(std::uint32_t vk, std::uint8_t scan, bool extended = false) {
  return {vk, scan, extended, true, false};
}
const EditorKeyEvent kDownA = Down(0x41, 0x1E), kUpA = Up(0x41, 0x1E);
const EditorKeyEvent kDownB = Down(0x42, 0x30);

// Holds one editor per test, wired to the fixture's fakes and to a clock that moves only when a
// test changes it.
class KeyEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Profile 0 is made active first, because the editor stores into the active profile and most
    // checks read profile 0.
    SetKeyboardProfile(0);
  }
  // The last argument marks the key that may hold nothing but a macro; it goes together with a G9
  // slot and control id.
  void OpenOn(std::size_t slot, int control = kButtonA, bool g9 = false) {
    editor.Open({static_cast<int>(slot), control, g9});
  }
  // The lock covers just this assignment and is released on return, so the editor is opened
  // afterwards without the test holding it.
  void SetMacros(model::MacroList list) {
    std::lock_guard edit(config().EditLock());
    config().Editing().macros = std::move(list);
  }
  // A failed ASSERT leaves this helper but not the calling test, which runs on and is reported as
  // failed.
  void Store(int profile, std::size_t slot, AssignmentType type, std::uint32_t value) {
    ASSERT_TRUE(model::StoreAssignment(config(), profile, slot, type, 0, value));
  }
  // Needs a current macro: with none, currentMacro() is -1, the cast turns it into a huge index
  // and at() throws.
  std::vector<std::uint32_t> Delays() const {
    std::vector<std::uint32_t> delays;
    for (const auto& a : editor.macros().at(static_cast<std::size_t>(editor.currentMacro())).actions)
      delays.push_back(a.delay);
    return delays;
  }

  // Time in milliseconds. The editor's clock callback reads this member at the moment of the call,
  // so adding to it between two key events sets the pause that gets recorded.
  std::uint64_t now = 1000;
  app::KeyEditor editor{ui, app::KeyEditorEnv{host.appState, host, texts, preferences, launcher,
                                               [this] { return now; }}};
};

// Each row resets the key, opens the editor, arms the capture, sends its events and presses OK;
// the stored record then shows what was captured.
TEST_F(KeyEditorTest, CapturedKeysBecomeTheAssignmentOnOk) {
  struct Case {
    const char* what;
    std::vector<EditorKeyEvent> events;
    // The answer expected from OnKeyEvent for each event of the row: true if the editor took it,
    // false if it goes on to the system.
    bool consumed;
    AssignmentType type;
    std::uint32_t value;
  };
  // The scan code and the extended flag decide the value, not the virtual key: keypad 7 without
  // Num Lock arrives as 0x24 (Home), yet scan 0x47 without the extended flag gives 0x047. Pressing
  // A on key A stores DefaultFunction instead of a remap to itself.
  const Case cases[] = {
      {"B on A", {kDownB, Up(0x42, 0x30)}, true, AssignmentType::SingleKey, 0x030},
      {"A on A keeps its own function", {kDownA}, true, AssignmentType::DefaultFunction, 0},
      {"right Ctrl stays apart from left", {Down(0xA3, 0x1D, true)}, true, AssignmentType::SingleKey, 0x11D},
      {"keypad 7 with Num Lock off", {Down(0x24, 0x47)}, true, AssignmentType::SingleKey, 0x047},
      {"left Windows key", {Down(0x5B, 0x5B, true)}, true, AssignmentType::SingleKey, 0x15B},
      {"menu key", {Down(0x5D, 0x5D, true)}, true, AssignmentType::SingleKey, 0x15D},
      {"a release alone captures nothing", {Up(0x42, 0x30)}, true, AssignmentType::DefaultFunction, 0},
      {"Print Screen on its release", {Up(0x2C, 0x37, true)}, true, AssignmentType::SingleKey, 0x137},
      {"media keys pass on", {Down(0xAD, 0x20, true)}, false, AssignmentType::DefaultFunction, 0},
      {"events without a key pass on", {Down(0xFF, 0x00)}, false, AssignmentType::DefaultFunction, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The OK of the row before left its own assignment here, which would otherwise show up in the
    // key name and in the result.
    Store(0, kSlotA, AssignmentType::DefaultFunction, 0);
    host.pending = false;
    OpenOn(kSlotA);
    EXPECT_EQ(editor.view(), EditorView::single);
    EXPECT_TRUE(ui.Is(ui.checked, k::kKeyboardChoice));
    EXPECT_EQ(ui.Text(k::kKeyName), "");
    editor.OnCommand(k::kKeyName);  // the click that arms the capture
    for (const auto& e : c.events) EXPECT_EQ(editor.OnKeyEvent(e), c.consumed);
    editor.OnCommand(k::kOk);
    const auto record = Record(0, kSlotA);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.value, c.value);
    // OK reports pending changes even in the rows that end with DefaultFunction, which is what the
    // key held before.
    EXPECT_TRUE(host.pending);
    EXPECT_FALSE(editor.isOpen());
  }
  // One close per row: OK closes the dialog once and no more.
  EXPECT_EQ(ui.closed, static_cast<int>(std::size(cases)));
}

// Follows the Apply button through its states: off after opening, on after a capture, off again
// once the change is stored.
TEST_F(KeyEditorTest, CaptureShowsTheNameAndMarksTheDialogDirty) {
  OpenOn(kSlotA);
  EXPECT_FALSE(ui.Is(ui.enabled, k::kApply));
  editor.OnCommand(k::kKeyName);
  editor.OnKeyEvent(kDownB);
  EXPECT_EQ(ui.Text(k::kKeyName), "B");
  EXPECT_TRUE(ui.Is(ui.enabled, k::kApply));
  editor.OnCommand(k::kApply);  // stays open, no longer dirty
  EXPECT_TRUE(editor.isOpen());
  EXPECT_FALSE(ui.Is(ui.enabled, k::kApply));
  // The pending report has to be the last call the host gets, so the redraw checked next must have
  // come before it.
  EXPECT_EQ(host.calls.back(), "pending 1");
  EXPECT_TRUE(host.Called("redraw"));
}

// While the capture is not armed, keys must stay with the dialog, or Tab and Esc could not be used
// to move through it or leave it. The rows list the commands that arm and disarm it.
TEST_F(KeyEditorTest, TheCaptureTakesOneKeyAfterTheKeyNameFieldArmsIt) {
  struct Case {
    const char* what;
    std::vector<app::ControlId> before;  // commands before the keys
    bool armed;                     // armed when the keys come
  };
  const Case cases[] = {
      {"not armed: Tab, Esc and B go to the dialog", {}, false},
      {"armed by the key-name field", {k::kKeyName}, true},
      {"a view switch disarms", {k::kKeyName, k::kViewMedia, k::kViewSingle}, false},
      {"MOU cannot be armed", {k::kPointerChoice, k::kKeyName}, false},
      {"choosing MOU disarms", {k::kKeyName, k::kPointerChoice, k::kKeyboardChoice}, false},
      {"Clear disarms", {k::kKeyName, k::kClear}, false},
  };
  const EditorKeyEvent tab = Down(0x09, 0x0F), escape = Down(0x1B, 0x01);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(0, kSlotA, AssignmentType::DefaultFunction, 0);
    OpenOn(kSlotA);
    for (app::ControlId id : c.before) editor.OnCommand(id);
    EXPECT_EQ(editor.captureArmed(), c.armed);
    // An armed capture takes even Esc as a key to assign; otherwise the editor refuses it and the
    // dialog can act on it.
    EXPECT_EQ(editor.OnKeyEvent(escape), c.armed);
    EXPECT_FALSE(editor.captureArmed());  // one key, then the keys are the dialog's again
    EXPECT_FALSE(editor.OnKeyEvent(tab));
    EXPECT_FALSE(editor.OnKeyEvent(kDownB));
    // Esc has scan code 0x01, so its key id is 0x001. Id 0 means that nothing was captured, and B,
    // sent after Esc, must not have replaced either value.
    EXPECT_EQ(editor.capturedKey(), c.armed ? model::KeyId{0x001} : model::KeyId{0});
    editor.OnCommand(k::kCancel);
  }
}

TEST_F(KeyEditorTest, PointerFunctionsAndClear) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kPointerChoice);
  EXPECT_TRUE(ui.Is(ui.enabled, k::kPointerList));
  EXPECT_FALSE(ui.Is(ui.enabled, k::kKeyName));
  // Index 4 of the pointer list is stored as a SingleKey with value 0x162. If the B sent next had
  // been captured, the record would hold 0x030 instead.
  editor.OnPointerSelected(4);  // wheel down
  editor.OnKeyEvent(kDownB);    // "MOU" ticked: keys are swallowed, not captured
  editor.OnCommand(k::kApply);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::SingleKey);
  EXPECT_EQ(Record(0, kSlotA).value, 0x162u);

  editor.OnCommand(k::kKeyboardChoice);
  editor.OnCommand(k::kKeyName);
  editor.OnKeyEvent(kDownB);
  // Clear also drops a key that is already captured, so OK stores DefaultFunction over the pointer
  // function applied above.
  editor.OnCommand(k::kClear);
  EXPECT_EQ(ui.Text(k::kKeyName), "");
  editor.OnCommand(k::kOk);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::DefaultFunction);
}

// The type of the stored record picks the view, and its value picks the row selected in that
// view's list.
TEST_F(KeyEditorTest, OpensInTheViewOfTheRecordWithItsValue) {
  SetMacros({MakeMacro(4, u"four", 1), MakeMacro(7, u"seven", 2)});
  struct Case {
    AssignmentType type;
    std::uint32_t value;
    EditorView view;
    app::ControlId list;  // the list whose selection shows the value
    int selection;
  };
  // Pointer functions share the SingleKey type with keyboard keys, and their value sends them to
  // the pointer list. For macros the value is an id, not a row: id 7 is the second macro, so row 1
  // is selected, while id 99 matches no macro and row 0 is selected.
  const Case cases[] = {
      {AssignmentType::SingleKey, 0x171, EditorView::single, k::kPointerList, 0},
      {AssignmentType::SingleKey, 0x161, EditorView::single, k::kPointerList, 3},
      {AssignmentType::Multimedia, 5, EditorView::media, k::kMediaList, 5},
      {AssignmentType::FunctionKey, 3, EditorView::function, k::kFunctionList, 3},
      {AssignmentType::PlayMacro, 7, EditorView::macro, k::kMacroList, 1},
      {AssignmentType::PlayMacro, 99, EditorView::macro, k::kMacroList, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Store(0, kSlotA, c.type, c.value);
    OpenOn(kSlotA);
    EXPECT_EQ(editor.view(), c.view);
    EXPECT_EQ(ui.listSelection[c.list], c.selection);
    EXPECT_TRUE(ui.Is(ui.visible, c.list));
    // Relies on the four view buttons having consecutive control ids in the order of the
    // EditorView values.
    EXPECT_TRUE(ui.Is(ui.pressed, k::kViewSingle + static_cast<int>(c.view)));
    editor.OnCommand(k::kCancel);
  }
  // A keyboard key has no list row to select; it shows as text in the key name field, so it is
  // checked apart from the table.
  Store(0, kSlotA, AssignmentType::SingleKey, 0x030);
  OpenOn(kSlotA);
  EXPECT_EQ(ui.Text(k::kKeyName), "B");
  editor.OnCommand(k::kCancel);
}

TEST_F(KeyEditorTest, ViewsStoreTheirOwnKindAndForeignTypesStayUntouched) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMedia);
  editor.OnMediaSelected(7);
  // Apply leaves the editor open, so the function key chosen next is stored over the media key
  // within the same opening.
  editor.OnCommand(k::kApply);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::Multimedia);
  EXPECT_EQ(Record(0, kSlotA).value, 7u);
  editor.OnCommand(k::kViewFunction);
  editor.OnFunctionSelected(10);
  editor.OnCommand(k::kOk);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::FunctionKey);
  EXPECT_EQ(Record(0, kSlotA).value, 10u);

  // A macro record opened and switched to the single-key view does not become the key named by
  // the macro's id.
  SetMacros({MakeMacro(3, u"m", 1)});
  // Macro id 3 is also a possible key id, 0x003. Carrying the number over into the single-key view
  // would turn the macro into a key.
  Store(0, kSlotA, AssignmentType::PlayMacro, 3);
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewSingle);
  editor.OnCommand(k::kOk);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::DefaultFunction);

  // The editor opens StopMacro in the single-key view. Since nothing is changed there, OK must
  // leave the record's type as it was and not write an empty single key.
  Store(0, kSlotA, AssignmentType::StopMacro, 0);
  OpenOn(kSlotA);
  EXPECT_EQ(editor.view(), EditorView::single);
  editor.OnCommand(k::kOk);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::StopMacro);
}

// Opening with the G9 flag locks the editor into the macro view: the other view buttons and Clear
// are disabled, and their labels are hidden.
TEST_F(KeyEditorTest, G9HoldsOnlyAMacro) {
  OpenOn(kSlotG9, model::kMacroOnlyGKeyControlId, true);
  EXPECT_EQ(editor.view(), EditorView::macro);
  for (app::ControlId id : {k::kViewSingle, k::kViewMedia, k::kViewFunction, k::kClear})
    EXPECT_FALSE(ui.Is(ui.enabled, id)) << id;
  for (app::ControlId id : {k::kSingleLabel, k::kMediaLabel, k::kFunctionLabel})
    EXPECT_FALSE(ui.Is(ui.visible, id)) << id;
  EXPECT_EQ(ui.Text(k::kViewSingle), "");
  // The command is sent although its button is disabled, to show that the editor itself refuses
  // the switch.
  editor.OnCommand(k::kViewSingle);
  EXPECT_EQ(editor.view(), EditorView::macro);
  EXPECT_FALSE(editor.OnKeyEvent(kDownA));  // no capture outside the single-key view
  editor.OnCommand(k::kOk);                 // no macros: the key keeps its function
  const auto record = Record(0, kSlotG9);
  EXPECT_EQ(record.type, AssignmentType::DefaultFunction);
  EXPECT_EQ(record.tag, 0x309);
}

TEST_F(KeyEditorTest, AddingMacrosNamesThemAndStopsAtOneHundred) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kAddMacro);
  ASSERT_EQ(editor.macros().size(), 1u);
  EXPECT_EQ(editor.macros()[0].name, u"Macro 1");
  EXPECT_EQ(editor.macros()[0].id, 1);
  EXPECT_EQ(editor.currentMacro(), 0);
  EXPECT_EQ(ui.lists[k::kMacroList], std::vector<std::string>{"Macro 1"});
  editor.OnCommand(k::kCancel);

  // Fills the list up to the limit with ids 1 to 100, so the next Add has to be refused with a
  // message and the count must stay at 100.
  model::MacroList hundred;
  for (std::uint16_t id = 1; id <= 100; ++id) hundred.push_back(MakeMacro(id, u"x", 0));
  SetMacros(hundred);
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kAddMacro);
  EXPECT_EQ(editor.macros().size(), 100u);
  EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"MACRO_ERR_MAX"});
  EXPECT_EQ(ui.messageTexts, std::vector<std::string>{"At most 100 macros"});
}

// A typed name clashes when another macro's name begins with it, whatever the case: "jU" clashes
// with "Jump". The reverse is allowed, so "Jumping" is accepted beside "Jump".
TEST_F(KeyEditorTest, RenamingFallsBackToAGeneratedNameWhenTheNameIsEmptyOrClashes) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnMacroNameEdited("Jump");  // typing into an empty list makes the first macro
  ASSERT_EQ(editor.macros().size(), 1u);
  EXPECT_EQ(editor.macros()[0].name, u"Jump");
  EXPECT_EQ(editor.macros()[0].id, 1);
  editor.OnCommand(k::kAddMacro);
  struct Case {
    const char* typed;
    std::u16string name;
  };
  // The rows run in order on the same second macro. When "jU" is typed, the macro is already
  // called "Macro 2" from the row before, and the next generated name is "Macro 3".
  const Case cases[] = {
      {"Run", u"Run"},
      {"", u"Macro 2"},
      {"jU", u"Macro 3"},  // another macro's name begins with it
      {"Jumping", u"Jumping"},
  };
  for (const Case& c : cases) {
    editor.OnMacroNameEdited(c.typed);
    EXPECT_EQ(editor.macros()[1].name, c.name) << c.typed;
    EXPECT_EQ(ui.lists[k::kMacroList][1], model::Utf16ToUtf8(c.name));
  }
  editor.OnMacroNameEdited(std::string(300, 'n'));
  EXPECT_EQ(editor.macros()[1].name.size(), model::kMaxMacroNameLength);
}

// An action's delay is the time until the next recorded action, so the last one stays 0. With
// delay recording off, the others get a fixed 50.
TEST_F(KeyEditorTest, RecordingKeepsThePauseAfterEachActionAndSwallowsRepeats) {
  struct Case {
    bool recordDelays;
    std::vector<std::uint32_t> delays;
  };
  // With recording on, A is released 120 ms after its press, B follows 7 ms later, and B's release
  // comes after 100000 ms, which is capped at 40000. Recorded pauses are not rounded, unlike typed
  // ones.
  for (const Case& c : {Case{false, {50, 50, 50, 0}}, Case{true, {120, 7, 40000, 0}}}) {
    SCOPED_TRACE(c.recordDelays);
    // Has to be written before OpenOn, because the editor reads the setting when it opens.
    preferences.WriteProfileString("PROFILES", "Record delays", c.recordDelays ? "1" : "0");
    SetMacros({});
    OpenOn(kSlotA);
    EXPECT_EQ(editor.recordDelays(), c.recordDelays);
    editor.OnCommand(k::kViewMacro);
    editor.OnCommand(k::kAddMacro);
    editor.OnCommand(k::kRecord);
    EXPECT_TRUE(editor.recording());
    EXPECT_FALSE(ui.Is(ui.enabled, k::kAddMacro));
    EXPECT_TRUE(editor.OnKeyEvent(kDownA));
    now += 120;
    // The repeat is taken from the dialog but adds no action and must not restart the timing: if
    // it did, A's press would get 0 ms instead of 120.
    EXPECT_TRUE(editor.OnKeyEvent({0x41, 0x1E, false, false, true}));  // auto-repeat
    EXPECT_TRUE(editor.OnKeyEvent(kUpA));
    now += 7;
    editor.OnKeyEvent(kDownB);
    now += 100000;
    editor.OnKeyEvent(Up(0x42, 0x30));
    // The same command that started the recording ends it.
    editor.OnCommand(k::kRecord);
    EXPECT_FALSE(editor.recording());
    EXPECT_TRUE(ui.Is(ui.enabled, k::kAddMacro));
    EXPECT_EQ(Delays(), c.delays);
    const auto rows = ui.Table(k::kActionList);
    ASSERT_EQ(rows.size(), 4u);
    // A row holds the key name, an arrow for press or release, and the delay; a release arrow is
    // indented by two spaces.
    EXPECT_EQ(rows[0], (app::TableRow{"A", "\u2193", std::to_string(c.delays[0])}));
    EXPECT_EQ(rows[3], (app::TableRow{"B", "  \u2191", "0"}));
    editor.OnCommand(k::kCancel);
  }
}

TEST_F(KeyEditorTest, RecordedActionsGoInAfterTheSelectedOne) {
  SetMacros({MakeMacro(1, u"m", 0)});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kRecord);
  editor.OnKeyEvent(kDownA);
  editor.OnKeyEvent(kUpA);
  // Moves the insertion point back to A's press. The B recorded next goes to index 1 and becomes
  // the selected action itself, so further keys would follow it in order.
  editor.OnActionSelected(0);
  editor.OnKeyEvent(kDownB);  // between A's press and release
  const auto& actions = editor.macros()[0].actions;
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[1].key, 0x030);
  EXPECT_EQ(editor.selectedAction(), 1);
  // A's release is still the last action and keeps its 0, while the inserted B gets the fixed 50.
  EXPECT_EQ(Delays(), (std::vector<std::uint32_t>{50, 50, 0}));
}

// Three events must give four actions: the lone release is stored as a press and a release, but
// the normal pair after it must not be doubled.
TEST_F(KeyEditorTest, APrintScreenReleaseWithoutItsPressRecordsBoth) {
  SetMacros({MakeMacro(1, u"m", 0)});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kRecord);
  editor.OnKeyEvent(Up(0x2C, 0x37, true));   // the press never came
  editor.OnKeyEvent(Down(0x2C, 0x37, true));  // a press and release seen normally
  editor.OnKeyEvent(Up(0x2C, 0x37, true));
  const auto& actions = editor.macros()[0].actions;
  ASSERT_EQ(actions.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(actions[i].key, 0x137);
    // Direction 0 is a press and 1 a release, so the actions have to alternate, starting with a
    // press.
    EXPECT_EQ(actions[i].direction, i % 2);
  }
}

TEST_F(KeyEditorTest, RecordingStopsTakingActionsAtTheLimit) {
  // Starts one action below the limit: B's press takes the last place and its release finds none.
  SetMacros({MakeMacro(1, u"m", model::kMaxMacroActions - 1)});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kRecord);
  EXPECT_TRUE(editor.OnKeyEvent(kDownB));
  EXPECT_TRUE(editor.OnKeyEvent(Up(0x42, 0x30)));  // consumed, dropped
  EXPECT_EQ(editor.macros()[0].actions.size(), model::kMaxMacroActions);
  EXPECT_EQ(editor.macros()[0].actions.back().key, 0x030);
}

TEST_F(KeyEditorTest, TypedDelaysAreRoundedAndCapped) {
  SetMacros({MakeMacro(1, u"m", 2)});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  struct Case {
    const char* typed;
    std::uint32_t delay;
    bool message;
  };
  // Typed delays are rounded down to tens, as 1234 becomes 1230. The limit is checked before
  // rounding: 40009 would round to 40000 but still brings the message. A number too big for 64
  // bits is capped and does not wrap, a negative or non-numeric text gives 0, and of "15ms" the
  // leading 15 counts, giving 10.
  const Case cases[] = {
      {"40005", 40000, true}, {"1234", 1230, false}, {"40000", 40000, false}, {"40009", 40000, true},
      {"99999999999999999999", 40000, true}, {"-20", 0, false}, {"abc", 0, false}, {"15ms", 10, false},
  };
  for (const Case& c : cases) {
    ui.messageKeys.clear();
    // Column 0 holds the key, 1 the direction and 2 the delay; the kind of editor a click opens
    // depends on the column.
    EXPECT_EQ(editor.OnActionCellClicked(1, 2), app::CellEditor::delayEdit);
    editor.OnActionDelayEdited(1, c.typed);
    EXPECT_EQ(editor.macros()[0].actions[1].delay, c.delay) << c.typed;
    EXPECT_EQ(ui.Table(k::kActionList)[1][2], std::to_string(c.delay));
    EXPECT_EQ(ui.messageKeys.size(), c.message ? 1u : 0u) << c.typed;
  }
  EXPECT_EQ(ui.messageTexts.back(), "At most 40000 ms");
  EXPECT_EQ(editor.OnActionCellClicked(0, 0), app::CellEditor::keyList);
  editor.OnActionKeyChosen(0, 7);  // H
  EXPECT_EQ(editor.macros()[0].actions[0].key, 0x023);
  EXPECT_EQ(editor.OnActionCellClicked(0, 1), app::CellEditor::directionList);
  editor.OnActionDirectionChosen(0, 1);
  EXPECT_EQ(editor.macros()[0].actions[0].direction, 1);
  // Column 3 lies past the last editable one: no editor opens and the user gets a message.
  EXPECT_EQ(editor.OnActionCellClicked(0, 3), app::CellEditor::none);
  EXPECT_EQ(ui.messageKeys.back(), "MACRO_ACTION_ERR_MODIFY");
}

TEST_F(KeyEditorTest, ActionsMoveWithTheirDelays) {
  model::MacroRecord macro = MakeMacro(1, u"m", 0);
  // The delays 0, 10, 20 and 30 serve as labels, so the order after a move can be read from
  // Delays().
  for (std::uint16_t i = 0; i < 4; ++i) macro.actions.push_back({i * 10u, static_cast<model::KeyId>(0x10 + i), 0});
  SetMacros({macro});
  struct Case {
    int selected;
    app::ControlId move;
    std::vector<std::uint32_t> delays;  // identify the actions
    int selectedAfter;
  };
  // The selection follows the moved action: taking index 2 to the top gives 20, 0, 10, 30 with row
  // 0 selected. Moving the first one up changes nothing, and deleting the last one selects the new
  // last row.
  const Case cases[] = {
      {2, k::kMoveTop, {20, 0, 10, 30}, 0},
      {2, k::kMoveUp, {0, 20, 10, 30}, 1},
      {1, k::kMoveDown, {0, 20, 10, 30}, 2},
      {0, k::kMoveBottom, {10, 20, 30, 0}, 3},
      {0, k::kMoveUp, {0, 10, 20, 30}, 0},
      {3, k::kDeleteAction, {0, 10, 20}, 2},
  };
  for (const Case& c : cases) {
    OpenOn(kSlotA);
    editor.OnCommand(k::kViewMacro);
    editor.OnActionSelected(c.selected);
    editor.OnCommand(c.move);
    EXPECT_EQ(Delays(), c.delays) << c.move;
    EXPECT_EQ(editor.selectedAction(), c.selectedAfter);
    // Cancel drops the move, so the next row starts again from 0, 10, 20, 30.
    editor.OnCommand(k::kCancel);
  }
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kClearActions);  // answered No
  EXPECT_EQ(Delays().size(), 4u);
  ui.answers["MACRO_ACTION_CLEAR_CONFIRM"] = app::MessageAnswer::yes;
  editor.OnCommand(k::kClearActions);
  EXPECT_TRUE(Delays().empty());
}

TEST_F(KeyEditorTest, DeletingAMacroAsksOnlyWhenAKeyOfThisProfilePlaysIt) {
  struct Case {
    int current;            // active profile
    int userProfile;        // the profile whose key plays macro 2
    app::MessageAnswer answer;
    bool asked;
    bool deleted;
  };
  // The order of the rows matters. The first deletes macro 2 and its OK resets the key in profile
  // 0; without that, the second row, with profile 0 active, would find a key that plays the macro
  // and would ask.
  const Case cases[] = {
      {2, 0, app::MessageAnswer::no, false, true},
      {0, 2, app::MessageAnswer::no, false, true},
      {0, 0, app::MessageAnswer::no, true, false},
      {0, 0, app::MessageAnswer::yes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current * 10 + c.userProfile);
    SetKeyboardProfile(static_cast<std::uint8_t>(c.current));
    SetMacros({MakeMacro(1, u"one", 1), MakeMacro(2, u"two", 1)});
    Store(c.userProfile, 0x10, AssignmentType::PlayMacro, 2);
    ui.messageKeys.clear();
    ui.answers["MACRO_DELETE_CONFIRM_OF_KEYS"] = c.answer;
    OpenOn(kSlotA);
    editor.OnCommand(k::kViewMacro);
    editor.OnMacroSelected(1);
    editor.OnCommand(k::kDeleteMacro);
    EXPECT_EQ(!ui.messageKeys.empty(), c.asked);
    EXPECT_EQ(editor.macros().size(), c.deleted ? 1u : 2u);
    // After a deletion the selection falls back to the remaining macro at index 0; after a refusal
    // it stays on macro two.
    EXPECT_EQ(editor.currentMacro(), c.deleted ? 0 : 1);
    editor.OnCommand(k::kOk);
    // The key that played the deleted macro falls back to its own function, in any profile.
    EXPECT_EQ(Record(c.userProfile, 0x10).type,
              c.deleted ? AssignmentType::DefaultFunction : AssignmentType::PlayMacro);
  }
  // A macro made in this opening is deleted without asking.
  SetMacros({});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kAddMacro);
  ui.messageKeys.clear();
  editor.OnCommand(k::kDeleteMacro);
  EXPECT_TRUE(ui.messageKeys.empty());
  // An empty list has no current macro, shown as -1, and without one there is nothing to record
  // into.
  EXPECT_EQ(editor.currentMacro(), -1);
  EXPECT_FALSE(ui.Is(ui.enabled, k::kRecord));
}

TEST_F(KeyEditorTest, MacroApplyStoresIdAndRepeatCountAndASecondApplyKeepsEarlierKeys) {
  SetMacros({});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kAddMacro);
  // The repeat count is held between 1 and 255, and the field shows the corrected number at once.
  editor.OnRepeatCountEdited("300");
  EXPECT_EQ(ui.Text(k::kRepeatCount), "255");
  editor.OnRepeatCountEdited("0");
  EXPECT_EQ(ui.Text(k::kRepeatCount), "1");
  editor.OnRepeatCountEdited("3");
  editor.OnCommand(k::kApply);
  auto record = Record(0, kSlotA);
  EXPECT_EQ(record.type, AssignmentType::PlayMacro);
  EXPECT_EQ(record.value, 1u);
  // For a macro assignment the value is the macro's id and the tag carries the repeat count.
  EXPECT_EQ(record.tag, 3);
  // The first Apply has already saved the new macro and cleared its new flag. Applying again must
  // still find it and leave the key playing it.
  editor.OnCommand(k::kApply);
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::PlayMacro);
  std::lock_guard edit(config().EditLock());
  ASSERT_EQ(config().Editing().macros.size(), 1u);
  EXPECT_EQ(config().Editing().macros[0].newFlag, 0);
}

TEST_F(KeyEditorTest, NothingIsStoredWhileTheActiveProfileIsUnknown) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kKeyName);
  editor.OnKeyEvent(kDownB);
  // Both steps are needed: the known profile is wiped, and the keyboard no longer answers the
  // state query from which it could be learned again.
  keyboard.DropReplies(device::CommandCode::readDeviceState, true);
  host.appState.activeProfile = app::kProfileUnknown;
  editor.OnCommand(k::kOk);
  EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"APPLY_PROMPT"});
  EXPECT_EQ(Record(0, kSlotA).type, AssignmentType::DefaultFunction);
  EXPECT_FALSE(host.pending);
}

TEST_F(KeyEditorTest, TheRecordDelaysSettingIsPutRightAndFollowsTheCheckBox) {
  // The value 7 is neither 0 nor 1. Opening the editor reads it as off and writes 0 back to the
  // preferences.
  preferences.WriteProfileString("PROFILES", "Record delays", "7");
  OpenOn(kSlotA);
  EXPECT_FALSE(editor.recordDelays());
  EXPECT_EQ(preferences.GetProfileString("PROFILES", "Record delays", "?"), "0");
  // The check box writes its setting straight away, with no Apply or OK in between.
  editor.OnCommand(k::kRecordDelays);
  EXPECT_TRUE(ui.Is(ui.checked, k::kRecordDelays));
  EXPECT_EQ(preferences.GetProfileString("PROFILES", "Record delays", "?"), "1");
  EXPECT_TRUE(app::ReadRecordDelays(preferences, texts));
}

TEST_F(KeyEditorTest, TheOnScreenKeyboardStartsWhenInstalledAndIsMissedOtherwise) {
  OpenOn(kSlotA);
  editor.OnCommand(k::kOnScreenKeyboard);
  EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"COMPOSITE_OSK_MISSING"});
  EXPECT_TRUE(launcher.started.empty());
  // The program is looked up again at each click, so installing it while the dialog is open is
  // enough.
  launcher.installed["onboard"] = "/usr/bin/onboard";
  editor.OnCommand(k::kOnScreenKeyboard);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].first, "/usr/bin/onboard");
  EXPECT_EQ(ui.messageKeys.size(), 1u);
}

TEST_F(KeyEditorTest, HelpWaitsUntilRecordingStops) {
  SetMacros({MakeMacro(1, u"m", 0)});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  EXPECT_TRUE(editor.HelpAllowed());
  editor.OnCommand(k::kRecord);
  EXPECT_FALSE(editor.HelpAllowed());
  editor.OnCommand(k::kViewMedia);  // a view change stops the recorder
  EXPECT_TRUE(editor.HelpAllowed());
}

TEST(MacroMemory, LevelsAgainstTheCapacity) {
  // The two sizes differ by the name: "abc" takes 3 UTF-16 units of 2 bytes, and 30 + 6 = 36.
  const model::MacroList list = {MakeMacro(1, u"abc", 2)};  // minimal 30, full 36
  struct Case {
    std::size_t capacity;
    app::MemoryLevel level;
  };
  // The edges are tested from both sides: 36 still holds everything, 35 holds it only without
  // names, 30 is the least that works, and 29 is too little. A capacity of 0 means that it is not
  // known.
  const Case cases[] = {
      {0, app::MemoryLevel::unknown},   {100, app::MemoryLevel::ok},
      {40, app::MemoryLevel::nearlyFull}, {36, app::MemoryLevel::nearlyFull},
      {35, app::MemoryLevel::namesDropped}, {30, app::MemoryLevel::namesDropped},
      {29, app::MemoryLevel::tooLong},
  };
  for (const Case& c : cases) {
    const auto memory = app::MeasureMacroMemory(list, c.capacity);
    EXPECT_EQ(memory.level, c.level) << c.capacity;
    EXPECT_EQ(memory.minimal, 30u);
    EXPECT_EQ(memory.full, 36u);
  }
}

TEST_F(KeyEditorTest, TheMemoryGaugeFollowsTheEditsAndWarnsAtApply) {
  host.appState.macroCapacity = 40;
  SetMacros({});
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  // An empty macro list already takes 16 bytes.
  EXPECT_EQ(ui.Text(k::kMemoryLabel), "16 of 40");
  editor.OnCommand(k::kAddMacro);  // "Macro 1": 16 + 2 + 4 + 14 name bytes
  EXPECT_EQ(editor.memory().full, 36u);
  EXPECT_EQ(ui.progress[k::kMemoryGauge], (std::pair<int, int>{36, 40}));
  editor.OnCommand(k::kRecord);
  for (int i = 0; i < 5; ++i) editor.OnKeyEvent(kDownA);  // minimal 22 + 5 x 4
  EXPECT_EQ(editor.memory().level, app::MemoryLevel::tooLong);
  // Once the data is too long, the label shows the size without names: 22 + 20 = 42. With the 14
  // name bytes it would be 56.
  EXPECT_EQ(ui.Text(k::kMemoryLabel), "42 of 40: too long");
  editor.OnCommand(k::kApply);
  EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"MACRO_MEMORY_TOO_LONG"});
}

TEST(KeyEditorPlacement, BesideTheButtonWhereThereIsRoom) {
  struct Case {
    int left, top, right, bottom;
    app::ScreenPoint at;
  };
  // Dialog 300 x 200 on a 1000 x 800 screen.
  const Case cases[] = {
      {100, 100, 140, 140, {140, 140}},   // below right
      {100, 700, 140, 740, {140, 500}},   // above right
      {800, 100, 840, 140, {500, 140}},   // below left
      {800, 700, 840, 740, {500, 500}},   // above left
      {100, 650, 140, 790, {140, 450}},
      {10, 10, 990, 790, {700, 600}},     // no room anywhere: inside the screen
      {100, 150, 140, 700, {140, 600}},   // no room above or below: right of it, on screen
      {900, 150, 940, 700, {600, 600}},   // the same left of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::PlaceBesideButton(c.left, c.top, c.right, c.bottom, 300, 200, 1000, 800), c.at)
        << c.left << "," << c.top;
  }
}

// The whole road: H and I recorded into a new macro for key A, the editor's OK, then the main
// window's apply writes the macro image and key A's entry into the keyboard.
TEST_F(KeyEditorTest, ARecordedMacroReachesTheKeyboardAtApply) {
  host.appState.macroCapacity = 4096;
  OpenOn(kSlotA);
  editor.OnCommand(k::kViewMacro);
  editor.OnCommand(k::kAddMacro);
  editor.OnCommand(k::kRecord);
  for (const auto& e : {Down(0x48, 0x23), Up(0x48, 0x23), Down(0x49, 0x17), Up(0x49, 0x17)})
    editor.OnKeyEvent(e);
  editor.OnCommand(k::kOk);

  // Taken after the editor's OK and held through the apply and the checks, so the configuration
  // cannot change in between.
  std::lock_guard edit(config().EditLock());
  const auto result = app::ApplyConfiguration(host.appState, false, {});
  EXPECT_EQ(result.result, 1);
  model::MacroList expected = {MakeMacro(1, u"Macro 1", 0)};
  // Delay recording was not turned on, so the actions carry the fixed 50 and the last one 0.
  expected[0].actions = {{50, 0x023, 0}, {50, 0x023, 1}, {50, 0x017, 0}, {0, 0x017, 1}};
  const auto image = model::BuildMacroImage(expected, model::MacroImageSizes(expected).full, true);
  ASSERT_TRUE(image);
  keyboard.WithFirmware([&](emu::Firmware& f) {
    // Compares just the length of the expected image; what lies behind it in the macro space is
    // not checked.
    EXPECT_TRUE(std::equal(image->begin(), image->end(), f.macroSpace().begin()));
    // Key A sits at matrix position 19 of the default table (02 02 04).
    const auto table = f.keyTable(0);
    // An entry takes three bytes, so position 19 starts at byte 57.
    EXPECT_EQ(table[19 * 3], 0x05);
    EXPECT_EQ(table[19 * 3 + 1], 0x01);
    EXPECT_EQ(table[19 * 3 + 2], 0x00);
  });
}

}  // namespace
}  // namespace keysmith::test
