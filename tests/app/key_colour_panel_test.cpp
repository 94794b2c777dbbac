/*
 * Drives the main window through its command, list and picker handlers and compares the outcome in
 * the frames the emulated keyboard received, the colour file, the view and the window's state.
 * Tests write the files first, because connecting or a profile change loads them. Sent() hands
 * over the frames since its previous call, so a bare call discards them. Colour frames read as
 * 17@offset:bytes between the brackets 1 and 2, with the offset profile * 512 + entry * 3: entry
 * 64 of profile 1 gives 512 + 192 = 704.
 */
#include <gtest/gtest.h>

#include "app/window_fixture.h"
#include "model/key_button_table.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;

constexpr int kKeyA = 1058;  // lighting position 64
constexpr int kKeyEsc = 1022;  // lighting position 0
constexpr model::Colour kGreen = model::MakeColour(0, 255, 0);
constexpr model::Colour kBlue = model::MakeColour(0, 0, 255);

class KeyColourPanelTest : public WindowTest {
 protected:
  // The user-colour effect selected with the lighting panel on, on `profile`.
  void StartUserColours(int profile) {
    // Effect 20 is the third one offered, so list index 2 selects it and index 1 selects effect
    // 12.
    Offer({1, 12, 20});
    SetParameters(profile, 0, {20});
    files.WritePanelSwitch(true);
    Connect(profile);
  }
};

// Only the start of a frame, such as 17@54: for offset 54, to check where a chunk goes without its
// colours.
std::string Chunk(int offset) { return "17@" + std::to_string(offset) + ":"; }

TEST_F(KeyColourPanelTest, PaintingWithTheBaseColourWritesOneKeyAndMarksIt) {
  // Tool 1 paints with the first colour, the base colour, and marks the key; tool 0 paints with
  // the second and leaves the key unmarked.
  files.WriteSlotColours(1, 0, storage::SlotColours{1, kGreen, kBlue});
  StartUserColours(1);
  window.OnCommand(kKeyA);
  EXPECT_EQ(Sent(), (Frames{"1", "17@704:00FF00", "2"}));
  EXPECT_NE(ColourFileText(1).find("\n64=0,255,0,1\n"), std::string::npos) << ColourFileText(1);
  EXPECT_EQ(files.ReadKeyColour(1, 0, 64), (storage::KeyColour{kGreen, true}));
  // The outer optional tells whether the view has a frame entry for the control; the inner one
  // holds the colour and is empty once the frame is cleared.
  EXPECT_EQ(view.Frame(kKeyA), std::optional<std::optional<model::Colour>>(kGreen));
  EXPECT_TRUE(window.state().marks.Get(kKeyA, 1));
  EXPECT_EQ(window.state().image.At(1, 64), kGreen);
  std::uint8_t onKeyboard[3];
  keyboard.WithFirmware([&](emu::Firmware& f) {
    std::copy_n(f.keyColours().begin() + 704, 3, onKeyboard);
  });
  EXPECT_EQ(onKeyboard[1], 0xFF);
}

TEST_F(KeyColourPanelTest, PaintingWithTheColourToolUnmarksAndFnUsesEntry110) {
  files.WriteSlotColours(0, 0, storage::SlotColours{0, kGreen, kBlue});
  StartUserColours(0);
  window.OnCommand(app::kFnButton);
  EXPECT_EQ(Sent(), (Frames{"1", "17@330:0000FF", "2"}));
  EXPECT_EQ(files.ReadKeyColour(0, 0, 110), (storage::KeyColour{kBlue, false}));
  EXPECT_FALSE(window.state().marks.Get(app::kFnButton, 0));
}

TEST_F(KeyColourPanelTest, ClicksPaintNothingOutsideTheUserColourEffectOrWithAnUnknownTool) {
  files.WriteSlotColours(0, 0, storage::SlotColours{1, kGreen, kBlue});
  StartUserColours(0);
  window.OnListSelection(ctl::kEffectList, 1);  // effect 12
  // Discards the effect change, so that the check below sees only what the click sends.
  Sent();
  const std::string before = ColourFileText(0);
  window.OnCommand(kKeyA);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ColourFileText(0), before);
  EXPECT_TRUE(view.editorRequests().empty());

  window.OnListSelection(ctl::kEffectList, 2);  // effect 20 again
  Sent();
  // The effect allows painting again, so only the tool value, neither 0 nor 1, can stop it here.
  window.state().slot.tool = 2;
  window.OnCommand(kKeyA);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyColourPanelTest, SameBaseColourWritesNothing) {
  files.WriteSlotColours(0, 0, storage::SlotColours{1, kGreen, kBlue});
  StartUserColours(0);
  const std::string before = ColourFileText(0);
  window.OnColourPicked(ctl::kBaseColourPicker, kGreen);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ColourFileText(0), before);
}

