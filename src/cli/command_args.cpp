/*
 * Sorts a command's arguments into options, option values and the rest by marking each one taken
 * as it is claimed. Flag, Value and Profile claim what they recognise, so Rest has to come last:
 * whatever is still unclaimed is an argument or an unknown option. Errors are only recorded along
 * the way, and Rest prints the first.
 */
#include "cli/command_args.h"

#include <algorithm>

#include "cli/command.h"
#include "platform/text_encoding.h"

namespace keysmith::cli {

CommandArgs::CommandArgs(std::string command, std::vector<std::string> args)
    : command_(std::move(command)), args_(std::move(args)), taken_(args_.size(), false) {
  // Without "--" this equals args_.size(), so every argument may be an option; {"a", "--", "b"}
  // gives 1.
  optionsEnd_ = static_cast<std::size_t>(std::find(args_.begin(), args_.end(), "--") - args_.begin());
}

void CommandArgs::Refuse(const std::string& message) {
  // The first error wins; later ones are often just its consequences.
  if (!error_) error_ = message;
}

namespace {

// "--name" or "--name=value".
bool Names(std::string_view arg, std::string_view name) {
  // The character after the name must be '=', so "--tick" does not match "--ticks".
  return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

}  // namespace

std::optional<std::size_t> CommandArgs::Find(std::string_view name) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < optionsEnd_; ++i) {
    if (taken_[i] || !Names(args_[i], name)) continue;
    if (found) {
      Refuse("option " + std::string(name) + " was given twice");
      // Marks the repeat as claimed, while `found` stays at the first occurrence.
      taken_[i] = true;
      continue;
    }
    found = i;
  }
  return found;
}

bool CommandArgs::Flag(std::string_view name) {
  const auto at = Find(name);
  if (!at) return false;
  taken_[*at] = true;
  if (args_[*at].size() != name.size()) Refuse("option " + std::string(name) + " takes no value");
  return true;
}

std::optional<std::string> CommandArgs::Value(std::string_view name) {
  const auto at = Find(name);
  if (!at) return std::nullopt;
  taken_[*at] = true;
  // For "--ticks=5" the name has 7 characters, so the value starts at 8; "--ticks=" yields an
  // empty value, not an error.
  if (args_[*at].size() > name.size()) return args_[*at].substr(name.size() + 1);
  // The value must stand before "--" and not be claimed by an earlier call.
  if (*at + 1 >= optionsEnd_ || taken_[*at + 1]) {
    Refuse("option " + std::string(name) + " needs a value");
    return std::nullopt;
  }
  taken_[*at + 1] = true;
  return args_[*at + 1];
}

int CommandArgs::Profile() {
  const auto value = Value("--profile");
  if (!value) return -1;
  // Exactly one character, so "02" and an empty value are refused too.
  if (value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '2') {
    Refuse("--profile takes 0, 1 or 2");
    return -1;
  }
  return (*value)[0] - '0';
}

std::optional<std::vector<std::string>> CommandArgs::Rest() {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    // Skips the "--" itself; a second one after it is kept as an argument.
    if (taken_[i] || i == optionsEnd_) continue;
    // Only a double dash counts as an option here: "-5" passes as an argument.
    if (i < optionsEnd_ && args_[i].size() > 2 && args_[i].rfind("--", 0) == 0) {
      Refuse("unknown option '" + args_[i] + "' (see --help; put '--' before an argument that "
             "starts with '--')");
    }
    rest.push_back(args_[i]);
  }
  if (error_) {
    Fail(kExitUsage, command_ + ": " + *error_);
    return std::nullopt;
  }
  return rest;
}

std::optional<std::string> NameProblem(std::string_view name) {
  switch (platform::FindNameFault(name)) {
    case platform::NameFault::none: return std::nullopt;
    case platform::NameFault::notUtf8:
      return "the name is not valid UTF-8 (check the terminal's character set)";
    case platform::NameFault::controlCharacter:
      return "the name must not contain control characters (such as ESC, a tab or a line break)";
    case platform::NameFault::directionControl:
      return "the name must not contain bidirectional controls (U+202A to U+202E, U+2066 to "
             "U+2069): they show a text in another order than it is stored";
    case platform::NameFault::onlySpaces: return "the name must not be only spaces";
  }
  return std::nullopt;
}

}  // namespace keysmith::cli
