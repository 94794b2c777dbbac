/*
 * Checks skinned windows from file to screen: a skin description and images go into a scratch
 * folder, a dialog loads them, and its size, shape, position and pixels are compared with what was
 * written. Other tests place child widgets from the same description, drag the window with mouse
 * events, and cover the shared image cache and the exit after a failed load. A mask has to be
 * saved before the Load call that names it. Load rewrites the description each time, so one dialog
 * can go through several skins in a test.
 */
#include "controls/skinned_dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "controls/control_id.h"
#include "controls/placement.h"
#include "controls/png_button.h"
#include "controls/skin_fixture.h"
#include "support/scratch_dir.h"

namespace keysmith::controls {
namespace {

using keysmith::testing::PatternImage;
using keysmith::testing::SamePixels;
using keysmith::testing::SaveImage;
using keysmith::testing::ScratchDir;

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    background_ = PatternImage(3, 120, 80);
    SaveImage(dir_, "Skins/back.png", background_);
    skinFile_ = dir_ / "Skins/Test.ini";
  }
  // A mask of the background's size: white but for the black rectangles given. (A window decodes
  // each file once, so a second mask needs a name of its own.)
  void SaveMask(std::initializer_list<QRect> inside, std::string_view name = "mask.png") {
    QImage mask(120, 80, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    for (const QRect& r : inside) painter.fillRect(r, Qt::black);
    // Ends the drawing explicitly, so the image is no longer being painted on when it is saved.
    painter.end();
    SaveImage(dir_, "Skins/" + std::string(name), mask);
  }
  SkinLoadResult Load(const std::string& screen) {
    // The caller's text becomes the body of the SCREEN section and must end with a line break, or
    // the next section header would stick to its last entry. An empty text is fine, because the
    // header line brings its own break.
    ScratchDir::Write(skinFile_, "[SCREEN]\n" + screen +
                                     "[BUTTONINFO]\nBTN=10,20,30,15\nSTATIC=5,6,70,12\n"
                                     "[BUTTONINFO2]\nUP=40,30,1,1\n");
    return dialog_.LoadDialogSkin(skinFile_, dir_ / "Skins");
  }

  // Must stay declared before the dialog, whose initialiser reads this folder's path: members are
  // initialised in declaration order and destroyed in reverse.
  ScratchDir dir_;
  QImage background_;
  std::filesystem::path skinFile_;
  SkinnedDialog dialog_{dir_.path()};
};

TEST_F(DialogFixture, TakesTheBackgroundsSizeStaysHiddenAndPaintsOnlyTheBackground) {
  // Moved away from the default place first, so the position check below shows that loading
  // changes the size but not the position.
  dialog_.move(33, 44);
  SaveMask({QRect(0, 0, 120, 80)});
  ASSERT_TRUE(Load("Main=back.png\nMask=mask.png\n").ok);
  EXPECT_EQ(dialog_.size(), QSize(120, 80));
  EXPECT_EQ(dialog_.pos(), QPoint(33, 44));
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.SkinFile(), skinFile_);
  EXPECT_TRUE(SamePixels(dialog_.grab().toImage(), background_));
}

