/*
 * Drives the lighting panel through the window's input handlers and compares three results: the
 * frames the keyboard received, the panel state and what the view shows. A test first sets the
 * offered effects and the parameter bytes, then connects on a profile, acts and calls Sent, which
 * returns only the frames since the last look. Each profile has a block of 42 parameter bytes, so
 * a frame such as "6@43:05" writes 05 to byte 1 of profile 1, between the frames "1" and "2" that
 * bracket a transfer. Several tests rely on the order of these frames, not only on their presence.
 */
#include <gtest/gtest.h>

#include "app/window_fixture.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;

class LightingPanelTest : public WindowTest {};

// Id 0 is an empty slot and takes no list row, so effect 12 is third in the offer but at index 1
// in the list. Effect 20 has no text set and appears as "#Error" instead of being dropped.
TEST_F(LightingPanelTest, EffectListSkipsEmptySlotsAndSelectsTheCurrentEffect) {
  Offer({1, 0, 12, 20});
  SetParameters(0, 0, {12});
  texts.Set("MODE", "1", "Wave");
  texts.Set("MODE", "12", "Rain");
  Connect(0);
  EXPECT_EQ(view.ListItems(ctl::kEffectList), (std::vector<std::string>{"Wave", "Rain", "#Error"}));
  EXPECT_EQ(view.ListSelection(ctl::kEffectList), 1);
  EXPECT_EQ(window.state().modes.IdAt(1), 12);
}

TEST_F(LightingPanelTest, ReadingFillsTheStateFromTheCurrentProfilesBlockOnly) {
  Offer({1});
  SetParameters(0, 0, {1, 1, 1});
  // Profile 2 gets values unlike those of profile 0, so reading the wrong block would show. In
  // order the bytes are effect, brightness, speed, direction, colourful flag and the three colour
  // parts.
  SetParameters(2, 0, {4, 2, 3, 0xFF, 1, 0x10, 0x20, 0x30});
  // Byte 15 is the report rate and byte 17 the colour choice; both values are out of range on
  // purpose.
  SetParameters(2, 15, {7, 0, 9});
  Connect(2);
  const auto& s = window.state().lighting;
  EXPECT_EQ(s.effect, 4);
  EXPECT_EQ(s.brightness, 2);
  EXPECT_EQ(s.speed, 3);
  EXPECT_EQ(s.colour, model::MakeColour(0x10, 0x20, 0x30));
  // Report rate 7 shows as code 3, colour choice 9 as red.
  EXPECT_EQ(view.Checked(1170), true);
  EXPECT_EQ(view.Checked(1147), false);
  EXPECT_EQ(view.Picture(ctl::kChoiceRed), "hongok.bmp");
  EXPECT_EQ(view.Picture(ctl::kChoiceBlue), "lan.bmp");
  EXPECT_EQ(s.colourChoice, 0);
  EXPECT_EQ(view.Slider(ctl::kBrightnessSlider), 2);
  EXPECT_EQ(view.Picture(ctl::kBrightnessSlider), "2.bmp");
  // The speed slider runs against the stored value: speed 3 sits at position 4 - 3 = 1. Its
  // pictures are numbered from 6, which gives "7.bmp".
  EXPECT_EQ(view.Slider(ctl::kSpeedSlider), 1);
  EXPECT_EQ(view.Picture(ctl::kSpeedSlider), "7.bmp");
  EXPECT_EQ(view.PickerColour(ctl::kMainColourPicker), s.colour);
  EXPECT_EQ(view.Picture(ctl::kMainColourful), "sjsdown.bmp");
}

// All three profile blocks are fetched, at 0, 42 and 84, in a single transfer, even though only
// the current profile fills the state.
TEST_F(LightingPanelTest, ReadingSendsOneDeviceStateReadAndThreeBracketedParameterReads) {
  Offer({1});
  SetKeyboardProfile(0);
  // Starts at a value that neither success (0) nor failure (-1) reports, so a callback that never
  // ran would be noticed.
  int result = 1;
  window.lighting().ReadLightingState(false, [&](int r) { result = r; });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Sent(), (Frames{"3", "1", "5@0", "5@42", "5@84", "2"}));
}

