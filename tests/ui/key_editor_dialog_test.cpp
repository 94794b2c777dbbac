#include "ui/key_editor_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/link/apply.h"
#include "app/editor_fixture.h"
#include "controls/png_button.h"
#include "storage/skin.h"
#include "support/keyboard_test_helpers.h"
#include "support/run_command.h"
#include "test_paths.h"

namespace keysmith::test {
namespace {

namespace k = app::kectl;
using model::AssignmentType;

constexpr int kSlotA = 0x1E;
constexpr int kButtonA = 1058;
// Evdev codes of the keys the tests press.
constexpr quint32 kEvdevB = 48, kEvdevH = 35, kEvdevI = 23, kEvdevLeftMeta = 125;

class KeyEditorDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetKeyboardProfile(0);
    dialog.view().messageBox = [this](std::string_view key, std::string_view text,
                                      app::MessageButtons) {
      ui.messageKeys.emplace_back(key);
      ui.messageTexts.emplace_back(text);
      return app::MessageAnswer::ok;
    };
  }
  void Open(int slot = kSlotA) {
    dialog.Prepare({slot, kButtonA, false});
    dialog.show();
  }
  void Click(app::ControlId id) {
    auto* w = dialog.control(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // A key as the X11 desktop delivers it: the X key code (evdev + 8) as the native scan code.
  void Key(QEvent::Type type, int qtKey, quint32 evdev) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QKeyEvent event(type, qtKey, Qt::NoModifier, evdev + 8, 0, 0);
    QApplication::sendEvent(target, &event);
  }
  void Tap(int qtKey, quint32 evdev) {
    Key(QEvent::KeyPress, qtKey, evdev);
    Key(QEvent::KeyRelease, qtKey, evdev);
  }
  model::KeyAssignment RecordA() { return Record(0, kSlotA); }

  ui::KeyEditorDialog dialog{app::KeyEditorEnv{host.appState, host, texts, preferences, launcher,
                                               [this] { return now; }},
                             std::filesystem::path(KEYSMITH_BINARY_DIR), {}};
  std::uint64_t now = 1000;
};

TEST_F(KeyEditorDialogTest, KeysPressedInTheDialogAreCapturedNotTyped) {
  struct Case {
    const char* what;
    int qtKey;
    quint32 evdev;  // 0: a synthetic event without a native scan code
    AssignmentType type;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"B from the desktop", Qt::Key_B, kEvdevB, AssignmentType::SingleKey, 0x030},
      {"B without a scan code", Qt::Key_B, 0, AssignmentType::SingleKey, 0x030},
      {"the Windows key", Qt::Key_Super_L, kEvdevLeftMeta, AssignmentType::SingleKey, 0x15B},
      {"A on A", Qt::Key_A, 30, AssignmentType::DefaultFunction, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    Click(k::kKeyName);  // arms the capture
    if (c.evdev != 0) {
      Tap(c.qtKey, c.evdev);
    } else {
      QTest::keyClick(&dialog, static_cast<Qt::Key>(c.qtKey));
    }
    if (c.type == AssignmentType::SingleKey) {
      EXPECT_FALSE(dialog.view().As<QLineEdit>(k::kKeyName)->text().isEmpty());
    }
    Click(k::kOk);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(RecordA().type, c.type);
    EXPECT_EQ(RecordA().value, c.value);
  }
  // Enter does not end the editor; Esc cancels it whenever no capture takes the keys.
  Open();
  Click(k::kViewMedia);
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(KeyEditorDialogTest, EscIsCapturedOnlyWhileArmedAndCancelsOtherwise) {
  constexpr quint32 kEvdevEsc = 1;
  Open();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 57 + 8, 0, 0);
  QApplication::sendEvent(dialog.control(k::kKeyName), &space);  // Space on the field arms it
  EXPECT_TRUE(dialog.editor().captureArmed());
  Tap(Qt::Key_Escape, kEvdevEsc);  // taken as the key
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.editor().captureArmed());
  EXPECT_EQ(dialog.editor().capturedKey(), model::KeyId{0x001});
  Tap(Qt::Key_Escape, kEvdevEsc);  // now the dialog's: cancelled, nothing stored
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(RecordA().type, AssignmentType::DefaultFunction);
}

