/*
 * Exercises reading the keyboard into a working profile file, loading that file for editing, and
 * exporting and importing backups, all against an emulated keyboard and a temporary folder. The
 * flows get their surroundings from Env, whose callbacks record messages, refreshes and changes of
 * the pending state in the fixture. Faults are injected into the emulated keyboard, and the tests
 * then compare the file, the editing copy and the recorded callbacks. SetUp has to register the
 * keyboard before it connects, and the editing copy is accessed under its lock.
 */
#include "app/link/profile_flows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/base/app_state.h"
#include "app/link/connection_monitor.h"
#include "device/keyboard_link.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/macro_image.h"
#include "model/text_lookup.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using model::AssignmentType;
namespace fs = std::filesystem;

class ProfileFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/keysmith-flows-XXXXXX";
    dir = ::mkdtemp(pattern);
    // The folders are named here but not created. Tests that place a working file beforehand
    // create dataFolder themselves; otherwise the flow has to.
    user.dataFolder = dir / "data";
    user.configFolder = dir / "config";
    texts.Set(model::kTextSection, "MAIN_PROMPT_INPORT", "cannot import");
    texts.Set(model::kTextSection, "PROFILE_FORMAT_ERROR", "bad file %s");
    texts.Set(model::kTextSection, "MACRO_NEW_PREFIX", "Macro ");
    kb.Register();
    ASSERT_TRUE(ConnectionMonitor(state).ConnectNow());
    // Set after connecting, so this value holds whatever the connection did to it.
    state.macroCapacity = 4096;
  }
  void TearDown() override {
    // The link is a single instance shared by the whole process, so an open gate would carry over
    // into the next test.
    device::KeyboardLink::Instance().CloseGate();
    fs::remove_all(dir);
  }
  // Built anew for each call, but the callbacks write to the fixture's fields, so the records add
  // up until a test clears them.
  ProfileFlowEnv Env() {
    return ProfileFlowEnv{state, user, dir / "no-template", texts,
                          [this](std::string_view key, const std::string&) {
                            shown.emplace_back(key);
                            shownWithLocksFree.push_back(LocksFreeForOthers());
                          },
                          [this] { ++refreshes; },
                          [this](bool pending) { pendingSets.push_back(pending); }};
  }
  // Whether another thread could take both copies' locks now (a message box shown under them
  // would run its event loop with them held).
  bool LocksFreeForOthers() {
    bool free = false;
    // A second thread is needed because trying a standard mutex that the calling thread already
    // holds is undefined. Both locks are released when the lambda ends, and join makes the result
    // safe to read.
    std::thread([&] {
      std::unique_lock edit(state.configuration.EditLock(), std::try_to_lock);
      std::unique_lock active(state.configuration.ActiveLock(), std::try_to_lock);
      free = edit.owns_lock() && active.owns_lock();
    }).join();
    return free;
  }
  model::ConfigurationCopy ReadFile(const fs::path& path) {
    model::ConfigurationCopy copy;
    auto bytes = platform::ReadWholeFile(path);
    // A failure is reported but the copy is still returned, so callers check its contents with
    // their own expectations.
    EXPECT_TRUE(bytes && storage::DecodeProfileFile(*bytes, copy));
    return copy;
  }

  fs::path dir;
  platform::UserPaths user;
  model::MapTextLookup texts;
  AppState state;
  emu::EmulatedKeyboard kb;
  std::vector<std::string> shown;
  std::vector<bool> shownWithLocksFree;
  std::vector<bool> pendingSets;
  int refreshes = 0;
};

TEST_F(ProfileFlowsTest, TheWorkingFileMirrorsTheKeyboardsTablesAndMacros) {
  // The first macro has no name on purpose, to bring out the generated one.
  const model::MacroList macros = {test::MakeMacro(1, u"", 3), test::MakeMacro(2, u"Two", 2)};
  const auto sizes = model::MacroImageSizes(macros);
  auto image = model::BuildMacroImage(macros, sizes.full, true);
  ASSERT_TRUE(image);
  kb.WithFirmware([&](emu::Firmware& f) {
    std::copy(image->begin(), image->end(), f.macroSpace().begin());
    // Profile 2: the key at matrix position 8 (Esc) plays the second macro.
    auto t = f.keyTable(2);
    // Each position takes three bytes, so position 8 starts at 8 * 3 = 24.
    t[24] = 0x05;
    t[25] = 0x01;
    t[26] = 0x01;
  });
  const fs::path file = dir / "working";
  ASSERT_TRUE(BuildWorkingProfileFromKeyboard(state, file, u"Macro "));
  const auto copy = ReadFile(file);
  ASSERT_EQ(copy.macros.size(), 2u);
  EXPECT_EQ(copy.macros[0].name, u"Macro 1");  // a macro without a name gets a generated one
  EXPECT_EQ(copy.macros[1].name, u"Two");
  EXPECT_EQ(copy.macros[1].actions, macros[1].actions);
  size_t changed = 0;
  // Walks every slot of the four blocks, so a record that landed in the wrong profile is found,
  // and the count shows that there is no second one.
  for (size_t p = 0; p < 4; ++p)
    for (const auto& r : model::BlockOf(copy.assignments, p))
      if (r.type != AssignmentType::DefaultFunction) {
        ++changed;
        EXPECT_EQ(p, 2u);
        EXPECT_EQ(r.type, AssignmentType::PlayMacro);
        // The record names the macro by its id, 2, not by its zero-based place in the list, 1.
        EXPECT_EQ(r.value, 2u);
      }
  EXPECT_EQ(changed, 1u);
}