TEST_F(LightingPanelTest, AFailedDeviceStateReadLeavesTheStateAndEmptiesTheList) {
  Offer({1, 2});
  SetParameters(0, 0, {2, 5});
  Connect(0);
  keyboard.RefuseCommand(device::CommandCode::readDeviceState, 0xFE);
  // The keyboard now holds brightness 1, so the 5 expected below can only be the value kept from
  // before the failed read.
  SetParameters(0, 0, {1, 1});
  int result = 1;
  window.lighting().ReadLightingState(false, [&](int r) { result = r; });
  EXPECT_EQ(result, -1);
  window.lighting().RefreshLightingControls();
  EXPECT_TRUE(view.ListItems(ctl::kEffectList).empty());
  EXPECT_EQ(window.state().lighting.brightness, 5);
  EXPECT_EQ(Sent(), Frames{"3"});
}

TEST_F(LightingPanelTest, SlidersWriteOnlyWhenTheLevelChanges) {
  Offer({1});
  SetParameters(1, 0, {1, 3, 2});
  Connect(1);
  window.OnSliderMoved(ctl::kSpeedSlider, 2);  // speed 2 is position 2
  EXPECT_TRUE(Sent().empty());
  window.OnSliderMoved(ctl::kBrightnessSlider, 5);
  EXPECT_EQ(Sent(), (Frames{"1", "6@43:05", "2"}));
  EXPECT_EQ(view.Picture(ctl::kBrightnessSlider), "5.bmp");
  EXPECT_EQ(Parameter(1, 1), 5);
  // Position 4 is the fast end of the inverted scale and stores speed 0.
  window.OnSliderMoved(ctl::kSpeedSlider, 4);
  EXPECT_EQ(Sent(), (Frames{"1", "6@44:00", "2"}));
  EXPECT_EQ(view.Picture(ctl::kSpeedSlider), "10.bmp");
  window.OnSliderMoved(ctl::kBrightnessSlider, 9);  // outside the slider's range
  EXPECT_TRUE(Sent().empty());
}

// A picked colour ends the colourful mode, so the flag at 84 + 4 = 88 is cleared together with the
// colour at 89. Both pickers and both colourful buttons follow, whichever picker was used.
TEST_F(LightingPanelTest, PickingAColourWritesTheFlagAndTheColourInOneTransfer) {
  Offer({1});
  SetParameters(2, 0, {1, 4, 2, 0, 1});
  Connect(2);
  window.OnColourPicked(ctl::kMainColourPicker, model::MakeColour(255, 0, 0));
  EXPECT_EQ(Sent(), (Frames{"1", "6@88:00", "6@89:FF0000", "2"}));
  EXPECT_EQ(view.PickerColour(ctl::kSecondColourPicker), model::kRed);
  EXPECT_EQ(view.Picture(ctl::kMainColourful), "sjsup.bmp");
  EXPECT_EQ(view.Picture(ctl::kSecondColourful), "sjsup.bmp");
  EXPECT_FALSE(window.state().lighting.colourful);
}

