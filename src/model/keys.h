#pragma once
// Lookups over the key tables: every name a key goes by, to and from its KeyId.

#include <cstdint>
#include <optional>
#include <string>

#include "model/key_button_table.h"
#include "model/key_id.h"
#include "model/key_info_table.h"
#include "model/text_lookup.h"

namespace keysmith::model {

// The record of a key, or nullptr for a key without one (empty slot, or a G-key value >= 0x200).
const KeyInfoRecord* KeyRecord(KeyId key);

KeyListCode ListCodeOfKey(KeyId key);
// The key of the lowest slot with that list code; kNoKey when none.
KeyId KeyOfListCode(KeyListCode code);

// Display name, at most kMaxKeyNameLength characters. Keys without a name (or whose text is
// empty) are named by the text "UNKNOWN_KEY" used as a format with the KeyId.
inline constexpr std::size_t kMaxKeyNameLength = 259;
std::string KeyName(const TextLookup& texts, KeyId key);
// The name of the list entry: empty when no record has the code or the record has no name.
std::string ListKeyName(const TextLookup& texts, KeyListCode code);

enum class UsageKind : std::uint8_t { None = 0, System = 1, Pointer = 2, Keyboard = 7, Consumer = 12 };

struct KeyUsage {
  UsageKind kind = UsageKind::None;
  std::uint16_t code = 0;
  friend bool operator==(const KeyUsage&, const KeyUsage&) = default;
};

// Consumer keys come out as Keyboard with their function code 0xC0 + n.
KeyUsage UsageOfKey(KeyId key);
KeyId KeyOfUsage(UsageKind kind, std::uint16_t code);
// The key of the lowest set bit; kNoKey for 0.
KeyId KeyOfModifierBits(std::uint8_t bits);
// The modifier bit of a modifier key, 0 for any other key.
std::uint8_t ModifierBitOfKey(KeyId key);

// The key of a keyboard-hook event: virtual-key code and the hook's lParam (bits 16 to 23 the scan
// code, bit 24 the extended flag). The scan code wins whenever it agrees with the virtual key, so
// left/right modifiers and keypad keys stay apart; events without a scan code go by the virtual key.
KeyId KeyFromHookEvent(std::uint32_t virtualKey, std::uint32_t lParam);

// Lighting position of a main-window button: its table value, 125 for a G key, else 0.
int LightingPositionOfControl(int controlId);
// Row 0 to 104 of the key button table.
std::optional<int> ButtonRowOfControl(int controlId);
// G key number 1 to 9 of a G-key button.
std::optional<int> GKeyOfControl(int controlId);

// Cuts a UTF-8 text to at most maxChars characters without splitting a character.
std::string CutToCharacters(std::string text, std::size_t maxChars);

}  // namespace keysmith::model
