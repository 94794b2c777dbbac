// Language lookups as the main window makes them (each text read from its file again), and a full
// profile file with 100 macros written and read back. Targets: one lookup under 50 us with the
// file in the page cache; write plus read of the 3.3 MB file under 20 ms. Both are wall times
// (the write waits for the file system), reported as the median of five repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/lighting.h"
#include "model/text_lookup.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "storage/language.h"
#include "storage/language_keys.h"
#include "storage/profile_file.h"

namespace {

namespace fs = std::filesystem;
using namespace keysmith;

// The shipped data lies beside the build tree's executables (copied there by the build).
fs::path ShippedDataFolder() {
  fs::path folder = platform::CurrentExecutable().parent_path();
  for (int up = 0; up < 3 && !fs::exists(folder / "Lang0409.ini"); ++up) folder = folder.parent_path();
  return folder;
}

fs::path ScratchFolder() {
  const fs::path dir = fs::temp_directory_path() / ("keysmith-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The texts the main window sets when it applies a language: captions, tips, lighting labels,
// effect names and function-key names.
std::vector<std::pair<std::string, std::string>> MainWindowTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  for (std::size_t i = 0; i < 20; ++i) {
    texts.emplace_back(model::kTextSection, storage::kWindowTextKeys[i]);
  }
  for (auto key : storage::kLightTextKeys) texts.emplace_back(model::kLightSection, key);
  for (int id = 1; id <= 20; ++id) texts.emplace_back(model::kModeSection, model::EffectNameKey(id));
  for (int f = 1; f <= 11; ++f) texts.emplace_back(model::kTextSection, "FUNC_KEY_DESC" + std::to_string(f));
  return texts;
}

void BM_MainWindowTexts(benchmark::State& state) {
  const fs::path scratch = ScratchFolder();
  platform::Preferences prefs(scratch / "preferences.ini");
  prefs.WriteNumber(storage::kLanguageValueName, storage::kEnglish);
  const storage::LanguageFiles files(platform::ProgramPaths{ShippedDataFolder()}, prefs);
  const auto texts = MainWindowTexts();
  if (files.Text(texts[0].first, texts[0].second) == model::kMissingText) {
    state.SkipWithError("Lang0409.ini not found beside the build tree");
  }
  for (auto _ : state) {
    for (const auto& [section, key] : texts) benchmark::DoNotOptimize(files.Text(section, key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
  state.counters["us_per_lookup"] = benchmark::Counter(
      static_cast<double>(state.iterations() * texts.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["lookups"] = static_cast<double>(texts.size());
  fs::remove_all(scratch);
}
BENCHMARK(BM_MainWindowTexts)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ProfileFileWriteAndRead(benchmark::State& state) {
  const fs::path scratch = ScratchFolder();
  model::Configuration config;
  for (std::uint16_t id = 1; id <= 100; ++id) {
    model::MacroRecord macro;
    macro.id = id;
    macro.name = u"Macro " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
    for (std::uint32_t a = 0; a < 200; ++a) macro.actions.push_back({10 * a, 0x01E, static_cast<std::uint16_t>(a % 2)});
    config.Editing().macros.push_back(macro);
  }
  for (std::size_t i = 0; i < 64; ++i) {
    config.Editing().assignments[i * 30] = {model::AssignmentType::TextBlock, 0, 0, 0, 0};
    config.Editing().strings.Set(i * 30, u"some text typed by a key");
  }
  const fs::path file = scratch / "full.kbx";
  model::Configuration loaded;
  for (auto _ : state) {
    if (!storage::WriteProfileFile(file, config, true)) state.SkipWithError("write failed");
    std::lock_guard lock(loaded.EditLock());
    if (!storage::LoadProfileFile(file, loaded)) state.SkipWithError("load failed");
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  fs::remove_all(scratch);
}
BENCHMARK(BM_ProfileFileWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
