#include "controls/frame_canvas.h"

#include <QPainter>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "controls/png_button.h"
#include "controls/skin_fixture.h"

namespace keysmith::controls {
namespace {

using keysmith::testing::PatternImage;
using keysmith::testing::SamePixels;

// Buttons on a window whose background is a pattern; the canvas against the background with
// each frame drawn by the button's own frame painting.
class FrameCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    background_ = PatternImage(3);
    window_.resize(background_.size());
    const std::array<QRect, 5> places{{
        {10, 10, 40, 30},   // a key
        {50, 10, 40, 30},   // its neighbour, touching it
        {10, 60, 3, 3},     // too small for the edges: drawn as the stroke
        {280, 180, 40, 30}, // reaching past the window's corner
        {120, 60, 20, 20},  // left to paint its own frame
    }};
    for (const QRect& place : places) {
      auto* button = new CPngButton(&window_);
      button->setGeometry(place);
      button->SetFrameDrawnByParent(true);
      buttons_.push_back(button);
    }
    buttons_[4]->SetFrameDrawnByParent(false);
    canvas_.SetBackground(background_);
  }

  QImage Expected() const {
    QImage expected = background_.copy();
    QPainter painter(&expected);
    for (const CPngButton* button : buttons_) {
      if (button->FrameOn() && button->FrameDrawnByParent() && !button->isHidden()) {
        CPngButton::DrawFrame(painter, button->geometry(), button->FrameColour());
      }
    }
    return expected;
  }

  QImage background_;
  QWidget window_;
  std::vector<CPngButton*> buttons_;
  FrameCanvas canvas_;
};

TEST_F(FrameCanvasTest, KeepsTheFramesOfItsButtonsDrawnOverTheBackground) {
  const std::function<void()> steps[] = {
      [] {},  // no frame: the background itself
      [&] {
        for (int i = 0; i < 5; ++i) buttons_[i]->SetFrame(QColor(40 * i, 200, 255 - 40 * i), 100, true);
      },
      [&] { buttons_[1]->SetFrame(QColor(255, 255, 0), 100, true); },  // a new colour
      [&] { buttons_[0]->SetFrame(QColor(0, 0, 0), 100, false); },     // off beside a framed key
      [&] { buttons_[1]->move(60, 20); },                              // moved
      [&] { buttons_[2]->hide(); },
      [&] { buttons_[2]->show(); },
      [&] { buttons_[3]->SetFrameDrawnByParent(false); },
      [&] {
        for (CPngButton* button : buttons_) button->SetFrame(QColor(0, 0, 0), 100, false);
      },
  };
  int step = 0;
  for (const auto& change : steps) {
    change();
    canvas_.Update(buttons_);
    EXPECT_TRUE(SamePixels(canvas_.Image(), Expected())) << "after step " << step;
    ++step;
  }
  EXPECT_TRUE(SamePixels(canvas_.Image(), background_));
}

TEST_F(FrameCanvasTest, ANewBackgroundForgetsTheFrames) {
  buttons_[0]->SetFrame(QColor(255, 0, 0), 100, true);
  canvas_.Update(buttons_);
  const QImage other = PatternImage(5);
  canvas_.SetBackground(other);
  EXPECT_TRUE(SamePixels(canvas_.Image(), other));
  canvas_.Update(buttons_);  // the frame that is still on comes back on the new background
  QImage expected = other.copy();
  QPainter painter(&expected);
  CPngButton::DrawFrame(painter, buttons_[0]->geometry(), QColor(255, 0, 0));
  painter.end();
  EXPECT_TRUE(SamePixels(canvas_.Image(), expected));
}

}  // namespace
}  // namespace keysmith::controls
