// keysmithctl rules: the rules that make a profile active for the application in front. The
// running keysmith watches the rules file and takes every change at once.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command.h"
#include "cli/command_args.h"
#include "platform/file_io.h"
#include "platform/instance_socket.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "storage/focus_rules.h"

namespace keysmith::cli {
namespace {

constexpr int kExitDataError = 65;  // the rules file is damaged

std::filesystem::path RulesFile() {
  return storage::FocusRulesFile(platform::CurrentUserPaths().configFolder);
}

// The rules in the file; nothing (message printed, with every damaged line as FILE:LINE) when
// the file cannot be read or is damaged, so no command writes a file back with lines lost.
std::optional<storage::FocusRules> ReadRules(const std::filesystem::path& file) {
  const storage::LoadedFocusRules loaded = storage::LoadFocusRules(file);
  // A file that could not be read is dealt with first, as its parse result says nothing about the
  // contents.
  if (!loaded.readError.empty()) {
    Fail(kExitFailure, loaded.readError);
    return std::nullopt;
  }
  // One damaged line is enough to withhold all the rules, the good ones included. All damaged
  // lines are listed first, so they can be mended in one go.
  if (!loaded.parsed.errors.empty()) {
    for (const auto& e : loaded.parsed.errors) {
      std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), e.line, e.message.c_str());
    }
    return std::nullopt;
  }
  return loaded.parsed.rules;
}

// Saves the complete set of rules and prints the message itself on failure, so the callers just
// pass the exit code on.
int Write(const std::filesystem::path& file, const storage::FocusRules& rules) {
  if (!storage::SaveFocusRules(file, rules)) {
    return Fail(kExitFailure, "cannot write " + file.string() +
                                  " (is the settings folder writable, the disk full?)");
  }
  return kExitOk;
}

// Accepts exactly one digit from 0 to 2, so "01" and "+1" are refused.
std::optional<int> ProfileArg(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '2') return text[0] - '0';
  return std::nullopt;
}

// A rule number as `rules list` shows it (1 to count).
std::optional<std::size_t> RuleNumber(std::string_view text, std::size_t count) {
  // Turns the number a user sees into an index: "3" of 5 rules gives 2. "0" and "6" give nothing,
  // and with no rules at all every number is refused. The limit of six characters keeps n below a
  // million, so it cannot overflow.
  std::size_t n = 0;
  if (text.empty() || text.size() > 6) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n < 1 || n > count) return std::nullopt;
  return n - 1;
}

// The index counts from 0 and the printed number from 1, so that it can be passed straight to
// remove or move.
std::string RuleJson(const storage::FocusRule& rule, std::size_t index) {
  return "{\"number\": " + std::to_string(index + 1) +
         ", \"app\": " + platform::JsonString(rule.app) +
         ", \"title\": " + platform::JsonString(rule.title) +
         ", \"exe\": " + platform::JsonString(rule.exe) +
         ", \"profile\": " + std::to_string(rule.profile) + "}";
}

// An empty fallback is written as "keep", the same word the fallback verb accepts.
std::string FallbackText(const storage::FocusRules& rules) {
  return rules.fallback ? std::to_string(*rules.fallback) : std::string("keep");
}

