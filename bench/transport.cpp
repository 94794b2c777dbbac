// The transport's own cost: a chunked 512-byte key-table write and a 4 KiB macro-image read
// against the emulated keyboard with a fixed latency per reply, as a ratio to frames × latency,
// and the memory allocations made per frame (there should be none).
//
// The emulated latency is a timed wait, and a timed wait oversleeps, more so on a loaded machine.
// So every iteration times the transfer and, right after it, the same number of bare waits of the
// same length (its baseline, under the same load); overhead_pct is what the transfer took beyond
// its baseline, relative to frames × latency, as the median over the iterations (as are ratio
// and sleep_ratio). The time column is the transfers alone. The process's timer slack is set to
// 1 ns for both. With latency 0, us_per_frame is the median cost of one exchange (transport and
// emulated keyboard together). Run by scripts/bench.sh, every exchange takes the device session
// file lock, as in the real program.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "device/device_commands.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "emu/emulated_keyboard.h"
#include "paired.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

// Counting replacement of the global allocation functions. GCC cannot see that these pair with
// each other and warns about free() on new'd memory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace keysmith;
using Clock = bench::Clock;

size_t Frames(size_t bytes) { return (bytes + device::kPayloadSize - 1) / device::kPayloadSize; }

template <class Transfer>
void Run(benchmark::State& state, device::KeyboardVariant variant, size_t bytes, Transfer transfer) {
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  const auto latency = std::chrono::microseconds(state.range(0));
  emu::EmulatedKeyboard keyboard(variant);
  keyboard.Register();
  keyboard.SetLatency(latency);
  if (!device::ConnectKeyboardLink()) {
    state.SkipWithError("emulated keyboard not found");
    return;
  }
  std::vector<uint8_t> buffer(bytes, 0x5A);
  transfer(buffer);  // warm-up: first-use allocations of the process are not per frame
  const double frames = static_cast<double>(Frames(bytes));
  const double bound = frames * bench::Seconds(latency);
  std::vector<double> perFrameUs, ratio, sleepRatio, overheadPct;
  uint64_t allocated = 0;
  bool ok = true;
  for (auto _ : state) {
    const uint64_t before = allocations.load();
    const auto start = Clock::now();
    ok = ok && transfer(buffer) == device::DeviceResult::ok;
    const double seconds = bench::Seconds(Clock::now() - start);
    allocated += allocations.load() - before;
    state.SetIterationTime(seconds);
    if (latency.count() == 0) {
      perFrameUs.push_back(seconds / frames * 1e6);
      continue;
    }
    const double slept = bench::BareWaits(Frames(bytes), latency);
    ratio.push_back(seconds / bound);
    sleepRatio.push_back(slept / bound);
    overheadPct.push_back((seconds - slept) / bound * 100.0);
  }
  device::DisconnectKeyboardLink();
  keyboard.Unregister();
  if (!ok) state.SkipWithError("a transfer failed");
  state.counters["frames"] = frames;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocated) / (frames * static_cast<double>(state.iterations()));
  if (latency.count() == 0) {
    state.counters["us_per_frame"] = bench::Median(perFrameUs);
    return;
  }
  state.counters["ratio"] = bench::Median(ratio);
  state.counters["sleep_ratio"] = bench::Median(sleepRatio);
  state.counters["overhead_pct"] = bench::Median(overheadPct);
}

void BM_KeyTableWrite512(benchmark::State& state) {
  Run(state, device::KeyboardVariant::second, 512,
      [](const std::vector<uint8_t>& b) { return device::WriteKeyTable(1, b); });
}

void BM_MacroImageRead4K(benchmark::State& state) {
  Run(state, device::KeyboardVariant::first, 4096,
      [](std::vector<uint8_t>& b) { return device::ReadMacroImage(b); });
}

// Argument: latency per reply in microseconds.
BENCHMARK(BM_KeyTableWrite512)->Arg(0)->Arg(1000)->Arg(5000)->Iterations(31)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MacroImageRead4K)->Arg(0)->Arg(1000)->Arg(5000)->Iterations(9)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