// The list index leads to an effect id, and that id decides both the bytes written and the option
// groups shown. Effect 1 also writes the colourful flag, while effects 10 and 12 write only their
// id, 0A and 0C.
TEST_F(LightingPanelTest, SelectingAnEffectWritesWhatTheCatalogueSays) {
  Offer({10, 1, 19, 12});
  SetParameters(0, 0, {10, 4, 2, 0, 1});
  texts.Set("MODE", "19", "Mystery");
  Connect(0);
  // With the panel off the option controls stay hidden, so the visibility checks below need it on.
  window.state().lighting.panelOn = true;
  struct Case {
    int listIndex;
    Frames frames;
    unsigned groups;
  };
  const Case cases[] = {
      {0, {"1", "6@0:0A", "2"}, model::kGroupSpeed | model::kGroupMainColour},
      {1, {"1", "6@0:01", "6@4:01", "2"},
       model::kGroupSpeed | model::kGroupDirection | model::kGroupMainColour},
      {2, {}, 0},  // offered but unknown: listed, writes nothing
      {3, {"1", "6@0:0C", "2"}, model::kGroupSpeed | model::kGroupDirection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listIndex);
    window.OnListSelection(ctl::kEffectList, c.listIndex);
    EXPECT_EQ(Sent(), c.frames);
    // The effect list stays visible for each case, but brightness appears only when the effect has
    // other options. The unknown effect 19 therefore leaves just the list.
    const unsigned shown = c.groups | model::kGroupEffectList |
                           (c.groups != 0 ? model::kGroupBrightness : 0u);
    for (model::OptionGroup g : model::kOptionGroups) {
      for (int id : model::ControlsOfGroup(g)) EXPECT_EQ(view.Visible(id), (shown & g) != 0) << id;
    }
  }
  EXPECT_EQ(view.Placement(ctl::kDirectionLabel), "CONTROL_BLFXStatic3");
  EXPECT_EQ(view.Picture(ctl::kDirectionLeft), "upup.bmp");
  EXPECT_EQ(view.Picture(ctl::kDirectionRight), "downdown.bmp");
  // The outer optional is filled and the inner one empty: a frame was set for this button, but
  // without a colour.
  EXPECT_EQ(view.Frame(1058), std::optional<std::optional<app::Colour>>(std::in_place));
}

// Every action writes one byte of profile 1's block: direction at 42 + 3, colourful flag at 42 + 4
// and colour choice at 42 + 17. Pressing the second colourful button must also change the main
// one, since they share a flag.
TEST_F(LightingPanelTest, DirectionColourfulAndColourChoiceWriteTheirField) {
  Offer({18, 17});
  SetParameters(1, 0, {18, 4, 2, 0x00, 0});
  Connect(1);
  window.OnCommand(ctl::kDirectionLeft);
  EXPECT_EQ(Sent(), (Frames{"1", "6@45:FF", "2"}));
  EXPECT_EQ(view.Picture(ctl::kDirectionLeft), "kuosandown.bmp");
  EXPECT_EQ(view.Picture(ctl::kDirectionRight), "julong.bmp");
  window.OnCommand(ctl::kSecondColourful);
  EXPECT_EQ(Sent(), (Frames{"1", "6@46:01", "2"}));
  EXPECT_EQ(view.Picture(ctl::kMainColourful), "sjsdown.bmp");
  window.OnCommand(ctl::kChoiceGreen);
  EXPECT_EQ(Sent(), (Frames{"1", "6@59:02", "2"}));
  EXPECT_EQ(view.Picture(ctl::kChoiceGreen), "lvok.bmp");
  EXPECT_EQ(view.Picture(ctl::kChoiceRed), "hong.bmp");
}

// Unlike the sliders, a report rate button writes even when its rate is already chosen, so two
// clicks give two full transfers.
TEST_F(LightingPanelTest, ReportRateButtonsWriteTheCodeEveryTime) {
  Offer({1});
  Connect(1);
  window.OnCommand(1169);
  window.OnCommand(1169);
  EXPECT_EQ(Sent(), (Frames{"1", "6@57:02", "2", "1", "6@57:02", "2"}));
  EXPECT_EQ(view.Checked(1169), true);
  EXPECT_EQ(view.Checked(1147), false);
}

