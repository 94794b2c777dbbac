/*
 * Translates a key between its identities: KeyId, table slot, list code, usage, modifier bit, hook
 * event, control id and display name. Lookups that need a key's record go through KeyRecord, which
 * filters out empty slots; KeyFromHookEvent reads the tables directly instead. List codes are
 * found by a search from the lowest slot up, function codes through an index built at compile
 * time. No state is kept, and a failed lookup shows in the result as nullptr, kNoKey, 0, nullopt
 * or an empty value.
 */
#include "model/keys.h"

#include <algorithm>

#include "model/text_format.h"

namespace keysmith::model {
namespace {

// Lowest slot of each function code (0: none), so that decoding a table needs no search.
constexpr std::array<std::uint8_t, 256> MakeSlotOfFunctionCode() {
  std::array<std::uint8_t, 256> slots{};
  // Slot 0 is a valid entry, so a zero in slots cannot show whether a code was met already; this
  // separate array does, and it makes the lowest slot win for duplicate codes.
  std::array<bool, 256> seen{};
  for (std::size_t slot = 0; slot < kKeyTableSlots; ++slot) {
    const FunctionCode code = kKeyInfoTable[slot].functionCode;
    if (seen[code]) continue;
    seen[code] = true;
    slots[code] = static_cast<std::uint8_t>(slot);
  }
  return slots;
}
constexpr std::array<std::uint8_t, 256> kSlotOfFunctionCode = MakeSlotOfFunctionCode();

}  // namespace

const KeyInfoRecord* KeyRecord(KeyId key) {
  const KeySlot slot = SlotOfKey(key);
  if (slot >= kKeyTableSlots) return nullptr;
  const KeyInfoRecord& record = kKeyInfoTable[slot];
  return record.listCode == kNoListCode ? nullptr : &record;
}

KeyListCode ListCodeOfKey(KeyId key) {
  const KeyInfoRecord* record = KeyRecord(key);
  return record ? record->listCode : kNoListCode;
}

KeyId KeyOfListCode(KeyListCode code) {
  // Empty slots carry kNoListCode too, so without this test the search would return the first
  // empty slot as a key.
  if (code == kNoListCode) return kNoKey;
  for (KeySlot slot = 0; slot < kKeyTableSlots; ++slot) {
    if (kKeyInfoTable[slot].listCode == code) return KeyOfSlot(slot);
  }
  return kNoKey;
}

std::string CutToCharacters(std::string text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Count lead bytes only; continuation bytes are 10xxxxxx.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut waits for the lead byte of the first surplus character, so the last kept character
      // retains its continuation bytes. With maxChars 1, the bytes C3 A9 61 are cut at index 2,
      // leaving C3 A9.
      if (chars == maxChars) {
        text.resize(i);
        break;
      }
      ++chars;
    }
  }
  return text;
}

std::string KeyName(const TextLookup& texts, KeyId key) {
  const KeyInfoRecord* record = KeyRecord(key);
  std::string name;
  if (record && !record->languageKey.empty()) name = texts.Text(kTextSection, record->languageKey);
  // This one fallback serves a key without a record, a record without a language key and a
  // language key whose text is empty.
  if (name.empty()) name = FormatText(texts.Text(kTextSection, "UNKNOWN_KEY"), {key});
  return CutToCharacters(std::move(name), kMaxKeyNameLength);
}

std::string ListKeyName(const TextLookup& texts, KeyListCode code) {
  const KeyInfoRecord* record = KeyRecord(KeyOfListCode(code));
  if (!record || record->languageKey.empty()) return {};
  return CutToCharacters(texts.Text(kTextSection, record->languageKey), kMaxKeyNameLength);
}

KeyUsage UsageOfKey(KeyId key) {
  const KeyInfoRecord* record = KeyRecord(key);
  const FunctionCode c = record ? record->functionCode : 0;
  // Codes 0 and 0xFF name no usage. The two ranges below are picked out first, and what remains
  // counts as Keyboard.
  if (c == 0 || c == 0xFF) return {};
  if (c >= 0x81 && c <= 0x83) return {UsageKind::System, c};
  if (c >= 0xF1 && c <= 0xF8) return {UsageKind::Pointer, c};
  return {UsageKind::Keyboard, c};
}

