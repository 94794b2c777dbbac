// The real window's busy animation during an apply, and the arrows that hovering a Flip button
// shows, against the emulated keyboard.
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QTest>

#include "app/link/apply.h"
#include "app/window/main_window.h"
#include "model/profiles.h"
#include "ui/desktop_fixture.h"

namespace keysmith::test {
namespace {

using BusyAndHoverTest = DesktopTest;

QImage Look(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// An apply whose first frames the keyboard does not answer: the indicator shows and animates,
// a key click is refused meanwhile, and everything comes back once the apply has gone through.
TEST_F(BusyAndHoverTest, ApplyAnimatesTheBusyIndicatorAndRefusesInputUntilItEnds) {
  QWidget* indicator = Control(app::kControlBusyIndicator);
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->isVisible());
  desktop->desktop().core().apply().SetPendingChanges(true);
  // A slow keyboard (every reply late, but within the read time-out, so the apply stays clean)
  // keeps the apply under way until the test has seen what it looks for.
  keyboard.SetLatency(std::chrono::milliseconds(150));
  QTest::mouseClick(Control(app::cmd::kApply), Qt::LeftButton);

  ASSERT_TRUE(WaitUntil([&] { return indicator->isVisible(); }));
  const QImage first = Look(indicator);
  EXPECT_TRUE(WaitUntil([&] { return Look(indicator) != first; }));
  EXPECT_TRUE(desktop->desktop().busy());

  QTest::mouseClick(Control(1058), Qt::LeftButton);  // key A: would ask for the key editor
  EXPECT_TRUE(editorRequests.empty());

  keyboard.SetLatency(std::chrono::milliseconds(0));
  Settle();
  EXPECT_FALSE(indicator->isVisible());
  EXPECT_FALSE(state.pendingChanges);
  EXPECT_FALSE(Control(app::cmd::kApply)->isEnabled());
  QTest::mouseClick(Control(1058), Qt::LeftButton);
  EXPECT_EQ(editorRequests.size(), 1u);
}

// Hovering a Flip button shows its arrow at the skin's place, leaving hides it, and the arrow
// points the other way once the keyboard's layout was flipped.
TEST_F(BusyAndHoverTest, FlipButtonsShowTheirArrowWhileHovered) {
  const struct {
    int button;
    int arrow;
  } sides[] = {{model::kFlipButtons[0], app::cmd::kLeftArrow},
               {model::kFlipButtons[1], app::cmd::kRightArrow}};
  const auto hover = [&](int id, bool entering) {
    QWidget* button = Control(id);
    if (entering) {
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(button, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(button, &leave);
    }
  };
  for (const auto& side : sides) {
    SCOPED_TRACE(side.button);
    QWidget* arrow = Control(side.arrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->isVisible());
    hover(side.button, true);
    ASSERT_TRUE(arrow->isVisible());
    EXPECT_FALSE(arrow->geometry().isEmpty());
    const QImage before = Look(arrow);
    hover(side.button, false);
    EXPECT_FALSE(arrow->isVisible());

    QTest::mouseClick(Control(side.button), Qt::LeftButton);  // flips the layout
    Settle();
    hover(side.button, true);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_NE(Look(arrow), before) << "the arrow should point the other way";
    hover(side.button, false);
    QTest::mouseClick(Control(side.button), Qt::LeftButton);  // and back
    Settle();
  }
}

}  // namespace
}  // namespace keysmith::test
