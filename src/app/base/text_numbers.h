#pragma once
// Numbers typed into the dialogs' edit fields, read the way the C library's atoi reads them:
// leading blanks, an optional sign, then the digits up to the first other character; nothing
// readable gives 0. Values too large for 64 bits stay at the largest one instead of wrapping.

#include <cstdint>
#include <limits>
#include <string_view>

namespace keysmith::app {

constexpr long long ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr long long kMax = std::numeric_limits<long long>::max();
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace keysmith::app