TEST_F(LightingPanelTest, LampSwitchesThePanelAndRemembersIt) {
  Offer({1, 2});
  SetParameters(0, 0, {2});
  Connect(0);
  EXPECT_EQ(view.Visible(ctl::kEffectList), false);
  window.OnCommand(ctl::kLamp);
  EXPECT_TRUE(window.state().lighting.panelOn);
  EXPECT_EQ(files.ReadPanelSwitch(), 1);
  EXPECT_EQ(view.Picture(ctl::kLamp), "dengdown.bmp");
  EXPECT_EQ(view.Visible(ctl::kEffectList), true);
  EXPECT_EQ(view.Visible(ctl::kSpeedSlider), true);
  EXPECT_EQ(view.Visible(ctl::kDirectionLeft), true);
  // Switching the panel on only shows controls; it must not write lighting parameters.
  for (const auto& frame : Sent()) EXPECT_NE(frame.substr(0, 1), "6");

  window.OnCommand(ctl::kLamp);
  EXPECT_FALSE(window.state().lighting.panelOn);
  EXPECT_EQ(files.ReadPanelSwitch(), 0);
  EXPECT_EQ(view.Picture(ctl::kLamp), "dengup.bmp");
  EXPECT_EQ(view.Visible(ctl::kEffectList), false);
  EXPECT_EQ(view.Visible(ctl::kBrightnessSlider), false);
  EXPECT_TRUE(host.Called("redraw"));
}

TEST_F(LightingPanelTest, PanelStaysOffWhileTheKeyEditorIsOpen) {
  Offer({1});
  Connect(0);
  // Presses the lamp from inside the open key editor, the moment at which switching the panel on
  // has to be refused with a message.
  view.onKeyEditor = [&](const app::KeyEditorRequest&) { window.OnCommand(ctl::kLamp); };
  window.OnCommand(1058);  // panel off: the key editor opens
  ASSERT_EQ(view.editorRequests().size(), 1u);
  EXPECT_FALSE(window.state().lighting.panelOn);
  EXPECT_EQ(files.ReadPanelSwitch(), 0);
  EXPECT_EQ(view.messagesShown(), std::vector<std::string>{"PROFILE_SEELCT_PROMPT2"});
  for (const auto& frame : Sent()) EXPECT_NE(frame.substr(0, 2), "4:");
}

TEST_F(LightingPanelTest, RestoringDefaultsWritesTheDefaultBlockAtTheCurrentProfile) {
  Offer({1, 5});
  SetParameters(1, 0, {5, 1, 4, 0xFF, 0, 1, 2, 3});
  files.WritePanelSwitch(true);
  Connect(1);
  view.ScriptAnswer("MAIN_PROMPT_DEFAULT", app::MessageAnswer::yes);
  window.OnCommand(app::kRestoreDefaultsButton);
  const Frames frames = Sent();
  // Eight set bytes followed by 27 zeros: effect 1, brightness 4, speed 2, direction 0, colourful
  // FF and white. The zeros reach byte 15, which is why report rate button 1147 ends up checked.
  const std::string defaults = "6@42:01040200FFFFFFFF" + std::string(27 * 2, '0');
  // Effect 1 is selected first in its own transfer, with the colourful flag still at the old 00;
  // the default block then overwrites both. In the other order the flag would not end as FF.
  EXPECT_EQ(frames, (Frames{"1", "6@42:01", "6@46:00", "2", "1", defaults, "2"}));
  EXPECT_EQ(view.Slider(ctl::kBrightnessSlider), 4);
  EXPECT_EQ(view.Picture(ctl::kSpeedSlider), "8.bmp");
  EXPECT_EQ(view.Picture(ctl::kDirectionRight), "rightdown.bmp");
  EXPECT_EQ(view.PickerColour(ctl::kMainColourPicker), model::kWhite);
  EXPECT_EQ(view.Picture(ctl::kMainColourful), "sjsdown.bmp");
  EXPECT_EQ(view.Checked(1147), true);
  EXPECT_EQ(Parameter(1, 0), 1);
  EXPECT_EQ(Parameter(1, 4), 0xFF);
  EXPECT_TRUE(host.Called("clear-assignments"));
  // Applying comes last, after the key assignments were cleared.
  EXPECT_EQ(host.calls.back(), "apply");
}

TEST_F(LightingPanelTest, RestoreDefaultsAnsweredNoDoesNothing) {
  Offer({1});
  files.WritePanelSwitch(true);
  Connect(0);
  // No answer was scripted, and the question then counts as answered no.
  window.OnCommand(app::kRestoreDefaultsButton);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace keysmith::test
