/*
 * Translates between assignment records and the three-byte entries of a keyboard's key table, in
 * both directions. The default table drives the work: a position's default entry is turned into a
 * key and then a slot, which tells which record belongs there, and slot 0 means the position is
 * left alone. Building lays down the defaults first and overwrites the named positions through
 * KeyEntryOf. Decoding starts from a new block and passes only entries that differ from the
 * default to DecodedRecord. A change to how one direction treats an entry kind needs its
 * counterpart in the other.
 */
#include "model/key_function_table.h"

#include <algorithm>
#include <mutex>

#include "model/keys.h"

namespace keysmith::model {
namespace {

// Table entry kinds and the sub-bytes that matter.
constexpr std::uint8_t kKindPointer = 0x01;
constexpr std::uint8_t kKindKey = 0x02;
constexpr std::uint8_t kKindConsumer = 0x03;
constexpr std::uint8_t kKindSystem = 0x04;
constexpr std::uint8_t kKindProgram = 0x05;
constexpr std::uint8_t kKindGKey = 0x06;
constexpr std::uint8_t kSubButtons = 0x01;
constexpr std::uint8_t kSubWheel = 0x05;
constexpr std::uint8_t kSubModifier = 0x01;
constexpr std::uint8_t kSubKeyCode = 0x02;
constexpr std::uint8_t kSubPlayMacro = 0x01;
constexpr std::uint8_t kSubStopMacro = 0x02;
constexpr std::uint8_t kSubFunctionKey = 0x05;
constexpr std::uint8_t kSubGKey = 0xA2;

struct PointerEntry {
  KeyId key;
  std::uint8_t sub;
  std::uint8_t data;
};
constexpr std::array<PointerEntry, 5> kPointerEntries{{{kKeyMouseLeft, kSubButtons, 0x01},
                                                       {kKeyMouseRight, kSubButtons, 0x02},
                                                       {kKeyMouseMiddle, kSubButtons, 0x04},
                                                       {kKeyWheelUp, kSubWheel, 0x01},
                                                       {kKeyWheelDown, kSubWheel, 0xFF}}};

KeyId PointerKeyOf(std::uint8_t sub, std::uint8_t data) {
  for (const PointerEntry& p : kPointerEntries) {
    // Both bytes must match: data 0x01 is the left button under kSubButtons but wheel up under
    // kSubWheel.
    if (p.sub == sub && p.data == data) return p.key;
  }
  return kNoKey;
}

KeyEntry SingleKeyEntry(std::uint32_t value) {
  for (const PointerEntry& p : kPointerEntries) {
    if (p.key == value) return {kKindPointer, p.sub, p.data};
  }
  // Tested before the narrowing cast, which would turn 0x1001E into key 0x01E.
  if (value > 0xFFFF) return {kKindKey, kSubKeyCode, 0};
  const auto key = static_cast<KeyId>(value);
  // Modifiers are sent as a bit rather than a usage code, so they are caught before the usage
  // lookup.
  if (const std::uint8_t bit = ModifierBitOfKey(key)) return {kKindKey, kSubModifier, bit};
  const KeyUsage usage = UsageOfKey(key);
  const std::uint8_t code =
      usage.kind == UsageKind::Keyboard ? static_cast<std::uint8_t>(usage.code) : std::uint8_t{0};
  return {kKindKey, kSubKeyCode, code};
}

// Entry i of a default table, zeros where the table ends early.
KeyEntry DefaultEntryAt(std::span<const std::uint8_t> defaultTable, std::size_t position) {
  KeyEntry entry{};
  for (std::size_t b = 0; b < kKeyEntrySize; ++b) {
    const std::size_t at = position * kKeyEntrySize + b;
    // Tested byte by byte, so a table that ends inside an entry still gives its leading bytes:
    // with 10 bytes, position 3 reads byte 9 and zeros for 10 and 11. DecodeKeyFunctionTable reads
    // the received table through here too.
    if (at < defaultTable.size()) entry[b] = defaultTable[at];
  }
  return entry;
}

// The profile-block slot a default entry stands for; 0 when it names no key.
std::size_t SlotOfEntry(const KeyEntry& entry) {
  // kNoKey maps to slot 0, so entries without a key and slots beyond the block share one value
  // that callers skip. A G-key entry with data 1 gives key 0x200 and slot 256.
  const KeySlot slot = SlotOfKey(KeyOfImageEntry(entry[0], entry[1], entry[2]));
  return slot < kProfileBlockSlots ? slot : 0;
}

// Works on a copy and changes only type and value, so the record's other fields come back as
// given. NoFunction is set first and stays when nothing below matches, as for an all-zero or a
// system entry.
KeyAssignment DecodedRecord(KeyAssignment record, const KeyEntry& e) {
  const auto set = [&record](AssignmentType type, std::uint32_t value) {
    record.type = type;
    record.value = value;
  };
  set(AssignmentType::NoFunction, 0);
  switch (e[0]) {
    case kKindProgram:
      // The entry holds a position counted from 0 and the record gets that position plus 1: data 2
      // becomes macro 3. The id that KeyEntryOf looked up is not in the table.
      if (e[1] == kSubPlayMacro) set(AssignmentType::PlayMacro, e[2] + 1u);
      if (e[1] == kSubStopMacro) set(AssignmentType::StopMacro, 0);
      if (e[1] == kSubFunctionKey) set(AssignmentType::FunctionKey, e[2]);
      break;
    case kKindConsumer: {
      // Low byte first, as KeyEntryOf writes it: bytes 0x83 and 0x01 make 0x0183. The record then
      // stores the index in kMediaKeyTable, not the usage.
      const auto usage = static_cast<std::uint16_t>(e[1] | (e[2] << 8));
      for (std::size_t m = 0; m < kMediaKeyTable.size(); ++m) {
        if (kMediaKeyTable[m].usage == usage) {
          set(AssignmentType::Multimedia, static_cast<std::uint32_t>(m));
          break;
        }
      }
      break;
    }
    case kKindPointer:
      // Pointer entries other than the five known ones stay NoFunction rather than becoming a
      // SingleKey without a key.
      if (const KeyId key = PointerKeyOf(e[1], e[2])) set(AssignmentType::SingleKey, key);
      break;
    case kKindKey:
      if (e[1] == kSubKeyCode) {
        if (const KeyId key = KeyOfUsage(UsageKind::Keyboard, e[2])) set(AssignmentType::SingleKey, key);
      } else if (e[1] == kSubModifier) {
        set(AssignmentType::SingleKey, KeyOfModifierBits(e[2]));
      }
      break;
    default:
      break;
  }
  return record;
}

}  // namespace

KeyId KeyOfImageEntry(std::uint8_t kind, std::uint8_t sub, std::uint8_t data) {
  switch (kind) {
    case kKindPointer:
      return PointerKeyOf(sub, data);
    case kKindKey:
      // A sub other than kSubKeyCode is read as modifier bits here, while DecodedRecord requires
      // kSubModifier.
      return sub == kSubKeyCode ? KeyOfUsage(UsageKind::Keyboard, data) : KeyOfModifierBits(data);
    case kKindConsumer:
      return KeyOfUsage(UsageKind::Consumer, static_cast<std::uint16_t>(sub | (data << 8)));
    case kKindSystem:
      return KeyOfUsage(UsageKind::System, static_cast<std::uint16_t>(sub | (data << 8)));
    case kKindGKey:
      return sub == kSubGKey ? static_cast<KeyId>(kGKeyImageBase + data) : kNoKey;
    default:
      return kNoKey;
  }
}

bool IsValidGeometry(const KeyTableGeometry& geometry) {
  // Widening before the multiplication keeps a huge keyCount from wrapping: 0x55555556 * 3 would
  // be 2 in 32 bits and pass.
  return geometry.tableSize <= kMaxKeyTableSize &&
         std::uint64_t{geometry.keyCount} * kKeyEntrySize <= geometry.tableSize;
}

KeyEntry KeyEntryOf(const KeyAssignment& record, std::span<const MacroRecord> macros,
                    const KeyEntry& defaultEntry) {
  switch (record.type) {
    case AssignmentType::NoFunction:
    case AssignmentType::TextBlock:
      return {0, 0, 0};
    case AssignmentType::SingleKey:
      return SingleKeyEntry(record.value);
    case AssignmentType::PlayMacro: {
      std::size_t position = 0;
      // An id above 0xFFFF is kept away from the cast, which could make it match a smaller id; the
      // position then stays 0.
      if (record.value <= 0xFFFF) {
        position = FindMacroPosition(macros, static_cast<std::uint16_t>(record.value)).value_or(0);
      }
      // The data byte ends at 255, so position 300 is sent as 255 instead of wrapping to 44.
      return {kKindProgram, kSubPlayMacro, static_cast<std::uint8_t>(std::min<std::size_t>(position, 0xFF))};
    }
    case AssignmentType::StopMacro:
      return {kKindProgram, kSubStopMacro, 0};
    case AssignmentType::Multimedia:
      // Only values 0 to 17 have a usage; anything else (from a damaged file) keeps the key as is.
      if (record.value >= kMediaKeyTable.size()) return defaultEntry;
      return {kKindConsumer, static_cast<std::uint8_t>(kMediaKeyTable[record.value].usage),
              static_cast<std::uint8_t>(kMediaKeyTable[record.value].usage >> 8)};
    case AssignmentType::FunctionKey:
      if (record.value > 0xFF) return defaultEntry;
      return {kKindProgram, kSubFunctionKey, static_cast<std::uint8_t>(record.value)};
    default:  // DefaultFunction, LaunchProgram and types this program does not know
      return defaultEntry;
  }
}

bool HasTablePosition(std::span<const std::uint8_t> defaultTable, const KeyTableGeometry& geometry,
                      KeySlot slot) {
  // SlotOfEntry gives 0 for positions that name no key, so slot 0 would match those and is refused
  // first.
  if (slot == 0 || !IsValidGeometry(geometry)) return false;
  for (std::size_t i = 0; i < geometry.keyCount; ++i)
    if (SlotOfEntry(DefaultEntryAt(defaultTable, i)) == slot) return true;
  return false;
}

bool BuildKeyFunctionTable(ConstProfileBlock block, std::span<const MacroRecord> macros,
                           std::span<const std::uint8_t> defaultTable,
                           const KeyTableGeometry& geometry, std::span<std::uint8_t> out) {
  if (!IsValidGeometry(geometry) || out.size() < geometry.tableSize) return false;
  const std::size_t copied = std::min<std::size_t>(defaultTable.size(), geometry.tableSize);
  std::copy_n(defaultTable.begin(), copied, out.begin());
  // Clears the rest up to tableSize; bytes of out beyond that stay untouched.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied), out.begin() + geometry.tableSize, 0);
  for (std::size_t i = 0; i < geometry.keyCount; ++i) {
    const KeyEntry defaultEntry = DefaultEntryAt(defaultTable, i);
    const std::size_t slot = SlotOfEntry(defaultEntry);
    if (slot == 0) continue;
    const KeyEntry entry = KeyEntryOf(block[slot], macros, defaultEntry);
    std::copy(entry.begin(), entry.end(), out.begin() + static_cast<std::ptrdiff_t>(i * kKeyEntrySize));
  }
  return true;
}

bool BuildKeyFunctionTable(const Configuration& config, int profile,
                           std::span<const std::uint8_t> defaultTable,
                           const KeyTableGeometry& geometry, std::span<std::uint8_t> out) {
  // Tested before the cast to size_t, where a negative profile would become a huge index.
  if (profile < 0 || profile >= kOnBoardProfileCount) return false;
  // Held until the table is finished, because the build reads the active copy's records and macros
  // throughout.
  std::scoped_lock lock(config.ActiveLock());
  const ConfigurationCopy& active = config.Active();
  return BuildKeyFunctionTable(BlockOf(active.assignments, static_cast<std::size_t>(profile)),
                               active.macros, defaultTable, geometry, out);
}

bool DecodeKeyFunctionTable(ProfileBlock block, std::span<const std::uint8_t> table,
                            std::span<const std::uint8_t> defaultTable,
                            const KeyTableGeometry& geometry) {
  // Comes before the geometry check so that a failed call also leaves a new block.
  InitProfileBlock(block);
  if (!IsValidGeometry(geometry)) return false;
  // Only whole entries count: 10 bytes give 3 positions.
  const std::size_t positions = std::min<std::size_t>(geometry.keyCount, table.size() / kKeyEntrySize);
  for (std::size_t i = 0; i < positions; ++i) {
    const KeyEntry defaultEntry = DefaultEntryAt(defaultTable, i);
    const KeyEntry entry = DefaultEntryAt(table, i);
    // Unchanged positions keep the record InitProfileBlock made instead of getting an explicit
    // assignment.
    if (entry == defaultEntry) continue;
    const std::size_t slot = SlotOfEntry(defaultEntry);
    if (slot == 0) continue;
    block[slot] = DecodedRecord(block[slot], entry);
  }
  return true;
}

}  // namespace keysmith::model