TEST_F(KeyColourPanelTest, NewBaseColourRecoloursMarkedKeysAndUploadsEightChunks) {
  // Every key unmarked except Esc, which is marked.
  for (const auto& row : model::kKeyButtonTable) {
    files.WriteKeyColour(0, 0, row.lightingPosition, kBlue, 0);
  }
  files.WriteKeyColour(0, 0, 110, kBlue, 0);
  // Has to follow the loop: written earlier, it would be overwritten by the table row with
  // position 0.
  files.WriteKeyColour(0, 0, 0, kGreen, 1);
  files.WriteSlotColours(0, 0, storage::SlotColours{0, kGreen, kBlue});
  StartUserColours(0);
  window.OnColourPicked(ctl::kBaseColourPicker, model::kWhite);
  Frames expected = {"1"};
  // Eight frames of 54 bytes carry 18 entries each, 144 in all, at offsets 0, 54 and so on up to
  // 378.
  for (int k = 0; k < 8; ++k) expected.push_back(Chunk(k * 54));
  expected.push_back("2");
  Frames sent = Sent();
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].substr(0, expected[i].size()), expected[i]);
  }
  // The prefix 17@0: is five characters long, so the six digits after it are entry 0.
  EXPECT_EQ(sent[1].substr(5, 6), "FFFFFF");  // Esc, entry 0, took the new base colour
  EXPECT_EQ(files.ReadSlotColours(0, 0).baseColour, model::kWhite);
  EXPECT_EQ(files.ReadKeyColour(0, 0, 0), (storage::KeyColour{model::kWhite, true}));
  EXPECT_EQ(files.ReadKeyColour(0, 0, 64), (storage::KeyColour{kBlue, false}));
  EXPECT_EQ(view.Frame(kKeyEsc), std::optional<std::optional<model::Colour>>(model::kWhite));
  EXPECT_EQ(view.Frame(kKeyA), std::optional<std::optional<model::Colour>>(kBlue));
}

TEST_F(KeyColourPanelTest, ProfileChangeLoadsTheSlotUploadsAndRecomputesMarks) {
  files.WriteCurrentSlot(2, 3);
  files.WriteSlotColours(2, 3, storage::SlotColours{0, kGreen, kBlue});
  // Green equals the slot's base colour, yet the mark is stored as 0, so a mark merely read from
  // the file would fail the check below.
  files.WriteKeyColour(2, 3, 64, kGreen, 0);
  files.WriteSlotName(2, 3, "Night");
  Offer({20});
  SetKeyboardProfile(2);
  window.OnProfileChanged();
  const Frames sent = Sent();
  // Slot loaded and uploaded to profile 2 before the parameters are read.
  ASSERT_GE(sent.size(), 10u);
  EXPECT_EQ(sent[0], "3");  // active profile
  EXPECT_EQ(sent[1], "3");  // device state
  EXPECT_EQ(sent[2], "1");
  EXPECT_EQ(sent[3].substr(0, 9), "17@1024:F");
  EXPECT_EQ(view.ListItems(ctl::kSlotList)[3], "Night");
  EXPECT_EQ(view.ListSelection(ctl::kSlotList), 3);
  // Key A holds the base colour although the file says unmarked: the marks are recomputed.
  EXPECT_TRUE(window.state().marks.Get(kKeyA, 2));
  EXPECT_FALSE(window.state().marks.Get(kKeyEsc, 2));
}

