// The tray as the user meets it: the menu, the clicks, the icons, and the ways out.
#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <thread>

#include "app/window/main_window.h"
#include "app/base/main_window_port.h"
#include "app/frame/single_instance.h"
#include "ui/desktop_fixture.h"
#include "ui/tray_icon.h"

namespace keysmith::test {
namespace {

using TrayTest = DesktopTest;

// A tray on a screen scaled by 2 asks the icon for twice its pixels: it gets the skin's
// twice-sized picture, not the small one blown up; at scale 1 the picture itself.
TEST(TrayIconPicture, GivesThePictureOfTheScreensScale) {
  const std::filesystem::path skins = std::filesystem::path(KEYSMITH_BINARY_DIR) / "Skins";
  const auto load = [&](const std::string& name) {
    return QImage(QString::fromStdString((skins / name).string()))
        .convertToFormat(QImage::Format_ARGB32);
  };
  const std::pair<int, std::string> cases[] = {{app::kIconNoKeyboard, "tray_disconnected"},
                                               {app::kIconConnected, "tray_connected"},
                                               {app::kIconIndicator, "tray_indicator"}};
  for (const auto& [icon, name] : cases) {
    SCOPED_TRACE(name);
    const QImage one = load(name + ".png");
    const QImage twin = load(name + "@2x.png");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(twin.isNull());
    const QIcon picture = ui::TrayIconPicture(icon, skins);
    const auto shown = [&](qreal scale) {
      return picture.pixmap(one.size(), scale).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(shown(1.0), one);
    EXPECT_EQ(shown(2.0), twin);
  }
}

TEST_F(TrayTest, MenuHasTheThreeLanguageItemsWithTheFirstBold) {
  QMenu& menu = desktop->tray().PrepareMenu();
  const auto actions = menu.actions();
  ASSERT_EQ(actions.size(), 3);
  const char* keys[] = {"MENU_11", "MENU_22", "MENU_33"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(actions[i]->text().toStdString(), desktop->texts().Text(model::kTextSection, keys[i]));
    EXPECT_EQ(actions[i]->font().bold(), i == 0) << i;
  }
  EXPECT_EQ(menu.defaultAction(), actions[0]);
}

TEST_F(TrayTest, SingleClickDoesNothingDoubleClickAndOpenItemShowTheWindow) {
  ui::QtTray& icon = desktop->tray();
  for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context}) {
    desktop->view().ShowWindow(false);
    dialog().hide();
    icon.OnActivated(QSystemTrayIcon::Trigger);
    QTest::qWait(20);
    EXPECT_FALSE(dialog().isVisible()) << "a single click opened the window";
    if (reason == QSystemTrayIcon::DoubleClick) {
      icon.OnActivated(reason);
    } else {
      desktop->tray().PrepareMenu().actions()[0]->trigger();
    }
    EXPECT_TRUE(WaitUntil([this] { return dialog().isVisible(); }));
  }
}

TEST_F(TrayTest, AboutItemOpensOneAboutBox) {
  desktop->tray().PrepareMenu().actions()[1]->trigger();
  ASSERT_TRUE(WaitUntil([this] { return desktop->view().aboutBox() != nullptr; }));
  QWidget* about = desktop->view().aboutBox();
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle().toStdString(),
            desktop->texts().Text(model::kTextSection, "LANG_ABOUT_TITLE"));
  desktop->tray().PrepareMenu().actions()[1]->trigger();
  EXPECT_EQ(desktop->view().aboutBox(), about);
}

TEST_F(TrayTest, CancelHidesAndKeepsTheTrayIcon) {
  QTest::mouseClick(Control(app::cmd::kCancel), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([this] { return !dialog().isVisible() || dialog().isMinimized(); }));
  EXPECT_TRUE(desktop->tray().shown());
  EXPECT_FALSE(desktop->desktop().shutDown());
}

// Without a notification area a hidden window could never be found again, nor on Wayland a
// minimised one: Cancel and OK leave it a normal window in the task list. A window the user
// minimised comes back by Open (a second start).
TEST_F(TrayTest, WithoutANotificationAreaTheWindowStaysInTheTaskList) {
  desktop->view().SetTrayAvailable([] { return false; });
  for (app::ControlId button : {app::cmd::kCancel, app::cmd::kOk}) {
    QTest::mouseClick(Control(button), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(dialog().isVisible()) << button;
    EXPECT_FALSE(dialog().isMinimized()) << button;
  }
  dialog().showMinimized();
  desktop->desktop().Open();
  EXPECT_TRUE(WaitUntil([this] { return !dialog().isMinimized() && dialog().isVisible(); }));
}

// Close, the tray's Exit and a KILL request all run the one shutdown sequence: the window is
// hidden, the tray icon removed, the window cleared from the application state and the event loop
// told to end.
class ShutdownTest : public DesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShutdownTest, EndsTheProgram) {
  QSignalSpy finished(desktop.get(), &ui::DesktopApp::finished);
  switch (GetParam()) {
    case 0: QTest::mouseClick(Control(app::cmd::kClose), Qt::LeftButton); break;
    case 1: desktop->tray().PrepareMenu().actions()[2]->trigger(); break;
    default: {
      // From another thread, as the instance socket's listener sends it; it waits for the answer.
      app::MainWindowPort& port = desktop->desktop().port();
      std::thread messenger([&port] { port.SendKill(); });
      EXPECT_TRUE(WaitUntil([this] { return desktop->desktop().shutDown(); }));
      messenger.join();
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
  EXPECT_TRUE(desktop->desktop().shutDown());
  EXPECT_FALSE(dialog().isVisible());
  EXPECT_FALSE(desktop->tray().shown());
  EXPECT_EQ(state.mainWindow.load(), nullptr);
}

// 0: the close button, 1: the tray's Exit, 2: a KILL request.
INSTANTIATE_TEST_SUITE_P(Ways, ShutdownTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace keysmith::test
