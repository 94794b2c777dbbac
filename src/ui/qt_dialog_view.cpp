/*
 * Each call looks its widget up by control id, and the calls that cast it here do nothing when the
 * id is unknown or the widget is of another kind. Calls that change a check box, text, list or
 * table hold an Updating guard for their whole body, so a slot that runs during the change sees
 * updating() as true and can leave its own logic alone. Tables are filled cell by cell through
 * FillRow. Messages and file questions go to the replacement functions when these are set, and
 * otherwise run a modal Qt dialog over dialog_.
 */
#include "ui/qt_dialog_view.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>

#include "app/base/file_dialog_folder.h"
#include "controls/png_button.h"
#include "ui/widget_setters.h"

namespace keysmith::ui {

QString QtNameFilters(std::string_view filter) {
  // Pairs of description and pattern separated by '|'; Qt wants "description (pattern)" lines.
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  // "(*.kbx)|*.kbx|(*.*)|*.*||" splits into four parts, as the empty ones at the end are skipped,
  // and gives "(*.kbx) (*.kbx);;(*.*) (*.*)". A description left without a pattern is dropped by
  // the i + 1 test.
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// One object for the whole program, built at the first call: AskFile here and QtView::ChooseFile
// both read it and report to it, so a folder chosen in one is known to the other.
app::FileDialogFolder& ProgramFileDialogFolder() {
  static app::FileDialogFolder folder(QDir::homePath().toStdString());
  return folder;
}

// An unknown id gives nullptr, and As() passes that on, since qobject_cast of a null pointer is
// null.
QWidget* QtDialogView::Widget(app::ControlId id) const {
  const auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

void QtDialogView::SetVisible(app::ControlId id, bool visible) {
  if (QWidget* w = Widget(id)) w->setVisible(visible);
}

void QtDialogView::SetEnabled(app::ControlId id, bool enabled) {
  if (QWidget* w = Widget(id)) w->setEnabled(enabled);
}

void QtDialogView::SetChecked(app::ControlId id, bool checked) {
  // Qt runs directly connected slots inside the setter, so they run before the guard goes out of
  // scope. It counts instead of setting a flag, so a guarded call made from within another does
  // not end the outer one early.
  Updating guard(updating_);
  widgets::SetChecked(Widget(id), checked);
}

void QtDialogView::SetText(app::ControlId id, std::string_view text) {
  Updating guard(updating_);
  widgets::SetText(Widget(id), ToQString(text));
}

void QtDialogView::SetTooltip(app::ControlId id, std::string_view text) {
  widgets::SetTooltip(Widget(id), ToQString(text));
}

void QtDialogView::SetPressedLook(app::ControlId id, bool pressed) {
  Updating guard(updating_);
  // The skinned button has to be tried first: it is a QAbstractButton too and would otherwise be
  // caught by the branch below.
  if (auto* skinned = As<controls::CPngButton>(id)) {
    skinned->SetPressedLook(pressed);
  } else if (auto* b = As<QAbstractButton>(id)) {
    // setChecked() has no effect on a button that is not checkable.
    b->setCheckable(true);
    b->setChecked(pressed);
  }
}

void QtDialogView::SetListItems(app::ControlId id, std::span<const std::string> items) {
  Updating guard(updating_);
  widgets::SetListItems(Widget(id), items);
}

void QtDialogView::SetListItem(app::ControlId id, int index, std::string_view text) {
  Updating guard(updating_);
  widgets::SetListItem(Widget(id), index, ToQString(text));
}

void QtDialogView::SetListSelection(app::ControlId id, int index) {
  Updating guard(updating_);
  widgets::SetListSelection(Widget(id), index);
}

namespace {

// Writes one cell per table column: with four columns and three cells the last column becomes
// blank, and cells beyond the columns are ignored. Items already there are reused, so a check box
// set by SetRowChecked survives a later SetTableRow.
void FillRow(QTableWidget& table, int row, const app::TableRow& cells) {
  for (int column = 0; column < table.columnCount(); ++column) {
    QTableWidgetItem* item = table.item(row, column);
    if (item == nullptr) {
      item = new QTableWidgetItem;
      // Leaves out the editable and checkable flags; SetRowChecked adds the check box to the rows
      // that need one.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // The table owns the item from here on and deletes it with its row.
      table.setItem(row, column, item);
    }
    const auto c = static_cast<std::size_t>(column);
    item->setText(c < cells.size() ? ToQString(cells[c]) : QString());
  }
}

}  // namespace

void QtDialogView::SetTableRows(app::ControlId id, std::span<const app::TableRow> rows) {
  Updating guard(updating_);
  auto* t = As<QTableWidget>(id);
  if (t == nullptr) return;
  t->clearSelection();
  // Going through zero rows deletes the old items. Otherwise FillRow would reuse them, and check
  // boxes of the former rows would show up on the new ones.
  t->setRowCount(0);
  t->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    FillRow(*t, row, rows[static_cast<std::size_t>(row)]);
  }
}

void QtDialogView::SetTableRow(app::ControlId id, int row, const app::TableRow& cells) {
  Updating guard(updating_);
  if (auto* t = As<QTableWidget>(id); t && row >= 0 && row < t->rowCount()) FillRow(*t, row, cells);
}

void QtDialogView::InsertTableRow(app::ControlId id, int row, const app::TableRow& cells) {
  Updating guard(updating_);
  // A row equal to the row count is allowed and appends: in a table of three rows, 3 adds a last
  // row and 4 is ignored.
  if (auto* t = As<QTableWidget>(id); t && row >= 0 && row <= t->rowCount()) {
    t->insertRow(row);
    FillRow(*t, row, cells);
  }
}

void QtDialogView::SetTableSelection(app::ControlId id, int row) {
  Updating guard(updating_);
  auto* t = As<QTableWidget>(id);
  if (t == nullptr) return;
  // Any row outside the table, such as -1, means no selection. The current item is reset as well,
  // because clearSelection() leaves it in place.
  if (row < 0 || row >= t->rowCount()) {
    t->clearSelection();
    t->setCurrentItem(nullptr);
    return;
  }
  t->selectRow(row);
  t->scrollToItem(t->item(row, 0));
}

void QtDialogView::SetRowChecked(app::ControlId id, int row, bool checked) {
  Updating guard(updating_);
  auto* t = As<QTableWidget>(id);
  if (t == nullptr || row < 0 || row >= t->rowCount()) return;
  QTableWidgetItem* item = t->item(row, 0);
  if (item == nullptr) return;
  // Adds to the flags, so the row stays enabled and selectable. The box sits in the first column.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void QtDialogView::SetProgress(app::ControlId id, int value, int maximum) {
  if (auto* p = As<QProgressBar>(id)) {
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // QProgressBar ignores a value above its range; the limit makes 7 of 5 show as full.
    p->setRange(0, std::max(maximum, 1));
    p->setValue(std::min(value, std::max(maximum, 1)));
  }
}

void QtDialogView::SetFocus(app::ControlId id) {
  if (QWidget* w = Widget(id)) w->setFocus();
}

app::MessageAnswer QtDialogView::ShowMessage(std::string_view key, std::string_view text,
                                             app::MessageButtons buttons) {
  // The key serves only a replacement function; the real box shows the text alone.
  if (messageBox) return messageBox(key, text, buttons);
  if (buttons == app::MessageButtons::ok) {
    QMessageBox::information(&dialog_, dialog_.windowTitle(), ToQString(text));
    return app::MessageAnswer::ok;
  }
  const auto answer = QMessageBox::question(&dialog_, dialog_.windowTitle(), ToQString(text),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // No is the default button, and Escape also ends as no.
  return answer == QMessageBox::Yes ? app::MessageAnswer::yes : app::MessageAnswer::no;
}

std::optional<std::filesystem::path> QtDialogView::AskFile(const app::FileDialogRequest& request) {
  if (fileDialog) return fileDialog(request);
  QFileDialog chooser(&dialog_);
  chooser.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving may name a file that does not exist yet; opening may not.
  chooser.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.defaultExtension.empty()) chooser.setDefaultSuffix(ToQString(request.defaultExtension));
  chooser.setNameFilter(QtNameFilters(request.filter));
  chooser.setDirectory(
      QString::fromStdString(ProgramFileDialogFolder().Start(request.folder).string()));
  // A proposed name with '*' in it is a pattern, not a file, so it is not put into the name field.
  if (!request.fileName.empty() && request.fileName.find('*') == std::string::npos) {
    chooser.selectFile(ToQString(request.fileName));
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  const std::filesystem::path chosen(chooser.selectedFiles().front().toStdString());
  // Reached only after a file was accepted, so cancelling leaves the remembered folder as it was.
  ProgramFileDialogFolder().Chosen(chosen);
  return chosen;
}

// Ends a running exec() with Accepted as its result.
void QtDialogView::Close() { dialog_.done(QDialog::Accepted); }

}  // namespace keysmith::ui
