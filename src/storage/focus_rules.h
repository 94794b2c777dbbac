#pragma once
// The rules that make an on-board profile active when a window of some application comes to the
// front, and the small text file that holds them (rules.conf in the settings folder):
//
//   # comments start with '#'
//   fallback keep                       # or 0, 1, 2: the profile when no rule matches
//   rule app=firefox profile=1
//   rule app="steam_app_*" title="*Elden Ring*" profile=2
//   rule app=* exe=/usr/bin/blender profile=0
//   locked dark                         # or keep: the lighting while the session is locked
//
// A rule matches when every glob it gives matches (app: the Wayland app id or the X11 WM_CLASS,
// either its instance or its class; title: the window title; exe: the executable's path). App and
// title globs ignore letter case; exe globs do not. The first rule that matches wins. Profiles are
// numbered 0 to 2, as keysmithctl numbers them. Values with blanks, '"' or '#' are quoted, with
// \" and \\ inside quotes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/focus_source.h"

namespace keysmith::storage {

struct FocusRule {
  std::string app;    // glob; "*" matches every window
  std::string title;  // glob; empty: any title
  std::string exe;    // glob; empty: any executable
  int profile = 0;    // 0..2

  bool operator==(const FocusRule&) const = default;
};

struct FocusRules {
  std::vector<FocusRule> rules;
  std::optional<int> fallback;  // nothing: leave the active profile as it is
  bool darkWhenLocked = false;  // the lighting goes dark while the session is locked or idle

  bool operator==(const FocusRules&) const = default;
};

using FocusedWindow = platform::FocusedWindow;

struct FocusRuleError {
  int line = 0;  // 1-based
  std::string message;
};

struct ParsedFocusRules {
  FocusRules rules;
  std::vector<FocusRuleError> errors;  // every damaged line; the rules hold the good ones
};

ParsedFocusRules ParseFocusRules(std::string_view text);
// The file's text: a short header comment, the fallback and the rules, one a line. Parsing it
// gives the same rules back.
std::string FormatFocusRules(const FocusRules& rules);
// One rule as it stands in the file, without the leading "rule ".
std::string FormatFocusRule(const FocusRule& rule);

// Which rule a window matches: its index, or nothing.
std::optional<std::size_t> MatchFocusRule(const FocusRules& rules, const FocusedWindow& window);
// The profile to make active for the window: the matching rule's, else the fallback (nothing:
// leave it).
std::optional<int> ProfileForWindow(const FocusRules& rules, const FocusedWindow& window);

// The file: rules.conf in the settings folder.
std::filesystem::path FocusRulesFile(const std::filesystem::path& configFolder);

struct LoadedFocusRules {
  bool exists = false;
  ParsedFocusRules parsed;
  std::string readError;  // the file exists but could not be read
};
LoadedFocusRules LoadFocusRules(const std::filesystem::path& path);
// Replaces the file (crash-safe, the folder made when missing). False when it cannot be written.
bool SaveFocusRules(const std::filesystem::path& path, const FocusRules& rules);

}  // namespace keysmith::storage
