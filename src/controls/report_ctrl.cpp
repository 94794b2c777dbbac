/*
 * Keeps a table whose first column carries each row's check state and 64-bit value, so both move
 * with the row when others are inserted or removed. Check changes meet in ApplyCheck: calls come
 * through SetCheck, clicks through itemChanged and OnItemChanged. Methods that write to cells
 * block the table's signals, so their own edits don't come back as clicks. Columns have to be
 * added before rows, since a new row gets cells only for the columns it finds.
 */
#include "controls/report_ctrl.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <utility>

namespace keysmith::controls {

namespace {
constexpr int kRowDataRole = Qt::UserRole + 1;

Qt::Alignment ColumnAlignment(int format) {
  switch (format) {
    case CReportCtrl::kFormatRight: return Qt::AlignRight | Qt::AlignVCenter;
    case CReportCtrl::kFormatCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}
}  // namespace

CReportCtrl::CReportCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  connect(this, &QTableWidget::itemChanged, this, &CReportCtrl::OnItemChanged);
}

// An index out of range is clamped: 99 in a list of three columns appends at 3 and returns 3.
// SetRowText later copies the header item's alignment to the column's cells.
int CReportCtrl::InsertColumn(int index, const QString& heading, int format, int width) {
  index = std::clamp(index, 0, columnCount());
  insertColumn(index);
  auto* header = new QTableWidgetItem(heading);
  header->setTextAlignment(ColumnAlignment(format));
  setHorizontalHeaderItem(index, header);
  if (width >= 0) setColumnWidth(index, width);
  return index;
}

QTableWidgetItem* CReportCtrl::FirstItem(int row) const { return item(row, 0); }

int CReportCtrl::InsertRow(int index, const QString& text) {
  index = std::clamp(index, 0, rowCount());
  // Keeps itemChanged quiet while the row is filled, or OnItemChanged could report a check for a
  // row the caller doesn't know yet.
  const QSignalBlocker block(this);
  insertRow(index);
  auto* first = new QTableWidgetItem(text);
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (checkboxStyle_ != kNoCheckboxes) {
    flags |= Qt::ItemIsUserCheckable;
    first->setCheckState(Qt::Unchecked);
  }
  first->setFlags(flags);
  setItem(index, 0, first);
  for (int c = 1; c < columnCount(); ++c) {
    auto* cell = new QTableWidgetItem();
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(index, c, cell);
  }
  return index;
}

bool CReportCtrl::SetRowText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  const QSignalBlocker block(this);
  QTableWidgetItem* cell = item(row, column);
  if (!cell) {
    cell = new QTableWidgetItem();
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(row, column, cell);
  }
  cell->setText(text);
  if (QTableWidgetItem* header = horizontalHeaderItem(column)) {
    cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
  }
  return true;
}

QString CReportCtrl::GetRowText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

bool CReportCtrl::DeleteRow(int row, bool selectNeighbour) {
  if (row < 0 || row >= rowCount()) return false;
  if (selectNeighbour && rowCount() > 1) {
    // With five rows, deleting row 1 selects row 2, which then moves up to 1; deleting row 4
    // selects row 3. A lone row has no neighbour to select.
    const int neighbour = row + 1 < rowCount() ? row + 1 : row - 1;
    selectRow(neighbour);
  }
  removeRow(row);
  return true;
}

void CReportCtrl::DeleteAllRows() { setRowCount(0); }

// Each flag can only rule a row out. kAllRows is not tested, so alone it matches every existing
// row, as 0 does, while kSelected with kUnselected matches none. A row without a first item counts
// as unchecked.
bool CReportCtrl::RowHasStates(int row, int flags) const {
  if (row < 0 || row >= rowCount()) return false;
  const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
  const bool checked = GetCheck(row);
  const bool focused = currentRow() == row;
  if ((flags & kSelected) && !selected) return false;
  if ((flags & kUnselected) && selected) return false;
  if ((flags & kChecked) && !checked) return false;
  if ((flags & kUnchecked) && checked) return false;
  if ((flags & kFocused) && !focused) return false;
  if ((flags & kUnfocused) && focused) return false;
  return true;
}

