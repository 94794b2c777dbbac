/*
 * Checks how the main window selects an on-board profile, whether by button, by a followed switch,
 * by a timer or after a keyboard reset. A typical test offers a device, connects on one profile,
 * triggers a selection and then compares the keyboard's active profile, the window's state and the
 * view's controls. These can differ on purpose when a selection is refused. The frames sent and
 * the host's call log show the order of the steps, which matters because a switch must not
 * overtake pending edits or wait behind a lighting read.
 */
#include <gtest/gtest.h>

#include "app/window_fixture.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;

class ProfilePanelTest : public WindowTest {
 protected:
  // The selection's answer (the fake host runs its device jobs at once); -1: none came.
  int Select(int index) {
    // The callback writes into a local of this call, which works only because it runs before
    // SelectActiveProfile returns. The callback's value is 1 for an accepted selection and 0 for a
    // refused one.
    int selected = -1;
    window.profiles().SelectActiveProfile(index, [&](int s) { selected = s; });
    return selected;
  }
};

// A frame beginning with "4:" writes the device state; rfind with position 0 tests just the
// prefix.
bool HasDeviceStateWrite(const Frames& frames) {
  return std::any_of(frames.begin(), frames.end(),
                     [](const std::string& f) { return f.rfind("4:", 0) == 0; });
}

TEST_F(ProfilePanelTest, KeyboardFoundShowsItsActiveProfile) {
  Offer({1});
  SetParameters(1, 0, {1, 2});
  // The profile is changed on the keyboard first, so the window has to learn it by reading.
  // Buttons 1135 to 1137 stand for profiles 0 to 2, hence 1136 here.
  SetKeyboardProfile(1);
  window.OnProfileChanged();
  EXPECT_EQ(host.calls.front(), "load-working");
  EXPECT_EQ(window.state().currentProfile, 1);
  EXPECT_EQ(view.Checked(1136), true);
  EXPECT_EQ(view.Checked(1135), false);
  EXPECT_EQ(window.state().lighting.brightness, 2);
}

TEST_F(ProfilePanelTest, ButtonOfTheActiveProfileRereadsWithoutTalkingProfiles) {
  Offer({1});
  SetParameters(1, 0, {1, 3});
  Connect(1);
  // Changed after connecting, so brightness 5 can appear only if the click reads the parameters
  // again instead of keeping the 3 read earlier.
  SetParameters(1, 0, {1, 5});
  window.OnCommand(1136);
  const Frames sent = Sent();
  // No "4:" frame is among them: choosing the profile already active reads but does not write the
  // device state.
  EXPECT_EQ(sent, (Frames{"3", "1", "5@0", "5@42", "5@84", "2"}));
  EXPECT_EQ(window.state().lighting.brightness, 5);
  EXPECT_FALSE(host.Called("set-active 1"));
  EXPECT_EQ(view.Checked(1136), true);
}

TEST_F(ProfilePanelTest, AnotherProfileBecomesActiveAndSwitchesThePanelOff) {
  Offer({1});
  // The panel starts switched on, otherwise the switch-off expected after the profile change would
  // prove nothing.
  files.WritePanelSwitch(true);
  Connect(0);
  window.OnCommand(1137);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 2);
  EXPECT_EQ(window.state().currentProfile, 2);
  EXPECT_FALSE(window.state().lighting.panelOn);
  EXPECT_EQ(files.ReadPanelSwitch(), 0);
  EXPECT_EQ(view.Checked(1137), true);
  EXPECT_EQ(view.Checked(1135), false);
  EXPECT_TRUE(host.Called("manager 2"));
  EXPECT_TRUE(host.Called("caption"));
}

TEST_F(ProfilePanelTest, AFollowedSwitchWritesBeforeItReadsAndEndsAsAClickDoes) {
  Offer({1});
  files.WritePanelSwitch(true);
  SetParameters(2, 0, {1, 4});
  Connect(0);
  window.profiles().FollowProfile(2);
  const Frames sent = Sent();
  // The device state's own read-modify-write, and nothing of the lighting before it.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "3");
  EXPECT_EQ(sent[1].rfind("4:", 0), 0u) << "the switch waited behind a read";
  EXPECT_EQ(ActiveProfileOnKeyboard(), 2);
  EXPECT_EQ(window.state().currentProfile, 2);
  EXPECT_EQ(window.state().lighting.brightness, 4);
  EXPECT_FALSE(window.state().lighting.panelOn);
  EXPECT_EQ(view.Checked(1137), true);
  EXPECT_EQ(view.Checked(1135), false);
}

TEST_F(ProfilePanelTest, PendingChangesAnsweredNoAreDiscardedBeforeTheSwitch) {
  Offer({1});
  Connect(0);
  // No answer is scripted for the question, so the view falls back to no.
  host.pending = true;
  window.OnCommand(1137);
  EXPECT_EQ(view.messagesShown(), std::vector<std::string>{"PROFILE_SELECT_PROMPT"});
  EXPECT_FALSE(host.pending);
  const auto reload = std::find(host.calls.begin(), host.calls.end(), "reload");
  const auto set = std::find(host.calls.begin(), host.calls.end(), "set-active 2");
  ASSERT_NE(reload, host.calls.end());
  // The edits belong to the old profile, so they are dropped while that profile is still active.
  EXPECT_LT(reload, set);
  EXPECT_FALSE(host.Called("apply"));
  EXPECT_EQ(ActiveProfileOnKeyboard(), 2);
}

