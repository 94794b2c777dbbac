// The real main window, driven by clicks and keys on widgets found by control id, against the
// emulated keyboard.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/window/main_window.h"
#include "app/base/main_window_port.h"
#include "controls/bitmap_slider.h"
#include "controls/png_button.h"
#include "controls/skin_color_btn.h"
#include "model/key_button_table.h"
#include "model/key_colours.h"
#include "model/lighting.h"
#include "ui/desktop_fixture.h"
#include "ui/key_editor_dialog.h"
#include "ui/update_dialog_window.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;
namespace field = model::field;

constexpr int kKeyA = 1058;
constexpr int kFn = 1174;

using MainWindowTest = DesktopTest;

void ChooseEffect(ui::MainDialog& dialog, int effect, app::Desktop& desktop) {
  auto* list = controls::FindControl<QComboBox>(dialog, ctl::kEffectList);
  ASSERT_NE(list, nullptr);
  const int index = desktop.window().state().modes.IndexOf(effect);
  ASSERT_GE(index, 0) << "effect " << effect << " not offered";
  list->setCurrentIndex(index);
  emit list->activated(index);
}

TEST_F(MainWindowTest, KeyClickWithPanelOffAsksTheKeyEditorAndFnDoesNothing) {
  QTest::mouseClick(Control(kKeyA), Qt::LeftButton);
  ASSERT_EQ(editorRequests.size(), 1u);
  EXPECT_EQ(editorRequests[0].slot, 0x1E);
  EXPECT_EQ(editorRequests[0].control, kKeyA);
  EXPECT_FALSE(editorRequests[0].isG9);

  Sent();
  QTest::mouseClick(Control(kFn), Qt::LeftButton);
  Settle();
  EXPECT_EQ(editorRequests.size(), 1u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(Control<controls::CPngButton>(kFn)->FrameOn());
}

TEST_F(MainWindowTest, KeyClickWithPanelOnPaintsTheKeyAndUploadsItsColour) {
  QTest::mouseClick(Control(ctl::kLamp), Qt::LeftButton);  // the lighting panel on
  Settle();  // the panel opens once the keyboard's active profile has been written
  ChooseEffect(dialog(), model::kUserColourEffect, desktop->desktop());
  Settle();
  QTest::mouseClick(Control(ctl::kTool0), Qt::LeftButton);  // paint with the slot's colour
  const QColor paint(0x12, 0x80, 0xF0);
  emit Control<controls::CSkinColorBtn>(ctl::kUserColourPicker)->colorChanged(paint);
  Sent();

  QTest::mouseClick(Control(kKeyA), Qt::LeftButton);
  Settle();
  auto* key = Control<controls::CPngButton>(kKeyA);
  EXPECT_TRUE(key->FrameOn());
  EXPECT_EQ(key->FrameColour(), paint);
  EXPECT_TRUE(editorRequests.empty());

  const int profile = desktop->desktop().window().state().currentProfile;
  int entry = -1;
  for (const auto& row : model::kKeyButtonTable) {
    if (row.controlId == kKeyA) entry = row.lightingPosition;
  }
  bool uploaded = false;
  for (const SentFrame& f : Sent()) {
    uploaded = uploaded || (f.command == 17 && f.offset == model::KeyColourOffset(profile, entry) &&
                            f.data == std::vector<std::uint8_t>{0x12, 0x80, 0xF0});
  }
  EXPECT_TRUE(uploaded) << "no colour upload of key A";
}

// Each lighting control writes its field of the current profile's block, in one bracket.
TEST_F(MainWindowTest, KeyFramesTheWindowDrawsLookLikeFramesTheKeysDraw) {
  std::vector<controls::CPngButton*> keys;
  for (auto* button : dialog().findChildren<controls::CPngButton*>()) {
    if (button->FrameDrawnByParent()) keys.push_back(button);
  }
  ASSERT_GT(keys.size(), 100u);
  const auto shown = [this] { return dialog().grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage plain = shown();
  // Every key framed (some twice, in another colour), then each key painting its own frame.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i]->SetFrame(QColor::fromHsv(static_cast<int>(i * 7 % 360), 255, 255), 100, true);
  }
  for (std::size_t i = 0; i < keys.size(); i += 3) keys[i]->SetFrame(Qt::white, 100, true);
  const QImage byWindow = shown();
  EXPECT_NE(byWindow, plain);
  for (auto* key : keys) key->SetFrameDrawnByParent(false);
  EXPECT_EQ(byWindow, shown());
  // Frames that go away give the keys' pictures back.
  for (auto* key : keys) {
    key->SetFrameDrawnByParent(true);
    key->SetFrame(Qt::black, 100, false);
  }
  EXPECT_EQ(shown(), plain);
}

// A key shows the skin's picture at the screen's own pixels: on a screen scaled by 2 (this test
// runs again with QT_SCALE_FACTOR=2) the twice-sized picture pixel for pixel, not the small one
// blown up into a blur.
TEST_F(MainWindowTest, KeysShowTheSkinPictureAtTheScreensPixels) {
  const int scale = qRound(dialog().devicePixelRatioF());
  ASSERT_EQ(scale, dialog().devicePixelRatioF()) << "run at a whole scale";
  const QImage shown = dialog().grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), dialog().size() * scale);
  const std::filesystem::path file = std::filesystem::path(KEYSMITH_BINARY_DIR) / "Skins" /
                                     (scale == 1 ? "main_normal.jpg" : "main_normal@2x.jpg");
  const QImage picture =
      QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), shown.size()) << file;
  for (int id : {kKeyA, kFn}) {
    auto* key = Control<controls::CPngButton>(id);
    // A button shows the picture from one pixel up and left of its image origin.
    const QPoint from = (key->ImageOrigin() - QPoint(1, 1)) * scale;
    const QRect place(key->pos() * scale, key->size() * scale);
    EXPECT_EQ(shown.copy(place), picture.copy(QRect(from, place.size()))) << "control " << id;
  }
}

