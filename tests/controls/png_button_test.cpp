/*
 * Checks what a CPngButton shows and reports, mostly by comparing the pixels of a window grab with
 * the picture expected. The fixture saves five state images, loads them through a SkinImageCache
 * and puts one button on a window with a plain blue backdrop; each fixture test then places the
 * button from the skin file before it changes its state. Mouse events are sent straight to the
 * button, so the real pointer plays no part. The last test needs no skin and checks the caption's
 * colour and rotation on a button of its own.
 */
#include "controls/png_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "controls/placement.h"
#include "controls/skin_images.h"
#include "controls/skinned_dialog.h"
#include "support/scratch_dir.h"
#include "controls/skin_fixture.h"

namespace keysmith::controls {
namespace {

using keysmith::testing::PatternImage;
using keysmith::testing::SamePixels;
using keysmith::testing::SaveImage;
using keysmith::testing::ScratchDir;

constexpr QRgb kBackdrop = 0xFF0000FF;  // what lies behind a button that paints nothing

// A window of the skin's size holding one button placed from a skin file.
class ButtonFixture : public ::testing::Test {
 public:  // the state table's steps reach into the fixture
  void SetUp() override {
    // Each state has its own pattern, so a picture taken from the wrong state fails the
    // comparison.
    for (int i = 0; i < 5; ++i) sources_[i] = PatternImage(i + 1);
    const char* names[] = {"s/normal.png", "s/over.png", "s/down.png", "s/disable.png",
                           "s/checked.png"};
    // The files have to be on disk before the cache below is asked for them.
    for (int i = 0; i < 5; ++i) SaveImage(dir_, names[i], sources_[i]);
    skinFile_ = dir_ / "Test.ini";
    ScratchDir::Write(skinFile_, "[BUTTONINFO]\nBTN=100,50,80,20\n");
    // Makes the window paint the backdrop colour, which then shows wherever the button leaves its
    // pixels alone.
    window_.setAutoFillBackground(true);
    QPalette p = window_.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(kBackdrop));
    window_.setPalette(p);
    window_.resize(keysmith::testing::kSkinWidth, keysmith::testing::kSkinHeight);
    // The window owns the button and deletes it; the fixture only keeps a pointer.
    button_ = new CPngButton(&window_);
    cache_ = std::make_unique<SkinImageCache>(dir_.path());
    // Same order as sources_: 0 normal, 1 over, 2 down, 3 disable, 4 checked. Expected and the
    // look table index by it.
    images_ = cache_->States(names[0], names[1], names[2], names[3], names[4]);
    window_.show();
  }

  // The button's pixels as the window shows them.
  QImage Shown() {
    // Grabs the window's area rather than the button itself, so that the backdrop behind an
    // unpainted button is part of the result.
    return window_.grab(button_->geometry()).toImage();
  }
  // The cut begins one pixel up and left of the button's place, (99, 49) for a button at (100,
  // 50). Holds only once the button is placed from the BTN key.
  QImage Expected(int state) const { return sources_[state].copy(99, 49, 80, 20); }

  void Enter() {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button_->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button_, &enter);
  }
  void Leave() {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button_, &leave);
  }
  // The event is always about the left button; buttons is what is still held afterwards, so a
  // release passes none.
  void Mouse(QEvent::Type type, Qt::MouseButtons buttons) {
    const QPointF at(10, 10);
    QMouseEvent event(type, at, button_->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(button_, &event);
  }

  ScratchDir dir_;
  std::filesystem::path skinFile_;
  QImage sources_[5];
  QWidget window_;
  CPngButton* button_ = nullptr;
  std::unique_ptr<SkinImageCache> cache_;
  StateImages images_;
};