TEST_F(ProfilePanelTest, PendingChangesAnsweredYesAreAppliedToTheOldProfileFirst) {
  Offer({1});
  Connect(0);
  host.pending = true;
  view.ScriptAnswer("PROFILE_SELECT_PROMPT", app::MessageAnswer::yes);
  // Runs while the outer selection is still waiting for its answer, which makes the inner Select a
  // nested call.
  view.onMessage = [&](const std::string&) {
    // A second selection while the question is on screen is refused without a second question.
    EXPECT_EQ(Select(1), 0);
  };
  window.OnCommand(1136);
  // Fixed positions are compared: "apply" has to come first, or the edits would be written into
  // profile 1 instead of profile 0.
  EXPECT_EQ(host.calls[0], "apply");
  EXPECT_EQ(host.calls[1], "set-active 1");
  EXPECT_EQ(view.messagesShown().size(), 1u);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 1);
}

TEST_F(ProfilePanelTest, RefusedSelectionKeepsTheKeyboardsProfileButShowsTheNewOne) {
  Offer({1});
  Connect(0);
  // The click arrives from inside the key editor request, while command 1058 is still running. The
  // keyboard stays on 0 although the window's state moves to 1.
  view.onKeyEditor = [&](const app::KeyEditorRequest&) { window.OnCommand(1136); };
  window.OnCommand(1058);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 0);
  EXPECT_EQ(window.state().currentProfile, 1);
  EXPECT_EQ(view.messagesShown(), std::vector<std::string>{"PROFILE_SEELCT_PROMPT2"});
}

TEST_F(ProfilePanelTest, SelectionIndexThreeMeansProfileZeroAndNegativeLeavesTheKeyboard) {
  Offer({1});
  Connect(1);
  EXPECT_EQ(Select(3), 1);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 0);
  // Called for its side effect: it takes away the frames of the first selection, so the check
  // below sees those of Select(-1) alone.
  Sent();
  EXPECT_EQ(Select(-1), 1);
  EXPECT_FALSE(HasDeviceStateWrite(Sent()));
}

TEST_F(ProfilePanelTest, SettingsChangedTimerRereadsTheLighting) {
  Offer({1});
  Connect(0);
  view.StartTimer(app::kTimerRereadLighting, 0);
  // The new value is set after connecting and the timer is fired by hand; the handler must stop
  // the timer as well as show the value.
  SetParameters(0, 0, {1, 1});
  window.OnTimer(app::kTimerRereadLighting);
  EXPECT_FALSE(view.TimerRunning(app::kTimerRereadLighting));
  EXPECT_EQ(view.Slider(ctl::kBrightnessSlider), 1);
}

TEST_F(ProfilePanelTest, KeyboardResetResetsColourFilesAndEndsOnProfileZero) {
  Offer({1, 20});
  files.WritePanelSwitch(true);
  Connect(1);
  // Slot 5 and keyboard profile 2 are both away from zero, so the zeros expected below can come
  // only from the reset.
  files.WriteCurrentSlot(0, 5);
  SetKeyboardProfile(2);
  window.OnTimer(app::kTimerRereadProfile);
  for (int p = 0; p < 3; ++p) {
    // Only the leading part is compared, so a colour file may carry more text after the template.
    EXPECT_EQ(ColourFileText(p).substr(0, kTemplate.size()), kTemplate) << p;
    EXPECT_EQ(files.ReadSlotName(p, 1), "Template");
  }
  EXPECT_EQ(files.ReadCurrentSlot(0), 0);
  EXPECT_EQ(files.ReadPanelSwitch(), 0);
  // The handler of profile button 0 ends it: the window shows profile 0 and selects it.
  EXPECT_EQ(window.state().currentProfile, 0);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 0);
}

TEST_F(ProfilePanelTest, FlipSwapsFunctionKeysAndIsRemembered) {
  // Set before Initialise, which takes the flip state from the host. Command 1131 then toggles it
  // from 1 to 0 and the two groups of function keys trade places without a frame being sent.
  host.flip = 1;
  window.Initialise();
  for (int id = 1016; id <= 1021; ++id) EXPECT_EQ(view.Enabled(id), true) << id;
  for (int id = 1010; id <= 1013; ++id) EXPECT_EQ(view.Enabled(id), false) << id;
  EXPECT_EQ(view.Checked(model::kFlipIndicator), true);
  window.OnCommand(1131);
  EXPECT_EQ(host.flip, 0);
  EXPECT_EQ(view.Enabled(1010), true);
  EXPECT_EQ(view.Enabled(1021), false);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace keysmith::test
