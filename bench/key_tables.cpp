// Building the three key-function tables of an apply, against the time the same tables spend on
// the wire (one frame per millisecond: 56-byte chunks per table plus the two bracketing frames).
// Reported as `wire_pct`: compute time per apply as a percentage of its wire time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "model/key_function_table.h"
#include "model/keys.h"

namespace {

using namespace keysmith::model;

void FillRandomly(Configuration& config) {
  std::mt19937 random(7);
  ConfigurationCopy& editing = config.Editing();
  for (std::uint16_t id = 1; id <= 100; ++id) {
    MacroRecord macro;
    macro.id = id;
    editing.macros.push_back(macro);
  }
  for (auto& record : editing.assignments) {
    switch (random() % 5) {
      case 0:
        record.type = AssignmentType::SingleKey;
        record.value = KeyOfListCode(static_cast<KeyListCode>(random() % kSelectableKeyCount));
        break;
      case 1:
        record.type = AssignmentType::PlayMacro;
        record.value = static_cast<std::uint32_t>(1 + random() % 100);  // the worst case: a search through the macro list
        break;
      case 2:
        record.type = AssignmentType::Multimedia;
        record.value = static_cast<std::uint32_t>(random() % kMediaKeyTable.size());
        break;
      default:
        break;
    }
  }
  config.CopyEditingToActive();
}

double WireSeconds(const KeyTableGeometry& geometry) {
  const std::size_t framesPerTable = (geometry.tableSize + 55) / 56;
  return static_cast<double>(3 * framesPerTable + 2) * 1e-3;
}

void BuildAllThreeTables(benchmark::State& state, KeyTableGeometry geometry) {
  Configuration config;
  FillRandomly(config);
  std::vector<std::uint8_t> out(geometry.tableSize);
  for (auto _ : state) {
    for (int p = 0; p < kOnBoardProfileCount; ++p) {
      BuildKeyFunctionTable(config, p, kBuiltInDefaultKeyTable, geometry, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // (seconds / iterations) / wire seconds, in percent.
  state.counters["wire_pct"] = benchmark::Counter(
      WireSeconds(geometry) / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["wire_ms"] = WireSeconds(geometry) * 1e3;
}

void DecodeOneTable(benchmark::State& state) {
  Configuration config;
  FillRandomly(config);
  std::vector<std::uint8_t> table(kGeometry128Keys.tableSize);
  BuildKeyFunctionTable(config, 0, kBuiltInDefaultKeyTable, kGeometry128Keys, table);
  std::array<KeyAssignment, kProfileBlockSlots> block{};
  for (auto _ : state) {
    DecodeKeyFunctionTable(block, table, kBuiltInDefaultKeyTable, kGeometry128Keys);
    benchmark::DoNotOptimize(block.data());
  }
}

BENCHMARK_CAPTURE(BuildAllThreeTables, keys126, kGeometry126Keys);
BENCHMARK_CAPTURE(BuildAllThreeTables, keys128, kGeometry128Keys);
BENCHMARK(DecodeOneTable);

}  // namespace

BENCHMARK_MAIN();