TEST_F(DialogFixture, ShapeIsEveryPixelOfTheMaskThatIsNotExactlyWhite) {
  struct Case {
    const char* file;
    std::initializer_list<QRect> inside;
  };
  const Case cases[] = {
      {"areas.png", {QRect(0, 0, 10, 5), QRect(50, 20, 30, 40)}},
      {"whole.png", {QRect(0, 0, 120, 80)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SaveMask(c.inside, c.file);
    ASSERT_TRUE(Load("Main=back.png\nMask=" + std::string(c.file) + "\n").ok);
    QRegion expected;
    // Adding rectangles to a region unites them, so two separate areas become one shape that can
    // be compared as a whole.
    for (const QRect& r : c.inside) expected += r;
    ASSERT_TRUE(dialog_.WindowShape().has_value());
    EXPECT_EQ(*dialog_.WindowShape(), expected);
    EXPECT_EQ(dialog_.mask(), expected);
  }

  // Almost white is inside.
  QImage nearWhite(4, 2, QImage::Format_RGB32);
  nearWhite.fill(Qt::white);
  // Only blue is one short of 255, yet this pixel has to become the whole shape, which rules out
  // any tolerance around white.
  nearWhite.setPixel(2, 1, qRgb(255, 255, 254));
  EXPECT_EQ(MaskShape(nearWhite), QRegion(2, 1, 1, 1));

  // See-through pixels count by their colour: transparent white is outside, transparent black in.
  QImage seeThrough(4, 2, QImage::Format_ARGB32);
  // The image format keeps colour and alpha apart. With premultiplied alpha a fully transparent
  // pixel loses its colour, and white could no longer be told from black.
  seeThrough.fill(QColor(255, 255, 255, 0));
  seeThrough.setPixelColor(1, 0, QColor(0, 0, 0, 0));
  SaveImage(dir_, "Skins/alpha.png", seeThrough);
  ASSERT_TRUE(Load("Main=back.png\nMask=alpha.png\n").ok);
  // The 4 by 2 mask is not stretched over the 120 by 80 window: its one black pixel gives one
  // pixel of shape at the same coordinates.
  EXPECT_EQ(*dialog_.WindowShape(), QRegion(1, 0, 1, 1));
}

TEST_F(DialogFixture, AllWhiteMaskGivesAnEmptyShape) {
  SaveMask({});
  ASSERT_TRUE(Load("Main=back.png\nMask=mask.png\n").ok);
  ASSERT_TRUE(dialog_.WindowShape().has_value());
  EXPECT_TRUE(dialog_.WindowShape()->isEmpty());
  // Nothing of the window is left to see or click.
  EXPECT_FALSE(dialog_.mask().isEmpty());
  // Qt treats an empty mask as no mask, which would show the whole window. The widget's mask must
  // therefore be a non-empty region that lies outside the window's rectangle.
  EXPECT_TRUE(dialog_.mask().intersected(dialog_.rect()).isEmpty());
}

TEST_F(DialogFixture, MaskDefaultsToTheBackground) {
  // The pattern image has no white pixel: the whole window is inside.
  ASSERT_TRUE(Load("Main=back.png\n").ok);
  EXPECT_EQ(dialog_.Skin().mask, "back.png");
  // The nearest miss is the pixel at (15, 15): red is 15 * 7 + 150 = 255 and green 15 * 11 + 90 =
  // 255, but blue is only 120 + 15 + 15 = 150.
  EXPECT_EQ(*dialog_.WindowShape(), QRegion(0, 0, 120, 80));
}

TEST_F(DialogFixture, UnreadableBackgroundOrMaskIsReportedByName) {
  ScratchDir::Write(dir_ / "Skins/broken.png", "not a picture");
  struct Case {
    const char* screen;
    const char* failed;
  };
  // Covers an absent background, an absent mask beside a good background, and a background that
  // exists but cannot be decoded.
  const Case cases[] = {
      {"Main=missing.png\n", "missing.png"},
      {"Main=back.png\nMask=gone.bmp\n", "gone.bmp"},
      {"Main=broken.png\nMask=back.png\n", "broken.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const SkinLoadResult result = Load(c.screen);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedFile, dir_ / "Skins" / c.failed);
    EXPECT_TRUE(result.Message().contains(QString::fromStdString(result.failedFile.string())));
  }
  EXPECT_TRUE(Load("").ok);  // no image named: nothing to fail

  // A skin description that is not there at all is a broken installation too.
  const std::filesystem::path gone = dir_ / "Skins/Gone.ini";
  const SkinLoadResult missing = dialog_.LoadDialogSkin(gone, dir_ / "Skins");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.failedFile, gone);
}

TEST(SkinFailureExit, NamesTheFileAndEndsWithAFailureStatus) {
  // This style runs the test binary afresh for the child process instead of continuing in a bare
  // fork, which matters when the process may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SkinLoadResult result{false, "/nowhere/Skins/main_normal.jpg"};
  // The exit happens in the child process, so the test itself goes on. The last argument is a
  // regular expression looked for in the child's standard error.
  EXPECT_EXIT(ExitForSkinFailure(result), ::testing::ExitedWithCode(EXIT_FAILURE),
              "/nowhere/Skins/main_normal.jpg");
}

TEST_F(DialogFixture, DraggingTheBackgroundMovesTheWindow) {
  ASSERT_TRUE(Load("Main=back.png\n").ok);
  dialog_.move(100, 100);
  dialog_.show();
  // Read back after showing, since a window manager may not honour the requested place; the final
  // check is relative to this point.
  const QPoint start = dialog_.pos();
  const auto send = [&](QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons held) {
    // The held set is the state after the event, so the release passes no button. Sending is
    // synchronous: each event is handled before the next is made.
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&dialog_, &event);
  };
  const QPoint grip(10, 10);
  const QPoint globalGrip = dialog_.mapToGlobal(grip);
  send(QEvent::MouseButtonPress, grip, globalGrip, Qt::LeftButton);
  send(QEvent::MouseMove, grip + QPoint(30, 20), globalGrip + QPoint(30, 20), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, grip + QPoint(30, 20), globalGrip + QPoint(30, 20),
       Qt::NoButton);
  EXPECT_EQ(dialog_.pos(), start + QPoint(30, 20));
  dialog_.hide();
}

TEST_F(DialogFixture, PlacementKindsMoveRealWidgetsFoundByControlId) {
  ASSERT_TRUE(Load("Main=back.png\n").ok);
  auto* button = new CPngButton(&dialog_);
  auto* placed = new QWidget(&dialog_);
  auto* moved = new QWidget(&dialog_);
  auto* arrow = new CPngButton(&dialog_);
  SetControlId(*button, 1001);
  SetControlId(*placed, 1002);
  SetControlId(*moved, 1003);
  SetControlId(*arrow, 1132);
  // A size unlike the one in the STATIC entry, 70 by 12, shows below that MoveControl takes only
  // the position and keeps 9 by 8.
  moved->resize(9, 8);
  EXPECT_EQ(FindControl<CPngButton>(dialog_, 1001), button);
  EXPECT_EQ(FindControl(dialog_, 1003), moved);
  EXPECT_EQ(FindControl(dialog_, 4711), nullptr);
  EXPECT_EQ(ControlIdOf(*arrow), 1132);

  const QImage state = PatternImage(5);
  PlaceSkinnedButton(*FindControl<CPngButton>(dialog_, 1001), skinFile_, "BUTTONINFO", "BTN",
                     {state, state, state, state, state});
  PlaceControl(*FindControl(dialog_, 1002), skinFile_, "BUTTONINFO", "STATIC");
  MoveControl(*FindControl(dialog_, 1003), skinFile_, "BUTTONINFO", "STATIC");
  const QImage arrows = PatternImage(6);
  PlaceArrowButton(*arrow, skinFile_, "BUTTONINFO", "BTN", "BUTTONINFO2", "UP", arrows);

  EXPECT_EQ(button->geometry(), QRect(10, 20, 30, 15));
  EXPECT_EQ(placed->geometry(), QRect(5, 6, 70, 12));
  EXPECT_EQ(moved->geometry(), QRect(5, 6, 9, 8));
  EXPECT_EQ(arrow->geometry(), QRect(10, 20, 30, 15));
  EXPECT_TRUE(arrow->isEnabled());
  for (auto look : {CPngButton::Look::normal, CPngButton::Look::hover, CPngButton::Look::pressed,
                    CPngButton::Look::disabled, CPngButton::Look::checked}) {
    // The cut starts at (39, 29), one less than the 40 and 30 of the UP entry, and has the
    // button's own size of 30 by 15 from BTN. All five looks show this same cut.
    EXPECT_TRUE(SamePixels(arrow->Picture(look).toImage(), arrows.copy(39, 29, 30, 15)));
  }
}

TEST(SkinImageCacheTest, DecodesEachFileOnceForAllItsUsers) {
  ScratchDir dir;
  SaveImage(dir, "Skins/a.png", PatternImage(1));
  SaveImage(dir, "Skins/b.png", PatternImage(2));
  SkinImageCache cache(dir.path());
  // The backslash spelling must lead to the same file as the forward slashes, or b.png would be
  // decoded twice.
  const StateImages first = cache.States("Skins/a.png", "Skins\\b.png", "Skins/a.png",
                                         "Skins/b.png", "Skins/missing.png");
  const StateImages second = cache.States("Skins/a.png", "Skins/b.png", "Skins/a.png",
                                          "Skins/b.png", "Skins/missing.png");
  // Ten requests over three names leave a count of two: the missing file yields a null image and
  // is not counted.
  EXPECT_EQ(cache.DecodedFiles(), 2);
  EXPECT_TRUE(first.checked.isNull());
  // The same decoded pixels, not copies.
  EXPECT_EQ(first.normal.constBits(), second.pressed.constBits());
  EXPECT_TRUE(SamePixels(first.hover, PatternImage(2)));
}

}  // namespace
}  // namespace keysmith::controls