TEST_F(ButtonFixture, PlacementPutsTheButtonThereAndCutsEachStateOnePixelUpAndLeft) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  EXPECT_EQ(button_->geometry(), QRect(100, 50, 80, 20));
  EXPECT_TRUE(button_->isEnabled());
  EXPECT_EQ(button_->ImageOrigin(), QPoint(100, 50));

  // Each look and the state image it must come from; later looks lose to earlier ones.
  struct Case {
    const char* name;
    std::function<void(ButtonFixture&)> set;
    CPngButton::Look look;
    // Index into sources_, passed to Expected.
    int source;
  };
  const Case cases[] = {
      {"normal", [](ButtonFixture&) {}, CPngButton::Look::normal, 0},
      {"hover", [](ButtonFixture& f) { f.Enter(); }, CPngButton::Look::hover, 1},
      {"pressed", [](ButtonFixture& f) { f.button_->setDown(true); }, CPngButton::Look::pressed,
       2},
      {"pressed look", [](ButtonFixture& f) { f.button_->SetPressedLook(true); },
       CPngButton::Look::pressed, 2},
      {"disabled", [](ButtonFixture& f) { f.button_->setEnabled(false); },
       CPngButton::Look::disabled, 3},
      {"checked", [](ButtonFixture& f) { f.button_->SetCheck(true); }, CPngButton::Look::checked,
       4},
      {"checked under the mouse shows hover",
       [](ButtonFixture& f) {
         f.button_->SetCheck(true);
         f.Enter();
       },
       CPngButton::Look::hover, 1},
      {"checked and pressed shows pressed",
       [](ButtonFixture& f) {
         f.button_->SetCheck(true);
         f.button_->setDown(true);
       },
       CPngButton::Look::pressed, 2},
      {"disabled wins over checked and pressed",
       [](ButtonFixture& f) {
         f.button_->SetCheck(true);
         f.button_->SetPressedLook(true);
         f.button_->setEnabled(false);
       },
       CPngButton::Look::disabled, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is set on the one button shared by all cases, so whatever a case changes must be
    // undone below or it leaks into the next one.
    c.set(*this);
    EXPECT_EQ(button_->CurrentLook(), c.look);
    EXPECT_TRUE(SamePixels(Shown(), Expected(c.source)));
    // Back to a plain button for the next case.
    Leave();
    // Lifts the button without a mouse release, so no click is sent.
    button_->setDown(false);
    button_->SetPressedLook(false);
    button_->SetCheck(false);
    button_->setEnabled(true);
    EXPECT_EQ(button_->CurrentLook(), CPngButton::Look::normal);
  }
}

TEST_F(ButtonFixture, MissingKeyLeavesTheButtonDisabledAtOneOne) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "NO_SUCH_KEY", images_);
  // Without an entry in the skin file the button shrinks to one pixel at (1, 1) instead of keeping
  // its old geometry.
  EXPECT_EQ(button_->geometry(), QRect(1, 1, 1, 1));
  EXPECT_FALSE(button_->isEnabled());
  EXPECT_EQ(button_->CurrentLook(), CPngButton::Look::disabled);
  // The same one-pixel shift applies here: a place of (1, 1) cuts from (0, 0).
  EXPECT_TRUE(SamePixels(button_->Picture(CPngButton::Look::disabled).toImage(),
                         sources_[3].copy(0, 0, 1, 1)));
}

TEST_F(ButtonFixture, TwoPictureModeShowsThePictureTheSelectorChooses) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  const QImage first = PatternImage(7);
  const QImage second = PatternImage(8);
  for (int selector : {0, 1}) {
    // Selector 0 takes the first picture and 1 the second; both are cut at the button's place like
    // the state images.
    button_->SetToggleImages(first, second, true, selector);
    Enter();  // the mode wins over hover
    EXPECT_TRUE(SamePixels(Shown(), (selector ? second : first).copy(99, 49, 80, 20)));
    Leave();
  }
  // With the mode off the selector no longer matters, and the normal state image returns.
  button_->SetToggleImages(first, second, false, 1);
  EXPECT_TRUE(SamePixels(Shown(), Expected(0)));
}

