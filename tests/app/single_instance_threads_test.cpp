/*
 * Tests the rule that one instance runs per directory and later starts become messengers to it. A
 * lock decides who is the instance, and a socket in the same directory carries requests to its
 * window. Settle makes the final decision, while HandOff tries to pass the request on earlier and
 * never keeps the lock. The tests also cover what may be found in place of the socket, connections
 * from another user and the choice of the runtime directory.
 */
#include "app/frame/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "support/fake_main_window.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;
using Decision = SingleInstance::Decision;

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal. The resulting name is copied into path_ before the array goes away.
    char pattern[] = "/tmp/keysmith-instance-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One running instance with its window, plus helpers to start "other processes" against it (a
// second SingleInstance on the same directory behaves as a second process would: flock() locks
// belong to the open file, not to the process).
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is attached before Settle starts the server, so a request finds it from the first
    // moment. The assertions are fatal because the tests built on this fixture need a listening
    // instance.
    runningState.mainWindow = &window;
    ASSERT_EQ(running.Settle({}), Decision::runAsInstance);
    ASSERT_TRUE(running.holdsLock());
    ASSERT_TRUE(running.server().listening());
  }

  // Passing a state lets the caller inspect what the messenger's arguments did to it; otherwise a
  // local one is used. It is declared before the second instance and therefore outlives it.
  Decision StartAnother(std::vector<std::string> args, AppState* state = nullptr) {
    AppState own;
    SingleInstance other(state ? *state : own, dir.path());
    return other.Settle(args);
  }

  // The running instance comes last so that it is destroyed first, while its state, its window and
  // its directory still exist.
  TempDir dir;
  test::FakeMainWindow window;
  AppState runningState;
  SingleInstance running{runningState, dir.path()};
};

TEST(CommandLineSwitches, AreRecognisedInAnyLetterCase) {
  struct Case {
    const char* arg;
    bool start;
    bool kill;
  };
  // The whole argument has to match, with one slash or two dashes: "/Starts" and "/Kil" fail by
  // one letter, "-start" by one dash.
  const Case cases[] = {
      {"/Start", true, false}, {"/start", true, false}, {"/START", true, false},
      {"--start", true, false}, {"/Kill", false, true},  {"/kIlL", false, true},
      {"--kill", false, true},  {"/Starts", false, false}, {"Start", false, false},
      {"-start", false, false}, {"", false, false},       {"/Kil", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStartSwitch(c.arg), c.start) << c.arg;
    EXPECT_EQ(IsKillSwitch(c.arg), c.kill) << c.arg;
  }
}

TEST_F(SingleInstanceTest, ASecondStartOpensTheRunningWindowAndEnds) {
  EXPECT_EQ(StartAnother({}), Decision::exit);
  EXPECT_EQ(window.Events(), std::vector<std::string>{"SENDOPEN"});
}

TEST_F(SingleInstanceTest, KillInAnyCaseEndsTheRunningInstanceAndTheMessenger) {
  for (const char* arg : {"/KILL", "/kill", "--kill"}) {
    window.Clear();
    EXPECT_EQ(StartAnother({arg}), Decision::exit) << arg;
    EXPECT_EQ(window.Events(), std::vector<std::string>{"KILL"}) << arg;
  }
}

TEST_F(SingleInstanceTest, ArgumentsBehindKillAreNeverLookedAt) {
  // Arguments are taken from left to right. Behind "/Kill" the "/Start" is not reached and
  // autoOpen stays false; in the reverse order "/Start" sets it before the kill is sent.
  AppState messenger;
  EXPECT_EQ(StartAnother({"/Kill", "/Start"}, &messenger), Decision::exit);
  EXPECT_FALSE(messenger.autoOpen.load());
  window.Clear();
  EXPECT_EQ(StartAnother({"/Start", "/Kill"}, &messenger), Decision::exit);
  EXPECT_TRUE(messenger.autoOpen.load());
  EXPECT_EQ(window.Events(), std::vector<std::string>{"KILL"});
}

