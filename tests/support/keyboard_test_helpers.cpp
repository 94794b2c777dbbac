#include "support/keyboard_test_helpers.h"

#include <thread>

namespace keysmith::test {

bool Eventually(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<ReceivedFrame> FramesReceived(const emu::EmulatedKeyboard& kb) {
  std::vector<ReceivedFrame> frames;
  for (const auto& r : kb.recorded())
    if (r.out && r.where == emu::EmuInterface::command && r.bytes.size() > 6)
      frames.push_back({r.bytes[3], static_cast<uint16_t>(r.bytes[5] | (r.bytes[6] << 8))});
  return frames;
}

std::vector<int> CommandsReceived(const emu::EmulatedKeyboard& kb) {
  std::vector<int> codes;
  for (const auto& f : FramesReceived(kb)) codes.push_back(f.command);
  return codes;
}

model::MacroRecord MakeMacro(uint16_t id, std::u16string name, size_t actions) {
  model::MacroRecord m;
  m.id = id;
  m.name = std::move(name);
  for (size_t i = 0; i < actions; ++i)
    m.actions.push_back({10, 0x01E, static_cast<uint16_t>(i % 2)});
  return m;
}

}  // namespace keysmith::test
