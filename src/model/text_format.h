#pragma once
// Fills a language text that is used as a format ("Unknown key %d", a path in an error message).
// Those texts come from files the user can edit, so they are never handed to printf: only the
// placeholders %s, %d, %u, %x, %X and %% are filled, from the arguments given, and everything else
// (widths, flags, %n, a placeholder with no argument left) is shown as it stands.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace keysmith::model {

class FormatArg {
 public:
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T value) {  // NOLINT: implicit by design, FormatText({key, path})
    if constexpr (std::signed_integral<T>) {
      kind_ = Kind::Signed;
      signed_ = value;
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = value;
    }
  }
  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}       // NOLINT
  FormatArg(const char* text) : kind_(Kind::Text), text_(text) {}            // NOLINT
  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}     // NOLINT

  // The argument as text for a placeholder letter (s, d, u, x or X).
  std::string Render(char conversion) const;

 private:
  enum class Kind { Signed, Unsigned, Text };
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  std::string_view text_;
};

// Arguments are taken in order, one per placeholder. A number given for %s is written in decimal;
// a text given for a number placeholder is written as it is. Negative numbers for %u, %x and %X
// are written as their 64-bit two's complement.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace keysmith::model
