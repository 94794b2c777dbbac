#pragma once
// The emulated keyboard's memory as a text file, so `--simulate=STATE_FILE` keeps it between runs.
// Format (docs/emulator.md): a first line "keysmith-emulator-state 1", then one "name value" line
// per field, values in hexadecimal; "#" starts a comment line. The file comes from outside:
// every field is checked (names, sizes, the active profile) before anything is taken.

#include <optional>
#include <string>
#include <string_view>

#include "emu/firmware.h"

namespace keysmith::emu {

inline constexpr size_t kMaxStateFileSize = 1 << 20;

std::string FormatState(const Firmware& firmware);
std::optional<Firmware> ParseState(std::string_view text, std::string* error);

std::optional<Firmware> LoadStateFile(const std::string& path, std::string* error);
// Writes a temporary file of its own beside `path` and renames it over `path`, so a crash never
// leaves half a state file and parallel savers never share a temporary file; those that killed
// savers left behind are removed. Through a symbolic link the file it names is replaced (or made,
// when the link dangles) and the link stays.
bool SaveStateFile(const Firmware& firmware, const std::string& path, std::string* error);

}  // namespace keysmith::emu
