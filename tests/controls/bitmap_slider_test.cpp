/*
 * Drives a CBitmapSlider with keys, mouse and wheel events and checks both the position it ends at
 * and the moved signals it sends. The fixture gives each test a new slider on a horizontal channel
 * 100 pixels wide with positions 0 to 5, so one position spans 20 pixels. A typical test sets a
 * start position, attaches a signal spy, sends the input and compares the reports in order. Wheel
 * input counts only between a click on the slider and the mouse leaving it, so the wheel test has
 * to click first.
 */
#include "controls/bitmap_slider.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "controls/control_id.h"

namespace keysmith::controls {
namespace {

class SliderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QPixmap channel(100, 10);
    channel.fill(Qt::darkGray);
    slider_.SetChannel(channel);
    slider_.SetRange(0, 5);
    slider_.SetPageSize(2);
    // The owner tells its sliders apart by this id: it is the first argument of moved, and
    // Reported checks it on every signal.
    SetControlId(slider_, 1178);
    slider_.show();
  }

  // The positions the slider reported, in order.
  static std::vector<int> Reported(const QSignalSpy& spy) {
    // EXPECT rather than ASSERT below, because an ASSERT returns without a value and would not
    // compile in a function that returns one.
    std::vector<int> out;
    for (const QList<QVariant>& args : spy) {
      EXPECT_EQ(args.at(0).toInt(), 1178);
      out.push_back(args.at(1).toInt());
    }
    return out;
  }

  // Sends the event straight to the slider, whatever the real pointer is over. Qt counts 120 as
  // one notch of an ordinary wheel.
  void Wheel(int delta) {
    const QPointF at(50, 5);
    QWheelEvent event(at, slider_.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider_, &event);
  }

  CBitmapSlider slider_;
};

TEST_F(SliderFixture, TakesTheChannelsSize) { EXPECT_EQ(slider_.size(), QSize(100, 10)); }

TEST_F(SliderFixture, KeysMoveWithinTheRangeAndAlwaysReport) {
  struct Case {
    Qt::Key key;
    int from;
    int to;
  };
  // The page size is 2, so Page Up from 3 gives 1, while from 1 it would give -1 and stops at 0.
  const Case cases[] = {
      {Qt::Key_PageUp, 3, 1},   {Qt::Key_PageUp, 1, 0},  {Qt::Key_PageDown, 2, 4},
      {Qt::Key_PageDown, 5, 5}, {Qt::Key_End, 1, 5},     {Qt::Key_Home, 4, 0},
      {Qt::Key_Right, 2, 3},    {Qt::Key_Down, 2, 3},    {Qt::Key_Left, 2, 1},
      {Qt::Key_Up, 2, 1},       {Qt::Key_Left, 0, 0},    {Qt::Key_Right, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " from " << c.from);
    slider_.SetPos(c.from);
    // Attached after SetPos, so that only what the key causes is counted.
    QSignalSpy spy(&slider_, &CBitmapSlider::moved);
    QTest::keyClick(&slider_, c.key);
    EXPECT_EQ(slider_.GetPos(), c.to);
    // Exactly one report, even where the key could not move the slider, as with Right at 5.
    EXPECT_EQ(Reported(spy), std::vector<int>{c.to});
  }
}

