// The keys of every profile name macros by their position in the one macro image: the window's
// apply, which writes the table of the active profile, also writes every other profile whose
// table would no longer say what its keys play.
#include <gtest/gtest.h>

#include "app/editor_fixture.h"
#include "app/editors/key_editor.h"
#include "app/link/apply.h"
#include "app/link/profile_flows.h"
#include "model/key_button_table.h"
#include "model/macro_list.h"
#include "model/utf16.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::test {
namespace {

using model::AssignmentType;
namespace k = app::kectl;

constexpr std::size_t kSlotA = 0x1E, kSlotF = 0x21, kSlotG = 0x22, kSlotH = 0x23;

class ProfileIntegrityTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetKeyboardProfile(0);
    host.appState.macroCapacity = 4096;
    keyboard.SetRecording(true);
  }
  // Macros one, two, three; F of profile 1 and G of profile 2 play three, H of profile 2 plays two.
  static model::ConfigurationCopy ThreeMacros() {
    model::ConfigurationCopy copy;
    copy.macros = {MakeMacro(1, u"one", 2), MakeMacro(2, u"two", 2), MakeMacro(3, u"three", 2)};
    auto play = [&](int profile, std::size_t slot, std::uint32_t id) {
      model::BlockOf(copy.assignments, static_cast<std::size_t>(profile))[slot] =
          model::KeyAssignment{AssignmentType::PlayMacro, 1, id, 0, 0};
    };
    play(1, kSlotF, 3);
    play(2, kSlotG, 3);
    play(2, kSlotH, 2);
    return copy;
  }
  // The keyboard holds `copy`; the editing copy is what the program reads from it on connecting.
  void Connected(const model::ConfigurationCopy& copy) {
    LoadKeyboardConfiguration(keyboard, copy);
    auto read = app::ReadConfigurationFromKeyboard(host.appState, u"Macro ");
    ASSERT_TRUE(read);
    std::lock_guard edit(config().EditLock());
    config().Editing() = std::move(*read);
  }
  model::ConfigurationCopy Editing() {
    std::lock_guard edit(config().EditLock());
    return config().Editing();
  }
  // The window's apply.
  app::ApplyResult Apply() {
    std::lock_guard edit(config().EditLock());
    return app::ApplyConfiguration(host.appState, false, {});
  }
  // What the keyboard's key `slot` of `profile` plays, read back as the program reads it.
  std::string PlayedOnKeyboard(int profile, std::size_t slot) {
    const auto read = app::ReadConfigurationFromKeyboard(host.appState, u"Macro ");
    if (!read) return "unreadable";
    const auto& record = model::BlockOf(read->assignments, static_cast<std::size_t>(profile))[slot];
    if (record.type != AssignmentType::PlayMacro) return "its own function";
    const auto position = model::FindMacroPosition(read->macros, static_cast<std::uint16_t>(record.value));
    return position ? model::Utf16ToUtf8(read->macros[*position].name) : "nothing";
  }

  app::KeyEditor editor{ui, app::KeyEditorEnv{host.appState, host, texts, preferences, launcher,
                                               [] { return std::uint64_t{1000}; }}};
};

TEST_F(ProfileIntegrityTest, DeletingAMacroInTheKeyEditorRewritesTheKeysOfEveryProfile) {
  Connected(ThreeMacros());
  editor.Open({static_cast<int>(kSlotA), 1058, false});
  editor.OnCommand(k::kViewMacro);
  editor.OnMacroSelected(1);
  editor.OnCommand(k::kDeleteMacro);
  ASSERT_EQ(editor.macros().size(), 2u);
  editor.OnCommand(k::kOk);

  const std::size_t before = FramesReceived(keyboard).size();
  EXPECT_EQ(Apply().result, 1);
  EXPECT_EQ(KeyboardDifferences(keyboard, Editing()), std::vector<std::string>{});
  EXPECT_EQ(PlayedOnKeyboard(1, kSlotF), "three");
  EXPECT_EQ(PlayedOnKeyboard(2, kSlotG), "three");
  EXPECT_EQ(PlayedOnKeyboard(2, kSlotH), "its own function");
  // Profiles 1 and 2 were written with profile 0; an apply that moves no macro writes profile 0
  // alone, as before.
  std::vector<int> tables;
  const auto frames = FramesReceived(keyboard);
  for (std::size_t i = before; i < frames.size(); ++i)
    if (frames[i].command == 8 && (tables.empty() || tables.back() != frames[i].offset / 378))
      tables.push_back(frames[i].offset / 378);
  EXPECT_EQ(tables, (std::vector<int>{0, 1, 2}));
  keyboard.ClearRecorded();
  ASSERT_TRUE(model::StoreAssignment(config(), 0, kSlotA, AssignmentType::NoFunction, 0, 0));
  EXPECT_EQ(Apply().result, 1);
  for (const auto& f : FramesReceived(keyboard)) {
    if (f.command == 8) {
      EXPECT_EQ(f.offset / 378, 0);
    }
  }
  EXPECT_EQ(KeyboardDifferences(keyboard, Editing()), std::vector<std::string>{});
}

// A transfer that did not land may have left any table it carried half written: the next apply
// writes them all again, although the editing copy did not change since.
TEST_F(ProfileIntegrityTest, TablesOfAnApplyThatDidNotLandAreWrittenAgain) {
  Connected(ThreeMacros());
  {
    auto list = Editing().macros;
    list.erase(list.begin());
    ASSERT_TRUE(model::CommitMacroList(config(), list).committed);
  }
  keyboard.RefuseCommand(device::CommandCode::endTransfer, 0xFF);
  EXPECT_EQ(Apply().result, 0);
  keyboard.ClearFaults();
  // The keyboard has gone back to an older configuration meanwhile (as a half-written one may).
  LoadKeyboardConfiguration(keyboard, ThreeMacros());
  EXPECT_EQ(Apply().result, 1);
  EXPECT_EQ(KeyboardDifferences(keyboard, Editing()), std::vector<std::string>{});
}

}  // namespace
}  // namespace keysmith::test
