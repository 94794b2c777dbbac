/*
 * Turns focus events into profile switches, picks the focus source for the session and publishes
 * the follower's status as a JSON file. A new window is stored with its time and the host's timer
 * armed; when the timer fires after the debounce time, the rules are matched and the host is asked
 * to switch, or the switch is held back until a later call. Status changes go through one setter,
 * which tells the host.
 */
#include "app/follow/focus_follower.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/file_io.h"
#include "platform/json_text.h"

namespace keysmith::app {

FocusFollower::FocusFollower(FocusFollowerHost host) : host_(std::move(host)) {}

void FocusFollower::SetSource(std::string source) {
  FocusFollowerStatus s = status_;
  s.source = std::move(source);
  SetStatus(std::move(s));
}

void FocusFollower::SetRules(storage::FocusRules rules, TimePoint now) {
  // The rules are replaced even with no window known yet; the first focus event is then judged by
  // them.
  rules_ = std::move(rules);
  // A rule edited in the file applies to the window in front at once: it has long been there.
  if (focused_) Decide(now);
}

void FocusFollower::OnFocus(storage::FocusedWindow window, TimePoint now) {
  // Returning before the time is stored keeps a repeat from restarting the debounce.
  if (focused_ && *focused_ == window) return;  // a title that did not change, a repeat
  focused_ = std::move(window);
  focusedAt_ = now;
  // A switch held back for the former window is dropped, so the end of a hold cannot act before
  // this window has lasted the debounce time.
  waiting_ = false;
  if (rules_.rules.empty()) {
    FocusFollowerStatus s = status_;
    s.window = focused_;
    s.rule.reset();
    s.wanted.reset();
    s.why = "no rules";
    SetStatus(std::move(s));
    return;
  }
  host_.armTimer(kDebounce);
}

void FocusFollower::OnTimer(TimePoint now) {
  if (!focused_) return;
  // With focus changes at 0 and 200 ms, a timer firing at 300 ms finds 100 ms gone and is armed
  // again for the remaining 200.
  if (now - focusedAt_ < kDebounce) {
    // A timer armed for an earlier focus: wait out what is left of this one's.
    host_.armTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kDebounce -
                                                                          (now - focusedAt_)));
    return;
  }
  Decide(now);
}

void FocusFollower::OnHoldReleased(TimePoint now) {
  // Without a held switch nothing is judged again, so the end of unrelated device work does not
  // undo a profile chosen by hand.
  if (waiting_) Decide(now);
}

// Judges the stored window afresh: rule and wanted profile are cleared first, and the waiting flag
// is set again just where a hold stops the switch. Calling it again is therefore how a held switch
// is retried.
void FocusFollower::Decide(TimePoint) {
  FocusFollowerStatus s = status_;
  s.window = focused_;
  s.rule.reset();
  s.wanted.reset();
  waiting_ = false;
  if (!focused_ || rules_.rules.empty()) {
    s.why = rules_.rules.empty() ? "no rules" : "no window in front";
    SetStatus(std::move(s));
    return;
  }
  s.rule = storage::MatchFocusRule(rules_, *focused_);
  s.wanted = storage::ProfileForWindow(rules_, *focused_);
  if (!s.wanted) {
    s.why = "no rule matches; the profile is left as it is";
    SetStatus(std::move(s));
    return;
  }
  // Rules are counted from 1 in the text but profiles from 0: rule index 1 wanting profile 2 reads
  // "profile 2 by rule 2".
  const std::string chosenBy =
      s.rule ? "rule " + std::to_string(*s.rule + 1) : std::string("the fallback");
  // Tested before the hold, so a profile that is already active does not show as waiting. An
  // unknown profile, -1, goes on to the switch.
  if (host_.activeProfile() == *s.wanted) {
    s.why = "profile " + std::to_string(*s.wanted) + " by " + chosenBy;
    SetStatus(std::move(s));
    return;
  }
  if (std::string hold = host_.holdReason(); !hold.empty()) {
    waiting_ = true;
    // The desktop looks for "waiting" at the start of this text to arm its retry timer; keep the
    // two in step.
    s.why = "waiting to make profile " + std::to_string(*s.wanted) + " active (" + chosenBy +
            "): " + hold;
    SetStatus(std::move(s));
    return;
  }
  // Copied out because the status is moved away before the switch is asked for.
  const int wanted = *s.wanted;
  s.why = "profile " + std::to_string(wanted) + " by " + chosenBy;
  SetStatus(std::move(s));
  host_.switchProfile(wanted);
}