TEST_F(MainWindowTest, LightingControlsPutTheirFieldsOnTheWire) {
  const int profile = desktop->desktop().window().state().currentProfile;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::size_t field;
    std::uint8_t value;
  };
  const std::vector<Case> cases = {
      {"effect 4", [&] { ChooseEffect(dialog(), 4, desktop->desktop()); }, field::kEffect, 4},
      {"brightness slider to 2",
       [&] {
         auto* slider = Control<controls::CBitmapSlider>(ctl::kBrightnessSlider);
         slider->setFocus();
         QTest::keyClick(slider, Qt::Key_Home);
         QTest::keyClick(slider, Qt::Key_Right);
         QTest::keyClick(slider, Qt::Key_Right);
       },
       field::kBrightness, 2},
      {"effect 1 (has a direction)", [&] { ChooseEffect(dialog(), 1, desktop->desktop()); },
       field::kEffect, 1},
      {"direction left", [&] { QTest::mouseClick(Control(ctl::kDirectionLeft), Qt::LeftButton); },
       field::kDirection, model::kDirectionLeft},
      {"direction right",
       [&] { QTest::mouseClick(Control(ctl::kDirectionRight), Qt::LeftButton); },
       field::kDirection, model::kDirectionRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sent();
    c.act();
    Settle();
    const auto frames = Sent();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.front().command, 1);  // BeginTransfer
    EXPECT_EQ(frames.back().command, 2);   // EndTransfer
    bool written = false;
    for (const SentFrame& f : frames) {
      written = written || (f.command == 6 && f.offset == model::ParameterOffset(profile, c.field) &&
                            !f.data.empty() && f.data[0] == c.value);
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(Parameter(profile, c.field), c.value);
  }
}

TEST_F(MainWindowTest, EnterAndEscapeKeepTheWindowOpen) {
  // (Enter on a focused button presses it: keyboard_and_texts_test.cpp.)
  for (QWidget* target : {static_cast<QWidget*>(&dialog()), Control(app::cmd::kEditRed)}) {
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
    }
  }
  QTest::keyClick(Control(kKeyA), Qt::Key_Escape);
  QTest::qWait(50);
  EXPECT_TRUE(dialog().isVisible());
  EXPECT_TRUE(editorRequests.empty());
}

TEST_F(MainWindowTest, ArrowsOnTheFocusedEffectListChangeNothing) {
  ChooseEffect(dialog(), 4, desktop->desktop());
  Settle();
  auto* list = Control<QComboBox>(ctl::kEffectList);
  const int before = list->currentIndex();
  list->setFocus();
  Sent();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down}) {
    QTest::keyClick(list, key);
  }
  Settle();
  EXPECT_EQ(list->currentIndex(), before);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MainWindowTest, ColourEditsShowAtMost255) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  for (const Case& c : {Case{"300", "255"}, Case{"256", "255"}, Case{"255", "255"},
                        Case{"12", "12"}, Case{"99999999999999999999", "255"}}) {
    for (int id : {1208, 1209, 1210}) {
      auto* edit = Control<QLineEdit>(id);
      edit->clear();
      QTest::keyClicks(edit, c.typed);
      EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed << " in " << id;
    }
  }
}

