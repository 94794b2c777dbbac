// One emulated keyboard in a state file that several keyboards (in one process or in several)
// share: each sees the others' writes at its next exchange, a write is in the file when its
// exchange returns, and writers in two processes lose nothing of each other's.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/command_frame.h"
#include "emu/emulated_keyboard.h"
#include "emu/state_file.h"
#include "support/scratch_dir.h"

namespace keysmith::emu {
namespace {

using device::CommandCode;
using device::CommandFrame;
using device::FrameBytes;
using platform::AbortEvent;
using platform::IoStatus;

// A keyboard on the state file at `path`, with its command interface open.
struct Sharer {
  explicit Sharer(const std::string& path) {
    std::string error;
    shared = kb.ShareState(path, &error);
    EXPECT_TRUE(shared) << error;
    channel = kb.backend()->open(kb.path(EmuInterface::command), true, true, false);
  }
  // Sends one frame and takes its reply: the status, -1 without a reply, -2 when the write
  // failed.
  int Ask(CommandCode code, uint16_t offset, std::vector<uint8_t> payload, uint8_t length = 0,
          FrameBytes* reply = nullptr) {
    CommandFrame f(code, length ? length : static_cast<uint8_t>(payload.size()), offset);
    f.SetPayload(payload);
    f.Seal();
    AbortEvent abort;
    if (channel->write(f.bytes(), 1000, abort).status != IoStatus::ok) return -2;
    FrameBytes in{};
    if (channel->read(in, 1000, abort).status != IoStatus::ok) return -1;
    if (reply) *reply = in;
    return in[device::kStatusByte];
  }
  // `length` bytes read at `offset`, or nothing when the read was not answered with 0.
  std::vector<uint8_t> Read(CommandCode code, uint16_t offset, uint8_t length) {
    FrameBytes reply{};
    if (Ask(code, offset, {}, length, &reply) != 0) return {};
    return {reply.begin() + device::kPayloadOffset,
            reply.begin() + device::kPayloadOffset + length};
  }