TEST_F(ButtonFixture, FrameModeShowsTheOutlineInsteadOfThePicture) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  button_->SetFrame(QColor(255, 0, 0), 150, true);
  // A percentage above the range is held at 100: 150 was passed.
  EXPECT_EQ(button_->FramePercentage(), 100);
  const QImage shown = Shown();
  // The 2-pixel outline on every edge...
  for (const QPoint at : {QPoint(1, 1), QPoint(40, 0), QPoint(40, 1), QPoint(78, 10),
                          QPoint(40, 18), QPoint(0, 10)}) {
    // The outline is two pixels deep on each side: in a button of 80 by 20 it takes columns 0, 1,
    // 78 and 79 and rows 0, 1, 18 and 19.
    EXPECT_EQ(shown.pixel(at), qRgb(255, 0, 0)) << at.x() << "," << at.y();
  }
  // ...and inside it what lies behind the button, not the picture.
  EXPECT_EQ(shown.pixel(40, 10), kBackdrop);
  // Exactly the pixels of a 2-pixel pen stroked along (1, 1)-(width - 1, height - 1).
  QImage stroked(shown.size(), shown.format());
  // A new QImage has undefined contents, so the inside must be filled before the outline is drawn.
  stroked.fill(kBackdrop);
  {
    // The painter lives in its own block so that it has finished with the image before the
    // comparison.
    QPainter painter(&stroked);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    // A 2-pixel pen reaches one pixel to either side of its line: the left line at x = 1 fills
    // columns 0 and 1, the right one at x = 79 fills columns 78 and 79.
    painter.drawRect(QRectF(1, 1, stroked.width() - 2, stroked.height() - 2));
  }
  EXPECT_TRUE(SamePixels(shown, stroked));
  // Switching the frame off brings the picture back; the colour and percentage passed with it have
  // no visible effect.
  button_->SetFrame(QColor(255, 0, 0), 50, false);
  EXPECT_TRUE(SamePixels(Shown(), Expected(0)));
}

TEST_F(ButtonFixture, AFrameLeftToTheParentIsNotPaintedByTheButton) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  button_->SetFrameDrawnByParent(true);
  button_->SetFrame(QColor(255, 0, 0), 100, true);
  // This parent draws no frames: what shows is what lies behind the button.
  QImage behind(button_->size(), QImage::Format_RGB32);
  behind.fill(kBackdrop);
  EXPECT_TRUE(SamePixels(Shown(), behind));
  // With the frame left to the parent and no caption there is nothing for the button to paint, so
  // it turns its own updates off.
  EXPECT_FALSE(button_->updatesEnabled());
  // A caption still needs the button's own paint, over the parent's frame.
  button_->setText(QStringLiteral("A"));
  button_->SetTextStyle(true, 8, QStringLiteral("Sans"), Qt::white, Qt::white, Qt::white,
                        Qt::white, Qt::white);
  EXPECT_TRUE(button_->updatesEnabled());
  EXPECT_FALSE(SamePixels(Shown(), behind));
  // Stops the caption although the text "A" stays set; the last comparison would fail if it were
  // still drawn.
  button_->SetTextStyle(false, 8, QStringLiteral("Sans"), Qt::white, Qt::white, Qt::white,
                        Qt::white, Qt::white);
  button_->SetFrame(QColor(255, 0, 0), 100, false);
  // Updates must come back on with the picture, or the button would stay blank.
  EXPECT_TRUE(button_->updatesEnabled());
  EXPECT_TRUE(SamePixels(Shown(), Expected(0)));
}

TEST_F(ButtonFixture, DoubleClickCountsAsTwoClicks) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  // The order a real double click arrives in.
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  // Qt sends this in place of the second press. The button has to treat it as a press, otherwise
  // the release after it makes no click and the count stays at 1.
  Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ButtonFixture, HoverIsReportedOnEnterAndLeave) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  QSignalSpy entered(button_, &CPngButton::hoverEntered);
  QSignalSpy left(button_, &CPngButton::hoverLeft);
  Enter();
  EXPECT_TRUE(button_->IsHovered());
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(left.count(), 0);
  Leave();
  EXPECT_FALSE(button_->IsHovered());
  EXPECT_EQ(left.count(), 1);
  // Disabled indicator buttons still report the mouse (the window redraws other keys then).
  button_->setEnabled(false);
  Enter();
  Leave();
  // The spies count on from the first round, so 2 means one more report each while disabled.
  EXPECT_EQ(entered.count(), 2);
  EXPECT_EQ(left.count(), 2);
}