TEST_F(SingleInstanceTest, AKillThatShutsTheInstanceDownInsideItsHandlerIsAnswered) {
  // Close runs inside the handler of the very request that is being served, so the server must be
  // able to shut down there and still let the messenger finish.
  window.onKill = [this] { running.Close(); };
  EXPECT_EQ(StartAnother({"/Kill"}), Decision::exit);
  EXPECT_FALSE(running.holdsLock());
  // The lock and the socket are gone: the next start is the instance.
  AppState next;
  SingleInstance nextInstance(next, dir.path());
  EXPECT_EQ(nextInstance.Settle({"/Start"}), Decision::runAsInstance);
  EXPECT_TRUE(nextInstance.holdsLock());
  EXPECT_TRUE(next.autoOpen.load());
}

// The early hand-off of a second start, before it builds anything: the same requests reach the
// running window, and the probe never keeps the lock.
TEST_F(SingleInstanceTest, AHandOffBeforeStartUpReachesTheRunningWindow) {
  // "/Start" asks a running window to open just as an empty command line does; the switch makes no
  // difference to the request.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> events;
  } cases[] = {{{}, {"SENDOPEN"}}, {{"/Start"}, {"SENDOPEN"}}, {{"--kill"}, {"KILL"}}};
  for (const auto& c : cases) {
    window.Clear();
    AppState own;
    SingleInstance messenger(own, dir.path());
    // True means the request has been dealt with and this process can end without calling Settle.
    EXPECT_TRUE(messenger.HandOff(c.args));
    EXPECT_FALSE(messenger.holdsLock());
    EXPECT_EQ(window.Events(), c.events);
  }
}

TEST(SingleInstance, AHandOffWithNothingRunningLeavesTheStartToSettle) {
  TempDir dir;
  AppState state;
  SingleInstance first(state, dir.path());
  EXPECT_FALSE(first.HandOff({"/Start"}));
  // The probe let go of the lock: this start becomes the instance.
  EXPECT_EQ(first.Settle({"/Start"}), Decision::runAsInstance);
  EXPECT_TRUE(first.holdsLock());
  // A kill with nothing to end ends the messenger at once, as Settle would.
  TempDir empty;
  SingleInstance killer(state, empty.path());
  EXPECT_TRUE(killer.HandOff({"--kill"}));
  // Without a usable directory nobody can be asked: the decision is left to Settle.
  SingleInstance alone(state, "");
  EXPECT_FALSE(alone.HandOff({"--kill"}));
}

TEST_F(SingleInstanceTest, AnInstanceWithoutItsWindowYetIsLeftAloneButTheMessengerStillEnds) {
  // Taking the window away imitates an instance still starting up: requests are accepted but have
  // nowhere to go.
  runningState.mainWindow = nullptr;
  EXPECT_EQ(StartAnother({}), Decision::exit);
  EXPECT_EQ(StartAnother({"--kill"}), Decision::exit);
  EXPECT_TRUE(window.Events().empty());
}

TEST_F(SingleInstanceTest, RequestsOfOtherProgramsReachTheWindow) {
  struct Case {
    const char* request;
    const char* answer;
    std::vector<std::string> events;
  };
  // Requests are case-sensitive, unlike the command line switches. Command number 32780 is passed
  // on while 32777 is refused, and a refused request leaves no event in the window.
  const std::vector<Case> cases = {
      {"APPLY", "OK", {"APPLY"}},
      {"DEL", "OK", {"DEL"}},
      {"COMMAND 32780", "OK", {"COMMAND 32780"}},
      {"COMMAND 32777", "UNKNOWN", {}},
      {"apply", "UNKNOWN", {}},
      {"", "UNKNOWN", {}},
  };
  for (const auto& c : cases) {
    window.Clear();
    std::string reply;
    ASSERT_EQ(platform::SendInstanceRequest(running.socketPath(), c.request, &reply, 5000),
              platform::DeliveryResult::delivered)
        << c.request;
    EXPECT_EQ(reply, c.answer) << c.request;
    EXPECT_EQ(window.Events(), c.events) << c.request;
  }
}

TEST(SingleInstance, KillWithNothingRunningEndsAndStartsNothing) {
  TempDir dir;
  AppState state;
  SingleInstance messenger(state, dir.path());
  // The messenger decides to exit without becoming the instance, which is why it must not hold the
  // lock afterwards.
  EXPECT_EQ(messenger.Settle({"/Kill"}), Decision::exit);
  EXPECT_FALSE(messenger.holdsLock());
}