TEST_F(ProfileFlowsTest, AFailedReadLeavesThePreviousWorkingFileAndGivesAnEmptyEditingCopy) {
  fs::create_directories(user.dataFolder);
  const fs::path working = user.WorkingProfileFile();
  ASSERT_TRUE(platform::ReplaceFileContents(working, "previous"));
  {
    std::lock_guard edit(state.configuration.EditLock());
    // Something has to be there first, or the empty list at the end would prove nothing. The lock
    // is released before the flow runs, since the flow changes this same copy.
    state.configuration.Editing().macros = {test::MakeMacro(1, u"x", 1)};
  }
  kb.DropReplies(device::CommandCode::readMacroImage, true);
  EXPECT_FALSE(LoadWorkingProfile(Env(), false));
  EXPECT_EQ(platform::ReadWholeFile(working), std::optional<std::string>("previous"));
  std::lock_guard edit(state.configuration.EditLock());
  EXPECT_TRUE(state.configuration.Editing().macros.empty());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(pendingSets, std::vector<bool>{false});
}

TEST_F(ProfileFlowsTest, LoadingKeepsTheApplyButtonWhenAsked) {
  EXPECT_TRUE(LoadWorkingProfile(Env(), true));
  // With true the pending callback is not called at all; with false, as in the failed load above,
  // it is called once with false.
  EXPECT_TRUE(pendingSets.empty());
  EXPECT_TRUE(fs::exists(user.WorkingProfileFile()));
}

TEST_F(ProfileFlowsTest, ExportThenImportWritesAllThreeProfilesInOrder) {
  ASSERT_TRUE(model::StoreAssignment(state.configuration, 1, model::SlotOfKey(0x01E),
                                     AssignmentType::SingleKey, 0, 0x030));
  const fs::path backup = dir / "backup.kbx";
  ASSERT_TRUE(ExportProfile(state, backup));
  // Empties the editing copy so that the assignment found at the end can only have come from the
  // backup.
  storage::MakeEmptyEditingCopy(state.configuration);
  kb.SetRecording(true);
  EXPECT_EQ(ImportProfile(Env(), backup), ImportOutcome::applied);
  std::vector<int> profiles;
  // Command 8 carries key tables, and offset / 378 gives the profile: offset 377 still belongs to
  // 0, 378 to 1 and 756 to 2. Runs of one profile collapse into one entry, so going back to an
  // earlier table would add a fourth.
  for (const auto& f : test::FramesReceived(kb))
    if (f.command == 8 && (profiles.empty() || profiles.back() != f.offset / 378))
      profiles.push_back(f.offset / 378);
  EXPECT_EQ(profiles, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pendingSets, std::vector<bool>{false});
  std::lock_guard edit(state.configuration.EditLock());
  // Each profile has 512 slots, so profile 1 starts at index 512.
  EXPECT_EQ(state.configuration.Editing().assignments[512 + model::SlotOfKey(0x01E)].value, 0x030u);
}