TEST_F(KeyColourPanelTest, SlotListSelectionAndRename) {
  files.WriteSlotColours(0, 4, storage::SlotColours{1, kBlue, kGreen});
  files.WriteKeyColour(0, 4, 64, kGreen, 0);
  StartUserColours(0);
  window.OnListSelection(ctl::kSlotList, 4);
  EXPECT_EQ(files.ReadCurrentSlot(0), 4);
  EXPECT_EQ(Sent().size(), 10u);  // bracket and eight chunks
  EXPECT_EQ(view.Picture(ctl::kTool1), "user2down.bmp");
  EXPECT_EQ(view.PickerColour(ctl::kBaseColourPicker), kBlue);
  EXPECT_EQ(view.Frame(kKeyA), std::optional<std::optional<model::Colour>>(kGreen));
  // Nothing was written for Esc in this slot, so it shows the default red.
  EXPECT_EQ(view.Frame(kKeyEsc), std::optional<std::optional<model::Colour>>(model::kRed));

  window.OnSlotListEdited("Night");
  EXPECT_EQ(view.ListItems(ctl::kSlotList)[4], "Night");
  EXPECT_EQ(files.ReadSlotName(0, 4), "Night");

  window.OnCommand(ctl::kTool0);
  EXPECT_EQ(view.Picture(ctl::kTool0), "user1down.bmp");
  // The tool choice is saved with slot 4, selected above, and not just kept in the window.
  EXPECT_EQ(files.ReadSlotColours(0, 4).tool, 0);
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

class UserColourEffectTest : public WindowTest {};

TEST_F(UserColourEffectTest, SelectingTheEffectOrSwitchingThePanelOnRepaintsTheKeys) {
  Offer({1, 20});
  SetParameters(0, 0, {1});
  files.WriteKeyColour(0, 0, 64, model::MakeColour(0, 255, 0), 0);
  files.WriteKeyColour(0, 0, 110, model::MakeColour(0, 0, 255), 0);
  files.WritePanelSwitch(true);
  Connect(0);
  window.OnListSelection(model::ctl::kEffectList, 1);
  // Only the effect byte is sent, 0x14 being 20; repainting the view needs no colour upload.
  EXPECT_EQ(Sent(), (Frames{"1", "6@0:14", "2"}));
  EXPECT_EQ(view.Frame(1058), std::optional<std::optional<model::Colour>>(model::MakeColour(0, 255, 0)));
  EXPECT_EQ(view.Frame(app::kFnButton),
            std::optional<std::optional<model::Colour>>(model::MakeColour(0, 0, 255)));
  EXPECT_EQ(view.Frame(1022), std::optional<std::optional<model::Colour>>(model::kRed));
  // Colour{0} is a value, so this control has a black frame, unlike a cleared one, whose inner
  // optional is empty.
  EXPECT_EQ(view.Frame(1000), std::optional<std::optional<model::Colour>>(model::Colour{0}));
  EXPECT_EQ(view.Visible(model::ctl::kSlotList), true);

  window.OnCommand(model::ctl::kLamp);  // off: frames cleared
  EXPECT_FALSE(view.Frame(1058)->has_value());
  window.OnCommand(model::ctl::kLamp);  // on again with effect 20: repainted
  EXPECT_EQ(view.Frame(1058), std::optional<std::optional<model::Colour>>(model::MakeColour(0, 255, 0)));
}

TEST_F(UserColourEffectTest, RestoringLightingDefaultsResetsTheColourFileAndUploadsItBeforeTheBlock) {
  Offer({1, 20});
  SetParameters(2, 0, {20});
  files.WritePanelSwitch(true);
  files.WriteCurrentSlot(2, 4);
  files.WriteKeyColour(2, 4, 64, model::MakeColour(0, 255, 0), 0);
  Connect(2);
  // The answer has to be waiting before the command, which asks for confirmation while it runs.
  view.ScriptAnswer("MAIN_PROMPT_DEFAULT", app::MessageAnswer::yes);
  window.OnCommand(app::kRestoreDefaultsButton);
  const Frames sent = Sent();
  // Effect 1 selected, then the template's slot 0 uploaded (8 chunks), then the default block.
  ASSERT_EQ(sent.size(), 4u + 10u + 3u);
  EXPECT_EQ(sent[1], "6@84:01");
  EXPECT_EQ(sent[5].substr(0, 8), "17@1024:");
  EXPECT_EQ(sent[15].substr(0, 16), "6@84:01040200FFF");
  EXPECT_EQ(ColourFileText(2), std::string(kTemplate));
  EXPECT_EQ(view.ListItems(model::ctl::kSlotList)[1], "Template");
  EXPECT_EQ(view.ListSelection(model::ctl::kSlotList), 0);
}

}  // namespace
}  // namespace keysmith::test
