/*
 * Drives the small controls mostly as a user would, with simulated clicks, grabbed pixels and
 * signal spies: a colour label, a colour button with its swatch popup, and a link. The colour
 * conversions and the failure texts are checked by direct calls. Where a control would turn to a
 * colour dialog or open an address, the test installs a function of its own, so it decides the
 * answer and can see what was asked.
 */
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QPushButton>

#include <gtest/gtest.h>

#include "controls/color_static.h"
#include "controls/hyper_link.h"
#include "controls/skin_color_btn.h"
#include "controls/skin_images.h"

namespace keysmith::controls {
namespace {

TEST(ColourConversion, RedLivesInTheLowByte) {
  // The three components differ, so swapping red and blue in either direction would show.
  EXPECT_EQ(ToQColor(model::MakeColour(10, 20, 30)), QColor(10, 20, 30));
  EXPECT_EQ(FromQColor(QColor(10, 20, 30)), model::MakeColour(10, 20, 30));
}

TEST(ColorStaticTest, WhiteByDefaultThenTheColourAndHeightItIsGiven) {
  ColorStatic label;
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));
  label.SetTextColor(QColor(1, 2, 3));
  label.SetFontHeight(17);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(1, 2, 3));
  EXPECT_EQ(label.font().pixelSize(), 17);
  // The label must not fill its own background, so that whatever lies behind the text stays
  // visible.
  EXPECT_FALSE(label.autoFillBackground());
}

class ColourButtonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pixel positions probed in the face test depend on this size.
    button_.resize(60, 20);
    button_.SetColumnsNumber(10);
    button_.EnableOtherButton("Other...");
    button_.show();
  }
  CSkinColorBtn button_;
};

TEST_F(ColourButtonFixture, FaceShowsTheColourOnTheLeftAndThePanelOnTheRight) {
  button_.SetColor(QColor(0, 200, 0));
  const QImage face = button_.grab().toImage();
  EXPECT_EQ(face.pixelColor(8, 10), QColor(0, 200, 0));
  // Same column as the arrow probe but four pixels higher, so it meets the plain panel above the
  // arrow.
  EXPECT_EQ(face.pixelColor(50, 4), QColor::fromRgb(CSkinColorBtn::kPanelColour));
  EXPECT_EQ(face.pixelColor(50, 8), QColor(Qt::black));  // inside the down arrow
}

TEST_F(ColourButtonFixture, ClickOpensTenColumnsOfSwatchesAndAChoiceIsReported) {
  QSignalSpy chosen(&button_, &CSkinColorBtn::colorChanged);
  QTest::mouseClick(&button_, Qt::LeftButton);
  ASSERT_NE(button_.Popup(), nullptr);
  auto* first = button_.Popup()->findChild<QToolButton*>("swatch_0");
  auto* tenth = button_.Popup()->findChild<QToolButton*>("swatch_9");
  auto* eleventh = button_.Popup()->findChild<QToolButton*>("swatch_10");
  // Stops the test here if a swatch is missing, since the pointers are dereferenced next.
  ASSERT_TRUE(first && tenth && eleventh);
  EXPECT_EQ(first->y(), tenth->y());
  // With ten columns, indices 0 to 9 fill the first row and index 10 wraps to the start of the
  // second, below index 0.
  EXPECT_EQ(first->x(), eleventh->x());
  EXPECT_GT(eleventh->y(), first->y());

  QTest::mouseClick(button_.Popup()->findChild<QToolButton*>("swatch_3"), Qt::LeftButton);
  // The number in a swatch's object name is its index in SwatchColours, so swatch_3 must deliver
  // entry 3.
  const QColor expected = button_.SwatchColours()[3];
  EXPECT_EQ(button_.GetColor(), expected);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).value<QColor>(), expected);
  // The popup need not be gone as soon as the click returns, so this runs the event loop until it
  // is. The 30 seconds are only an upper limit; the wait ends once the condition holds.
  QTRY_VERIFY_WITH_TIMEOUT(button_.Popup() == nullptr, 30000);
}

TEST_F(ColourButtonFixture, OtherEntryAsksTheColourDialog) {
  std::optional<QColor> answer = QColor(1, 2, 3);
  QColor asked;
  button_.SetColor(QColor(9, 9, 9));
  // Captures the answer by reference, so resetting it later turns the same chooser into one that
  // reports a cancel.
  button_.SetOtherColourChooser([&](const QColor& current, QWidget*) {
    asked = current;
    return answer;
  });
  QSignalSpy chosen(&button_, &CSkinColorBtn::colorChanged);
  button_.OpenPopup();
  QTest::mouseClick(button_.Popup()->findChild<QPushButton*>("other"), Qt::LeftButton);
  EXPECT_EQ(asked, QColor(9, 9, 9));
  EXPECT_EQ(button_.GetColor(), QColor(1, 2, 3));
  EXPECT_EQ(chosen.count(), 1);

  answer.reset();  // cancelled: nothing changes
  button_.OpenPopup();
  QTest::mouseClick(button_.Popup()->findChild<QPushButton*>("other"), Qt::LeftButton);
  EXPECT_EQ(button_.GetColor(), QColor(1, 2, 3));
  EXPECT_EQ(chosen.count(), 1);
}

TEST(HyperLinkTest, OpensItsAddressAndTurnsVisitedOrSaysWhyNot) {
  CHyperLink link;
  link.setText("Web site");
  link.SetAddress("https://example.org/k7");
  link.resize(80, 20);
  link.show();
  EXPECT_EQ(link.toolTip(), "https://example.org/k7");
  EXPECT_EQ(link.CurrentColour(), QColor(0, 0, 0xEE));
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

  bool succeed = false;
  QStringList opened;
  QStringList failures;
  // The result is read at the time of the click, so setting the flag further down makes the second
  // click succeed without a new opener.
  link.SetOpener([&](const QString& address) {
    opened << address;
    return succeed;
  });
  link.SetFailureReporter([&](const QString& text) { failures << text; });

  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"https://example.org/k7"});
  // A failed attempt must leave the link unvisited, though the address was passed to the opener.
  EXPECT_FALSE(link.Visited());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Unable to open hyperlink:\n\n"));

  succeed = true;
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_TRUE(link.Visited());
  EXPECT_EQ(link.CurrentColour(), QColor(0x55, 0x1A, 0x8B));
  // Still the one failure from the first click: a success reports nothing.
  EXPECT_EQ(failures.size(), 1);
}

TEST(HyperLinkTest, FailureTextsFollowTheShellCodes) {
  EXPECT_EQ(HyperlinkFailureText(2), "Unable to open hyperlink:\n\nThe specified file was not found.");
  // Code 77 has no text of its own and gets the general one, which carries the number.
  EXPECT_EQ(HyperlinkFailureText(77), "Unable to open hyperlink:\n\nUnknown Error (77) occurred.");
}

}  // namespace
}  // namespace keysmith::controls