TEST_F(KeyEditorDialogTest, OpensInsideTheScreenWhereverItsButtonIs) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize key(46, 46);
  const QRect buttons[] = {
      QRect(area.center() - QPoint(23, 23), key),                         // no room above or below
      QRect(area.bottomLeft() - QPoint(0, 50), key),                      // at the foot
      QRect(area.topRight() - QPoint(50, 0), key),                        // top right corner
      QRect(area.center() + QPoint(area.width() / 3, area.height() / 4), key),
  };
  for (const QRect& button : buttons) {
    dialog.Prepare({kSlotA, kButtonA, false}, button);
    dialog.show();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << "button at " << button.x() << "," << button.y() << ": dialog at " << dialog.x() << ","
        << dialog.y() << " in " << area.width() << "x" << area.height();
    Click(k::kCancel);
  }
}

TEST_F(KeyEditorDialogTest, ViewButtonsShowTheirControlsAndStayPressed) {
  Open();
  Click(k::kViewMedia);
  EXPECT_TRUE(dialog.control(k::kMediaList)->isVisible());
  EXPECT_FALSE(dialog.control(k::kKeyName)->isVisible());
  Click(k::kViewMedia);  // the view already shown: stays shown and pressed
  const auto pressed = [this](app::ControlId id) {
    return dialog.view().As<controls::CPngButton>(id)->CurrentLook() ==
           controls::CPngButton::Look::pressed;
  };
  EXPECT_TRUE(pressed(k::kViewMedia));
  EXPECT_FALSE(pressed(k::kViewSingle));
  auto* media = dialog.view().As<QComboBox>(k::kMediaList);
  EXPECT_EQ(media->count(), 18);
  Click(k::kCancel);
}

TEST_F(KeyEditorDialogTest, DelaysAreEditedInPlace) {
  {
    std::lock_guard edit(config().EditLock());
    config().Editing().macros = {MakeMacro(1, u"m", 2)};
  }
  Open();
  Click(k::kViewMacro);
  auto* table = dialog.view().As<QTableWidget>(k::kActionList);
  ASSERT_EQ(table->rowCount(), 2);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualItemRect(table->item(1, 2)).center());
  auto* edit = qobject_cast<QLineEdit*>(dialog.cellEditor());
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("40005"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("40000"));
  EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"MACRO_ACTION_ERR_DELAY_MAX"});
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualItemRect(table->item(0, 2)).center());
  edit = qobject_cast<QLineEdit*>(dialog.cellEditor());
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("1234"));
  Click(k::kOk);  // OK takes the edit that is still open
  std::lock_guard edit2(config().EditLock());
  EXPECT_EQ(config().Editing().macros[0].actions[0].delay, 1230u);
  EXPECT_EQ(config().Editing().macros[0].actions[1].delay, 40000u);
}

// The action table's scroll bars are drawn in the skin's dark colours, not in the light ones of
// the system style, which would stand out on the dark dialog.
TEST_F(KeyEditorDialogTest, TheActionTablesScrollBarIsDark) {
  {
    std::lock_guard edit(config().EditLock());
    config().Editing().macros = {MakeMacro(1, u"m", 80)};
  }
  Open();
  Click(k::kViewMacro);
  auto* table = dialog.view().As<QTableWidget>(k::kActionList);
  ASSERT_EQ(table->rowCount(), 80);
  QScrollBar* bar = table->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 30000));  // laid out; a guard
  const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  int lightest = 0;
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      lightest = std::max(lightest, qGray(image.pixel(x, y)));
      colours.insert(image.pixel(x, y) & 0xFFFFFF);
    }
  EXPECT_LT(lightest, 0x50);
  EXPECT_TRUE(colours.count(0x0e1013) && colours.count(0x3a3e48));  // the groove and the handle
}

