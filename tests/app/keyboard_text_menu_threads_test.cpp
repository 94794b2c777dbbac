// The backup menu's "Export as text…" and "Import text…" in the desktop, over the emulated
// keyboard: a file with errors lists them all and changes nothing; a good one is written only
// after the question, all of it, and the window then shows what the keyboard holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/link/active_profile.h"
#include "app/link/profile_flows.h"
#include "app/window/keyboard_text.h"
#include "app/window/main_window.h"
#include "desktop_fixture.h"
#include "model/profiles.h"
#include "test_paths.h"

namespace keysmith::app {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(KEYSMITH_TEST_DATA) / "text";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A frame that changes what the keyboard holds (the transfer brackets and reads do not).
bool AnyWrite(const std::vector<test::ReceivedFrame>& frames) {
  for (const auto& f : frames) {
    switch (CommandCode(f.command)) {
      case CommandCode::writeDeviceState:
      case CommandCode::writeParameters:
      case CommandCode::writeKeyTable:
      case CommandCode::writeMacroImage:
      case CommandCode::writeKeyColours: return true;
      default: break;
    }
  }
  return false;
}

class KeyboardTextMenuTest : public DesktopTest {
 protected:
  KeyboardTextMenuTest() {
    // The question shows the file, the count and the changes, so the test can read them back.
    texts.Set(model::kTextSection, "MAIN_TEXT_IMPORT_CONFIRM", "%s|%u|%s");
  }

  // Chooses a menu item of the backup menu, the file question answered with `file`.
  void FromMenu(int item, const fs::path& file) {
    view.fileAnswers.push_back(file.string());
    view.menuChoice = item;
    desktop->OnCommand(cmd::kBackupMenu);
    ASSERT_TRUE(Settle());
  }

  // The keyboard as a fresh reader sees it (the worker idle), and what `file` would change.
  std::vector<std::string> StillToChange(const std::string& text) {
    KeyboardTextLink link(state, texts, files);
    EXPECT_TRUE(link.Read());
    const auto checked = CheckKeyboardText(text, link.limits());
    EXPECT_TRUE(checked.errors.empty());
    return storage::DiffKeyboardText(link.text(), storage::Overlay(checked.file, link.text()));
  }

  std::string LastMessage() const {
    for (auto it = view.log().rbegin(); it != view.log().rend(); ++it) {
      if (it->rfind("message ", 0) == 0) return *it;
    }
    return {};
  }