// Passing the last result back as start walks through the matches: with matches at 2 and 5, the
// calls return 2, then 5, then -1.
int CReportCtrl::FirstRow(int flags, int start) const {
  for (int row = std::max(start + 1, 0); row < rowCount(); ++row) {
    if (RowHasStates(row, flags)) return row;
  }
  return -1;
}

bool CReportCtrl::SetRowStates(int row, int flags) {
  if (row < 0 || row >= rowCount()) return false;
  if (flags & kSelected) selectRow(row);
  if ((flags & kUnselected) && selectionModel()) {
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
  if (flags & kFocused) {
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
  }
  if (flags & kChecked) SetCheck(row, true);
  if (flags & kUnchecked) SetCheck(row, false);
  return true;
}

bool CReportCtrl::SetCheck(int row, bool on) {
  if (row < 0 || row >= rowCount() || !FirstItem(row)) return false;
  ApplyCheck(row, on);
  return true;
}

bool CReportCtrl::GetCheck(int row) const {
  const QTableWidgetItem* first = FirstItem(row);
  return first && first->checkState() == Qt::Checked;
}

// Listeners run before single style clears the other rows: with row 1 checked, SetCheck(3, true)
// lets the callback and then checkChanged see both rows checked, and row 1 is cleared afterwards
// without a report. Both run even if the state was already the same. The row must have a first
// item.
void CReportCtrl::ApplyCheck(int row, bool on) {
  applying_ = true;
  {
    const QSignalBlocker block(this);
    FirstItem(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  if (callback_) callback_(row, *this);
  emit checkChanged(row, on);
  if (on && checkboxStyle_ == kSingleCheckbox) {
    const QSignalBlocker block(this);
    for (int other = 0; other < rowCount(); ++other) {
      if (other != row && FirstItem(other)) FirstItem(other)->setCheckState(Qt::Unchecked);
    }
  }
  applying_ = false;
  viewport()->update();
}

// itemChanged covers all of an item's data, not just its check, so code that writes to the first
// column must block signals or be taken for a click.
void CReportCtrl::OnItemChanged(QTableWidgetItem* changed) {
  // A click on a check box: the item already holds the new state.
  if (applying_ || !changed || changed->column() != 0 || checkboxStyle_ == kNoCheckboxes) return;
  ApplyCheck(changed->row(), changed->checkState() == Qt::Checked);
}

void CReportCtrl::SetCheckboxStyle(int style) {
  checkboxStyle_ = std::clamp(style, kNoCheckboxes, kSingleCheckbox);
  const QSignalBlocker block(this);
  for (int row = 0; row < rowCount(); ++row) {
    QTableWidgetItem* first = FirstItem(row);
    if (!first) continue;
    if (checkboxStyle_ == kNoCheckboxes) {
      first->setFlags(first->flags() & ~Qt::ItemIsUserCheckable);
      // Clearing the flag only stops clicks. The box is drawn as long as the item holds a check
      // state, so that has to go too.
      first->setData(Qt::CheckStateRole, QVariant());
    } else {
      first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
      if (!first->data(Qt::CheckStateRole).isValid()) first->setCheckState(Qt::Unchecked);
    }
  }
}

void CReportCtrl::SetHeaderClickable(bool on) { horizontalHeader()->setSectionsClickable(on); }

void CReportCtrl::SetCheckCallback(CheckCallback callback) { callback_ = std::move(callback); }

void CReportCtrl::SetRowData(int row, std::int64_t value) {
  if (QTableWidgetItem* first = FirstItem(row)) {
    const QSignalBlocker block(this);
    first->setData(kRowDataRole, QVariant::fromValue<qint64>(value));
  }
}

// Returns 0 for a missing row and for one whose value was never set, so a stored 0 can't be told
// from none.
std::int64_t CReportCtrl::GetRowData(int row) const {
  const QTableWidgetItem* first = FirstItem(row);
  return first ? first->data(kRowDataRole).toLongLong() : 0;
}

}  // namespace keysmith::controls