FocusSourceChoice ChooseFocusSource(const SessionEnvironment& env) {
  // The socket goes first and Wayland before X11, since a Wayland session with XWayland usually
  // sets DISPLAY too.
  if (!env.swaySocket.empty()) return {FocusSourceKind::sway, {}};
  if (!env.waylandDisplay.empty()) {
    auto names = [&](std::string_view name) {
      // XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
      std::size_t start = 0;
      // "ubuntu:GNOME" gives "ubuntu" from 0 and "GNOME" from 7; start then becomes 13, past the
      // size of 12, and the loop ends. Whole entries are compared, with case.
      while (start <= env.currentDesktop.size()) {
        std::size_t end = env.currentDesktop.find(':', start);
        if (end == std::string::npos) end = env.currentDesktop.size();
        if (std::string_view(env.currentDesktop).substr(start, end - start) == name) return true;
        start = end + 1;
      }
      return false;
    };
    if (names("KDE")) return {FocusSourceKind::kwin, {}};
    if (names("GNOME")) return {FocusSourceKind::gnome, {}};
    // An X11 connection in a Wayland session reaches only the XWayland windows: it would
    // follow some applications and miss the rest, so it is not taken.
    const std::string desktop = env.currentDesktop.empty() ? "this" : env.currentDesktop;
    return {FocusSourceKind::none,
            "the " + desktop + " Wayland session does not tell other programs which window is "
            "in front"};
  }
  if (!env.display.empty()) return {FocusSourceKind::x11, {}};
  return {FocusSourceKind::none, "no display"};
}

SessionEnvironment CurrentSessionEnvironment() {
  auto get = [](const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which a string cannot be built from; unset and
    // empty thus look alike.
    return std::string(value ? value : "");
  };
  SessionEnvironment env{get("XDG_CURRENT_DESKTOP"), get("WAYLAND_DISPLAY"), get("DISPLAY"),
                         get("SWAYSOCK")};
  if (env.swaySocket.empty()) env.swaySocket = get("I3SOCK");
  return env;
}

std::string FollowStatusJson(const FocusFollowerStatus& status, const std::string& rulesProblem,
                             long pid, SessionLightsStatus lights) {
  std::string out =
      "{\"pid\": " + std::to_string(pid) + ", \"source\": " + platform::JsonString(status.source);
  if (status.window) {
    out += ", \"window\": {\"app\": " + platform::JsonString(status.window->appId) +
           ", \"instance\": " + platform::JsonString(status.window->instance) +
           ", \"title\": " + platform::JsonString(status.window->title) +
           ", \"exe\": " + platform::JsonString(status.window->exe) + "}";
  } else {
    out += ", \"window\": null";
  }
  // Counted from 1 like the text in "why", while the profile below stays counted from 0. A missing
  // value is written as null, so the key is still there.
  out += ", \"rule\": " + (status.rule ? std::to_string(*status.rule + 1) : std::string("null"));
  out += ", \"profile\": " + (status.wanted ? std::to_string(*status.wanted) : std::string("null"));
  out += ", \"why\": " + platform::JsonString(status.why);
  out += ", \"problem\": " +
         (rulesProblem.empty() ? std::string("null") : platform::JsonString(rulesProblem));
  out += std::string(", \"locked\": ") + (lights.locked ? "true" : "false");
  out += std::string(", \"dark\": ") + (lights.dark ? "true" : "false");
  return out + "}";
}

std::string FollowStatusFile(const std::string& runtimeDirectory) {
  return (std::filesystem::path(runtimeDirectory) / "keysmith-rules.status").string();
}

void WriteFollowStatus(const std::string& runtimeDirectory, const FocusFollowerStatus& status,
                       const std::string& rulesProblem, SessionLightsStatus lights) {
  // An empty directory would make the file name relative to the working directory.
  if (runtimeDirectory.empty()) return;
  platform::ReplaceFileContents(FollowStatusFile(runtimeDirectory),
                                FollowStatusJson(status, rulesProblem, ::getpid(), lights) + "\n");
}

void RemoveFollowStatus(const std::string& runtimeDirectory) {
  if (runtimeDirectory.empty()) return;
  std::error_code ec;
  // The error code keeps a failed removal from throwing at the end of the program.
  std::filesystem::remove(FollowStatusFile(runtimeDirectory), ec);
}

void FocusFollower::SetStatus(FocusFollowerStatus status) {
  // Stored before the host is told, because its callback reads the status back through status().
  status_ = std::move(status);
  if (host_.statusChanged) host_.statusChanged();
}

}  // namespace keysmith::app
