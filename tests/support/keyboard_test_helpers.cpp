/*
 * Puts configurations into the emulated keyboard's memory, compares that memory with a
 * configuration, and extracts the command frames from the keyboard's record.
 * LoadKeyboardConfiguration and KeyboardDifferences build their bytes through the same ImageOf and
 * TableOf, so both judge a copy by one layout. CommandsReceived is FramesReceived with the offsets
 * dropped.
 */
#include "support/keyboard_test_helpers.h"

#include <algorithm>
#include <thread>

#include "device/keyboard_link.h"
#include "model/key_function_table.h"
#include "model/macro_image.h"

namespace keysmith::test {

bool Eventually(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Checked before the clock, so a condition that already holds succeeds even with a zero timeout.
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<ReceivedFrame> FramesReceived(const emu::EmulatedKeyboard& kb) {
  std::vector<ReceivedFrame> frames;
  // Shorter records are skipped because byte 6 is read: the command is byte 3 and the offset is
  // bytes 5 and 6, low byte first, so 0x38 0x01 gives 0x0138.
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
  // The last field alternates, so three actions carry 0, 1, 0.
  for (size_t i = 0; i < actions; ++i)
    m.actions.push_back({10, 0x01E, static_cast<uint16_t>(i % 2)});
  return m;
}

namespace {

std::vector<uint8_t> ImageOf(const model::MacroList& macros) {
  return model::BuildMacroImage(macros, model::MacroImageSizes(macros).full, true).value();
}

std::vector<uint8_t> TableOf(emu::Firmware& f, const model::ConfigurationCopy& copy, int profile) {
  const auto g = device::kFirstVariantGeometry;
  std::vector<uint8_t> table(g.tableSize);
  model::BuildKeyFunctionTable(model::BlockOf(copy.assignments, static_cast<size_t>(profile)),
                               copy.macros, f.defaultKeyTable(),
                               {g.keyCount, g.tableSize, g.stride}, table);
  return table;
}

}  // namespace

void LoadKeyboardConfiguration(emu::EmulatedKeyboard& kb, const model::ConfigurationCopy& copy) {
  kb.WithFirmware([&](emu::Firmware& f) {
    const auto image = ImageOf(copy.macros);
    // Overwrites macro space from its start for the length of the image; what lies beyond stays as
    // it was.
    std::copy(image.begin(), image.end(), f.macroSpace().begin());
    for (int p = 0; p < 3; ++p) {
      const auto table = TableOf(f, copy, p);
      std::copy(table.begin(), table.end(), f.keyTable(p).begin());
    }
  });
}

std::vector<std::string> KeyboardDifferences(emu::EmulatedKeyboard& kb,
                                             const model::ConfigurationCopy& copy) {
  std::vector<std::string> differences;
  kb.WithFirmware([&](emu::Firmware& f) {
    for (int p = 0; p < 3; ++p) {
      const auto table = TableOf(f, copy, p);
      if (!std::equal(table.begin(), table.end(), f.keyTable(p).begin()))
        differences.push_back("profile " + std::to_string(p));
    }
    const auto image = ImageOf(copy.macros);
    // Compares just the length of the image, so bytes left behind it by a longer earlier image do
    // not count as a difference.
    if (!std::equal(image.begin(), image.end(), f.macroSpace().begin()))
      differences.push_back("macro image");
  });
  return differences;
}

}  // namespace keysmith::test
