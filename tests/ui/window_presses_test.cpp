// Who gets a press in the main window. A press that reaches the window's background starts the
// window system's move of the window, which then keeps the release: a control that let its
// press through could never be clicked on a desktop with a window manager or a compositor.
#include <QAbstractButton>
#include <QEvent>
#include <QTest>

#include "controls/bitmap_slider.h"
#include "model/lighting.h"
#include "ui/desktop_fixture.h"
#include "ui/picture_control.h"

namespace keysmith::test {
namespace {

// Counts the presses that reach the window itself.
class PressesOfTheWindow : public QObject {
 public:
  explicit PressesOfTheWindow(QWidget& window) : window_(window) { window.installEventFilter(this); }
  ~PressesOfTheWindow() override { window_.removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::MouseButtonPress) ++count;
    return false;
  }

 private:
  QWidget& window_;
};

using WindowPressesTest = DesktopTest;

TEST_F(WindowPressesTest, EveryClickableControlKeepsItsPressAndTheBackgroundGetsIt) {
  // The lighting panel on, so that its pictures (direction, colourful, ...) show too.
  QTest::mouseClick(Control(model::ctl::kLamp), Qt::LeftButton);
  Settle();
  ASSERT_TRUE(desktop->desktop().window().state().lighting.panelOn);

  PressesOfTheWindow presses(dialog());
  int pictures = 0;
  int others = 0;
  for (QWidget* control : dialog().findChildren<QWidget*>()) {
    const bool picture = qobject_cast<ui::PictureControl*>(control) != nullptr;
    const bool clickable = picture || qobject_cast<QAbstractButton*>(control) != nullptr ||
                           qobject_cast<controls::CBitmapSlider*>(control) != nullptr;
    if (!clickable || !control->isVisible()) continue;
    // Pressed and let go outside: no click happens, whatever the control does.
    QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(presses.count, 0) << control->metaObject()->className() << " "
                                << control->objectName().toStdString()
                                << " let its press through to the window";
    presses.count = 0;
    ++(picture ? pictures : others);
  }
  EXPECT_GE(pictures, 4) << "the lamp and the lighting panel's pictures were not found";
  EXPECT_GT(others, 100) << "the window's keys and buttons were not found";

  // The background between the version text and the profile buttons is the window's to move.
  QTest::mousePress(&dialog(), Qt::LeftButton, {}, QPoint(699, 29));
  QTest::mouseRelease(&dialog(), Qt::LeftButton, {}, QPoint(699, 29));
  EXPECT_EQ(presses.count, 1);
}

}  // namespace
}  // namespace keysmith::test
