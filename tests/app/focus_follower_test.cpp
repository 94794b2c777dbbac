#include "app/follow/focus_follower.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace keysmith;
using namespace std::chrono_literals;
using app::FocusFollower;
using storage::FocusedWindow;

// The host of a follower, with a fake clock: the timer fires when the test says so.
struct FakeHost {
  int active = 0;
  std::string hold;
  std::vector<int> switches;
  std::vector<std::chrono::milliseconds> armed;
  FocusFollower::TimePoint now{};

  app::FocusFollowerHost Host() {
    return {[this] { return hold; }, [this] { return active; },
            [this](int p) {
              switches.push_back(p);
              active = p;
            },
            [this](std::chrono::milliseconds ms) { armed.push_back(ms); }, nullptr};
  }
};

storage::FocusRules TwoRules() {
  storage::FocusRules rules;
  rules.rules = {{"game", "", "", 2}, {"editor", "", "", 1}};
  return rules;
}

FocusedWindow Window(std::string app) { return {std::move(app), "", "title", ""}; }

TEST(FocusFollower, SwitchesOnlyAfterTheFocusHasLastedTheDebounce) {
  FakeHost host;
  FocusFollower follower(host.Host());
  follower.SetRules(TwoRules(), host.now);
  follower.OnFocus(Window("game"), host.now);
  ASSERT_EQ(host.armed, std::vector{FocusFollower::kDebounce});
  // Alt-tab onwards after 100 ms: the timer armed for the game finds the editor focused for too
  // short a time and waits out the rest of its debounce.
  host.now += 100ms;
  follower.OnFocus(Window("editor"), host.now);
  host.now += 200ms;
  follower.OnTimer(host.now);
  EXPECT_TRUE(host.switches.empty());
  EXPECT_EQ(host.armed.back(), 100ms);
  host.now += 100ms;
  follower.OnTimer(host.now);
  EXPECT_EQ(host.switches, std::vector{1});
  EXPECT_EQ(follower.status().rule, 1u);
  // The same window again (a repeated event) switches nothing and arms nothing.
  const auto armedBefore = host.armed.size();
  follower.OnFocus(Window("editor"), host.now);
  EXPECT_EQ(host.armed.size(), armedBefore);
}

TEST(FocusFollower, HeldWhileEditsArePendingThenSwitches) {
  FakeHost host;
  FocusFollower follower(host.Host());
  follower.SetRules(TwoRules(), host.now);
  host.hold = "key edits are not applied";
  follower.OnFocus(Window("game"), host.now);
  host.now += 400ms;
  follower.OnTimer(host.now);
  EXPECT_TRUE(host.switches.empty());
  EXPECT_NE(follower.status().why.find("key edits are not applied"), std::string::npos);
  host.hold.clear();
  follower.OnHoldReleased(host.now);
  EXPECT_EQ(host.switches, std::vector{2});
  // A release with nothing held back does nothing.
  follower.OnHoldReleased(host.now);
  EXPECT_EQ(host.switches.size(), 1u);
}

TEST(FocusFollower, NoMatchKeepsTheProfileUnlessAFallbackIsSet) {
  FakeHost host;
  host.active = 1;
  FocusFollower follower(host.Host());
  storage::FocusRules rules = TwoRules();
  follower.SetRules(rules, host.now);
  follower.OnFocus(Window("terminal"), host.now);
  host.now += 300ms;
  follower.OnTimer(host.now);
  EXPECT_TRUE(host.switches.empty());
  // A changed file applies to the window in front at once.
  rules.fallback = 0;
  follower.SetRules(rules, host.now);
  EXPECT_EQ(host.switches, std::vector{0});
  // The profile the rules want is already active: nothing is written.
  follower.OnFocus(Window("other"), host.now);
  host.now += 300ms;
  follower.OnTimer(host.now);
  EXPECT_EQ(host.switches.size(), 1u);
}

TEST(FocusFollower, OffWithoutRules) {
  FakeHost host;
  FocusFollower follower(host.Host());
  follower.OnFocus(Window("game"), host.now);
  EXPECT_TRUE(host.armed.empty());
  EXPECT_EQ(follower.status().why, "no rules");
}

}  // namespace

namespace {

TEST(FocusSourceChoice, FromTheSessionEnvironment) {
  using app::FocusSourceKind;
  struct Case {
    app::SessionEnvironment env;
    FocusSourceKind kind;
  };
  const std::vector<Case> cases{
      {{"", "", ":0", ""}, FocusSourceKind::x11},
      {{"sway", "wayland-1", ":0", "/run/user/1000/sway-ipc.sock"}, FocusSourceKind::sway},
      {{"i3", "", ":0", "/run/user/1000/i3/ipc-socket"}, FocusSourceKind::sway},
      {{"ubuntu:GNOME", "wayland-0", ":0", ""}, FocusSourceKind::gnome},
      {{"KDE", "wayland-0", ":1", ""}, FocusSourceKind::kwin},
      {{"KDE", "", ":0", ""}, FocusSourceKind::x11},
      // XWayland would show only some windows: nothing is guessed.
      {{"Hyprland", "wayland-0", ":0", ""}, FocusSourceKind::none},
      {{"GNOME-Classic", "wayland-0", ":0", ""}, FocusSourceKind::none},
      {{"", "", "", ""}, FocusSourceKind::none},
  };
  for (const Case& c : cases) {
    const app::FocusSourceChoice choice = app::ChooseFocusSource(c.env);
    EXPECT_EQ(choice.kind, c.kind) << c.env.currentDesktop << " " << c.env.display;
    EXPECT_EQ(choice.reason.empty(), c.kind != FocusSourceKind::none);
  }
}

TEST(FocusFollowerStatus, JsonNamesTheWindowAndTheRule) {
  app::FocusFollowerStatus status;
  status.source = "X11";
  status.window = storage::FocusedWindow{"firefox", "Navigator", "a \"quoted\" title", "/usr/bin/x"};
  status.rule = 0;
  status.wanted = 2;
  status.why = "profile 2 by rule 1";
  EXPECT_EQ(app::FollowStatusJson(status, "", 42),
            "{\"pid\": 42, \"source\": \"X11\", \"window\": {\"app\": \"firefox\", \"instance\": "
            "\"Navigator\", \"title\": \"a \\\"quoted\\\" title\", \"exe\": \"/usr/bin/x\"}, "
            "\"rule\": 1, \"profile\": 2, \"why\": \"profile 2 by rule 1\", \"problem\": null, "
            "\"locked\": false, \"dark\": false}");
}

// Titles come from other programs: an escape sequence or bytes that are not UTF-8 must not make
// the status file something a JSON reader refuses.
TEST(FocusFollowerStatus, JsonStaysValidForAnyTitle) {
  app::FocusFollowerStatus status;
  status.source = "X11";
  status.window = storage::FocusedWindow{"term", "", "\x1b[31mred\x7f \xff", ""};
  const std::string json = app::FollowStatusJson(status, "", 1);
  EXPECT_NE(json.find("\"title\": \"\\u001b[31mred\\u007f \xEF\xBF\xBD\""), std::string::npos)
      << json;
}

}  // namespace