KeyId KeyOfUsage(UsageKind kind, std::uint16_t code) {
  std::uint16_t wanted = 0;
  switch (kind) {
    case UsageKind::Keyboard:
      wanted = code;
      break;
    case UsageKind::System:
      if (code < 0x81 || code > 0x83) return kNoKey;
      wanted = code;
      break;
    case UsageKind::Consumer: {
      const auto it = std::find(kConsumerUsageTable.begin(), kConsumerUsageTable.end(), code);
      if (it == kConsumerUsageTable.end()) return kNoKey;
      // The position in the consumer table is the offset from the function code base: the third
      // usage becomes kConsumerFunctionBase + 2.
      wanted = static_cast<std::uint16_t>(kConsumerFunctionBase + (it - kConsumerUsageTable.begin()));
      break;
    }
    // Pointer usages end here as well, so what UsageOfKey returns for a pointer key does not
    // convert back.
    default:
      return kNoKey;
  }
  // Empty slots have function code 0 too, but slot 0 comes first and is no key.
  return wanted < kSlotOfFunctionCode.size() ? KeyOfSlot(kSlotOfFunctionCode[wanted]) : kNoKey;
}

KeyId KeyOfModifierBits(std::uint8_t bits) {
  for (std::size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
    // Testing from bit 0 upwards makes the lowest bit win: 0x06 gives kModifierKeys[1], and bit 2
    // is ignored.
    if (bits & (1u << bit)) return kModifierKeys[bit];
  }
  return kNoKey;
}

std::uint8_t ModifierBitOfKey(KeyId key) {
  for (std::size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
    if (kModifierKeys[bit] == key) return static_cast<std::uint8_t>(1u << bit);
  }
  return 0;
}

KeyId KeyFromHookEvent(std::uint32_t virtualKey, std::uint32_t lParam) {
  // Nine bits are kept, scan code plus extended flag, which together form a KeyId: an lParam of
  // 0x011D0001 gives 0x11D.
  const auto scan = static_cast<KeyId>((lParam >> 16) & 0x1FF);
  const std::uint8_t vkSlot = virtualKey < kVirtualKeyTable.size() ? kVirtualKeyTable[virtualKey] : 0;
  const KeyId byVirtualKey = KeyOfSlot(vkSlot);
  // Right Shift is settled by scan code alone, before the virtual key has a say.
  if (scan == kKeyRightShift) return kKeyRightShift;
  if (virtualKey == 0xFF) return scan;
  if ((scan & 0xFF) == 0) return byVirtualKey;
  const KeyInfoRecord& scanRecord = kKeyInfoTable[SlotOfKey(scan)];
  if (scanRecord.virtualKey == virtualKey || scanRecord.secondVirtualKey == virtualKey ||
      vkSlot == (scan & 0xFF)) {
    return scan;
  }
  return byVirtualKey;
}

std::optional<int> ButtonRowOfControl(int controlId) {
  for (std::size_t row = 0; row < kKeyButtonTable.size(); ++row) {
    if (kKeyButtonTable[row].controlId == controlId) return static_cast<int>(row);
  }
  return std::nullopt;
}

std::optional<int> GKeyOfControl(int controlId) {
  const auto it = std::find(kGKeyControlIds.begin(), kGKeyControlIds.end(), controlId);
  if (it == kGKeyControlIds.end()) return std::nullopt;
  // The table position counts from 0 and G keys from 1.
  return static_cast<int>(it - kGKeyControlIds.begin()) + 1;
}

int LightingPositionOfControl(int controlId) {
  if (const auto row = ButtonRowOfControl(controlId)) return kKeyButtonTable[*row].lightingPosition;
  if (GKeyOfControl(controlId)) return kGKeyLightingPosition;
  return 0;
}

}  // namespace keysmith::model