TEST_F(MainWindowTest, UnplugHidesTheWindowAndPluggingBackShowsTheConnectedIcon) {
  EXPECT_EQ(desktop->tray().icon(), app::kIconConnected);
  keyboard.Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !dialog().isVisible(); }));
  ASSERT_TRUE(WaitUntil([this] { return desktop->tray().icon() == app::kIconNoKeyboard; }));
  keyboard.Replug();
  ASSERT_TRUE(WaitUntil([this] { return desktop->tray().icon() == app::kIconConnected; }));
  Settle();
  desktop->desktop().OnTrayClick(app::TrayClick::leftDouble);
  ASSERT_TRUE(WaitUntil([this] { return dialog().isVisible(); }));
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

// The real key editor behind the window: a click on key A opens it beside the button (the
// fixture's recorder put aside), a click on the key-name field, B pressed in it and OK make A
// type B.
TEST_F(MainWindowTest, KeyAOpensTheKeyEditorAndItsOkStoresTheCapturedKey) {
  desktop->view().SetKeyEditorOpener(
      [this](const app::KeyEditorRequest& request) { desktop->OpenKeyEditor(request); });
  ui::KeyEditorDialog& editor = desktop->editors().keyEditor();
  bool shown = false;
  bool keyPressedLook = false;
  QTimer::singleShot(0, &editor, [&] {
    shown = editor.isVisible();
    keyPressedLook = Control<controls::CPngButton>(kKeyA)->CurrentLook() ==
                     controls::CPngButton::Look::pressed;
    QTest::mouseClick(editor.control(app::kectl::kKeyName), Qt::LeftButton);  // arms the capture
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 48 + 8, 0, 0);
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, 48 + 8, 0, 0);
    QApplication::sendEvent(&editor, &release);
    QTest::mouseClick(editor.control(app::kectl::kOk), Qt::LeftButton);
    if (editor.isVisible()) editor.done(0);  // never leave the test inside the modal loop
  });
  QTest::mouseClick(Control(kKeyA), Qt::LeftButton);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(keyPressedLook);
  EXPECT_FALSE(editor.isVisible());
  const int profile = desktop->desktop().core().host().GetActiveProfile();
  ASSERT_GE(profile, 0);
  std::lock_guard edit(state.configuration.EditLock());
  const model::KeyAssignment a =
      model::BlockOf(state.configuration.Editing().assignments, static_cast<std::size_t>(profile))[0x1E];
  EXPECT_EQ(a.type, model::AssignmentType::SingleKey);
  EXPECT_EQ(a.value, 0x030u);
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

// The command another start sends (32780) opens the update and backup dialog.
TEST_F(MainWindowTest, TheUpdateCommandOpensTheUpdateDialog) {
  ui::UpdateDialogWindow& update = desktop->editors().updateDialog();
  bool shown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &update, [&] {
    if (!update.isVisible()) return;
    shown = true;
    update.done(0);
  });
  watch.start(5);
  desktop->desktop().port().PostCommand(app::kCommandUpdateDialog);
  EXPECT_TRUE(WaitUntil([&] { return shown && !update.isVisible(); }));
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

// The window starts and stops its preview timer as the window logic says, and tells the logic
// when it is shown and hidden: an animating effect ticks only while the window is shown, a still
// one only until its frames are drawn.
TEST_F(DesktopTest, ThePreviewTimerRunsOnlyWhileSomethingVisibleCanChange) {
  const auto ticking = [this] { return desktop->timers().Running(app::kTimerEffectPreview); };
  EXPECT_FALSE(ticking());  // the panel is off
  QTest::mouseClick(Control(model::ctl::kLamp), Qt::LeftButton);
  Settle();
  ChooseEffect(dialog(), 4, desktop->desktop());
  EXPECT_TRUE(ticking());
  dialog().hide();
  EXPECT_FALSE(ticking());
  dialog().show();
  EXPECT_TRUE(ticking());

  ChooseEffect(dialog(), 6, desktop->desktop());
  const QColor green(0x20, 0x90, 0x40);
  emit Control<controls::CSkinColorBtn>(model::ctl::kMainColourPicker)->colorChanged(green);
  EXPECT_TRUE(ticking());
  ASSERT_TRUE(WaitUntil([&] { return !ticking(); }));
  auto* key = Control<controls::CPngButton>(1058);
  EXPECT_TRUE(key->FrameOn());
  EXPECT_EQ(key->FrameColour(), green);
}

}  // namespace
}  // namespace keysmith::test
