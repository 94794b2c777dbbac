/*
 * Pulls comma-separated integers out of a text: ScanCommaInts walks one position through it and
 * checks the commas itself, while ScanInt reads each number and moves that position only on
 * success.
 */
#include "storage/text_values.h"

#include <cctype>
#include <climits>

namespace keysmith::storage {
namespace {

bool ScanInt(std::string_view text, std::size_t& pos, int& out) {
  std::size_t i = pos;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits past this bound are consumed but no longer added, so v cannot overflow: 99999999999
    // stops growing at 9999999999 and is then held at INT_MAX.
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  pos = i;
  return true;
}

}  // namespace

std::size_t ScanCommaInts(std::string_view text, std::span<int> out) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < out.size(); ++n) {
    if (n > 0) {
      if (pos >= text.size() || text[pos] != ',') return n;
      ++pos;
    }
    if (!ScanInt(text, pos, out[n])) return n;
  }
  return out.size();
}

}  // namespace keysmith::storage
