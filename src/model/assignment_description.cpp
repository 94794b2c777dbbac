/*
 * Builds the tip text for one key button from language texts, an assignment record and the macro
 * list. The second DescribeAssignment checks the profile and key, finds the record in the editing
 * copy and hands it to the first, which writes the key's name and then a part that depends on the
 * record's type.
 */
#include "model/assignment_description.h"

#include <mutex>

#include "model/key_button_table.h"
#include "model/keys.h"
#include "model/text_format.h"
#include "model/utf16.h"

namespace keysmith::model {
namespace {

// A value that does not fit 16 bits is shown as a number in the UNKNOWN_KEY text, since no key is
// looked up for it.
std::string NameOfValueKey(const TextLookup& texts, std::uint32_t value) {
  if (value <= 0xFFFF) return KeyName(texts, static_cast<KeyId>(value));
  return FormatText(texts.Text(kTextSection, "UNKNOWN_KEY"), {value});
}

// The range check comes before the cast: without it id 0x10001 would be cut to 1 and show the name
// of macro 1. An id that is not in the list gives an empty name.
std::string MacroName(std::span<const MacroRecord> macros, std::uint32_t id) {
  if (id > 0xFFFF) return {};
  const auto position = FindMacroPosition(macros, static_cast<std::uint16_t>(id));
  return position ? Utf16ToUtf8(macros[*position].name) : std::string();
}

}  // namespace

// A nonzero gKey takes precedence over key: G1 gives slot 256 and G9 slot 264.
std::size_t ButtonKey::Slot() const {
  return gKey != 0 ? kGKeyFirstSlot + static_cast<std::size_t>(gKey - 1) : SlotOfKey(key);
}

AssignmentDescription DescribeAssignment(const TextLookup& texts, ButtonKey key,
                                         const KeyAssignment& record,
                                         std::span<const MacroRecord> macros) {
  AssignmentDescription result;
  result.text = key.gKey != 0 ? FormatText("G%d", {key.gKey}) : KeyName(texts, key.key);
  if (record.type == AssignmentType::DefaultFunction) return result;
  result.assigned = true;
  result.text += texts.Text(kTextSection, "KEY_PROMPT_SET");
  // Only the closing parenthesis is added here, so an opening one has to come from the prompt's
  // language text.
  const auto append = [&](std::string_view promptKey, const std::string& what) {
    result.text += texts.Text(kTextSection, promptKey);
    result.text += what;
    result.text += ")";
  };
  switch (record.type) {
    case AssignmentType::SingleKey:
      append("KEY_PROMPT_SINGLE", NameOfValueKey(texts, record.value));
      break;
    case AssignmentType::PlayMacro:
      append("KEY_PROMPT_MACRO", MacroName(macros, record.value));
      break;
    case AssignmentType::Multimedia:
      // A value beyond the media table (a damaged file) has no key to name.
      append("KEY_PROMPT_MEDIA", record.value < kMediaKeyTable.size()
                                     ? KeyName(texts, kMediaKeyTable[record.value].namedAs)
                                     : std::string());
      break;
    case AssignmentType::FunctionKey:
      append("KEY_PROMPT_FUNCTION", texts.Text(kTextSection, FunctionKeyTextKey(record.value)));
      break;
    // The remaining types, and numbers without an enumerator, still count as assigned but get no
    // detail after KEY_PROMPT_SET.
    default:
      break;
  }
  return result;
}

std::optional<AssignmentDescription> DescribeAssignment(const TextLookup& texts,
                                                        const Configuration& config, int profile,
                                                        ButtonKey key) {
  if (profile < 0 || profile >= static_cast<int>(kProfileBlockCount)) return std::nullopt;
  if (key.gKey < 0 || key.gKey > kGKeyCount) return std::nullopt;
  const std::size_t slot = key.Slot();
  if (slot >= kProfileBlockSlots) return std::nullopt;
  // Held until the text is finished, because the record and the macro list are passed on by
  // reference and not copied.
  std::scoped_lock lock(config.EditLock());
  const ConfigurationCopy& editing = config.Editing();
  return DescribeAssignment(texts, key,
                            BlockOf(editing.assignments, static_cast<std::size_t>(profile))[slot],
                            editing.macros);
}

}  // namespace keysmith::model
