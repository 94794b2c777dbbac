#pragma once
// FocusFollower: makes the on-board profile that the rules name active when a window comes to
// the front. A focus change is only an event: it is taken after it has lasted the debounce time
// (alt-tabbing through windows switches nothing), and the switch waits while the host says it
// may not happen (key edits pending, an editor open, device work under way) and is tried again
// when the host says the hold is over. It owns no timer and reads no clock: the host arms one
// one-shot timer for it and passes the time in, so it is tested with a fake clock.
//
// UI thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "storage/focus_rules.h"

namespace keysmith::app {

struct FocusFollowerHost {
  // Why a switch may not happen now (empty: it may).
  std::function<std::string()> holdReason;
  // The keyboard's active profile 0..2, or -1 when unknown.
  std::function<int()> activeProfile;
  // Makes `profile` active (the profile button's path).
  std::function<void(int profile)> switchProfile;
  // Arms the one-shot timer; a later call replaces the earlier one.
  std::function<void(std::chrono::milliseconds)> armTimer;
  // The status changed (tray tool tip, status file).
  std::function<void()> statusChanged;
};

struct FocusFollowerStatus {
  std::string source;                    // the focus source in use, or why there is none
  std::optional<storage::FocusedWindow> window;
  std::optional<std::size_t> rule;       // the rule in force (index), nothing: none / fallback
  std::optional<int> wanted;             // the profile the rules want, nothing: leave it
  std::string why;                       // one line for the user
};

class FocusFollower {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kDebounce{300};

  explicit FocusFollower(FocusFollowerHost host);

  void SetSource(std::string source);
  // New rules (from the file at start, or after it changed); the window in front is judged again.
  void SetRules(storage::FocusRules rules, TimePoint now);
  const storage::FocusRules& rules() const { return rules_; }

  void OnFocus(storage::FocusedWindow window, TimePoint now);
  // The host's timer fired.
  void OnTimer(TimePoint now);
  // Whatever held a switch back is over (edits applied or discarded, editor closed, work done).
  void OnHoldReleased(TimePoint now);

  const FocusFollowerStatus& status() const { return status_; }

 private:
  void Decide(TimePoint now);
  void SetStatus(FocusFollowerStatus status);

  FocusFollowerHost host_;
  storage::FocusRules rules_;
  FocusFollowerStatus status_;
  std::optional<storage::FocusedWindow> focused_;
  TimePoint focusedAt_{};
  bool waiting_ = false;  // a switch is held back
};

// Which focus source this session can offer, from its environment (XDG_CURRENT_DESKTOP,
// WAYLAND_DISPLAY, DISPLAY, SWAYSOCK / I3SOCK).
// kwin and gnome: the desktop reports to our session-bus service (a KWin script we load, a GNOME
// Shell extension the user enables).
enum class FocusSourceKind { none, x11, sway, kwin, gnome };
struct FocusSourceChoice {
  FocusSourceKind kind = FocusSourceKind::none;
  std::string reason;  // for none: why, in words for the user
};
struct SessionEnvironment {
  std::string currentDesktop, waylandDisplay, display, swaySocket;
};
FocusSourceChoice ChooseFocusSource(const SessionEnvironment& env);
SessionEnvironment CurrentSessionEnvironment();

// The status as one JSON object, for `keysmithctl rules status`: the source, the window in front,
// the rule in force, why, the rules file's problem and this process's id.
// `locked` and `dark`: the session is locked; the lighting is dark for it.
struct SessionLightsStatus {
  bool locked = false;
  bool dark = false;
};
std::string FollowStatusJson(const FocusFollowerStatus& status, const std::string& rulesProblem,
                             long pid, SessionLightsStatus lights = {});
// The file the running program keeps it in, beside its instance socket.
std::string FollowStatusFile(const std::string& runtimeDirectory);
// Writes it there (best effort: a status that cannot be written loses nothing of the user's).
void WriteFollowStatus(const std::string& runtimeDirectory, const FocusFollowerStatus& status,
                       const std::string& rulesProblem, SessionLightsStatus lights);
// Removes it (at the end of the program).
void RemoveFollowStatus(const std::string& runtimeDirectory);

}  // namespace keysmith::app
