#pragma once
// Numbers in the text values of the program's INI files.

#include <cstddef>
#include <span>
#include <string_view>

namespace keysmith::storage {

// Reads up to out.size() comma-separated integers the way the C library's scanf reads the format
// "%d,%d,...": blanks before a number are skipped, a comma must follow a number directly, and
// reading stops at the first thing that does not fit. Returns how many numbers were read; the
// others are left as they were, so callers preset them with their defaults. A number beyond the
// range of int is held at its limit.
std::size_t ScanCommaInts(std::string_view text, std::span<int> out);

}  // namespace keysmith::storage