  storage::UserDataFiles files{platform::UserPaths{dir / "data", dir / "config"}, dir / "template.userd"};
};

TEST_F(KeyboardTextMenuTest, AFileWithErrorsListsThemAllAndChangesNothing) {
  StartDesktop();
  const fs::path file = dir / "broken.conf";
  const std::string text = "[lighting 1]\nbrightness = 9\n[profile 0]\n  CAPSLOCK = key:A\n";
  testing::ScratchDir::Write(file, text);
  FromMenu(cmd::kMenuImportText, file);

  ASSERT_EQ(view.messageLists().size(), 1u);
  const auto parsed = storage::ParseKeyboardText(text);
  ASSERT_EQ(parsed.errors.size(), 2u);
  std::vector<std::string> expected;
  for (const auto& e : parsed.errors) expected.push_back(storage::FormatTextError("broken.conf", e));
  EXPECT_EQ(view.messageLists()[0], expected);
  for (const auto& key : view.messagesShown()) EXPECT_NE(key, "MAIN_TEXT_IMPORT_CONFIRM");
  EXPECT_FALSE(AnyWrite(test::FramesReceived(kb)));
}

// Each kind of setting: the question lists what changes (the golden diff of a fresh keyboard),
// and after "yes" the keyboard holds what the file says and the window shows its active profile.
TEST_F(KeyboardTextMenuTest, AConfirmedImportMakesTheKeyboardWhatTheFileSays) {
  StartDesktop();
  for (const char* name : {"lighting", "keys", "colours", "active"}) {
    SCOPED_TRACE(name);
    const fs::path file = kGolden / (std::string(name) + ".conf");
    const std::string text = ReadFile(file);
    const auto before = StillToChange(text);
    ASSERT_FALSE(before.empty());
    view.ScriptAnswer("MAIN_TEXT_IMPORT_CONFIRM", MessageAnswer::yes);
    FromMenu(cmd::kMenuImportText, file);

    std::string listed;
    for (std::size_t i = 0; i < before.size() && i < kImportChangesListed; ++i) listed += "\n" + before[i];
    EXPECT_NE(view.log().end(),
              std::find(view.log().begin(), view.log().end(),
                        "message MAIN_TEXT_IMPORT_CONFIRM " + file.string() + "|" +
                            std::to_string(before.size()) + "|" + listed))
        << LastMessage();
    EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_IMPORT_DONE");
    EXPECT_TRUE(StillToChange(text).empty());
    EXPECT_FALSE(state.pendingChanges);
    const int active = GetActiveProfile(state);
    EXPECT_EQ(desktop->window().state().currentProfile, active);
    EXPECT_EQ(view.Checked(model::kProfileButtons[static_cast<std::size_t>(active)]), true);
  }
  // The key tables and macros were written, not only taken into the editing copy.
  const auto onKeyboard = ReadConfigurationFromKeyboard(state, u"M");
  ASSERT_TRUE(onKeyboard);
  std::lock_guard edit(state.configuration.EditLock());
  EXPECT_TRUE(*onKeyboard == state.configuration.Editing());
}

TEST_F(KeyboardTextMenuTest, AnsweringNoWritesNothing) {
  StartDesktop();
  const fs::path file = kGolden / "lighting.conf";
  FromMenu(cmd::kMenuImportText, file);
  EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_IMPORT_CONFIRM");
  EXPECT_FALSE(AnyWrite(test::FramesReceived(kb)));
  EXPECT_FALSE(StillToChange(ReadFile(file)).empty());
}

// Key edits not applied yet survive an import that gives no keys; they stay pending.
TEST_F(KeyboardTextMenuTest, PendingKeyEditsSurviveAFileWithoutKeys) {
  StartDesktop();
  MakePendingChange();
  model::ConfigurationCopy edited;
  {
    std::lock_guard edit(state.configuration.EditLock());
    edited = state.configuration.Editing();
  }
  view.ScriptAnswer("MAIN_TEXT_IMPORT_CONFIRM", MessageAnswer::yes);
  FromMenu(cmd::kMenuImportText, kGolden / "lighting.conf");
  EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_IMPORT_DONE");
  EXPECT_TRUE(state.pendingChanges);
  std::lock_guard edit(state.configuration.EditLock());
  EXPECT_TRUE(state.configuration.Editing() == edited);
}

// Export writes what keysmithctl export writes; importing it back changes nothing and sends no
// write.
TEST_F(KeyboardTextMenuTest, AnExportImportedBackChangesNothing) {
  StartDesktop();
  view.ScriptAnswer("MAIN_TEXT_IMPORT_CONFIRM", MessageAnswer::yes);
  FromMenu(cmd::kMenuImportText, kGolden / "keys.conf");  // something other than the defaults
  const fs::path file = dir / "mine.conf";
  FromMenu(cmd::kMenuExportText, file);
  EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_EXPORT_DONE");
  KeyboardTextLink link(state, texts, files);
  ASSERT_TRUE(link.Read());
  EXPECT_EQ(ReadFile(file), storage::WriteKeyboardText(link.text()));

  kb.ClearRecorded();
  FromMenu(cmd::kMenuImportText, file);
  EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_IMPORT_SAME");
  EXPECT_FALSE(AnyWrite(test::FramesReceived(kb)));
}

// A write the keyboard refuses ends the import there: nothing after it is sent, it is said, and
// the window shows what the keyboard holds.
TEST_F(KeyboardTextMenuTest, ARefusedWriteEndsTheImportAndTheWindowShowsTheKeyboard) {
  StartDesktop();
  const fs::path file = dir / "two.conf";
  const std::string text = "[lighting 0]\nbrightness = 1\n[lighting 1]\nbrightness = 2\n";
  testing::ScratchDir::Write(file, text);
  const auto before = StillToChange(text);
  ASSERT_EQ(before.size(), 2u);
  kb.RefuseCommand(CommandCode::writeParameters, 0xFF);
  view.ScriptAnswer("MAIN_TEXT_IMPORT_CONFIRM", MessageAnswer::yes);
  FromMenu(cmd::kMenuImportText, file);
  kb.RefuseCommand(CommandCode::writeParameters, std::nullopt);

  EXPECT_EQ(view.messagesShown().back(), "MAIN_TEXT_IMPORT_FAILED");
  for (const auto& f : test::FramesReceived(kb)) {
    const bool profile1 = f.offset >= model::kLightingBlockSize && f.offset < 2 * model::kLightingBlockSize;
    EXPECT_FALSE(f.command == int(CommandCode::writeParameters) && profile1) << "after the refusal";
  }
  EXPECT_EQ(StillToChange(text), before);
  KeyboardTextLink link(state, texts, files);
  ASSERT_TRUE(link.Read());
  const auto active = static_cast<std::size_t>(GetActiveProfile(state));
  EXPECT_EQ(storage::LightingOf(desktop->window().state().lighting), link.text().lighting[active]);
}

}  // namespace
}  // namespace keysmith::app
