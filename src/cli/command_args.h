#pragma once
// A command's own arguments as command-line users expect them: options may stand anywhere among
// the other arguments, "--" ends the options (everything after it is taken as it is), an option
// given twice is an error that says so, and an unknown option is never mistaken for an argument.
// An option's value may follow it ("--ticks 5") or be joined to it ("--ticks=5").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keysmith::cli {

class CommandArgs {
 public:
  // `command` names the command in messages ("macro add").
  CommandArgs(std::string command, std::vector<std::string> args);

  // True when the flag was given.
  bool Flag(std::string_view name);
  // The argument after the option, when the option was given.
  std::optional<std::string> Value(std::string_view name);
  // "--profile P" with P 0 to 2; -1 when absent.
  int Profile();

  // The arguments that are no options, in their order, once every option of the command was
  // taken. Nothing (with a message printed) when an option was given twice or lacks its value,
  // a value was bad, or an option the command does not know stands before "--".
  std::optional<std::vector<std::string>> Rest();

  // Records a bad value of an option (the message is printed by Rest).
  void Refuse(const std::string& message);

 private:
  // Index of the only occurrence of `name` before "--"; nothing when absent or given twice.
  std::optional<std::size_t> Find(std::string_view name);

  std::string command_;
  std::vector<std::string> args_;
  std::vector<bool> taken_;
  std::size_t optionsEnd_;  // index of "--", or the number of arguments
  std::optional<std::string> error_;
};

// Why a name given on the command line (a macro or colour slot name) cannot be stored as it
// stands: a message with the reason, or nothing. Lengths are the command's own.
std::optional<std::string> NameProblem(std::string_view name);

}  // namespace keysmith::cli