// A restore that does not land changes nothing of the program's: the edit the user had, the
// working profile file and the Apply button stay as they were.
TEST_F(ProfileFlowsTest, AnImportThatDoesNotLandChangesNothing) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    ImportOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"keyboard gone", [] { device::KeyboardLink::Instance().CloseGate(); },
       ImportOutcome::applyFailed},
      {"a key-table frame refused",
       [this] { kb.RefuseCommand(device::CommandCode::writeKeyTable, 0xFF); },
       ImportOutcome::applyFailed},
      {"a macro-image reply lost",
       [this] { kb.DropReplies(device::CommandCode::writeMacroImage, true); },
       ImportOutcome::applyFailed},
      {"macros do not fit", [this] { state.macroCapacity = 16; }, ImportOutcome::tooLarge},
  };
  fs::create_directories(user.dataFolder);
  const fs::path backup = dir / "backup.kbx";
  {
    std::lock_guard edit(state.configuration.EditLock());
    // Gives the backup a macro, without which the case with a capacity of 16 could not be too
    // large.
    state.configuration.Editing().macros = {test::MakeMacro(1, u"m", 4)};
  }
  ASSERT_TRUE(ExportProfile(state, backup));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case closes the gate, and others leave a fault or a small capacity behind, so each
    // round restores all three.
    ASSERT_TRUE(ConnectionMonitor(state).ConnectNow());
    state.macroCapacity = 4096;
    kb.ClearFaults();
    ASSERT_TRUE(platform::ReplaceFileContents(user.WorkingProfileFile(), "previous"));
    storage::MakeEmptyEditingCopy(state.configuration);
    // An edit that the backup does not hold, so an import that replaced the editing copy would
    // show in the comparison.
    ASSERT_TRUE(model::StoreAssignment(state.configuration, 0, 5, AssignmentType::FunctionKey, 0, 3));
    model::ConfigurationCopy before;
    {
      std::lock_guard edit(state.configuration.EditLock());
      before = state.configuration.Editing();
    }
    pendingSets.clear();
    // The fault comes last, so it hits the import and not the preparation.
    c.fault();
    EXPECT_EQ(ImportProfile(Env(), backup), c.outcome);
    EXPECT_EQ(platform::ReadWholeFile(user.WorkingProfileFile()),
              std::optional<std::string>("previous"));
    EXPECT_TRUE(pendingSets.empty());
    std::lock_guard edit(state.configuration.EditLock());
    EXPECT_TRUE(state.configuration.Editing() == before);
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "EXTRA_MACRO_TOO_LONG"), shown.end());
  // The messages are not cleared between cases, so this covers each one shown during the loop.
  EXPECT_EQ(shownWithLocksFree, std::vector<bool>(shown.size(), true));
}

// A read in which any reply came late or went missing is not trusted, even when a retry got an
// answer: nothing is written, and the caller hears that the keyboard was the problem. A file
// that cannot be written is told apart.
TEST_F(ProfileFlowsTest, OnlyACleanReadBuildsTheWorkingFile) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* file;
    WorkingProfileProblem problem;
  };
  const std::vector<Case> cases = {
      {"one reply lost", [this] { kb.DropNextReplies(1); }, "working", WorkingProfileProblem::keyboard},
      {"the image read refused",
       [this] { kb.RefuseCommand(device::CommandCode::readMacroImage, 0xFE); }, "working",
       WorkingProfileProblem::keyboard},
      {"no such folder", [] {}, "missing/working", WorkingProfileProblem::storage},
      {"clean", [] {}, "working", WorkingProfileProblem::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kb.ClearFaults();
    const fs::path file = dir / c.file;
    // Removes any earlier result, so the check at the end speaks for this case alone.
    fs::remove(file);
    c.fault();
    WorkingProfileProblem problem = WorkingProfileProblem::none;
    // The return value, the reported problem and the existence of the file must all tell the same
    // story.
    EXPECT_EQ(BuildWorkingProfileFromKeyboard(state, file, u"Macro ", &problem),
              c.problem == WorkingProfileProblem::none);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(fs::exists(file), c.problem == WorkingProfileProblem::none);
  }
}

TEST_F(ProfileFlowsTest, ARefusedFileChangesNothing) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> messages;
  };
  std::string valid;
  {
    model::ConfigurationCopy empty;
    valid = storage::EncodeProfileFile(empty);
  }
  std::string badChecksum = valid;
  // Adding one always changes the byte, even where it wraps, while the length stays right; the
  // file therefore fails on its content and gives the extra format message.
  badChecksum[31] = static_cast<char>(badChecksum[31] + 1);
  const std::vector<Case> cases = {
      {"short.kbx", valid.substr(0, 32831), {"MAIN_PROMPT_INPORT"}},
      {"checksum.kbx", badChecksum, {"PROFILE_FORMAT_ERROR", "MAIN_PROMPT_INPORT"}},
  };
  ASSERT_TRUE(model::StoreAssignment(state.configuration, 0, 5, AssignmentType::FunctionKey, 0, 3));
  for (const auto& c : cases) {
    shown.clear();
    const fs::path path = dir / c.name;
    ASSERT_TRUE(platform::ReplaceFileContents(path, c.content));
    EXPECT_EQ(ImportProfile(Env(), path), ImportOutcome::refused) << c.name;
    EXPECT_EQ(shown, c.messages) << c.name;
  }
  // The short file gives one message and the bad checksum two. Unlike shown, this list is not
  // cleared between the files, hence three.
  EXPECT_EQ(shownWithLocksFree, std::vector<bool>(3, true));  // the messages of both files
  EXPECT_TRUE(pendingSets.empty());
  std::lock_guard edit(state.configuration.EditLock());
  // The assignment stored before the loop is still there, so neither refused file reached the
  // editing copy.
  EXPECT_EQ(state.configuration.Editing().assignments[5].type, AssignmentType::FunctionKey);
}

}  // namespace
}  // namespace keysmith::app
