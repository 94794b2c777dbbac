// What scripts and other programs hand the application core as text: key names, key functions
// (keysmithctl's arguments) and request lines on the instance socket. Whatever the text, parsing
// never reads outside it, a key name that parses names a slot of a profile block and reads back to
// the same slot, a function that parses reads back to itself, and an instance with no window acts
// on nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/base/app_state.h"
#include "app/base/key_spec.h"
#include "app/frame/single_instance.h"
#include "model/assignment.h"

using namespace keysmith;

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto slot = app::ParseKeyTarget(text)) {
    Check(*slot < model::kProfileBlockSlots);
    Check(app::ParseKeyTarget(app::KeyTargetName(*slot)) == slot);
  }
  if (auto spec = app::ParseFunctionSpec(text)) {
    model::KeyAssignment record;
    record.type = spec->type;
    record.value = spec->value;
    auto again = app::ParseFunctionSpec(app::FunctionSpecName(record));
    Check(again && again->type == spec->type && again->value == spec->value);
  }
  static app::AppState state;  // no window: every request is answered and nothing is done
  static app::SingleInstance instance(state, "");
  Check(instance.Handle(text) == "NOWINDOW");
  return 0;
}