// The user's whole road, by clicks and key presses only: key A, the macro view, a new macro
// recorded from H and I, OK; then the apply writes it, and keysmithctl reads back from the
// keyboard's memory the same macro and key A playing it.
TEST_F(KeyEditorDialogTest, ARecordedMacroEndsUpInTheKeyboard) {
  host.appState.macroCapacity = 4096;
  Open();
  Click(k::kViewMacro);
  Click(k::kAddMacro);
  Click(k::kRecord);
  Tap(Qt::Key_H, kEvdevH);
  Tap(Qt::Key_I, kEvdevI);
  Click(k::kRecord);
  EXPECT_EQ(dialog.view().As<QTableWidget>(k::kActionList)->rowCount(), 4);
  Click(k::kOk);
  EXPECT_EQ(RecordA().type, AssignmentType::PlayMacro);
  EXPECT_TRUE(host.pending);
  {
    std::lock_guard edit(config().EditLock());
    ASSERT_EQ(app::ApplyConfiguration(host.appState, false, {}).result, 1);
  }
  const auto state = dir / "keyboard.state";
  std::string error;
  ASSERT_TRUE(keyboard.SaveState(state.string(), &error)) << error;
  const auto macro = RunKeysmithctl("--simulate='" + state.string() + "' macro show 1 --json");
  EXPECT_EQ(macro.out,
            "{\"id\": 1, \"name\": \"Macro 1\", \"repeat\": 1, \"actions\": ["
            "{\"key\": \"H\", \"direction\": \"down\", \"delay\": 50}, "
            "{\"key\": \"H\", \"direction\": \"up\", \"delay\": 50}, "
            "{\"key\": \"I\", \"direction\": \"down\", \"delay\": 50}, "
            "{\"key\": \"I\", \"direction\": \"up\", \"delay\": 0}]}\n");
  const auto keys = RunKeysmithctl("--simulate='" + state.string() + "' keys --json");
  EXPECT_EQ(keys.out, "{\"profile\": 0, \"keys\": [{\"key\": \"A\", \"function\": \"macro:1\"}]}\n");
}