  EmulatedKeyboard kb;
  bool shared = false;
  std::unique_ptr<platform::HidChannel> channel;
};

struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

Firmware Loaded(const std::filesystem::path& path) {
  std::string error;
  auto fw = LoadStateFile(path.string(), &error);
  EXPECT_TRUE(fw) << error;
  return fw ? std::move(*fw) : Firmware();
}

// Runs `work` in a child process that ends with its result (0 for true).
pid_t Child(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  return pid;
}

bool EndedWell(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A missing file is a fresh keyboard, in the file once written to (or asked to be); an existing
// file is taken, and one that is refused is not.
TEST(SharedState, AMissingFileIsAFreshKeyboardAndAnExistingOneIsTaken) {
  testing::ScratchDir dir;
  const auto path = dir / "kb.state";
  {
    EmulatedKeyboard second(device::KeyboardVariant::second);
    std::string error;
    ASSERT_TRUE(second.ShareState(path.string(), &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(second.WriteStateIfMissing(&error)) << error;
    EXPECT_EQ(Loaded(path).variant(), device::KeyboardVariant::second);
  }
  Firmware fw;
  fw.SetActiveProfile(2);
  ASSERT_TRUE(SaveStateFile(fw, path.string(), nullptr));
  Sharer first(path.string());
  EXPECT_EQ(first.Read(CommandCode::readDeviceState, 10, 1), std::vector<uint8_t>{2});
  std::string error;
  EXPECT_TRUE(first.kb.WriteStateIfMissing(&error));
  EXPECT_EQ(Loaded(path).activeProfile(), 2);

  testing::ScratchDir::Write(path, "keysmith-emulator-state 1\nvariant first\n");
  EmulatedKeyboard refused;
  EXPECT_FALSE(refused.ShareState(path.string(), &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EmulatedKeyboard nowhere;
  ASSERT_TRUE(nowhere.ShareState((dir / "missing" / "kb.state").string(), &error));
  EXPECT_FALSE(nowhere.WriteStateIfMissing(&error));
}

// What one keyboard writes, the other reads at its next exchange, whichever area it is in.
TEST(SharedState, EachSeesTheOthersWritesAtItsNextExchange) {
  testing::ScratchDir dir;
  const std::string path = (dir / "kb.state").string();
  Sharer a(path), b(path);
  ASSERT_TRUE(a.shared && b.shared);
  struct Case {
    CommandCode write, read;
    uint16_t offset;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {CommandCode::writeDeviceState, CommandCode::readDeviceState, 10, {2}},
      {CommandCode::writeParameters, CommandCode::readParameters, 42, {9, 3, 1, 1}},
      {CommandCode::writeKeyTable, CommandCode::readKeyTable, 378 + 16, {3, 0x29, 0}},
      {CommandCode::writeMacroImage, CommandCode::readMacroImage, 4000, {0x5A, 0xA5}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<uint8_t>(c.bytes.size());
    const auto old = b.Read(c.read, c.offset, n);  // b has read the area before a writes it
    ASSERT_NE(old, c.bytes);
    ASSERT_EQ(a.Ask(c.write, c.offset, c.bytes), 0);
    EXPECT_EQ(b.Read(c.read, c.offset, n), c.bytes) << int(c.write);
    // and back: b's write does not undo a's
    ASSERT_EQ(b.Ask(c.write, c.offset, old), 0);
    EXPECT_EQ(a.Read(c.read, c.offset, n), old) << int(c.write);
  }
  const uint8_t colour[] = {1, 2, 3};
  ASSERT_EQ(a.Ask(CommandCode::writeKeyColours, 30, {colour[0], colour[1], colour[2]}), 0);
  ASSERT_EQ(b.Ask(CommandCode::writeKeyColours, 33, {colour[2]}), 0);
  const Firmware file = Loaded(path);
  EXPECT_EQ(std::vector<uint8_t>(file.keyColours().begin() + 30, file.keyColours().begin() + 34),
            (std::vector<uint8_t>{1, 2, 3, 3}));
}

// The desktop reads often: reads, refused writes and the transfer bracket leave the file alone.
TEST(SharedState, OnlyAWriteRewritesTheFile) {
  testing::ScratchDir dir;
  const auto path = dir / "kb.state";
  ASSERT_TRUE(SaveStateFile(Firmware(), path.string(), nullptr));
  Sharer a(path.string()), b(path.string());
  const struct stat before = StatOf(path);
  EXPECT_FALSE(a.Read(CommandCode::readDeviceState, 0, 44).empty());
  EXPECT_FALSE(b.Read(CommandCode::readKeyTable, 0, 56).empty());
  EXPECT_EQ(a.Ask(CommandCode::writeDeviceState, 10, {3}), 0xFF);  // no profile 3
  EXPECT_EQ(a.Ask(CommandCode::beginTransfer, 0, {}), 0);
  EXPECT_EQ(a.Ask(CommandCode::endTransfer, 0, {}), 0);
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(b.Ask(CommandCode::writeDeviceState, 10, {1}), 0);
  EXPECT_NE(StatOf(path).st_ino, before.st_ino);
}

// A write that cannot reach the file did not happen: the exchange fails, the memory stays as the
// file has it, and the keyboard says why. The same for a file replaced by one that is refused.
TEST(SharedState, AnExchangeThatFailsOnTheFileChangesNothing) {
  testing::ScratchDir dir;
  std::filesystem::create_directories(dir / "sub");
  const auto path = dir / "sub" / "kb.state";
  {
    Sharer a(path.string());
    ASSERT_TRUE(a.shared);
    std::filesystem::remove_all(dir / "sub");
    EXPECT_EQ(a.Ask(CommandCode::writeDeviceState, 10, {2}), -2);
    EXPECT_NE(a.kb.stateError().find(path.string()), std::string::npos) << a.kb.stateError();
    EXPECT_EQ(a.Read(CommandCode::readDeviceState, 10, 1), std::vector<uint8_t>{0});
  }
  std::filesystem::create_directories(dir / "sub");
  Sharer a(path.string());
  ASSERT_TRUE(a.shared);
  testing::ScratchDir::Write(dir / "other", "not a state file\n");
  std::filesystem::rename(dir / "other", path);
  EXPECT_EQ(a.Ask(CommandCode::readDeviceState, 0, {}, 44), -2);
  EXPECT_NE(a.kb.stateError().find("not an emulator state file"), std::string::npos)
      << a.kb.stateError();
  EXPECT_EQ(testing::ScratchDir::Read(path), "not a state file\n");
}

// A process killed right after a write's exchange returned has left the write in the file.
TEST(SharedState, AWriteIsInTheFileWhenItsExchangeReturns) {
  testing::ScratchDir dir;
  const std::string path = (dir / "kb.state").string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = Child([&] {
    Sharer a(path);
    const bool ok = a.shared && a.Ask(CommandCode::writeKeyTable, 100, {3, 0x29, 0}) == 0 &&
                    a.Ask(CommandCode::writeDeviceState, 10, {1}) == 0;
    const char c = ok ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) return false;
    ::pause();  // killed here
    return false;
  });
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(c, 'y');
  Firmware file = Loaded(path);
  EXPECT_EQ(file.activeProfile(), 1);
  EXPECT_EQ(std::vector<uint8_t>(file.keyTables().begin() + 100, file.keyTables().begin() + 103),
            (std::vector<uint8_t>{3, 0x29, 0}));
}

// Two processes writing at the same time, each its own bytes, one byte per exchange: every byte
// of both is in the file at the end.
TEST(SharedState, WritersInTwoProcessesLoseNothing) {
  testing::ScratchDir dir;
  const std::string path = (dir / "kb.state").string();
  ASSERT_TRUE(SaveStateFile(Firmware(), path, nullptr));
  constexpr int kWrites = 150;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> writers;
  for (int who = 0; who < 2; ++who) {
    writers.push_back(Child([&, who] {
      ::close(go[1]);
      Sharer s(path);
      char c;
      if (!s.shared || ::read(go[0], &c, 1) != 0) return false;  // both start when the pipe closes
      for (int i = 0; i < kWrites; ++i)
        if (s.Ask(CommandCode::writeKeyColours, static_cast<uint16_t>(2 * i + who),
                  {static_cast<uint8_t>(0x80 + who)}) != 0)
          return false;
      return true;
    }));
    ASSERT_GT(writers.back(), 0);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t w : writers) EXPECT_TRUE(EndedWell(w));
  const Firmware file = Loaded(path);
  int lost = 0;
  for (int i = 0; i < 2 * kWrites; ++i) lost += file.keyColours()[i] != 0x80 + i % 2;
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace keysmith::emu
