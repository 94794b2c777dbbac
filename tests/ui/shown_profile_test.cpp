// Whichever way the keyboard's active profile changes, the window shows that one profile
// everywhere: its profile button, its report rate and lighting, and its keys; and the profile
// it shows is the one the keyboard uses, so the next edit lands where the user looks.
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "app/base/app_state.h"
#include "app/frame/single_instance.h"
#include "app/window/main_window.h"
#include "controls/bitmap_slider.h"
#include "controls/png_button.h"
#include "model/lighting.h"
#include "model/profiles.h"
#include "ui/desktop_fixture.h"
#include "ui/editor_dialogs.h"
#include "ui/profile_manager_dialog.h"

namespace keysmith::test {
namespace {

namespace field = model::field;

// Each profile's own report rate and brightness, so the window's controls tell which one it shows.
constexpr int kRate[3] = {0, 3, 1};
constexpr int kBrightness[3] = {1, 4, 2};

struct Way {
  const char* what;
  std::function<void(class ShownProfileTest&)> change;
  int profile;  // the one the window must show afterwards
};

class ShownProfileTest : public DesktopTest, public ::testing::WithParamInterface<Way> {
 public:
  void ClickProfileButton(int profile) {
    QTest::mouseClick(Control(model::kProfileButtons[static_cast<std::size_t>(profile)]),
                      Qt::LeftButton);
    Settle();
  }
  // The profile manager: tick the row of `profile`, then OK.
  void ChooseInProfileManager(int profile) {
    ui::ProfileManagerDialog& manager = desktop->editors().profileManager();
    manager.Prepare();
    manager.show();
    auto* list = qobject_cast<QTableWidget*>(manager.control(app::pmctl::kList));
    ASSERT_NE(list, nullptr);
    list->item(profile, 0)->setCheckState(Qt::Checked);  // as a click on the check box does
    QTest::mouseClick(manager.control(app::pmctl::kOk), Qt::LeftButton);
    Settle();
  }
  // The keyboard's own notification that it was reset.
  void KeyboardNotifies() {
    keyboard.Notify(0x0402);
    ASSERT_TRUE(WaitUntil([this] { return ActiveOnKeyboard() == 0; }));
    Settle();
  }
  // Another program (keysmithctl profile N) switches the keyboard and tells the running one.
  void AnotherProgramSwitches(int profile) {
    keyboard.WithFirmware([&](emu::Firmware& f) { f.SetActiveProfile(static_cast<std::uint8_t>(profile)); });
    app::AppState other;
    ASSERT_EQ(app::SingleInstance(other, (dir / "run").string()).Deliver("PROFILE"),
              app::SingleInstance::Outcome::found);
    ASSERT_TRUE(WaitUntil([&] { return desktop->desktop().window().state().currentProfile == profile; }));
    Settle();
  }
  int ActiveOnKeyboard() {
    int active = -1;
    keyboard.WithFirmware([&](emu::Firmware& f) { active = f.activeProfile(); });
    return active;
  }

 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    keyboard.WithFirmware([](emu::Firmware& f) {
      for (int p = 0; p < 3; ++p) {
        f.parameters()[static_cast<std::size_t>(p * 42) + field::kReportRate] =
            static_cast<std::uint8_t>(kRate[p]);
        f.parameters()[static_cast<std::size_t>(p * 42) + field::kBrightness] =
            static_cast<std::uint8_t>(kBrightness[p]);
      }
    });
  }
};

TEST_P(ShownProfileTest, TheWindowShowsTheActiveProfileEverywhere) {
  const Way& way = GetParam();
  ClickProfileButton(1);  // profile 2 is shown first
  way.change(*this);
  const int p = way.profile;
  EXPECT_EQ(ActiveOnKeyboard(), p);
  EXPECT_EQ(state.activeProfile.load(), p);
  EXPECT_EQ(desktop->desktop().window().state().currentProfile, p);
  for (int q = 0; q < 3; ++q) {
    auto* button = Control<controls::CPngButton>(model::kProfileButtons[static_cast<std::size_t>(q)]);
    EXPECT_EQ(button->GetCheck(), q == p) << "profile button " << q;
  }
  for (int code = 0; code < 4; ++code) {
    auto* button = Control<controls::CPngButton>(model::kReportRateButtons[static_cast<std::size_t>(code)]);
    EXPECT_EQ(button->GetCheck(), code == kRate[p]) << "report rate " << code;
  }
  EXPECT_EQ(Control<controls::CBitmapSlider>(model::ctl::kBrightnessSlider)->GetPos(), kBrightness[p]);
  // A lighting change goes to the profile shown.
  Sent();
  QTest::mouseClick(Control(model::kReportRateButtons[static_cast<std::size_t>((kRate[p] + 1) % 4)]),
                    Qt::LeftButton);
  Settle();
  EXPECT_EQ(Parameter(p, field::kReportRate), (kRate[p] + 1) % 4);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShownProfileTest,
    ::testing::Values(
        Way{"ProfileButton", [](ShownProfileTest& test) { test.ClickProfileButton(2); }, 2},
        Way{"ProfileManager", [](ShownProfileTest& test) { test.ChooseInProfileManager(2); }, 2},
        Way{"ProfileManagerBack", [](ShownProfileTest& test) { test.ChooseInProfileManager(0); }, 0},
        Way{"AnotherProgram", [](ShownProfileTest& test) { test.AnotherProgramSwitches(2); }, 2},
        // The reset handling ends with the handler of the first profile button.
        Way{"KeyboardNotification", [](ShownProfileTest& test) { test.KeyboardNotifies(); }, 0}),
    [](const ::testing::TestParamInfo<Way>& w) { return std::string(w.param.what); });

}  // namespace
}  // namespace keysmith::test
