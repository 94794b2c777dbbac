// What a state file shared between processes costs the emulated keyboard per exchange (one
// request written, its reply read on the command channel): a read and a one-byte write, on a
// keyboard of its own memory and on one whose memory is a state file (flock, stat, and for the
// write the file written and renamed), and a read right after another keyboard on the same file
// wrote (the file is read and parsed again). The state file lies in the system's temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "device/command_frame.h"
#include "emu/emulated_keyboard.h"

namespace {

using namespace keysmith;
using device::CommandCode;

struct Rig {
  explicit Rig(bool shared) {
    folder = std::filesystem::temp_directory_path() /
             ("keysmith-bench-shared-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    path = (folder / "kb.state").string();
    std::filesystem::remove(path);
    if (shared && (!kb.ShareState(path, nullptr) || !other.ShareState(path, nullptr)))
      channel = nullptr;
    else
      channel = kb.backend()->open(kb.path(emu::EmuInterface::command), true, true, false);
    otherChannel = other.backend()->open(other.path(emu::EmuInterface::command), true, true, false);
  }
  ~Rig() { std::filesystem::remove_all(folder); }

  static bool Exchange(platform::HidChannel& c, CommandCode code, uint8_t length, uint16_t offset,
                       uint8_t value = 0) {
    device::CommandFrame f(code, length, offset);
    const uint8_t payload[1] = {value};
    if (code == CommandCode::writeKeyColours) f.SetPayload(payload);
    f.Seal();
    platform::AbortEvent abort;
    device::FrameBytes reply{};
    return c.write(f.bytes(), 1000, abort).status == platform::IoStatus::ok &&
           c.read(reply, 1000, abort).status == platform::IoStatus::ok &&
           reply[device::kStatusByte] == 0;
  }

  std::filesystem::path folder;
  std::string path;
  emu::EmulatedKeyboard kb, other;
  std::unique_ptr<platform::HidChannel> channel, otherChannel;
};

void Read(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  if (!rig.channel) return state.SkipWithError("no emulated keyboard");
  for (auto _ : state)
    if (!Rig::Exchange(*rig.channel, CommandCode::readDeviceState, 44, 0))
      return state.SkipWithError("read failed");
}

void Write(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  if (!rig.channel) return state.SkipWithError("no emulated keyboard");
  uint8_t value = 0;
  for (auto _ : state)
    if (!Rig::Exchange(*rig.channel, CommandCode::writeKeyColours, 1, 0, ++value))
      return state.SkipWithError("write failed");
}

// Each iteration: the other keyboard writes (not timed), then this one reads.
void ReadAfterAnotherWrote(benchmark::State& state) {
  Rig rig(true);
  if (!rig.channel) return state.SkipWithError("no emulated keyboard");
  uint8_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool wrote = Rig::Exchange(*rig.otherChannel, CommandCode::writeKeyColours, 1, 0, ++value);
    state.ResumeTiming();
    if (!wrote || !Rig::Exchange(*rig.channel, CommandCode::readDeviceState, 44, 0))
      return state.SkipWithError("exchange failed");
  }
}

// Argument: 0 = the keyboard's own memory, 1 = a shared state file.
BENCHMARK(Read)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadAfterAnotherWrote)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
