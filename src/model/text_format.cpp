/*
 * Fills placeholders in one left-to-right pass: FormatText copies plain characters and hands each
 * recognised placeholder to the next argument's Render, which picks base and letter case. Text put
 * in by an argument is not scanned again, so a % inside it stays literal.
 */
#include "model/text_format.h"

#include <charconv>

namespace keysmith::model {
namespace {

template <typename T>
std::string ToChars(T value, int base, bool upper) {
  char buffer[32];
  // A 64-bit value needs at most 20 characters in base 10, sign included, so the conversion fits
  // and result.ec needs no check.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::string text(buffer, result.ptr);
  if (upper) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

bool IsConversion(char c) { return c == 's' || c == 'd' || c == 'u' || c == 'x' || c == 'X'; }

}  // namespace

std::string FormatArg::Render(char conversion) const {
  if (kind_ == Kind::Text) return std::string(text_);
  const bool hex = conversion == 'x' || conversion == 'X';
  const bool upper = conversion == 'X';
  if (kind_ == Kind::Unsigned) return ToChars(unsigned_, hex ? 16 : 10, upper);
  if (conversion == 'd' || conversion == 's') return ToChars(signed_, 10, false);
  // The cast makes -1 under %x print as sixteen f digits.
  return ToChars(static_cast<std::uint64_t>(signed_), hex ? 16 : 10, upper);
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(format.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A % at the very end has no letter after it and is copied as it is.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char conversion = format[i + 1];
    if (conversion == '%') {
      out += '%';
      ++i;
    } else if (IsConversion(conversion) && next != args.end()) {
      out += next->Render(conversion);
      ++next;
      ++i;
    } else {
      out += c;  // shown literally; the following character is copied on the next turn
    }
  }
  return out;
}

}  // namespace keysmith::model
