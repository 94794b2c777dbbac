// Key edits that are pending when the program ends or when the keyboard does not take them, and
// lighting writes that the keyboard does not take: nothing is thrown away or shown as done
// without a word.
#include "app/desktop_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/link/kept_edits.h"
#include "model/key_button_table.h"
#include "model/lighting.h"
#include "model/profiles.h"

namespace keysmith::app {
namespace {

namespace field = model::field;

class PendingEditsTest : public DesktopTest {
 protected:
  PendingEditsTest() {
    for (const char* key : {"MAIN_EXIT_PENDING_PROMPT", "MAIN_APPLY_FAILED", "MAIN_PENDING_KEPT",
                            "MAIN_PENDING_KEPT_TRAY", "MAIN_LIGHTING_WRITE_FAILED"}) {
      texts.Set(model::kTextSection, key, key);  // the tray shows texts: the key stands for one
    }
  }

  // The per-user folders of MakeSetup.
  platform::UserPaths User() const { return platform::UserPaths{dir / "data", dir / "config"}; }

  std::vector<std::uint8_t> KeyTable(int profile) {
    std::vector<std::uint8_t> table;
    kb.WithFirmware([&](emu::Firmware& f) {
      const auto t = f.keyTable(profile);
      table.assign(t.begin(), t.end());
    });
    return table;
  }
  std::uint8_t Parameter(int profile, std::size_t at) {
    std::uint8_t v = 0;
    kb.WithFirmware([&](emu::Firmware& f) { v = f.parameters()[profile * 42 + at]; });
    return v;
  }
  // Times `key` was said, in a message box or from the tray.
  int Said(const std::string& key) const {
    return static_cast<int>(std::count(view.messagesShown().begin(), view.messagesShown().end(), key) +
                            std::count(tray.messages.begin(), tray.messages.end(), key));
  }
  // The edit of MakePendingChange (key A disabled in profile 0) is the editing copy's.
  bool EditingCopyHoldsTheEdit() {
    std::lock_guard edit(state.configuration.EditLock());
    return model::BlockOf(state.configuration.Editing().assignments, 0)[model::SlotOfKey(0x01E)]
               .type == model::AssignmentType::NoFunction;
  }
};

// Close and the tray's Exit, with key edits pending, ask: Yes applies them and ends, No throws
// them away and ends, Cancel stays.
struct ExitCase {
  const char* what;
  bool fromTray;
  MessageAnswer answer;
};

class ExitQuestionTest : public PendingEditsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitQuestionTest, AsksWhereThePendingEditsGo) {
  const ExitCase& c = GetParam();
  StartDesktop();
  const auto before = KeyTable(0);
  MakePendingChange();
  view.ScriptAnswer("MAIN_EXIT_PENDING_PROMPT", c.answer);
  if (c.fromTray) {
    desktop->OnTrayCommand(kTrayExit);
  } else {
    desktop->OnCommand(cmd::kClose);
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Said("MAIN_EXIT_PENDING_PROMPT"), 1);
  switch (c.answer) {
    case MessageAnswer::yes:
      EXPECT_EQ(quits, 1);
      EXPECT_NE(KeyTable(0), before);
      EXPECT_FALSE(HasKeptEdits(User()));
      break;
    case MessageAnswer::no:
      EXPECT_EQ(quits, 1);
      EXPECT_EQ(KeyTable(0), before);
      EXPECT_FALSE(HasKeptEdits(User()));
      break;
    default:
      EXPECT_EQ(quits, 0);
      EXPECT_FALSE(desktop->shutDown());
      EXPECT_TRUE(state.pendingChanges);
      EXPECT_EQ(view.WindowVisible(), true);
      EXPECT_EQ(KeyTable(0), before);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitQuestionTest,
    ::testing::Values(ExitCase{"CloseApply", false, MessageAnswer::yes},
                      ExitCase{"CloseDiscard", false, MessageAnswer::no},
                      ExitCase{"CloseStay", false, MessageAnswer::cancel},
                      ExitCase{"ExitApply", true, MessageAnswer::yes},
                      ExitCase{"ExitDiscard", true, MessageAnswer::no},
                      ExitCase{"ExitStay", true, MessageAnswer::cancel}),
    [](const ::testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.what); });

// A KILL (keysmith --kill) asks nothing and keeps the edits pending, as keysmithctl --no-apply
// does; the next start loads them instead of the keyboard's configuration and offers them.
TEST_F(PendingEditsTest, AKillKeepsThePendingEditsAndTheNextStartOffersThem) {
  StartDesktop();
  const auto before = KeyTable(0);
  MakePendingChange();
  desktop->port().SendKill();  // on the UI thread it runs at once
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(Said("MAIN_EXIT_PENDING_PROMPT"), 0);
  EXPECT_EQ(KeyTable(0), before);
  EXPECT_TRUE(HasKeptEdits(User()));

  // The next start: a new process knows nothing of the keyboard yet.
  desktop.reset();
  state.reportedConnection = 0;
  state.activeProfile = kProfileUnknown;
  state.autoOpen = false;
  view.ScriptAnswer("MAIN_PENDING_KEPT", MessageAnswer::yes);
  StartDesktop();
  ASSERT_TRUE(ui.RunUntil([&] { return Said("MAIN_PENDING_KEPT") == 1; }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(EditingCopyHoldsTheEdit());
  EXPECT_NE(KeyTable(0), before);  // applied
  EXPECT_FALSE(state.pendingChanges);
  EXPECT_FALSE(HasKeptEdits(User()));
}

// The keyboard gone in the middle of an apply: the failure is said once, the edits stay pending
// and kept, and when the keyboard is back they are the editing copy again and offered.
TEST_F(PendingEditsTest, AnApplyThatDoesNotLandIsSaidAndItsEditsComeBackWithTheKeyboard) {
  StartDesktop();
  const auto before = KeyTable(0);
  MakePendingChange();
  kb.UnplugAtFrame(kb.framesReceived() + 4);
  desktop->OnCommand(cmd::kApply);
  ASSERT_TRUE(ui.RunUntil([&] { return tray.shown == kIconNoKeyboard; }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(ui.RunUntil([&] { return Said("MAIN_APPLY_FAILED") == 1; }));
  EXPECT_TRUE(state.pendingChanges);
  EXPECT_TRUE(HasKeptEdits(User()));

  kb.UnplugAtFrame(0);
  kb.Replug();
  ASSERT_TRUE(ui.RunUntil([&] { return tray.shown == kIconConnected && !desktop->busy(); }));
  ASSERT_TRUE(Settle());
  // Not rebuilt from the keyboard: the edit is the editing copy, pending, and offered (the
  // window stays hidden after the keyboard went, so the tray says it).
  ASSERT_TRUE(ui.RunUntil([&] { return Said("MAIN_PENDING_KEPT_TRAY") == 1; }));
  EXPECT_TRUE(EditingCopyHoldsTheEdit());
  EXPECT_TRUE(state.pendingChanges);
  EXPECT_EQ(Said("MAIN_APPLY_FAILED"), 1);
  desktop->OnCommand(cmd::kApply);
  ASSERT_TRUE(Settle());
  EXPECT_NE(KeyTable(0), before);
  EXPECT_FALSE(state.pendingChanges);
  EXPECT_FALSE(HasKeptEdits(User()));
}

// Lighting, colour and report-rate writes the keyboard refuses: the window reads the lighting
// back and shows what the keyboard holds, and says so once however many writes failed.
struct RefusedWrite {
  const char* what;
  std::function<void(Desktop&)> change;
  std::size_t field;
};

class RefusedWriteTest : public PendingEditsTest,
                         public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(RefusedWriteTest, IsReadBackAndSaidOnce) {
  const RefusedWrite& c = GetParam();
  StartDesktop();
  const auto held = [&] { return Parameter(0, c.field); };
  const std::uint8_t before = held();
  kb.RefuseCommand(CommandCode::writeParameters, std::uint8_t{0xFF});
  c.change(*desktop);
  ASSERT_TRUE(Settle());
  ui.RunPending();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(held(), before);
  const model::LightingState& shown = desktop->window().state().lighting;
  switch (c.field) {
    case field::kBrightness:
      EXPECT_EQ(shown.brightness, before);
      EXPECT_EQ(view.Slider(model::ctl::kBrightnessSlider), before);
      break;
    case field::kReportRate:
      EXPECT_EQ(shown.reportRate, before);
      for (int code = 0; code < 4; ++code) {
        EXPECT_EQ(view.Checked(model::kReportRateButtons[static_cast<std::size_t>(code)]),
                  code == before);
      }
      break;
    default: EXPECT_EQ(shown.colourful, before != 0); break;
  }
  EXPECT_EQ(Said("MAIN_LIGHTING_WRITE_FAILED"), 1);

  // A write that lands says nothing; once one has landed, the next that does not is said again.
  kb.RefuseCommand(CommandCode::writeParameters, std::nullopt);
  c.change(*desktop);
  ASSERT_TRUE(Settle());
  ui.RunPending();
  ASSERT_TRUE(Settle());
  EXPECT_NE(held(), before);
  EXPECT_EQ(Said("MAIN_LIGHTING_WRITE_FAILED"), 1);
  kb.RefuseCommand(CommandCode::writeParameters, std::uint8_t{0xFE});
  c.change(*desktop);
  ASSERT_TRUE(Settle());
  ui.RunPending();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Said("MAIN_LIGHTING_WRITE_FAILED"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, RefusedWriteTest,
    ::testing::Values(
        // Five steps of a slider drag.
        RefusedWrite{"BrightnessDrag",
                     [](Desktop& d) {
                       const int from = d.window().state().lighting.brightness;
                       for (int step = 1; step <= 5; ++step) {
                         d.OnSliderMoved(model::ctl::kBrightnessSlider, (from + step) % 6);
                       }
                     },
                     field::kBrightness},
        RefusedWrite{"ReportRate",
                     [](Desktop& d) {
                       const int rate = d.window().state().lighting.reportRate;
                       d.OnCommand(model::kReportRateButtons[static_cast<std::size_t>((rate + 1) % 4)]);
                     },
                     field::kReportRate},
        RefusedWrite{"Colourful",
                     [](Desktop& d) { d.OnCommand(model::ctl::kMainColourful); },
                     field::kColourful}),
    [](const ::testing::TestParamInfo<RefusedWrite>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace keysmith::app
