// Placeholder until the emulated keyboard lands: --simulate is refused with a clear message.
#include "cli/command.h"

namespace keysmith::cli {

bool SetUpSimulation(const GlobalOptions&) {
  Fail(kExitFailure, "the emulated keyboard is not built into this version yet");
  return false;
}

void TearDownSimulation() {}

}  // namespace keysmith::cli
