/*
 * Converts text one code point at a time between UTF-8, UTF-16 and Windows-1252, and checks,
 * measures and cuts it. Whatever reads UTF-8 by character goes through one decoder, so the
 * functions agree on where a character ends and on how many U+FFFD a damaged sequence gives. The
 * two functions that produce UTF-8 from other encodings and the sanitizer share one encoder. No
 * state is kept between calls.
 */
#include "platform/text_encoding.h"

#include <cstdint>
#include <cstring>

namespace keysmith::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at `i`; advances `i` past it. Malformed input yields U+FFFD and
// consumes one byte, so decoding always makes progress.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
  // Reads without a bounds check, so callers make sure that `i` is below the size.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1Fu;
    // The smallest code point that needs this length. A lower result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is refused.
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is consumed, so the byte that broke the sequence is decoded in its own
    // right: E2 41 gives U+FFFD and then "A".
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

// Does not check `cp`: callers must have replaced surrogates and values above U+10FFFF, as the
// decoder does.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Code points of the bytes 0x80 to 0x9F in Windows-1252 (the rest equal their Latin-1 value).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool HasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (IsControlCharacter(DecodeOne(utf8, i))) return true;
  }
  return false;
}

bool IsValidUtf8(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  for (std::size_t i = 0; i < bytes.size();) {
    // Text files are mostly ASCII: 32 bytes at a time, with one test for the four words, while
    // none has its high bit set; then eight bytes at a time.
    std::uint64_t words[4];
    if (i + sizeof words <= bytes.size()) {
      // Copied because the text may start at an address that is not aligned for 64-bit words. The
      // mask is the same in every byte, so byte order does not matter.
      std::memcpy(words, bytes.data() + i, sizeof words);
      if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0) {
        i += sizeof words;
        continue;
      }
    }
    if (i + 8 <= bytes.size() && (std::memcpy(words, bytes.data() + i, 8), true) &&
        (words[0] & kHighBits) == 0) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    // A U+FFFD that really stands in the text decodes to the same value as a fault. Only its
    // bytes, EF BF BD, tell the two apart.
    const std::size_t at = i;
    if (DecodeOne(bytes, i) == kReplacement &&
        bytes.substr(at, 3) != std::string_view("\xEF\xBF\xBD")) {
      return false;
    }
  }
  return true;
}

NameFault FindNameFault(std::string_view utf8) {
  // Comes first so that the decoding below never meets a malformed sequence.
  if (!IsValidUtf8(utf8)) return NameFault::notUtf8;
  if (HasControlCharacter(utf8)) return NameFault::controlCharacter;
  bool onlySpaces = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = DecodeOne(utf8, i);
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return NameFault::directionControl;
    // The space separators of Unicode (category Zs).
    const bool space = c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
                       c == 0x202F || c == 0x205F || c == 0x3000;
    onlySpaces = onlySpaces && space;
  }
  // `onlySpaces` is still true for an empty name, which counts as no fault here.
  return onlySpaces && !utf8.empty() ? NameFault::onlySpaces : NameFault::none;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeOne(utf8, i);
    char byte = '?';
    // These code points equal their byte. U+0080 to U+009F are left to the table, because byte
    // 0x80 means the euro sign: U+0081 is found there and keeps its number, while U+0080 is not
    // and becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      byte = static_cast<char>(cp);
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kWindows1252High[k] == cp) byte = static_cast<char>(0x80 + k);
      }
    }
    out.push_back(byte);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, as no character takes more UTF-16 units than UTF-8 bytes.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeOne(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
      // DE00.
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
        // The low half is used up; without this step it would be read again as a lone surrogate.
        ++i;
      } else {
        // The unit after a lone high half is not consumed and is converted on its own next.
        cp = kReplacement;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view utf8) {
  // ASCII text cannot change, so it is copied without decoding.
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) AppendUtf8(out, DecodeOne(utf8, i));
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  // A malformed byte counts as one unit, so the sum equals the length of the UTF-16 conversion.
  for (std::size_t i = 0; i < utf8.size();) units += DecodeOne(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string_view TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Decoding moves a copy, so `i` stays at the end of the last character that fits. With a limit
    // of 2, "a" followed by U+1F600 needs 1 + 2 units and is cut after "a".
    std::size_t next = i;
    const std::size_t need = DecodeOne(utf8, next) >= 0x10000 ? 2 : 1;
    if (units + need > maxUnits) break;
    units += need;
    i = next;
  }
  // A view into the caller's text, valid only as long as that text is.
  return utf8.substr(0, i);
}

}  // namespace keysmith::platform
