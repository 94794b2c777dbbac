/*
 * Starts, hands over and shuts down the application with real threads and a real child process,
 * inside a temporary folder made for each test. The fixture fills one set of paths, and two
 * Applications built on it meet as two runs of the program would, while each keeps its own
 * AppState. A test calls Start, then reports its window with WindowInitialised, and only then
 * looks at the daemon's log or the window's events.
 */
#include "app/frame/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/base/app_state.h"
#include "emu/emulated_keyboard.h"
#include "support/fake_main_window.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/keysmith-startup-XXXXXX";
    dir = ::mkdtemp(pattern);
    paths.runtimeDirectory = dir.string();
    paths.user.dataFolder = dir / "data";
    paths.user.configFolder = dir / "config";
    paths.colourTemplate = dir / "template.userd";
    std::ofstream(paths.colourTemplate) << "[colours]\n";
    // A daemon that leaves a mark each time it is started.
    paths.daemon = dir / "KeyWatch";
    // Each start appends one line, so the number of lines is the number of starts. The stream is a
    // temporary that closes at the end of the statement, which leaves the script complete on disk
    // before it is made executable.
    std::ofstream(paths.daemon) << "#!/bin/sh\necho started >> '" << (dir / "daemon.log").string()
                                << "'\n";
    ::chmod(paths.daemon.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A log that does not exist yet gives no lines and so counts as 0, which lets a test poll this
  // before the daemon has run.
  int DaemonStarts() {
    std::ifstream log(dir / "daemon.log");
    int n = 0;
    for (std::string line; std::getline(log, line);) ++n;
    return n;
  }

  fs::path dir;
  StartupPaths paths;
};

TEST_F(StartupTest, TheFirstStartRunsAndASecondOnlyHandsOverWithoutAnotherDaemon) {
  AppState first;
  test::FakeMainWindow window;
  Application app(first, paths);
  ASSERT_TRUE(app.Start({"/START"}));
  EXPECT_TRUE(first.autoOpen.load());
  app.WindowInitialised(&window);
  EXPECT_TRUE(fs::exists(paths.user.ColourFile(0)));  // data folder seeded
  // The daemon is a process of its own and leaves its mark some time after Start has returned, so
  // the count is polled.
  ASSERT_TRUE(test::Eventually([&] { return DaemonStarts() == 1; }));

  AppState second;
  Application messenger(second, paths);
  EXPECT_FALSE(messenger.Start({}));
  EXPECT_EQ(window.Events(), std::vector<std::string>{"SENDOPEN"});
  // Polling cannot prove that something does not happen; this gives a wrongly started second
  // daemon time to leave its mark.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(DaemonStarts(), 1);
  app.StopDeviceThreads();
}

TEST_F(StartupTest, ShutDownFreesBothCopiesAndLetsTheNextStartRun) {
  AppState state;
  test::FakeMainWindow window;
  Application app(state, paths);
  ASSERT_TRUE(app.Start({}));
  app.WindowInitialised(&window);
  {
    std::lock_guard edit(state.configuration.EditLock());
    state.configuration.Editing().macros.resize(2);
  }
  // Both copies hold two macros from here on, so finding them empty after ShutDown means that they
  // were really freed.
  state.configuration.CopyEditingToActive();
  std::vector<bool> pending;
  app.ShutDown([&](bool p) { pending.push_back(p); });
  EXPECT_EQ(pending, std::vector<bool>{false});
  EXPECT_TRUE(state.configuration.Editing().macros.empty());
  EXPECT_TRUE(state.configuration.Active().macros.empty());
  AppState next;
  Application nextApp(next, paths);
  // The first Application still exists here, so it is ShutDown and not its destructor that lets
  // the next start through.
  EXPECT_TRUE(nextApp.Start({}));
  app.StopDeviceThreads();
}

TEST_F(StartupTest, WithTheKeyboardPresentTheWindowOpensUnlessStartWasGiven) {
  emu::EmulatedKeyboard kb;
  kb.Register();
  // Both passes use the same paths, so the second Start succeeds only because the first pass ended
  // with ShutDown.
  for (bool start : {false, true}) {
    SCOPED_TRACE(start);
    AppState state;
    test::FakeMainWindow window;
    Application app(state, paths);
    ASSERT_TRUE(app.Start(start ? std::vector<std::string>{"--start"} : std::vector<std::string>{}));
    app.WindowInitialised(&window);
    ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
    // An "OPEN" that should not come could still be on its way when the icon changes, so it gets a
    // moment to arrive before the events are counted.
    std::this_thread::sleep_for(50ms);
    const auto events = window.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "OPEN"), start ? 0 : 1);
    app.ShutDown({});
    app.StopDeviceThreads();
  }
}

}  // namespace
}  // namespace keysmith::app
