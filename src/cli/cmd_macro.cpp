// keysmithctl macro: list, show, add, delete and rename the macros the keyboard plays.
#include <charconv>
#include <cstdio>
#include <string>

#include "app/base/key_spec.h"
#include "cli/command.h"
#include "cli/command_args.h"
#include "cli/session.h"
#include "model/macro.h"
#include "model/macro_list.h"
#include "model/utf16.h"
#include "platform/json_text.h"

namespace keysmith::cli {
namespace {

// Parses the whole text as an unsigned decimal number within low to high, both included.
// from_chars accepts no leading space or sign and reports a value too large for 32 bits as an
// error. Comparing the end pointer refuses trailing characters: "12x" stops after two of three and
// gives nothing.
std::optional<uint32_t> Number(const std::string& text, uint32_t low, uint32_t high) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Returns a copy of the macro list, made while the edit lock is still held: the return value is
// built before the guard is destroyed. The subcommands then work on their copy without the lock,
// and an edit takes effect only when the copy is handed to Commit.
model::MacroList EditingMacros(Session& s) {
  std::lock_guard edit(s.config().EditLock());
  return s.config().Editing().macros;
}

// The last step of add, delete and rename. The order matters: the edited list has to be in the
// configuration before it is renumbered, and both have to be done before the session commits the
// outcome. If the list is not taken, nothing is renumbered or applied.
int Commit(Session& s, const model::MacroList& list, bool noApply) {
  const model::MacroCommit commit = model::CommitMacroList(s.config(), list);
  if (!commit.committed) return Fail(kExitFailure, "out of memory");
  // The keyboard numbers its macros by position: after a delete the later ones move up, with
  // the keys of every profile that play them (the apply then writes those profiles' tables).
  const bool renumbered = model::RenumberMacros(s.config());
  // Keys that played a deleted macro changed in every profile, not only the active one.
  return s.Commit(noApply, commit.assignmentsChanged || renumbered);
}

// Builds the whole output in one string and writes it once. An empty list is "[]" in JSON, which a
// script can parse like any other result, and the words "no macros" otherwise.
int List(Context& ctx, Session& s, bool json) {
  const auto macros = EditingMacros(s);
  std::string out = json ? "[" : "";
  for (size_t i = 0; i < macros.size(); ++i) {
    const auto& m = macros[i];
    const std::string name = model::Utf16ToUtf8(m.name);
    // The std::string in the middle is needed: the separator and the text after it are both plain
    // character pointers, which cannot be added to each other.
    if (json) {
      out += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(m.id) +
             ", \"name\": " + platform::JsonString(name) +
             ", \"repeat\": " + std::to_string(m.repeatCount) +
             ", \"actions\": " + std::to_string(m.actions.size()) + "}";
    } else {
      // The buffer holds just the numeric columns, which have a bounded width. The name is
      // appended to the string separately, as it can be far longer than 64 characters and would be
      // cut off here.
      char line[64];
      std::snprintf(line, sizeof line, "%3u  repeat %3u  %4zu actions  ", unsigned{m.id},
                    unsigned{m.repeatCount}, m.actions.size());
      out += line + platform::TerminalText(name) + "\n";
    }
  }
  if (json) out += "]\n";
  else if (macros.empty()) out = "no macros\n";
  std::fputs(out.c_str(), stdout);
  (void)ctx;
  return kExitOk;
}

// Looks the macro up by its id and not by its place in the list. The id is limited to kMaxMacros
// before it is narrowed to 16 bits, so a large number is refused instead of wrapping round to the
// id of another macro.
int Show(Session& s, const std::string& idText, bool json) {
  const auto id = Number(idText, 1, model::kMaxMacros);
  if (!id) return Fail(kExitUsage, "macro show: ID is 1 to 100");
  const auto macros = EditingMacros(s);
  const auto pos = model::FindMacroPosition(macros, static_cast<uint16_t>(*id));
  if (!pos) return Fail(kExitFailure, "there is no macro " + idText);
  const auto& m = macros[*pos];
  std::string out;
  if (json) {
    out = "{\"id\": " + std::to_string(m.id) +
          ", \"name\": " + platform::JsonString(model::Utf16ToUtf8(m.name)) +
          ", \"repeat\": " + std::to_string(m.repeatCount) + ", \"actions\": [";
    for (size_t i = 0; i < m.actions.size(); ++i) {
      const auto& a = m.actions[i];
      // A direction other than zero is a key going up, the same convention by which Add stores 1
      // for "up" and 0 for "down".
      out += (i ? ", " : "") + std::string("{\"key\": ") +
             platform::JsonString(app::KeyNameOf(a.key)) + ", \"direction\": \"" +
             (a.direction ? "up" : "down") + "\", \"delay\": " + std::to_string(a.delay) + "}";
    }
    out += "]}\n";
  } else {
    out = "macro " + std::to_string(m.id) + " \"" +
          platform::TerminalText(model::Utf16ToUtf8(m.name)) + "\", repeat " +
          std::to_string(m.repeatCount) + "\n";
    // These lines have the KEY-down DELAY form that Add reads, one action per line.
    for (const auto& a : m.actions)
      out += "  " + app::KeyNameOf(a.key) + (a.direction ? "-up " : "-down ") +
             std::to_string(a.delay) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

// A name the macro list can hold and a terminal can show: an error message, or nothing.
std::optional<std::string> MacroNameProblem(const std::string& name) {
  // The general name check comes first, so its more specific message wins over the one about
  // length.
  if (const auto problem = NameProblem(name)) return problem;
  const std::u16string name16 = model::Utf8ToUtf16(name);
  // The length is counted in UTF-16 units after the conversion, not in bytes or visible
  // characters. An accented letter that takes two bytes in UTF-8 counts once, while an emoji
  // outside the Basic Multilingual Plane counts twice.
  if (name16.empty() || name16.size() > model::kMaxMacroNameLength)
    return "the name must have 1 to 249 characters";
  return std::nullopt;
}

// Checks the name and every action before it fetches the list, so a bad argument leaves the macros
// untouched. args is taken by value because the name is removed from its front, which leaves just
// the actions.
int Add(Session& s, std::vector<std::string> args, bool noApply, uint8_t repeat) {
  if (args.empty()) return Fail(kExitUsage, "macro add: NAME expected");
  if (const auto problem = MacroNameProblem(args[0])) return Fail(kExitUsage, "macro add: " + *problem);
  model::MacroRecord m;
  m.name = model::Utf8ToUtf16(args[0]);
  m.repeatCount = repeat;
  args.erase(args.begin());
  // With an even count, reading args[i + 1] in the loop stays inside the vector. No actions at all
  // is an even count too, so a macro with just a name is accepted here.
  if (args.size() % 2 != 0) return Fail(kExitUsage, "macro add: ACTIONS come in pairs KEY-down|KEY-up DELAY");
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& a = args[i];
    // The split is at the last dash, so a key name may contain dashes itself: "X-Y-down" is read
    // as key "X-Y" and direction "down". Without a dash both parts stay empty and the action is
    // refused below.
    const size_t dash = a.rfind('-');
    const std::string dir = dash == std::string::npos ? "" : a.substr(dash + 1);
    const auto key = dash == std::string::npos ? std::nullopt : app::ParseKeyName(a.substr(0, dash));
    const auto delay = Number(args[i + 1], 0, model::kMaxMacroDelayMs);
    // When the direction is good and only the key is wrong, the message is about the key. Every
    // other mistake gets the general message: "A-sideways 10" ends up there, and so does "A-down"
    // with a delay above the limit.
    if (!key && dash != std::string::npos && (dir == "down" || dir == "up"))
      return Fail(kExitUsage, "macro add: " + app::UnknownKeyMessage(a.substr(0, dash), false));
    if (!key || (dir != "down" && dir != "up") || !delay)
      return Fail(kExitUsage, "macro add: bad action '" + a + " " + args[i + 1] +
                                  "' (KEY-down or KEY-up, then a delay of 0 to 40000 ms)");
    if (!model::AppendMacroAction(m, {*delay, *key, static_cast<uint16_t>(dir == "up")}))
      return Fail(kExitUsage, "macro add: at most 4000 actions");
  }
  auto macros = EditingMacros(s);
  // The free id is looked for in the freshly fetched copy, and the record needs it before AddMacro
  // puts the record into the list.
  const auto id = model::NextFreeMacroId(macros);
  if (!id) return Fail(kExitFailure, "the list already holds 100 macros");
  m.id = *id;
  if (!model::AddMacro(macros, m)) return Fail(kExitFailure, "the list already holds 100 macros");
  std::printf("macro %u added\n", unsigned{*id});
  return Commit(s, macros, noApply);
}

// Removes the macro from the copy only. The ids behind it still have a gap when the copy reaches
// Commit, and closing that gap, together with the keys that refer to those macros, is left to the
// renumbering there.
int Delete(Session& s, const std::string& idText, bool noApply) {
  const auto id = Number(idText, 1, model::kMaxMacros);
  if (!id) return Fail(kExitUsage, "macro delete: ID is 1 to 100");
  auto macros = EditingMacros(s);
  const auto pos = model::FindMacroPosition(macros, static_cast<uint16_t>(*id));
  if (!pos) return Fail(kExitFailure, "there is no macro " + idText);
  macros.erase(macros.begin() + static_cast<long>(*pos));
  return Commit(s, macros, noApply);
}

// Changes the name and leaves the id, the repeat count and the actions alone. The name passes the
// same check as in Add, before the list is fetched. It is not compared here with the names of the
// other macros.
int Rename(Session& s, const std::string& idText, const std::string& name, bool noApply) {
  const auto id = Number(idText, 1, model::kMaxMacros);
  if (!id) return Fail(kExitUsage, "macro rename: ID is 1 to 100");
  if (const auto problem = MacroNameProblem(name)) return Fail(kExitUsage, "macro rename: " + *problem);
  const std::u16string name16 = model::Utf8ToUtf16(name);
  auto macros = EditingMacros(s);
  const auto pos = model::FindMacroPosition(macros, static_cast<uint16_t>(*id));
  if (!pos) return Fail(kExitFailure, "there is no macro " + idText);
  macros[*pos].name = name16;
  return Commit(s, macros, noApply);
}

// Takes the options out first, then the subcommand, then checks the number of its arguments. Only
// after that does it connect and hand over to one function per subcommand, so most usage mistakes
// are reported without a keyboard attached.
int Run(Context& ctx) {
  CommandArgs options("macro", ctx.args);
  const bool noApply = options.Flag("--no-apply");
  const bool json = options.Flag("--json") || ctx.options.json;
  uint8_t repeat = 1;
  const auto repeatText = options.Value("--repeat");
  if (const auto& text = repeatText) {
    // The upper limit of 255 is what makes the cast to eight bits lossless.
    if (const auto n = Number(*text, 1, 255)) repeat = static_cast<uint8_t>(*n);
    else options.Refuse("--repeat takes 1 to 255");
  }
  auto rest = options.Rest();
  if (!rest) return kExitUsage;
  auto& args = *rest;
  if (args.empty()) return Fail(kExitUsage, "macro: list, show, add, delete or rename expected");
  const std::string sub = args[0];
  args.erase(args.begin());
  // repeatText is kept beside the parsed number because repeat is 1 both by default and for
  // "--repeat 1"; only the text tells whether the option was given.
  if (repeatText && sub != "add") return Fail(kExitUsage, "macro " + sub + ": --repeat is for 'macro add'");
  const bool known = sub == "list" || sub == "show" || sub == "add" || sub == "delete" ||
                     sub == "rename";
  if (!known) return Fail(kExitUsage, "macro: unknown subcommand '" + sub + "'");
  // add is missing from this test because its argument count varies; Add checks its own arguments
  // once the session is loaded.
  if ((sub == "list" && !args.empty()) || ((sub == "show" || sub == "delete") && args.size() != 1) ||
      (sub == "rename" && args.size() != 2))
    return Fail(kExitUsage, "macro " + sub + ": wrong arguments (see --help)");
  Session session(ctx);
  // Tells the session whether this run will change anything. A new subcommand that ends in Commit
  // has to be listed here as well.
  const bool edits = sub == "add" || sub == "delete" || sub == "rename";
  if (int rc = session.ConnectAndLoad(edits); rc != kExitOk) return rc;
  if (sub == "list") return List(ctx, session, json);
  if (sub == "show") return Show(session, args[0], json);
  if (sub == "add") return Add(session, args, noApply, repeat);
  if (sub == "delete") return Delete(session, args[0], noApply);
  // The checks above have left rename as the only possibility, with exactly two arguments, so both
  // indexes are valid.
  return Rename(session, args[0], args[1], noApply);
}

Registration reg{Command{
    "macro",
    "list [--json] | show ID [--json] | add [--repeat N] NAME [ACTIONS...] | delete ID | "
    "rename ID NAME  [--no-apply]",
    "list, show, add, delete or rename macros",
    "ACTIONS are pairs KEY-down DELAY or KEY-up DELAY, the delay in milliseconds (0 to 40000)\n"
    "after the action, e.g.: macro add Greeting A-down 10 A-up 10. A new macro takes the lowest\n"
    "free id. Deleting a macro makes the keys that played it keep their own function again.\n"
    "Changes are applied at once unless --no-apply is given. Options may stand anywhere; '--'\n"
    "ends them (for a name that starts with '--'). Names may not hold control characters.\n"
    "Key names: 'keysmithctl keys --names'.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
