/*
 * Turns the text of the focus rules into FocusRules and back, and picks the profile for a focused
 * window. Loading reads the file and hands its text to ParseFocusRules, which cuts it into lines,
 * has SplitWords cut each line into words and collects errors beside the good rules. Saving goes
 * the other way through FormatFocusRules, whose quoting uses the escapes that SplitWords undoes.
 * ProfileForWindow relies on MatchFocusRule, which tries the rules in file order, so their order
 * in the vector carries meaning. The functions keep no state between calls.
 */
#include "storage/focus_rules.h"

#include <fnmatch.h>

#include <system_error>

#include "platform/file_io.h"

namespace keysmith::storage {

namespace {

// A rules file is a few lines; anything near this size is not one.
constexpr std::size_t kMaxRulesFileBytes = std::size_t{1} << 20;

// Carriage return counts as blank, so files with CRLF line ends parse alike. The line feed is
// absent because lines are already cut there.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line into words: bare words end at a blank or '#', quoted ones at their closing quote.
// A key=value word may quote its value (title="two words").
struct Words {
  std::vector<std::string> words;
  std::string error;
};

// Quotes may open in the middle of a word and are dropped from it: title="two words" becomes the
// single word title=two words. An unclosed quote sets error, and the caller then discards the
// whole line.
Words SplitWords(std::string_view line) {
  Words out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    bool quoted = false;
    // A bare '#' ends the word even in its middle, so app=a#b yields app=a and the rest is a
    // comment. Inside quotes it is an ordinary character.
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
          continue;
        }
        word += c;
      }
      if (!closed) {
        out.error = "a quote is not closed";
        return out;
      }
    }
    // The quoted flag keeps "" as an empty word, where a bare word always has at least one
    // character.
    if (!word.empty() || quoted) out.words.push_back(std::move(word));
  }
  return out;
}

// Accepts exactly one digit from 0 to 2; "3", "01" and an empty text give nothing.
std::optional<int> ParseProfile(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '2') return text[0] - '0';
  return std::nullopt;
}

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return true;
  for (char c : value) {
    if (IsBlank(c) || c == '"' || c == '#' || c == '\\' || c == '\n') return true;
  }
  return false;
}

// Leaves plain values bare and escapes quotes and backslashes in the others: a "b" is written as
// "a \"b\"".
std::string Quote(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool GlobMatches(const std::string& glob, const std::string& text, bool ignoreCase) {
  return fnmatch(glob.c_str(), text.c_str(), ignoreCase ? FNM_CASEFOLD : 0) == 0;
}

}  // namespace

// A damaged line adds one error with its number and is skipped; parsing goes on with the next
// line.
ParsedFocusRules ParseFocusRules(std::string_view text) {
  ParsedFocusRules out;
  int lineNumber = 0;
  std::size_t start = 0;
  // The comparison includes the end of the text, so a last line without a line feed is read as
  // well. After it, start is size + 1 and the loop ends. Text that ends in a line feed yields one
  // more empty line, which adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    start = end + 1;
    auto fail = [&](std::string message) {
      out.errors.push_back({lineNumber, std::move(message)});
    };
    // Globs are later passed to fnmatch() as C strings, which a NUL would cut short.
    if (line.find('\0') != std::string_view::npos) {
      fail("the line holds a NUL byte");
      continue;
    }
    Words split = SplitWords(line);
    if (!split.error.empty()) {
      fail(split.error);
      continue;
    }
    const std::vector<std::string>& words = split.words;
    if (words.empty()) continue;
    if (words[0] == "fallback") {
      if (words.size() != 2) {
        fail("fallback takes one value: keep, 0, 1 or 2");
        continue;
      }
      if (words[1] == "keep") {
        // A later fallback line replaces an earlier one, and keep clears it again. A damaged one
        // leaves the earlier value in place.
        out.rules.fallback.reset();
      } else if (auto p = ParseProfile(words[1])) {
        out.rules.fallback = *p;
      } else {
        fail("fallback is keep, 0, 1 or 2, not \"" + words[1] + "\"");
      }
      continue;
    }
    if (words[0] == "locked") {
      if (words.size() == 2 && (words[1] == "dark" || words[1] == "keep")) {
        out.rules.darkWhenLocked = words[1] == "dark";
      } else {
        fail("locked takes one value: dark or keep");
      }
      continue;
    }
    if (words[0] != "rule") {
      fail("unknown statement \"" + words[0] + "\" (a line starts with rule, fallback or locked)");
      continue;
    }
    FocusRule rule;
    bool haveApp = false;
    bool haveProfile = false;
    std::string problem;
    for (std::size_t w = 1; w < words.size() && problem.empty(); ++w) {
      const std::string& word = words[w];
      // The split is at the first '=', so title=a=b gives the value a=b. A key given twice keeps
      // its last value.
      const std::size_t eq = word.find('=');
      if (eq == std::string::npos) {
        problem = "\"" + word + "\" is not key=value";
        break;
      }
      const std::string key = word.substr(0, eq);
      const std::string value = word.substr(eq + 1);
      if (key == "app") {
        // An empty app is an error, while an empty title or exe simply sets no condition.
        if (value.empty()) problem = "app is empty (use * for every application)";
        rule.app = value;
        haveApp = true;
      } else if (key == "title") {
        rule.title = value;
      } else if (key == "exe") {
        rule.exe = value;
      } else if (key == "profile") {
        if (auto p = ParseProfile(value)) {
          rule.profile = *p;
          haveProfile = true;
        } else {
          problem = "profile is 0, 1 or 2, not \"" + value + "\"";
        }
      } else {
        problem = "unknown key \"" + key + "\" (app, title, exe, profile)";
      }
    }
    // The checks for missing keys run only if nothing else was wrong, so a line reports a single
    // problem.
    if (problem.empty() && !haveApp) problem = "the rule has no app=";
    if (problem.empty() && !haveProfile) problem = "the rule has no profile=";
    if (!problem.empty()) {
      fail(problem);
      continue;
    }
    out.rules.rules.push_back(std::move(rule));
  }
  return out;
}