TEST_F(SliderFixture, ADisabledSliderIgnoresKeysAndClicks) {
  slider_.SetPos(2);
  slider_.Enable(false);
  QSignalSpy spy(&slider_, &CBitmapSlider::moved);
  QTest::keyClick(&slider_, Qt::Key_End);
  // Pixel 90 stands for position 5, as End does, so either input would show if it got through.
  QTest::mouseClick(&slider_, Qt::LeftButton, {}, QPoint(90, 5));
  EXPECT_EQ(slider_.GetPos(), 2);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(SliderFixture, MousePositionsFollowTheChannel) {
  // Horizontal: minimum + (x + 10) / width * range, truncated.
  EXPECT_EQ(slider_.PosFromPixel(0), 0);
  // (10 + 10) / 100 * 5 = 1. At pixel 0 the result is 0.5, cut to 0; at pixel 99 it is 5.45, cut
  // to 5.
  EXPECT_EQ(slider_.PosFromPixel(10), 1);
  EXPECT_EQ(slider_.PosFromPixel(50), 3);
  EXPECT_EQ(slider_.PosFromPixel(99), 5);
  EXPECT_EQ(slider_.PixelFromPos(0), 0);
  // The way back has no 10-pixel shift: 3 * 100 / 5 = 60. Position 5 gives 100, one past the
  // channel's last pixel.
  EXPECT_EQ(slider_.PixelFromPos(3), 60);
  EXPECT_EQ(slider_.PixelFromPos(5), 100);

  QSignalSpy spy(&slider_, &CBitmapSlider::moved);
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_TRUE(slider_.IsDragging());
  QTest::mouseMove(&slider_, QPoint(95, 5));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(95, 5));
  EXPECT_FALSE(slider_.IsDragging());
  // The press reports 3, the move to pixel 95 reports 5, and the release reports the final
  // position once more.
  EXPECT_EQ(Reported(spy), (std::vector<int>{3, 5, 5}));
}

TEST_F(SliderFixture, ClickOnTheCurrentPixelReportsOnlyOnRelease) {
  slider_.SetPos(3);
  QSignalSpy spy(&slider_, &CBitmapSlider::moved);
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(Reported(spy), std::vector<int>{3});
}

TEST_F(SliderFixture, WheelWorksAfterAClickAndItsSignDecidesTheDirection) {
  slider_.SetPos(2);
  QSignalSpy before(&slider_, &CBitmapSlider::moved);
  Wheel(120);  // not clicked yet: the wheel belongs to the window
  EXPECT_EQ(before.count(), 0);

  // Clicking on the pixel of the current position arms the wheel without moving the slider away
  // from 2.
  QTest::mouseClick(&slider_, Qt::LeftButton, {}, QPoint(slider_.PixelFromPos(2), 5));
  ASSERT_TRUE(slider_.IsHovered());
  struct Case {
    int delta;
    int from;
    int to;
  };
  const Case cases[] = {
      {120, 2, 1},   // one notch away from the user
      {-120, 2, 3},  // one notch toward the user
      {240, 3, 1},   // two notches away in one event
      {-240, 3, 5},  // two notches toward
      {-120, 5, 5},  // at the maximum it stays, and still reports
      {120, 0, 0},   // at the minimum likewise
      {0, 2, 2},     // no turn: nothing moves, the owner still hears
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delta " << c.delta << " from " << c.from);
    slider_.SetPos(c.from);
    QSignalSpy spy(&slider_, &CBitmapSlider::moved);
    // A notch moves one position, not a page. The deltas are whole notches, so no remainder
    // carries over into the next case.
    Wheel(c.delta);
    EXPECT_EQ(slider_.GetPos(), c.to);
    EXPECT_EQ(Reported(spy), std::vector<int>{c.to});
  }

  // Fine wheels add up to a notch.
  slider_.SetPos(2);
  // Half a notch is kept, not dropped: 60 + 60 makes 120, and only the second event moves the
  // slider.
  Wheel(60);
  EXPECT_EQ(slider_.GetPos(), 2);
  Wheel(60);
  EXPECT_EQ(slider_.GetPos(), 1);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&slider_, &leave);
  QSignalSpy after(&slider_, &CBitmapSlider::moved);
  Wheel(120);
  EXPECT_EQ(after.count(), 0);
}

TEST_F(SliderFixture, PositionStaysWithinTheRange) {
  slider_.SetPos(9);
  EXPECT_EQ(slider_.GetPos(), 5);
  // Narrowing the range pulls the current position along, from 5 to the new maximum 3.
  slider_.SetRange(0, 3);
  EXPECT_EQ(slider_.GetPos(), 3);
  slider_.SetPos(-4);
  EXPECT_EQ(slider_.GetPos(), 0);
}

}  // namespace
}  // namespace keysmith::controls