// Prints the rules in file order, which is also their order of precedence. The file is read in
// full before any output starts, so a damaged one produces no partial list.
int List(const std::filesystem::path& file, bool json) {
  auto rules = ReadRules(file);
  if (!rules) return kExitDataError;
  std::string out;
  if (json) {
    // No fallback is null in JSON and not "keep", so the field is either a number or null.
    out = "{\"file\": " + platform::JsonString(file.string()) + ", \"fallback\": " +
          (rules->fallback ? std::to_string(*rules->fallback) : std::string("null")) +
          ", \"lockedDark\": " + (rules->darkWhenLocked ? "true" : "false") + ", \"rules\": [";
    for (std::size_t i = 0; i < rules->rules.size(); ++i) {
      out += (i ? ", " : "") + RuleJson(rules->rules[i], i);
    }
    out += "]}\n";
  } else {
    for (std::size_t i = 0; i < rules->rules.size(); ++i) {
      out += std::to_string(i + 1) + "  " +
             platform::TerminalText(storage::FormatFocusRule(rules->rules[i])) + "\n";
    }
    // The fallback and the locked setting are printed even without rules, because they are kept
    // independently of them.
    if (rules->rules.empty()) out += "no rules: the active profile follows no application\n";
    out += "fallback " + FallbackText(*rules) + "\n";
    out += std::string("locked ") + (rules->darkWhenLocked ? "dark" : "keep") + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

// Takes the process id from the start of the status text and asks whether that process exists.
// Signal 0 delivers nothing and only performs the check. EPERM counts as running: the process is
// there but belongs to someone else.
bool WriterIsRunning(const std::string& status) {
  const std::string key = "{\"pid\": ";
  // Searching from position 0 makes this a prefix test. A status that starts in any other way is
  // treated as not running.
  if (status.rfind(key, 0) != 0) return false;
  const long pid = std::strtol(status.c_str() + key.size(), nullptr, 10);
  // The id must be positive, as kill gives 0 and negative numbers a different meaning, namely
  // groups of processes. strtol returns 0 when no digits follow, so that case is refused as well.
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Combines two sources: the rules file, and the status text a running program leaves in the
// runtime folder. The rules come first, so a damaged file is reported whether or not anything is
// running.
int Status(const std::filesystem::path& file, bool json) {
  auto rules = ReadRules(file);
  if (!rules) return kExitDataError;
  // The running program keeps its status beside its instance socket.
  const auto statusFile =
      std::filesystem::path(platform::UserRuntimeDirectory()) / "keysmith-rules.status";
  // Reads at most 64 KiB. From here on an empty status means "not running", whether the file could
  // not be read or its writer has gone.
  auto status = platform::ReadWholeFile(statusFile, 64 << 10);
  // A status left behind by a keysmith that was killed says nothing about now.
  if (status && !WriterIsRunning(*status)) status.reset();
  // The final newline is removed so that the text fits inside the JSON object or a printed line.
  if (status && !status->empty() && status->back() == '\n') status->pop_back();
  if (json) {
    // The status is inserted without quotes because it is an object itself; the writer check has
    // made sure that it starts like one.
    std::printf("{\"rules\": %zu, \"running\": %s}\n", rules->rules.size(),
                status ? status->c_str() : "null");
    return kExitOk;
  }
  std::printf("%zu rule%s in %s\n", rules->rules.size(), rules->rules.size() == 1 ? "" : "s",
              file.c_str());
  if (!status) {
    std::puts("keysmith is not running: rules take effect while it runs");
    return kExitOk;
  }
  std::printf("keysmith: %s\n", platform::TerminalText(*status).c_str());
  return kExitOk;
}

// Takes the first argument as the verb and gives the rest to one block per verb. The blocks that
// change something share a pattern: check the arguments, read the rules, change them in memory,
// write all of them back. A mistake at any step before the write leaves the file as it was.
int Run(Context& ctx) {
  if (ctx.args.empty()) return Fail(kExitUsage, "rules: add, list, remove, move, fallback, status or test");
  const std::string verb = ctx.args[0];
  // The emptiness test above has to come first, as begin() + 1 needs at least one element. The
  // verb is made part of the command name given to the option parser.
  CommandArgs options("rules " + verb, {ctx.args.begin() + 1, ctx.args.end()});
  const std::filesystem::path file = RulesFile();
  if (verb == "list" || verb == "status") {
    const bool json = options.Flag("--json") || ctx.options.json;
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    if (!rest->empty()) return Fail(kExitUsage, "rules " + verb + ": unexpected argument");
    return verb == "list" ? List(file, json) : Status(file, json);
  }
  if (verb == "add") {
    // The named options are taken out before Rest(), so that what remains can be counted as the
    // two positional arguments.
    const auto title = options.Value("--title");
    const auto exe = options.Value("--exe");
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    if (rest->size() != 2) return Fail(kExitUsage, "rules add: APP_GLOB PROFILE");
    const auto profile = ProfileArg((*rest)[1]);
    if (!profile) return Fail(kExitUsage, "rules add: PROFILE is 0, 1 or 2");
    // The shell expands an unquoted * and an unset variable can leave an empty argument; an empty
    // pattern is refused instead of being stored.
    if ((*rest)[0].empty()) return Fail(kExitUsage, "rules add: APP_GLOB is empty (* matches all)");
    auto rules = ReadRules(file);
    if (!rules) return kExitDataError;
    // The new rule goes to the end. As the first match wins, it applies only to windows that no
    // earlier rule takes; use move to raise it.
    rules->rules.push_back({(*rest)[0], title.value_or(""), exe.value_or(""), *profile});
    if (int rc = Write(file, *rules); rc != kExitOk) return rc;
    // The number is the new size because the rule was appended. It is printed after the write has
    // succeeded.
    std::printf("rule %zu added\n", rules->rules.size());
    return kExitOk;
  }
  if (verb == "remove" || verb == "move") {
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    // remove and move share the reading and the check of the first number; move needs a target
    // position as well.
    const std::size_t want = verb == "remove" ? 1 : 2;
    if (rest->size() != want) {
      return Fail(kExitUsage, verb == "remove" ? "rules remove: N" : "rules move: N M");
    }
    auto rules = ReadRules(file);
    if (!rules) return kExitDataError;
    // The number is checked against the list just read from the file, so the index is valid for
    // the erase below.
    const auto n = RuleNumber((*rest)[0], rules->rules.size());
    if (!n) return Fail(kExitUsage, "rules " + verb + ": no rule " + (*rest)[0]);
    auto& list = rules->rules;
    if (verb == "remove") {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*n));
    } else {
      // The target is checked against the length before the erase. The largest index allowed then
      // equals the length after it, which is still a valid place to insert: the end.
      const auto m = RuleNumber((*rest)[1], list.size());
      if (!m) return Fail(kExitUsage, "rules move: no position " + (*rest)[1]);
      // The rule is copied out first, because erasing shifts the later rules down over its place.
      storage::FocusRule moved = list[*n];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*n));
      // The target is the position the rule has afterwards. With A B C D, "move 1 3" erases A and
      // inserts it at index 2, giving B C A D; "move 4 2" gives A D B C. No correction for the
      // direction of the move is needed.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(*m), std::move(moved));
    }
    return Write(file, *rules);
  }
  if (verb == "fallback") {
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    if (rest->size() != 1) return Fail(kExitUsage, "rules fallback: PROFILE or keep");
    // Stays empty for "keep", which clears a fallback that was set before.
    std::optional<int> fallback;
    if ((*rest)[0] != "keep") {
      fallback = ProfileArg((*rest)[0]);
      if (!fallback) return Fail(kExitUsage, "rules fallback: 0, 1, 2 or keep");
    }
    auto rules = ReadRules(file);
    if (!rules) return kExitDataError;
    rules->fallback = fallback;
    return Write(file, *rules);
  }
  if (verb == "locked") {
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    if (rest->size() != 1 || ((*rest)[0] != "dark" && (*rest)[0] != "keep")) {
      return Fail(kExitUsage, "rules locked: dark or keep");
    }
    auto rules = ReadRules(file);
    if (!rules) return kExitDataError;
    // The test above has left only the two words, so anything that is not "dark" is "keep" here.
    rules->darkWhenLocked = (*rest)[0] == "dark";
    return Write(file, *rules);
  }
  if (verb == "test") {
    const bool json = options.Flag("--json") || ctx.options.json;
    auto rest = options.Rest();
    if (!rest) return kExitUsage;
    if (rest->empty() || rest->size() > 2) return Fail(kExitUsage, "rules test: APP_ID [TITLE]");
    auto rules = ReadRules(file);
    if (!rules) return kExitDataError;
    storage::FocusedWindow window;
    window.appId = (*rest)[0];
    if (rest->size() == 2) window.title = (*rest)[1];
    // The two questions are asked separately because a profile can also come from the fallback:
    // rule is then empty and profile is not. That difference selects the message below.
    const auto rule = storage::MatchFocusRule(*rules, window);
    const auto profile = storage::ProfileForWindow(*rules, window);
    if (json) {
      // The strings made by to_string live until the end of the whole printf call, so their
      // c_str() pointers are still valid while it prints.
      std::printf("{\"rule\": %s, \"profile\": %s}\n",
                  rule ? std::to_string(*rule + 1).c_str() : "null",
                  profile ? std::to_string(*profile).c_str() : "null");
    } else if (rule) {
      // profile is dereferenced without a test, which relies on ProfileForWindow giving a value
      // whenever a rule matches.
      std::printf("rule %zu: profile %d\n", *rule + 1, *profile);
    } else if (profile) {
      std::printf("no rule matches: the fallback, profile %d\n", *profile);
    } else {
      std::puts(rules->rules.empty() ? "no rules: the profile is left as it is"
                                     : "no rule matches: the profile is left as it is");
    }
    return kExitOk;
  }
  // Reached by an unknown verb only, as every block above returns. A new verb needs its block
  // before this line.
  return Fail(kExitUsage, "rules: unknown verb '" + verb + "'");
}