// Empty title and exe are left out because they mean any. A rule for editor with title My File and
// profile 2 becomes app=editor title="My File" profile=2.
std::string FormatFocusRule(const FocusRule& rule) {
  std::string out = "app=" + Quote(rule.app);
  if (!rule.title.empty()) out += " title=" + Quote(rule.title);
  if (!rule.exe.empty()) out += " exe=" + Quote(rule.exe);
  out += " profile=" + std::to_string(rule.profile);
  return out;
}

std::string FormatFocusRules(const FocusRules& rules) {
  std::string out =
      "# Keysmith: the on-board profile (0-2) to make active for the window in front.\n"
      "# The first rule that matches wins; fallback is the profile when none does (keep: leave\n"
      "# it). Globs: app (app id or WM_CLASS), title, exe (the program's path).\n"
      "# locked dark: the lighting goes dark while the session is locked.\n";
  out += "fallback " + (rules.fallback ? std::to_string(*rules.fallback) : std::string("keep")) +
         "\n";
  // Only dark is written, since keep is what a file without this line means.
  if (rules.darkWhenLocked) out += "locked dark\n";
  for (const FocusRule& rule : rules.rules) out += "rule " + FormatFocusRule(rule) + "\n";
  return out;
}

std::optional<std::size_t> MatchFocusRule(const FocusRules& rules, const FocusedWindow& window) {
  for (std::size_t i = 0; i < rules.rules.size(); ++i) {
    const FocusRule& rule = rules.rules[i];
    // The glob is tried on the class or app id first and then on the instance. An empty appId is
    // tried too, so app=* also matches a window without one.
    const bool app = GlobMatches(rule.app, window.appId, true) ||
                     (!window.instance.empty() && GlobMatches(rule.app, window.instance, true));
    if (!app) continue;
    if (!rule.title.empty() && !GlobMatches(rule.title, window.title, true)) continue;
    if (!rule.exe.empty() && !GlobMatches(rule.exe, window.exe, false)) continue;
    return i;
  }
  return std::nullopt;
}

std::optional<int> ProfileForWindow(const FocusRules& rules, const FocusedWindow& window) {
  // No rule: the feature is off, whatever the fallback says.
  if (rules.rules.empty()) return std::nullopt;
  // With fallback 1 and rules that do not match, the result is 1. Nothing comes back here only
  // when the fallback is keep.
  if (auto i = MatchFocusRule(rules, window)) return rules.rules[*i].profile;
  return rules.fallback;
}

std::filesystem::path FocusRulesFile(const std::filesystem::path& configFolder) {
  return configFolder / "rules.conf";
}

// There are three outcomes: a missing file leaves exists false with default rules and no error; an
// unreadable one sets exists and readError; a readable one sets exists and the parse result, which
// may hold line errors of its own.
LoadedFocusRules LoadFocusRules(const std::filesystem::path& path) {
  LoadedFocusRules out;
  platform::FileError error = platform::FileError::kNone;
  auto text = platform::ReadWholeFile(path, kMaxRulesFileBytes, &error);
  if (!text) {
    if (error == platform::FileError::kMissing) return out;
    out.exists = true;
    out.readError = platform::DescribeFileError(path, error);
    return out;
  }
  out.exists = true;
  out.parsed = ParseFocusRules(*text);
  return out;
}

bool SaveFocusRules(const std::filesystem::path& path, const FocusRules& rules) {
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failed
  // write below.
  std::filesystem::create_directories(path.parent_path(), ec);
  return platform::ReplaceFileContents(path, FormatFocusRules(rules));
}

}  // namespace keysmith::storage
