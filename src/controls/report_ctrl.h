#pragma once
// CReportCtrl: a list of rows with columns, grid lines and fixed headers, optionally with a check
// box in the first column. In single-check style checking one row clears the check of every other.

#include <QString>
#include <QTableWidget>
#include <cstdint>
#include <functional>

namespace keysmith::controls {

class CReportCtrl : public QTableWidget {
  Q_OBJECT

 public:
  // Row state flags for FirstRow and SetRowStates; a query with several matches rows that have
  // all of them.
  static constexpr int kAllRows = 0x01;
  static constexpr int kSelected = 0x02;
  static constexpr int kUnselected = 0x04;
  static constexpr int kChecked = 0x08;
  static constexpr int kUnchecked = 0x10;
  static constexpr int kFocused = 0x20;
  static constexpr int kUnfocused = 0x40;
  // Check box styles.
  static constexpr int kNoCheckboxes = 0;
  static constexpr int kNormalCheckboxes = 1;
  static constexpr int kSingleCheckbox = 2;
  // Column formats.
  static constexpr int kFormatLeft = 0;
  static constexpr int kFormatRight = 1;
  static constexpr int kFormatCenter = 2;

  explicit CReportCtrl(QWidget* parent = nullptr);

  // Returns the column's index; a negative width keeps the default width.
  int InsertColumn(int index, const QString& heading, int format = kFormatLeft, int width = -1);
  // Inserts a row at `index` (past the end: appended) and returns where it went.
  int InsertRow(int index, const QString& text);
  bool SetRowText(int row, int column, const QString& text);
  QString GetRowText(int row, int column) const;
  // With `selectNeighbour`, the next row (or the previous one when the last row goes) is
  // selected first.
  bool DeleteRow(int row, bool selectNeighbour = false);
  void DeleteAllRows();
  int RowCount() const { return rowCount(); }
  // The first row after `start` (-1: from the top) with every state of `flags`, or -1.
  int FirstRow(int flags, int start = -1) const;
  bool RowHasStates(int row, int flags) const;
  // kSelected / kUnselected select, kChecked / kUnchecked check (as SetCheck), kFocused makes
  // the row current.
  bool SetRowStates(int row, int flags);
  // Changes the check, calls the check callback once for this row, and in single style clears
  // every other row's check (without calling back for them). Clicking a check box does the same.
  bool SetCheck(int row, bool on);
  bool GetCheck(int row) const;
  void SetCheckboxStyle(int style);
  int CheckboxStyle() const { return checkboxStyle_; }
  void SetHeaderClickable(bool on);
  void SetGridLines(bool on) { setShowGrid(on); }

  using CheckCallback = std::function<void(int row, CReportCtrl& list)>;
  void SetCheckCallback(CheckCallback callback);
  void SetRowData(int row, std::int64_t value);
  std::int64_t GetRowData(int row) const;

 signals:
  void checkChanged(int row, bool checked);

 private:
  void ApplyCheck(int row, bool on);
  void OnItemChanged(QTableWidgetItem* item);
  QTableWidgetItem* FirstItem(int row) const;

  int checkboxStyle_ = kNoCheckboxes;
  bool applying_ = false;
  CheckCallback callback_;
};

}  // namespace keysmith::controls
