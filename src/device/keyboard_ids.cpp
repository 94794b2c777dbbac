/*
 * Recognises the keyboard's interfaces by their ids, first from a path's text and later from the
 * numbers an opened interface reports. The text goes through a tag search, a hex scan and a cut to
 * 16 bits, and ends in the same VariantOf lookup the later checks use, so both stages accept the
 * same pairs. Text without a readable number yields id 0, which belongs to neither pair.
 */
#include "device/keyboard_ids.h"

#include <cstddef>

namespace keysmith::device {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Position just after the first case-insensitive occurrence of `tag`, or npos.
size_t AfterTag(std::string_view text, std::string_view tag) {
  // Only the text is folded to lower case, so the tag itself must be passed in lower case.
  if (text.size() < tag.size()) return std::string_view::npos;
  for (size_t i = 0; i + tag.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < tag.size() && Lower(text[i + k]) == tag[k]) ++k;
    if (k == tag.size()) return i + k;
  }
  return std::string_view::npos;
}

// scanf("%x") on the text from `pos`: the number modulo 2^32 (the low bits are all that count),
// 0 when there is no number.
uint32_t ScanHex(std::string_view text, size_t pos) {
  if (pos == std::string_view::npos) return 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // A "0x" prefix counts only when a hex digit follows it; otherwise the "0" is the number.
  if (pos + 2 < text.size() && text[pos] == '0' && Lower(text[pos + 1]) == 'x' &&
      HexDigit(text[pos + 2]) >= 0)
    pos += 2;
  uint32_t value = 0;
  bool any = false;
  for (; pos < text.size(); ++pos) {
    int d = HexDigit(text[pos]);
    if (d < 0) break;
    // For "0c45&" the value runs 0, 0xC, 0xC4, 0xC45 and the '&' ends it. Unsigned overflow wraps,
    // so a longer run keeps its last eight digits.
    value = value * 16u + static_cast<uint32_t>(d);
    any = true;
  }
  if (!any) return 0;
  return negative ? 0u - value : value;
}

bool SameIds(KeyboardIds a, uint16_t vendorId, uint16_t productId) {
  return a.vendorId == vendorId && a.productId == productId;
}

}  // namespace

std::optional<KeyboardVariant> VariantOf(uint16_t vendorId, uint16_t productId) {
  if (SameIds(kFirstVariantIds, vendorId, productId)) return KeyboardVariant::first;
  if (SameIds(kSecondVariantIds, vendorId, productId)) return KeyboardVariant::second;
  return std::nullopt;
}

KeyboardIds IdsInPath(std::string_view path) {
  // The mask lets "vid_10c45" count as 0x0C45; such a path is only a candidate, since the opened
  // interface's ids are checked afterwards.
  return {static_cast<uint16_t>(ScanHex(path, AfterTag(path, "vid_")) & 0xFFFFu),
          static_cast<uint16_t>(ScanHex(path, AfterTag(path, "pid_")) & 0xFFFFu)};
}

bool PathPassesPreFilter(std::string_view path) {
  KeyboardIds ids = IdsInPath(path);
  return VariantOf(ids.vendorId, ids.productId).has_value();
}

bool IsCommandInterface(uint16_t vendorId, uint16_t productId, uint16_t usagePage, uint16_t usage) {
  // The optional counts as true when it holds a value, so KeyboardVariant::first passes although
  // its enum value is 0.
  return VariantOf(vendorId, productId) && usagePage == kCommandUsagePage && usage == kCommandUsage;
}

bool IsNotificationInterface(uint16_t vendorId, uint16_t productId, uint16_t usagePage,
                             uint16_t usage) {
  return VariantOf(vendorId, productId) && usagePage == kNotificationUsagePage &&
         usage == kNotificationUsage;
}

}  // namespace keysmith::device
