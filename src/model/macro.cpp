/*
 * Converts macros to and from their fixed-size binary record and keeps the rules for macro lists:
 * free ids, size limits, delays and generated names. Encoding and decoding share one set of byte
 * offsets and little-endian helpers, so a layout change must be made in both directions. Text is
 * UTF-16 throughout, and counts are limited on writing as well as on reading. The list functions
 * work on the caller's list; only MacroNameGenerator carries state, a counter that moves on with
 * each name tried.
 */
#include "model/macro.h"

#include <algorithm>
#include <bitset>

#include "model/utf16.h"

namespace keysmith::model {
namespace {

// Byte positions inside the 32512-byte record.
constexpr std::size_t kNameBytes = 500;
// The repeat count is a single byte; byte 501 after it is never written and keeps what the buffer
// held.
constexpr std::size_t kRepeatAt = 500;
constexpr std::size_t kNewFlagAt = 502;
constexpr std::size_t kReserved504At = 504;
constexpr std::size_t kIdAt = 506;
constexpr std::size_t kActionCountAt = 508;
// Each action stores a 4-byte delay, a 2-byte key and a 2-byte direction, in that order.
constexpr std::size_t kActionsAt = 512;

// Low byte first: 0x1234 is stored as 34 12. The caller must make sure that at + 1 is inside the
// span.
void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return v;
}

// Letter case is ignored for ASCII letters only, as a plain wide-string comparison would.
char16_t FoldCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  // Needed before std::equal, which reads as many characters of text as prefix has. An empty
  // prefix matches every text.
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); });
}

void EncodeMacroRecord(const MacroRecord& record, std::span<std::uint8_t, kMacroRecordSize> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  EncodeMacroRecordOntoZeros(record, out);
}

// The shortest buffer EncodeMacroRecordOntoZeros may be given for this record; both limit the
// action count in the same way.
std::size_t MacroRecordUsedBytes(const MacroRecord& record) {
  return kActionsAt + std::min(record.actions.size(), kMaxMacroActions) * kMacroActionSize;
}

// The buffer must be zeroed beforehand: the name's terminator, the rest of the name field and the
// gaps between fields are not written here.
void EncodeMacroRecordOntoZeros(const MacroRecord& record, std::span<std::uint8_t> out) {
  // The name field keeps room for its terminator.
  const std::size_t nameLength =
      std::min({record.name.size(), kMaxMacroNameLength, record.name.find(u'\0')});
  // A name without a null character makes find return npos, the largest size, which then drops out
  // of the minimum; otherwise the name ends at the first null.
  for (std::size_t i = 0; i < nameLength; ++i) Put16(out, 2 * i, record.name[i]);
  out[kRepeatAt] = record.repeatCount;
  Put16(out, kNewFlagAt, record.newFlag);
  Put16(out, kReserved504At, record.reserved504);
  Put16(out, kIdAt, record.id);
  const std::size_t count = std::min(record.actions.size(), kMaxMacroActions);
  // The stored count is the limited one, so it matches the actions that follow.
  Put16(out, kActionCountAt, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const MacroAction& a = record.actions[i];
    const std::size_t at = kActionsAt + i * kMacroActionSize;
    Put32(out, at, a.delay);
    Put16(out, at + 4, a.key);
    Put16(out, at + 6, a.direction);
  }
}

MacroRecord DecodeMacroRecord(std::span<const std::uint8_t, kMacroRecordSize> bytes) {
  MacroRecord record;
  for (std::size_t i = 0; i < kMaxMacroNameLength && 2 * i < kNameBytes; ++i) {
    const char16_t c = Get16(bytes, 2 * i);
    if (c == 0) break;
    record.name.push_back(c);
  }
  record.repeatCount = bytes[kRepeatAt];
  record.newFlag = Get16(bytes, kNewFlagAt);
  record.reserved504 = Get16(bytes, kReserved504At);
  record.id = Get16(bytes, kIdAt);
  // The count comes from the bytes and may be as high as 65535; limiting it keeps the loop below
  // from reading beyond the permitted actions.
  const std::size_t count = std::min<std::size_t>(Get16(bytes, kActionCountAt), kMaxMacroActions);
  record.actions.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kActionsAt + i * kMacroActionSize;
    record.actions[i] = MacroAction{Get32(bytes, at), Get16(bytes, at + 4), Get16(bytes, at + 6)};
  }
  return record;
}

