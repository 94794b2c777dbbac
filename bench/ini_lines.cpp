// INI files of 1 MiB with each kind of line break: one lookup of the last key (the file's text
// scanned to its end) and one change of it (read, check, parse, rewrite). Lines broken by
// CR alone once cost a search to the end of the file per line; every kind must stay linear.
// Target: each well under 50 ms. Wall times, median of five repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/ini_file.h"

namespace {

namespace fs = std::filesystem;
using namespace keysmith;

constexpr std::size_t kFileBytes = 1u << 20;

struct Kind {
  const char* name;
  std::array<std::string_view, 2> breaks;  // used in turn; the same twice for a single kind
  bool blank;                              // lines of nothing but their break
};
constexpr std::array<Kind, 6> kKinds{{
    {"LF", {"\n", "\n"}, false},
    {"CR", {"\r", "\r"}, false},
    {"CRLF", {"\r\n", "\r\n"}, false},
    {"LFCR", {"\n\r", "\n\r"}, false},
    {"mixed CR and LF", {"\r", "\n"}, false},
    {"blank CR lines", {"\r", "\r"}, true},
}};

// About kFileBytes of one section; its last key is "last".
std::string FileOf(const Kind& kind) {
  std::string text = "[S]" + std::string(kind.breaks[0]);
  for (std::size_t i = 0; text.size() < kFileBytes; ++i) {
    if (!kind.blank) text += "k" + std::to_string(i) + "=v";
    text += kind.breaks[i % 2];
  }
  return text + "last=1" + std::string(kind.breaks[0]);
}

fs::path Scratch() {
  const fs::path dir = fs::temp_directory_path() / ("keysmith-bench-ini-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

void BM_IniLookupOfTheLastKey(benchmark::State& state) {
  const Kind& kind = kKinds[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(kind.name);
  const fs::path dir = Scratch();
  const fs::path file = dir / "big.ini";
  const std::string text = FileOf(kind);
  if (!platform::ReplaceFileContents(file, text)) state.SkipWithError("cannot write the file");
  for (auto _ : state) {
    // Every lookup scans the file's text to its last line (the bytes may come from the cache of
    // recently read files).
    if (platform::ReadIniString(file, "S", "last", "") != "1") state.SkipWithError("not found");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_IniLookupOfTheLastKey)->DenseRange(0, kKinds.size() - 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IniChangeOfTheLastKey(benchmark::State& state) {
  const Kind& kind = kKinds[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(kind.name);
  const fs::path dir = Scratch();
  const fs::path file = dir / "big.ini";
  const std::string text = FileOf(kind);
  if (!platform::ReplaceFileContents(file, text)) state.SkipWithError("cannot write the file");
  int value = 0;
  for (auto _ : state) {
    if (!platform::WriteIniString(file, "S", "last", std::to_string(++value % 10))) {
      state.SkipWithError("write failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_IniChangeOfTheLastKey)->DenseRange(0, kKinds.size() - 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
