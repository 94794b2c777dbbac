#pragma once
// Helpers for tests that run the application core against the emulated keyboard.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/macro.h"

namespace keysmith::test {

// How long a test waits for an event before it gives up. Only a guard against a hang: a loaded
// machine may take seconds for what normally takes milliseconds, and no test measures time.
inline constexpr std::chrono::seconds kEventGuard{30};

// Waits until `predicate` holds (true) or `timeout` passes (false).
bool Eventually(const std::function<bool()>& predicate,
                std::chrono::milliseconds timeout = kEventGuard);

struct ReceivedFrame {
  int command = 0;
  uint16_t offset = 0;
};
// The command frames the keyboard received, in order.
std::vector<ReceivedFrame> FramesReceived(const emu::EmulatedKeyboard& kb);
std::vector<int> CommandsReceived(const emu::EmulatedKeyboard& kb);

// A macro with `actions` presses of A, 10 ms apart, named `name`.
model::MacroRecord MakeMacro(uint16_t id, std::u16string name, size_t actions);

// Puts `copy` into the memory of a first-variant keyboard as an apply of all three profiles
// would: the macro image (with names) and the three key tables.
void LoadKeyboardConfiguration(emu::EmulatedKeyboard& kb, const model::ConfigurationCopy& copy);
// What of the keyboard's memory an apply of `copy` would write differently: "profile N" for each
// key table, "macro image". Empty when the keyboard holds exactly `copy`.
std::vector<std::string> KeyboardDifferences(emu::EmulatedKeyboard& kb,
                                             const model::ConfigurationCopy& copy);

}  // namespace keysmith::test