std::optional<std::uint16_t> NextFreeMacroId(std::span<const MacroRecord> list) {
  std::bitset<kMaxMacros + 1> taken;
  for (const MacroRecord& m : list) {
    // Ids outside 1 to kMaxMacros are passed over, because bitset::set throws for a position
    // beyond its size. With ids 1, 2 and 4 in the list, the result is 3.
    if (m.id >= 1 && m.id <= kMaxMacros) taken.set(m.id);
  }
  for (std::uint16_t id = 1; id <= kMaxMacros; ++id) {
    if (!taken.test(id)) return id;
  }
  return std::nullopt;
}

// Checks only the length of the list, not the id: with a duplicate id, FindMacroPosition returns
// the earlier macro.
bool AddMacro(MacroList& list, MacroRecord record) {
  if (list.size() >= kMaxMacros) return false;
  list.push_back(std::move(record));
  return true;
}

bool AppendMacroAction(MacroRecord& record, const MacroAction& action) {
  if (record.actions.size() >= kMaxMacroActions) return false;
  record.actions.push_back(action);
  return true;
}

TypedDelay TypedMacroDelay(std::uint64_t typedMs) {
  // Rounds down to whole tens, 127 to 120, before the limit is tested, so a value that rounds down
  // to the limit is not reported as exceeding it.
  const std::uint64_t rounded = typedMs - typedMs % 10;
  if (rounded > kMaxMacroDelayMs) return {kMaxMacroDelayMs, true};
  return {static_cast<std::uint32_t>(rounded), false};
}

std::uint32_t RecordedMacroDelay(std::uint64_t measuredMs) {
  // The minimum is taken in 64 bits, before narrowing; a delay of 2^32 + 5 would otherwise turn
  // into 5. Unlike typed delays, recorded ones are not rounded.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(measuredMs, kMaxMacroDelayMs));
}

std::u16string_view MacroDirectionLabel(std::uint16_t direction) {
  return direction == 0 ? std::u16string_view(u"\u2193") : std::u16string_view(u"  \u2191");
}

std::optional<std::size_t> FindMacroPosition(std::span<const MacroRecord> list, std::uint16_t id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

std::uint16_t MacroIdAtPosition(std::span<const MacroRecord> list, long long position) {
  // The sign is tested first, since a negative position would become a huge unsigned number. The 0
  // returned is an id NextFreeMacroId does not give out.
  if (position < 0 || static_cast<unsigned long long>(position) >= list.size()) return 0;
  return list[static_cast<std::size_t>(position)].id;
}

std::u16string GeneratedMacroName(std::u16string_view prefix, long long number) {
  std::u16string name(prefix);
  for (char c : std::to_string(number)) name.push_back(static_cast<char16_t>(c));
  return name;
}

std::u16string MacroNewPrefix(const TextLookup& texts) {
  return Utf8ToUtf16(texts.Text(kTextSection, "MACRO_NEW_PREFIX"));
}

std::u16string MacroNameGenerator::Next(std::span<const MacroRecord> list,
                                        std::u16string_view prefix) {
  // Each name of the list can block only the candidates that are its own prefixes, so the loop
  // ends after at most a few hundred steps.
  for (;;) {
    // The counter advances even for rejected names and is not wound back, so later calls continue
    // after the last number tried.
    std::u16string candidate = GeneratedMacroName(prefix, ++counter_);
    const bool taken = std::any_of(list.begin(), list.end(), [&](const MacroRecord& m) {
      // A longer name blocks its own beginnings: with prefix "M", the counter at 0 and "M12" in
      // the list, "M1" is rejected and "M2" returned.
      return StartsWithIgnoringCase(m.name, candidate);
    });
    if (!taken) return candidate;
  }
}

}  // namespace keysmith::model