Registration reg{Command{
    "rules", "add|list|remove|move|fallback|locked|status|test ...",
    "the profile to make active for the application in front",
    "rules add APP_GLOB PROFILE [--title GLOB] [--exe PATH_GLOB]\n"
    "                      add a rule (last); APP_GLOB matches the Wayland app id or WM_CLASS\n"
    "rules list [--json]   the rules, numbered, and the fallback\n"
    "rules remove N        remove rule N\n"
    "rules move N M        move rule N to position M\n"
    "rules fallback PROFILE|keep\n"
    "                      the profile when no rule matches (keep: leave it)\n"
    "rules locked dark|keep\n"
    "                      the lighting goes dark while the session is locked (default keep)\n"
    "rules status [--json] the running keysmith's focus source, window in front and rule in force\n"
    "rules test APP_ID [TITLE]\n"
    "                      which rule a window would match\n"
    "Profiles are 0 to 2. The first rule that matches wins; the rules are off while there is none.\n"
    "The rules live in rules.conf in the settings folder; the running keysmith takes changes at\n"
    "once. Exit codes: 0 done, 1 the file cannot be written, 64 bad usage, 65 the file is damaged\n"
    "(every damaged line printed as FILE:LINE: message).",
    Run}};

}  // namespace
}  // namespace keysmith::cli
