// Macros as the program keeps them: the record, its actions and the limits and identity rules of
// the macro list. The keyboard plays the macros by itself; the list travels to it as the macro
// image (model/macro_image.h) and is stored in profile files as fixed 32512-byte records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_id.h"
#include "model/text_lookup.h"

namespace keysmith::model {

inline constexpr std::size_t kMaxMacros = 100;
inline constexpr std::size_t kMaxMacroActions = 4000;
inline constexpr std::uint32_t kMaxMacroDelayMs = 40000;
inline constexpr std::size_t kMaxMacroNameLength = 249;  // characters, without the terminator
inline constexpr std::size_t kMacroRecordSize = 32512;
inline constexpr std::size_t kMacroActionSize = 8;

enum class MacroDirection : std::uint16_t { Press = 0, Release = 1 };

// One step of a macro: a key, mouse button or wheel step going down or up, and the pause after it.
struct MacroAction {
  std::uint32_t delay = 0;  // milliseconds, 0 to kMaxMacroDelayMs
  KeyId key = kNoKey;
  std::uint16_t direction = 0;  // MacroDirection; anything but 0 counts as a release

  friend bool operator==(const MacroAction&, const MacroAction&) = default;
};

struct MacroRecord {
  std::u16string name;  // at most kMaxMacroNameLength characters, no embedded zero
  std::uint8_t repeatCount = 1;  // 1 to 255: plays per key press
  std::uint16_t newFlag = 0;  // 1 from creation in the editor until the list is committed
  std::uint16_t reserved504 = 0;  // carried unchanged through files
  std::uint16_t id = 0;  // 1 to kMaxMacros, unique in the list; assignments name macros by it
  std::vector<MacroAction> actions;  // at most kMaxMacroActions

  friend bool operator==(const MacroRecord&, const MacroRecord&) = default;
};

using MacroList = std::vector<MacroRecord>;

// The fixed 32512-byte form of a record in profile files. Decoding cuts an action count above
// kMaxMacroActions (the record has no more slots) and a name at its first zero character.
void EncodeMacroRecord(const MacroRecord& record, std::span<std::uint8_t, kMacroRecordSize> out);
// The same into bytes that are all zero already (a new profile file), without clearing them again.
// `out` may be the record's first MacroRecordUsedBytes bytes only.
void EncodeMacroRecordOntoZeros(const MacroRecord& record, std::span<std::uint8_t> out);
// How many bytes of its record a macro's fields and actions reach; the rest of the record is
// zeros.
std::size_t MacroRecordUsedBytes(const MacroRecord& record);
MacroRecord DecodeMacroRecord(std::span<const std::uint8_t, kMacroRecordSize> bytes);

// Smallest id 1..kMaxMacros that no macro of the list has; nullopt when all are taken.
std::optional<std::uint16_t> NextFreeMacroId(std::span<const MacroRecord> list);

// Appends a macro unless the list already holds kMaxMacros; false when refused (the editor then
// shows "MACRO_ERR_MAX" formatted with kMaxMacros).
bool AddMacro(MacroList& list, MacroRecord record);

// Appends an action unless the macro already holds kMaxMacroActions; extra actions are dropped.
bool AppendMacroAction(MacroRecord& record, const MacroAction& action);

// A delay typed by the user: rounded down to 10 ms, larger than the limit becomes the limit and
// `clamped` tells the editor to show "MACRO_ACTION_ERR_DELAY_MAX" formatted with the limit.
struct TypedDelay {
  std::uint32_t delay = 0;
  bool clamped = false;
};
TypedDelay TypedMacroDelay(std::uint64_t typedMs);

// A pause measured while recording: kept to the millisecond, capped at the limit.
std::uint32_t RecordedMacroDelay(std::uint64_t measuredMs);

// How the action lists show a direction: "↓" for a press, "  ↑" for a release.
std::u16string_view MacroDirectionLabel(std::uint16_t direction);

// Position of the macro with this id in the list, nullopt when none has it.
std::optional<std::size_t> FindMacroPosition(std::span<const MacroRecord> list, std::uint16_t id);

// Id of the macro at a position, 0 for a negative or too large position.
std::uint16_t MacroIdAtPosition(std::span<const MacroRecord> list, long long position);

// Whether `text` begins with `prefix`, ignoring the case of the letters A to Z.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

// "%s%d": the language text of "MACRO_NEW_PREFIX" followed by a decimal number.
std::u16string GeneratedMacroName(std::u16string_view prefix, long long number);
// The language text of "MACRO_NEW_PREFIX", in the form names take.
std::u16string MacroNewPrefix(const TextLookup& texts);

// The editor's source of generated names. Its counter is 0 at program start and goes back to 0
// when a macro is added to an empty list; each name takes the counter's next value and is used
// only when no name of the list begins with it, ignoring letter case.
class MacroNameGenerator {
 public:
  void Reset() { counter_ = 0; }
  std::u16string Next(std::span<const MacroRecord> list, std::u16string_view prefix);
  long long counter() const { return counter_; }

 private:
  long long counter_ = 0;
};

}  // namespace keysmith::model
