/*
 * Turns the trouble an exchange watch has seen into a message and exit code.
 */
#include "cli/link_trouble.h"

#include "cli/command.h"

namespace keysmith::cli {

std::string TroubleText(device::LinkTrouble trouble) {
  switch (trouble) {
    case device::LinkTrouble::refused: return "the keyboard refused a request";
    case device::LinkTrouble::gone: return "the keyboard was unplugged";
    case device::LinkTrouble::late: return "the keyboard did not answer in time";
    // With no trouble recorded, the caller still failed, so the general wording below is used.
    case device::LinkTrouble::none: break;
  }
  return "the keyboard did not answer";
}

int LinkFailed(const device::ExchangeWatch& watch, const std::string& consequence) {
  return Fail(kExitNoAnswer, TroubleText(watch.Trouble()) + "; " + consequence);
}

}  // namespace keysmith::cli