TEST(SingleInstance, WithoutAUsableDirectoryTheProcessRunsAlone) {
  AppState state;
  SingleInstance instance(state, "");
  // The search fails, so /Kill is passed over and start-up goes on.
  EXPECT_EQ(instance.Settle({"/Kill", "/Start"}), Decision::runAsInstance);
  EXPECT_TRUE(state.autoOpen.load());
}

TEST(SingleInstance, ASocketLeftBehindByACrashedInstanceIsReplaced) {
  TempDir dir;
  const std::string path = dir.path() + "/QM72T35C.sock";
  {
    // bind creates the socket file and close does not remove it, which leaves the same state as a
    // crash. A later bind to that path fails until the file is deleted, so the new instance has to
    // clear it first.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // the file stays, nobody listens
  }
  AppState state;
  test::FakeMainWindow window;
  state.mainWindow = &window;
  SingleInstance instance(state, dir.path());
  ASSERT_EQ(instance.Settle({}), Decision::runAsInstance);
  ASSERT_TRUE(instance.server().listening());
  std::string reply;
  EXPECT_EQ(platform::SendInstanceRequest(path, "DEL", &reply, 5000),
            platform::DeliveryResult::delivered);
  EXPECT_EQ(reply, "OK");
}

TEST(SingleInstance, AFileThatIsNotASocketIsNeverDeleted) {
  TempDir dir;
  const std::string path = dir.path() + "/QM72T35C.sock";
  { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
  AppState state;
  SingleInstance instance(state, dir.path());
  // Holding the lock is enough to run as the instance; here it does so without a listening server,
  // and the file's content is left in place.
  EXPECT_EQ(instance.Settle({}), Decision::runAsInstance);
  EXPECT_FALSE(instance.server().listening());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(SingleInstance, APeerOfAnotherUserIsRefusedAndNeverActedOn) {
  // Only root can change to a foreign user id, which the child process does below.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // mkdtemp creates the directory with mode 0700, so it is opened to 0755 for the child to get
  // through to the socket.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  AppState state;
  test::FakeMainWindow window;
  state.mainWindow = &window;
  SingleInstance instance(state, dir.path());
  ASSERT_EQ(instance.Settle({}), Decision::runAsInstance);
  ::chmod(instance.socketPath().c_str(), 0666);  // let the stranger reach the socket at all
  const std::string path = instance.socketPath();
  // The child leaves through _exit so that no destructor runs in it; TempDir's would delete the
  // directory the parent is still using. Its exit code tells the outcome: 10 for setuid, 11 for
  // connect, 12 for an answer that should not have come.
  const pid_t child = ::fork();
  if (child == 0) {
    // The user is changed before connecting, so that the connection is seen as coming from that
    // user.
    if (::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies no terminator; the zero-initialised address supplies it.
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(11);
    const char request[] = "KILL\n";
    // The size minus one leaves out the terminating zero. MSG_NOSIGNAL turns a broken connection
    // into an error result instead of a fatal signal, and the result is ignored because the
    // instance may already have hung up.
    [[maybe_unused]] auto n = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    char answer[16];
    // The instance hangs up without an answer (a reset when our request was left unread).
    ::_exit(::recv(fd, answer, sizeof answer, 0) <= 0 ? 0 : 12);
  }
  int status = 0;
  // Waiting for the child ensures that its connection attempt is over before the refusal count is
  // read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(instance.server().refusedPeers(), 1);
  EXPECT_TRUE(window.Events().empty());
  // The instance still serves its own user.
  EXPECT_EQ(platform::SendInstanceRequest(path, "DEL", nullptr, 5000),
            platform::DeliveryResult::delivered);
}

TEST(UserRuntimeDirectory, FallsBackToAPrivateTmpDirectoryWhenTheRuntimeDirIsOpenToOthers) {
  TempDir open;
  ::chmod(open.path().c_str(), 0777);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  std::string savedValue = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", open.path().c_str(), 1);
  // Called while the directory has mode 0777; the result is kept and compared after the
  // environment is restored. The second call, with the mode back at 0700, has to accept the same
  // directory.
  const std::string dir = platform::UserRuntimeDirectory();
  ::chmod(open.path().c_str(), 0700);
  EXPECT_EQ(platform::UserRuntimeDirectory(), open.path());
  if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(dir, "/tmp/keysmith-" + std::to_string(::geteuid()));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under that name would be reported as itself
  // and not as its target.
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions, which must admit the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace keysmith::app
