/*
 * Feeds commands, timer ticks, hover and paint events straight into the window object and reads
 * the outcome from the fixture's view, host and list of sent frames. A test that needs a keyboard
 * first sets what it offers and holds, then calls Connect, so that the connection finds it. The
 * calls are made directly and their effects are checked once they return, without waiting.
 */
#include <gtest/gtest.h>

#include "app/window_fixture.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;

class MainWindowTest : public WindowTest {};

TEST_F(MainWindowTest, KeyClicksOpenTheEditorOnlyWhileThePanelIsOff) {
  Offer({1});
  Connect(0);
  // Stays empty if no request arrives, so the comparison with true below also proves that the
  // callback ran. Each request overwrites it, and the value checked belongs to the last one,
  // control 1058.
  std::optional<bool> pressedWhileOpen;
  view.onKeyEditor = [&](const app::KeyEditorRequest& r) { pressedWhileOpen = view.Pressed(r.control); };
  window.OnCommand(app::kFnButton);  // panel off: Fn does nothing
  window.OnCommand(1002);            // G3
  // Not a click on a key, yet it gives the second request: slot 264 on control 1143 with isG9 set.
  window.OnCommand(app::cmd::kMacroEditor);
  window.OnCommand(1058);            // A
  window.OnCommand(1016);            // D1: no key record, nothing opens
  ASSERT_EQ(view.editorRequests().size(), 3u);
  // The G keys in these tests follow 255 + n: G3 gives slot 258, G6 gives 261 and G9 gives 264.
  EXPECT_EQ(view.editorRequests()[0].slot, 258);
  EXPECT_EQ(view.editorRequests()[0].control, 1002);
  EXPECT_FALSE(view.editorRequests()[0].isG9);
  EXPECT_EQ(view.editorRequests()[1].slot, 264);
  EXPECT_EQ(view.editorRequests()[1].control, 1143);
  EXPECT_TRUE(view.editorRequests()[1].isG9);
  EXPECT_EQ(view.editorRequests()[2].slot, model::SlotOfKey(0x01E));
  EXPECT_EQ(pressedWhileOpen, true);
  // The key looks pressed just while its request is handled and is released by the time OnCommand
  // returns.
  EXPECT_EQ(view.Pressed(1058), false);
  EXPECT_FALSE(window.state().keyEditorOpen);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MainWindowTest, GKeysGoToTheEditorEvenWithThePanelOn) {
  Offer({20});
  SetParameters(0, 0, {20});
  files.WritePanelSwitch(true);
  Connect(0);
  window.OnCommand(1140);  // G6
  ASSERT_EQ(view.editorRequests().size(), 1u);
  EXPECT_EQ(view.editorRequests()[0].slot, 261);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MainWindowTest, ColourEditsAreCappedAt255) {
  struct Case {
    std::string_view text;
    std::optional<std::string> replacement;
  };
  // An empty replacement means the text stays as typed. 255 is the last value left alone and 256
  // the first one replaced; the long run of nines exceeds 64 bits and must be capped too, not
  // wrapped. Empty and non-numeric text is not corrected here.
  const Case cases[] = {{"300", "255"}, {"256", "255"}, {"255", std::nullopt},
                        {"", std::nullopt}, {"99999999999999999999999", "255"},
                        {"12a", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(window.OnColourEditChanged(app::cmd::kEditRed, c.text), c.replacement) << c.text;
  }
  EXPECT_EQ(window.OnColourEditChanged(1146, "300"), std::nullopt);
}

TEST_F(MainWindowTest, EnterAndEscapeAreSwallowedAndArrowsOnlyOnTheEffectList) {
  // Windows virtual-key codes: 0x0D is Enter, 0x1B Escape, 0x25 Left, 0x28 Down and 0x41 the
  // letter A. The slot list must keep its arrows.
  EXPECT_TRUE(app::MainWindow::SwallowKey(0x0D, 0));
  EXPECT_TRUE(app::MainWindow::SwallowKey(0x1B, 1058));
  EXPECT_TRUE(app::MainWindow::SwallowKey(0x28, ctl::kEffectList));
  EXPECT_TRUE(app::MainWindow::SwallowKey(0x25, ctl::kEffectList));
  EXPECT_FALSE(app::MainWindow::SwallowKey(0x28, ctl::kSlotList));
  EXPECT_FALSE(app::MainWindow::SwallowKey(0x41, ctl::kEffectList));
}

TEST_F(MainWindowTest, LanguageTextsGoToTheirControls) {
  texts.Set("LIGHT", "Color", "Colour");
  texts.Set("LIGHT", "JColor", "Base colour");
  texts.Set("TEXT", "PROFILE_CANCLE", "Cancel");
  texts.Set("TEXT", "MAIN_CLOSE_PROMPT", "Close");
  window.ApplyLanguage();
  for (int id : {1151, 1154, 1159}) EXPECT_EQ(view.Text(id), "Colour");
  EXPECT_EQ(view.Text(1161), "Base colour");
  EXPECT_EQ(view.Text(2), "Cancel");
  // RGB is none of the texts set above, and 1204 has no text at all, so it shows the lookup's
  // fallback.
  EXPECT_EQ(view.Text(1207), "RGB");
  EXPECT_EQ(view.Text(1204), "#Error");
  EXPECT_EQ(view.Tooltip(1124), "Close");
}

TEST_F(MainWindowTest, WindowCommands) {
  // The choice is fixed beforehand because OnCommand shows the menu and passes the chosen id to
  // the host within one call.
  view.menuChoice = app::cmd::kMenuWriteBackup;
  texts.Set("TEXT", "MENU_1", "Restore");
  window.OnCommand(app::cmd::kBackupMenu);
  EXPECT_TRUE(view.Logged("menu 32776=Restore 32777=#Error 32778=#Error 32779=#Error 32781=#Error"));
  EXPECT_TRUE(host.Called("backup 32777"));
  window.OnCommand(app::cmd::kOk);
  EXPECT_TRUE(host.Called("apply"));
  EXPECT_EQ(view.WindowVisible(), false);
  window.OnCommand(app::cmd::kLink);  // no address configured: nothing opens
  EXPECT_TRUE(view.opened().empty());
  window.OnCommand(app::cmd::kClose);
  EXPECT_EQ(host.calls.back(), "shutdown");
}

TEST_F(MainWindowTest, DelRedrawChecksAssignedGKeys) {
  // Indexes count from zero: 2 is G3 on control 1002, and 8 is G9 on control 1143.
  host.gKeys[2] = true;
  host.gKeys[8] = true;
  window.OnRedrawGKeys();
  EXPECT_EQ(view.Checked(1002), true);
  EXPECT_EQ(view.Checked(1143), true);
  EXPECT_EQ(view.Checked(1000), false);
}

TEST_F(MainWindowTest, FirstTwoNonClientPaintsHideTheWindow) {
  // The window counts these calls itself, so the three identical lines depend on their order.
  EXPECT_TRUE(window.OnNonClientPaint());
  EXPECT_TRUE(window.OnNonClientPaint());
  EXPECT_FALSE(window.OnNonClientPaint());
  EXPECT_EQ(view.WindowVisible(), false);
}

TEST_F(MainWindowTest, InitialisationReadsNothingFromTheKeyboard) {
  window.Initialise();
  // Nothing to preview while the window is hidden and the panel off: the timer rests.
  EXPECT_FALSE(view.TimerRunning(app::kTimerEffectPreview));
  EXPECT_EQ(view.Visible(ctl::kEffectList), false);
  EXPECT_EQ(view.Visible(app::cmd::kBusyIndicator), false);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MainWindowTest, DeviceLostClosesDialogs) {
  window.OnDeviceLost();
  EXPECT_TRUE(view.Logged("close-dialogs"));
  EXPECT_TRUE(view.Logged("focus 1146"));
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

// A line counts when it begins with "frame " and does not contain " off", so clearing a key's
// frame is not taken for painting one.
bool AnyFrameSet(const RecordingView& view) {
  return std::any_of(view.log().begin(), view.log().end(), [](const std::string& line) {
    return line.rfind("frame ", 0) == 0 && line.find(" off") == std::string::npos;
  });
}

TEST_F(MainWindowTest, PreviewTicksPaintFramesOnlyWhileThePanelIsOn) {
  Offer({4});
  SetParameters(0, 0, {4, 5, 0});
  Connect(0);
  window.OnTimer(app::kTimerEffectPreview);
  EXPECT_FALSE(AnyFrameSet(view));
  EXPECT_FALSE(view.TimerRunning(app::kTimerEffectPreview));  // it rests while the panel is off

  window.OnCommand(model::ctl::kLamp);
  // Drops what the lamp command logged, so a painted frame found below must come from the ticks.
  view.ClearLog();
  for (int tick = 0; tick < 3; ++tick) window.OnTimer(app::kTimerEffectPreview);
  EXPECT_TRUE(AnyFrameSet(view));
  for (const auto& frame : Sent()) EXPECT_NE(frame.substr(0, 1), "6");
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

TEST_F(MainWindowTest, FlipButtonsShowTheirArrowWhileTheMouseIsOver) {
  struct Case {
    int flip;
    app::ControlId button, arrow;
    std::string placement, picture;
  };
  const Case cases[] = {
      {0, 1130, 1132, "LEFT_ARROW", "BUTTONINFO2/DOWN_ARROW_LEFT1"},
      {1, 1130, 1132, "LEFT_ARROW", "BUTTONINFO2/UP_ARROW_LEFT1"},
      {1, 1131, 1133, "RIGHT_ARROW", "BUTTONINFO2/UP_ARROW_RIGHT1"},
  };
  for (const Case& c : cases) {
    // Set before the hover, which picks the picture from it: 0 gives the DOWN arrow and 1 the UP
    // arrow, in the same placement.
    host.flip = c.flip;
    window.OnHover(c.button, true);
    EXPECT_EQ(view.Placement(c.arrow), c.placement);
    EXPECT_EQ(view.Picture(c.arrow), c.picture);
    EXPECT_EQ(view.Visible(c.arrow), true);
    window.OnHover(c.button, false);
    EXPECT_EQ(view.Visible(c.arrow), false);
  }
}

}  // namespace
}  // namespace keysmith::test