TEST_F(ButtonFixture, ToolTipShowsOnlyAfterItsDelay) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  button_->SetToolTip("Close the window", true);
  button_->SetToolTip("", true);  // an empty text keeps the one it had
  EXPECT_EQ(button_->ToolTipText(), "Close the window");
  Enter();
  // Entering only starts the timer; the text appears when it runs out.
  EXPECT_TRUE(button_->ToolTipTimer().isActive());
  EXPECT_TRUE(button_->ToolTipTimer().isSingleShot());
  EXPECT_EQ(button_->ToolTipTimer().interval(), 300);
  EXPECT_FALSE(QToolTip::isVisible());
  // Qt's own tool-tip request must not show it early.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(button_, &help);
  EXPECT_FALSE(QToolTip::isVisible());
  // The 30 seconds are only an upper limit for slow machines: the wait ends as soon as the tip is
  // visible.
  QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 30000);
  EXPECT_EQ(QToolTip::text(), "Close the window");
  Leave();
  QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 30000);

  // The flag, not the text, decides: with it off, entering does not even start the timer.
  button_->SetToolTip("Close the window", false);
  Enter();
  EXPECT_FALSE(button_->ToolTipTimer().isActive());
  Leave();
}

TEST_F(ButtonFixture, DrawCallbackRunsAfterEveryPaintAndKnowsWhetherTheNormalPictureShowed) {
  PlaceSkinnedButton(*button_, skinFile_, "BUTTONINFO", "BTN", images_);
  std::vector<bool> calls;
  button_->SetDrawCallback([&](CPngButton&, QPainter&, bool normal) { calls.push_back(normal); });
  // Each grab paints the button once. The event loop does not run in between, so no other paint
  // adds an entry.
  Shown();
  button_->SetCheck(true);
  Shown();
  // The checked picture is not the normal one, hence false for the second paint.
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(PngButtonText, DrawsTheWindowTextInTheColourOfItsStateAndTurnsItAboutTheMiddle) {
  QWidget window;
  window.resize(100, 100);
  auto* button = new CPngButton(&window);
  button->setGeometry(0, 0, 100, 100);
  button->setText("WWWW");
  // Five pure colours, one per state, so a search for an exact colour tells which was used. The
  // first is the normal one and the last the checked one.
  button->SetTextStyle(true, 14, "Sans", QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 0),
                       QColor(128, 128, 128), QColor(255, 255, 0));
  window.show();
  // The bounding box of the pixels in exactly this colour (empty when there are none).
  const auto boxOf = [&](QRgb colour) {
    // The fixed format makes every pixel opaque, as qRgb values are, so the two can be compared
    // directly.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        // Only exact matches count: smoothed edge pixels are blends and are left out. Joining to
        // the empty start rectangle gives just the pixel.
        if (shown.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  const QRect flat = boxOf(qRgb(0, 255, 0));
  ASSERT_FALSE(flat.isEmpty());
  // Four wide letters on one line are wider than high, which is what makes the rotation measurable
  // below.
  EXPECT_GT(flat.width(), flat.height());
  button->SetCheck(true);
  EXPECT_TRUE(boxOf(qRgb(0, 255, 0)).isEmpty());
  EXPECT_FALSE(boxOf(qRgb(255, 255, 0)).isEmpty());

  // 900 is a quarter turn. The button is still checked, so the turned text is searched for in
  // yellow.
  button->SetRotation(900, true);
  const QRect turned = boxOf(qRgb(255, 255, 0));
  ASSERT_FALSE(turned.isEmpty());
  EXPECT_GT(turned.height(), turned.width());
  // The middle of the 100-pixel button is 50; the tolerance of 8 leaves room for fonts whose
  // letters do not sit exactly in the middle of their line.
  EXPECT_NEAR(turned.center().x(), 50, 8);
  EXPECT_NEAR(turned.center().y(), 50, 8);
}

}  // namespace
}  // namespace keysmith::controls