// The in-place editor of the action list against everything else that changes the list. The
// issue this guards: a cell's drop-down was still held after "delete selected action" had rebuilt
// the table (and Qt had freed the drop-down), and OK, Cancel or the next cell click used it. Every
// order of an edit, a delete, a move and a recording, ended by OK or Cancel, with each kind of
// cell editor: after each step the editor the dialog holds is none or the live one in the table,
// the table shows the macro, and OK stores what the table showed (with the open edit), Cancel
// nothing.
TEST_F(KeyEditorDialogTest, TheCellEditorNeverOutlivesTheTable) {
  host.appState.macroCapacity = 4096;
  enum Step { edit, remove, move, record };
  auto* table = dialog.view().As<QTableWidget>(k::kActionList);
  const auto settle = [] {
    // What Qt deletes later (cell widgets of a rebuilt table) goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  };
  const auto delays = [&] {
    std::vector<QString> shown;
    for (int row = 0; row < table->rowCount(); ++row) shown.push_back(table->item(row, 2)->text());
    return shown;
  };
  std::vector<Step> order{edit, remove, move, record};
  do {
    for (const int column : {0, 1, 2}) {
      for (const bool ok : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3]
                                        << ", column " << column << (ok ? ", OK" : ", Cancel"));
        {
          std::lock_guard lock(config().EditLock());
          config().Editing().macros = {MakeMacro(1, u"m", 4)};
        }
        Open();
        Click(k::kViewMacro);
        ASSERT_EQ(table->rowCount(), 4);
        QPointer<QWidget> opened;
        for (const Step step : order) {
          switch (step) {
            case edit: {
              const int row = std::min(1, table->rowCount() - 1);
              ASSERT_GE(row, 0);
              QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                table->visualItemRect(table->item(row, column)).center());
              opened = dialog.cellEditor();
              ASSERT_FALSE(opened.isNull());
              // A delay typed but not confirmed: the next command takes it.
              if (auto* line = qobject_cast<QLineEdit*>(opened.data())) line->setText("700");
              break;
            }
            case remove: Click(k::kDeleteAction); break;
            case move: Click(k::kMoveUp); break;
            case record:
              Click(k::kRecord);
              Tap(Qt::Key_H, kEvdevH);
              Click(k::kRecord);
              break;
          }
          settle();
          // Pointers are only compared here, never followed: a freed editor must not be held.
          QWidget* held = dialog.cellEditor();
          EXPECT_TRUE(held == nullptr || held == opened.data());
          const int current = dialog.editor().currentMacro();
          ASSERT_EQ(current, 0);
          const auto& actions = dialog.editor().macros()[0].actions;
          ASSERT_EQ(table->rowCount(), static_cast<int>(actions.size()));
        }
        std::vector<QString> expected = delays();
        if (auto* line = qobject_cast<QLineEdit*>(dialog.cellEditor())) {
          const QModelIndex at = table->indexAt(line->geometry().center());
          ASSERT_TRUE(at.isValid());
          expected[static_cast<std::size_t>(at.row())] = line->text();
        }
        Click(ok ? k::kOk : k::kCancel);
        settle();
        EXPECT_FALSE(dialog.isVisible());
        std::lock_guard lock(config().EditLock());
        const auto& stored = config().Editing().macros.at(0).actions;
        std::vector<QString> storedDelays;
        for (const auto& a : stored) storedDelays.push_back(QString::number(a.delay));
        if (ok) {
          EXPECT_EQ(storedDelays, expected);
        } else {
          EXPECT_EQ(storedDelays, std::vector<QString>(4, QStringLiteral("10")));
        }
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

// Every control sits where Composite.ini puts it, and the buttons show the shown page's pictures.
TEST_F(KeyEditorDialogTest, ControlsSitOnTheSkinAndShowTheShownPagesPictures) {
  const std::filesystem::path skin = std::filesystem::path(KEYSMITH_BINARY_DIR) / "Skins";
  const struct {
    app::ControlId id;
    const char* key;
  } placed[] = {{k::kViewSingle, "CONTROL_KEY"},    {k::kViewFunction, "CONTROL_FUNCTION"},
                {k::kClear, "CONTROL_CLEAR"},       {k::kRecord, "FUNC_MACRO_RECORD"},
                {k::kMoveBottom, "FUNC_MACRO_DOWN_BOTTOM"}, {k::kApply, "CONTROL2_APPLY"},
                {k::kKeyName, "FUNC_KEY_INPUT"},    {k::kActionList, "FUNC_MACRO_LIST2"},
                {k::kRepeatCount, "FUNC_MACRO_CYCLES"}, {k::kMemoryGauge, "CONTROL_MEMORY_GAUGE"},
                {k::kTitleLabel, "KEY_SETTING"}};
  for (const auto& c : placed) {
    const storage::Placement p = storage::ReadPlacement(skin / "Composite.ini", "BUTTONINFO", c.key);
    ASSERT_NE(p.x, 1) << c.key;  // the key is in the skin
    EXPECT_EQ(dialog.control(c.id)->geometry(), QRect(p.x, p.y, p.width, p.height)) << c.key;
  }
  EXPECT_EQ(dialog.size(), QImage(QString::fromStdString((skin / "composite_bg.jpg").string())).size());

  // The bar under the view buttons lights the page's own view; the disabled pictures differ
  // between the sets too (G9 disables the other views).
  const struct {
    app::ControlId view;
    bool g9;
    const char* normal;
    const char* disabled;
  } pages[] = {{k::kViewSingle, false, "key_normal.jpg", "key_normal.jpg"},
               {k::kViewMacro, false, "macro_normal.jpg", "macro_disable.jpg"},
               {k::kViewMedia, false, "media_normal.jpg", "media_normal.jpg"},
               {k::kViewFunction, false, "function_normal.jpg", "function_normal.jpg"},
               {k::kViewMacro, true, "macro2_normal.jpg", "macro2_disable.jpg"}};
  const auto cut = [&](const char* picture, const controls::CPngButton& b) {
    const QImage full(QString::fromStdString((skin / picture).string()));
    return full.copy(QRect(b.ImageOrigin() - QPoint(1, 1), b.size())).convertToFormat(QImage::Format_RGB32);
  };
  const auto shown = [](const controls::CPngButton& b, controls::CPngButton::Look look) {
    return b.Picture(look).toImage().convertToFormat(QImage::Format_RGB32);
  };
  for (const auto& page : pages) {
    if (page.g9) {
      dialog.Prepare({256 + 8, 1143, true});
      dialog.show();
    } else {
      Open();
      Click(page.view);
    }
    auto* bar = dialog.view().As<controls::CPngButton>(ui::KeyEditorDialog::kPageBar);
    auto* single = dialog.view().As<controls::CPngButton>(k::kViewSingle);
    ASSERT_TRUE(bar != nullptr && single != nullptr);
    EXPECT_EQ(shown(*bar, controls::CPngButton::Look::normal), cut(page.normal, *bar)) << page.normal;
    EXPECT_EQ(shown(*single, controls::CPngButton::Look::disabled), cut(page.disabled, *single))
        << page.disabled;
    Click(k::kCancel);
  }
}

}  // namespace
}  // namespace keysmith::test
