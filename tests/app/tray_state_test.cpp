/*
 * Feeds TrayState short sequences of operations and compares the calls that reach the notification
 * area with an exact list. RecordingTray turns each call into a string and Do turns an enum value
 * into a method call, so one scenario fits in one table row. The texts come from an in-memory
 * lookup shared with the TrayState, which a test can change after the TrayState was built.
 */
#include "app/window/tray_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/main_window_port.h"
#include "model/text_lookup.h"

namespace keysmith::app {
namespace {

// Records what reaches the notification area.
class RecordingTray : public TrayHost {
 public:
  // Compared as a whole and in order, so a superfluous call fails a test just as a missing one
  // does.
  std::vector<std::string> calls;
  void AddTrayIcon(int icon, std::string_view tip) override {
    calls.push_back("add " + std::to_string(icon) + " " + std::string(tip));
  }
  void SetTrayIcon(int icon) override { calls.push_back("set " + std::to_string(icon)); }
  void RemoveTrayIcon() override { calls.push_back("remove"); }
};

// The number in a name is the icon that the tests expect to see in the recorded calls.
enum class Op { create, show128, show141, indicator, restore, remove, readd };

void Do(TrayState& tray, Op op) {
  switch (op) {
    case Op::create: tray.Create(); break;
    case Op::show128: tray.ShowTrayIcon(kIconNoKeyboard); break;
    case Op::show141: tray.ShowTrayIcon(kIconConnected); break;
    case Op::indicator: tray.ShowIndicatorIcon(); break;
    case Op::restore: tray.RestoreTrayIcon(); break;
    case Op::remove: tray.Remove(); break;
    case Op::readd: tray.Readd(); break;
  }
}

TEST(TrayState, SendsOnlyIconChangesAndComesBackToTheRememberedNormalIcon) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> calls;
    // What shownIcon() reports after the last step. It follows what was sent and not what was
    // asked for: in the removal row 141 is requested after the removal, yet 128 stays.
    int shown;
  };
  const std::string add128 = "add 128 Keyboard tool";
  // In the row where the connection changes, Create adds 128, show141 sends 141 and the indicator
  // sends 142. The show128 that follows sends nothing while the indicator is up but is remembered,
  // so the restore goes to 128 and not back to 141. In the last row 141 is added again although it
  // is already the icon shown, because a restarted notification area has lost it.
  const Case cases[] = {
      {"created with the no-keyboard icon", {Op::create}, {add128}, 128},
      {"the icon already shown is not sent again",
       {Op::create, Op::show128, Op::show141, Op::show141}, {add128, "set 141"}, 141},
      {"indicator and back to the connected icon",
       {Op::create, Op::show141, Op::indicator, Op::indicator, Op::restore, Op::restore},
       {add128, "set 141", "set 142", "set 141"}, 141},
      {"the connection changes while the indicator shows",
       {Op::create, Op::show141, Op::indicator, Op::show128, Op::restore},
       {add128, "set 141", "set 142", "set 128"}, 128},
      {"an icon asked for before the icon exists is the one it is added with",
       {Op::show141, Op::create, Op::restore}, {"add 141 Keyboard tool"}, 141},
      {"after removal nothing reaches the tray",
       {Op::create, Op::remove, Op::show141, Op::create, Op::readd}, {add128, "remove"}, 128},
      {"a restarted notification area gets the icon as shown",
       {Op::create, Op::show141, Op::readd}, {add128, "set 141", "add 141 Keyboard tool"}, 141},
  };
  model::MapTextLookup texts{{"KEYBOARD_TRAY_DESC", "Keyboard tool"}};
  for (const Case& c : cases) {
    // Host and tray are new for each row, since a removed tray ignores later steps and would
    // silence the rows after it.
    RecordingTray host;
    TrayState tray(host, texts);
    for (Op op : c.ops) Do(tray, op);
    EXPECT_EQ(host.calls, c.calls) << c.name;
    EXPECT_EQ(tray.shownIcon(), c.shown) << c.name;
  }
}

TEST(TrayState, MenuHasTheThreeLanguageItemsAndOnlyADoubleClickOpens) {
  model::MapTextLookup texts{{"MENU_11", "Open"}, {"MENU_22", "About"}, {"MENU_33", "Exit"}};
  RecordingTray host;
  TrayState tray(host, texts);
  const auto items = tray.MenuItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].command, kTrayOpen);
  EXPECT_EQ(items[0].text, "Open");
  EXPECT_EQ(items[1].command, kTrayAbout);
  EXPECT_EQ(items[1].text, "About");
  EXPECT_EQ(items[2].command, kTrayExit);
  EXPECT_EQ(items[2].text, "Exit");
  texts.Set(model::kTextSection, "MENU_11", "Abrir");  // retitled each time it is built
  EXPECT_EQ(tray.MenuItems()[0].text, "Abrir");

  EXPECT_EQ(tray.CommandOfClick(TrayClick::leftDouble), kTrayOpen);
  EXPECT_EQ(tray.CommandOfClick(TrayClick::activate), kTrayOpen);
  // 0 stands for no command, so a single left click or a right click by itself opens nothing.
  EXPECT_EQ(tray.CommandOfClick(TrayClick::left), 0);
  EXPECT_EQ(tray.CommandOfClick(TrayClick::right), 0);
}

}  // namespace
}  // namespace keysmith::app
