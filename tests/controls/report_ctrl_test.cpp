/*
 * Exercises the report list through its public calls: check boxes in single and normal style, row
 * lookup by flags, texts and row data, deletion and header settings. Every test starts from a
 * fresh two-column list of three rows, with a callback that logs the row of each check change. The
 * list starts in single style, so tests that need independent checks switch the style first. The
 * log accumulates, so a test that looks at one step alone clears it beforehand.
 */
#include "controls/report_ctrl.h"

#include <QHeaderView>
#include <vector>

#include <gtest/gtest.h>

namespace keysmith::controls {
namespace {

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.InsertColumn(0, "Active", CReportCtrl::kFormatLeft, 60);
    list_.InsertColumn(1, "Name", CReportCtrl::kFormatLeft, 120);
    list_.SetCheckboxStyle(CReportCtrl::kSingleCheckbox);
    // Installed before the rows go in, so a call made during insertion would stay in the log and
    // break the first expectation of exactly {0}.
    list_.SetCheckCallback([this](int row, CReportCtrl& list) {
      EXPECT_EQ(&list, &list_);
      calls_.push_back(row);
    });
    for (int i = 0; i < 3; ++i) {
      // Inserting at the current row count appends, so the rows read profile 0, 1, 2 from top to
      // bottom, each with an empty first column.
      const int row = list_.InsertRow(list_.RowCount(), "");
      list_.SetRowText(row, 1, QStringLiteral("profile %1").arg(i));
    }
  }

  std::vector<bool> Checks() const {
    std::vector<bool> out;
    for (int row = 0; row < list_.RowCount(); ++row) out.push_back(list_.GetCheck(row));
    return out;
  }

  CReportCtrl list_;
  std::vector<int> calls_;
};

TEST_F(ReportFixture, SingleStyleCheckingOneRowUnchecksTheOthersAndCallsBackOnce) {
  list_.SetCheck(0, true);
  EXPECT_EQ(calls_, std::vector<int>{0});
  calls_.clear();
  // Row 0 is still checked here. Its unchecking must stay silent: the log may hold only 2, not 0
  // as well.
  list_.SetCheck(2, true);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(calls_, std::vector<int>{2});

  // A click on a check box goes the same way.
  calls_.clear();
  list_.item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(calls_, std::vector<int>{1});

  // Row states checking a row count as a check too.
  calls_.clear();
  list_.SetRowStates(0, CReportCtrl::kChecked);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(calls_, std::vector<int>{0});
}

TEST_F(ReportFixture, NormalStyleKeepsOtherChecks) {
  list_.SetCheckboxStyle(CReportCtrl::kNormalCheckboxes);
  list_.SetCheck(0, true);
  list_.SetCheck(2, true);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
  list_.SetCheck(0, false);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
  // Unchecking calls back too, which is why 0 appears a second time.
  EXPECT_EQ(calls_, (std::vector<int>{0, 2, 0}));
}

TEST_F(ReportFixture, FirstRowMatchesRowsWithAllTheFlags) {
  list_.SetCheckboxStyle(CReportCtrl::kNormalCheckboxes);
  list_.SetCheck(1, true);
  list_.SetCheck(2, true);
  list_.SetRowStates(2, CReportCtrl::kSelected | CReportCtrl::kFocused);
  struct Case {
    int flags;
    int start;
    int row;
  };
  // Row 0 is unchecked, row 1 checked, row 2 checked, selected and focused. The search begins on
  // the row after the start, so -1 includes row 0, and a row must meet all the flags: checked
  // after 1 gives 2, checked after 2 gives -1.
  const Case cases[] = {
      {CReportCtrl::kAllRows, -1, 0},
      {CReportCtrl::kAllRows, 0, 1},
      {CReportCtrl::kChecked, -1, 1},
      {CReportCtrl::kChecked, 1, 2},
      {CReportCtrl::kChecked, 2, -1},
      {CReportCtrl::kUnchecked, -1, 0},
      {CReportCtrl::kSelected, -1, 2},
      {CReportCtrl::kChecked | CReportCtrl::kSelected, -1, 2},
      {CReportCtrl::kChecked | CReportCtrl::kUnselected, -1, 1},
      {CReportCtrl::kFocused, -1, 2},
      {CReportCtrl::kUnfocused | CReportCtrl::kUnchecked, -1, 0},
      {CReportCtrl::kSelected | CReportCtrl::kUnchecked, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_.FirstRow(c.flags, c.start), c.row) << "flags " << c.flags << " after "
                                                       << c.start;
  }
}

TEST_F(ReportFixture, TextsAndRowDataStayWithTheirRows) {
  list_.SetRowData(1, 42);
  EXPECT_EQ(list_.GetRowText(1, 1), "profile 1");
  // Pushes profile 1 from row 1 down to row 2; its text and the value 42 must move along.
  EXPECT_EQ(list_.InsertRow(0, "first"), 0);
  EXPECT_EQ(list_.GetRowText(0, 0), "first");
  EXPECT_EQ(list_.GetRowText(2, 1), "profile 1");
  EXPECT_EQ(list_.GetRowData(2), 42);
  EXPECT_FALSE(list_.SetRowText(9, 0, "x"));
  EXPECT_EQ(list_.GetRowText(9, 0), "");
}

TEST_F(ReportFixture, DeletingARowCanSelectItsNeighbour) {
  list_.selectRow(1);
  ASSERT_TRUE(list_.DeleteRow(1, true));  // the next row takes the selection
  EXPECT_EQ(list_.RowCount(), 2);
  // Profile 2 has slid up from row 2, so the selected index is still 1 although the row is another
  // one.
  EXPECT_EQ(list_.FirstRow(CReportCtrl::kSelected), 1);
  EXPECT_EQ(list_.GetRowText(1, 1), "profile 2");
  ASSERT_TRUE(list_.DeleteRow(1, true));  // the last row: the previous one takes it
  EXPECT_EQ(list_.FirstRow(CReportCtrl::kSelected), 0);
  EXPECT_FALSE(list_.DeleteRow(5, true));
  list_.DeleteAllRows();
  EXPECT_EQ(list_.RowCount(), 0);
}

TEST_F(ReportFixture, HeadersAreFixedAndCanBeMadeUnclickable) {
  EXPECT_EQ(list_.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(list_.columnWidth(1), 120);
  list_.SetHeaderClickable(false);
  EXPECT_FALSE(list_.horizontalHeader()->sectionsClickable());
  list_.SetGridLines(true);
  EXPECT_TRUE(list_.showGrid());
}

}  // namespace
}  // namespace keysmith::controls
