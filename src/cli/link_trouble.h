#pragma once
// What keysmithctl tells the user when exchanges with the keyboard did not go cleanly: a refusal,
// an unplug and a keyboard that does not answer in time each have their own words, as each asks
// something else of the user (check the request, plug the keyboard in, try again).

#include <string>

#include "device/keyboard_link.h"

namespace keysmith::cli {

// "the keyboard refused a request", "the keyboard was unplugged", "the keyboard did not answer
// in time".
std::string TroubleText(device::LinkTrouble trouble);

// Prints "keysmithctl: <what went wrong since `watch`>; <consequence>" and returns kExitNoAnswer.
int LinkFailed(const device::ExchangeWatch& watch, const std::string& consequence);

}  // namespace keysmith::cli
