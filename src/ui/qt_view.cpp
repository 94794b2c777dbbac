/*
 * Widgets are reached through Control(), which asks the dialog set by SetDialog and gives nullptr
 * while there is none; setters that cast the result then do nothing. Message boxes, menus and file
 * questions take Parent() instead, which may be null, and block in their own event loop until the
 * user answers. The caption is kept here as well as in the window, so a new dialog and the boxes
 * can use it. The openers, the tray test and the about box factory are callbacks that may be
 * unset, and each is tested before it is called.
 */
#include "ui/qt_view.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUrl>
#include <filesystem>

#include "controls/bitmap_slider.h"
#include "controls/png_button.h"
#include "controls/skin_color_btn.h"
#include "controls/skin_images.h"
#include "ui/main_dialog.h"
#include "app/base/file_dialog_folder.h"
#include "ui/picture_control.h"
#include "ui/qt_dialog_view.h"
#include "ui/widget_setters.h"
#include "ui/window_timers.h"

namespace keysmith::ui {

using controls::ToQString;

namespace {

// How much of the frame colour shows; the window logic always asks for half.
constexpr int kFramePercentage = 50;

}  // namespace

// Follows the whole parent chain and not just the direct parent, so a message box opened from a
// dialog of the window is found too, at the second step. Hidden windows are skipped.
void RaiseDialogsAbove(QWidget& window) {
  QWidget* modal = QApplication::activeModalWidget();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible()) continue;
    for (QWidget* up = top->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (up == &window) {
        top->raise();
        break;
      }
    }
  }
  // The dialog that waits for an answer comes last, on top of the others, and takes the keys.
  if (modal != nullptr && modal != &window && modal->isVisible()) {
    modal->raise();
    modal->activateWindow();
  }
}

QtView::QtView(WindowTimers& timers) : timers_(timers) {}

QtView::~QtView() {
  // about_ is a QPointer and turns null when the box is destroyed elsewhere, for example together
  // with its parent window, so the box is not deleted twice.
  if (about_) delete about_;
}

QWidget* QtView::Control(app::ControlId id) const {
  return dialog_ ? dialog_->Control(id) : nullptr;
}

QWidget* QtView::Parent() const { return dialog_; }

// The pointer is a plain one: pass nullptr before the dialog is destroyed. The stored caption is
// applied because it may have been set while there was no dialog.
void QtView::SetDialog(MainDialog* dialog) {
  dialog_ = dialog;
  if (dialog_) dialog_->setWindowTitle(ToQString(caption_));
}

void QtView::SetPicture(app::ControlId id, std::string_view image) {
  QWidget* control = Control(id);
  // dialog_ needs no test of its own in these branches: a control that was found proves that there
  // is a dialog.
  if (auto* picture = qobject_cast<PictureControl*>(control)) {
    picture->SetPicture(dialog_->SkinPicture(image));
  } else if (auto* slider = qobject_cast<controls::CBitmapSlider*>(control)) {
    slider->SetPicture(dialog_->SkinPicture(image));
  }
}

void QtView::SetSkinPicture(app::ControlId id, std::string_view section, std::string_view key) {
  if (dialog_) dialog_->SetArrowPicture(id, section, key);
}

void QtView::SetVisible(app::ControlId id, bool visible) {
  if (QWidget* control = Control(id)) control->setVisible(visible);
}

void QtView::SetChecked(app::ControlId id, bool checked) {
  widgets::SetChecked(Control(id), checked);
}

void QtView::SetEnabled(app::ControlId id, bool enabled) {
  QWidget* control = Control(id);
  if (!control) return;
  control->setEnabled(enabled);
}

void QtView::SetText(app::ControlId id, std::string_view text) {
  widgets::SetText(Control(id), ToQString(text));
}

void QtView::SetTooltip(app::ControlId id, std::string_view text) {
  widgets::SetTooltip(Control(id), ToQString(text));
}

// A colour turns the button's frame on and nullopt turns it off. Asking again for the same colour,
// or for none while the frame is off, returns early; from red to none, or from red to blue, goes
// on to the repaint.
void QtView::SetColourFrame(app::ControlId id, std::optional<app::Colour> colour) {
  auto* png = qobject_cast<controls::CPngButton*>(Control(id));
  if (!png) return;
  // The preview asks for every key at every tick; a frame that stays as it is costs no repaint.
  if (png->FrameOn() == colour.has_value() &&
      (!colour || png->FrameColour() == controls::ToQColor(*colour))) {
    return;
  }
  if (colour) {
    png->SetFrame(controls::ToQColor(*colour), kFramePercentage, true, false);
  } else {
    png->SetFrame(QColor(Qt::black), kFramePercentage, false, false);
  }
  // geometry() is in the coordinates of the button's parent.
  dialog_->RepaintSoon(png->geometry());
}

void QtView::SetPickerColour(app::ControlId id, app::Colour colour) {
  if (auto* picker = qobject_cast<controls::CSkinColorBtn*>(Control(id))) {
    picker->SetColor(controls::ToQColor(colour));
  }
}

void QtView::SetSliderPosition(app::ControlId id, int position) {
  if (auto* slider = qobject_cast<controls::CBitmapSlider*>(Control(id))) slider->SetPos(position);
}

void QtView::SetSliderRange(app::ControlId id, int minimum, int maximum) {
  if (auto* slider = qobject_cast<controls::CBitmapSlider*>(Control(id))) {
    slider->SetRange(minimum, maximum);
  }
}

// The window's lists report only what the user chose: what the logic sets is not echoed back.
void QtView::SetListItems(app::ControlId id, std::span<const std::string> items) {
  QWidget* list = Control(id);
  // Silences the list until the end of the function and then restores its former state. The
  // blocker accepts a null list, so it needs no test here.
  const QSignalBlocker quiet(list);
  widgets::SetListItems(list, items);
}

void QtView::SetListItem(app::ControlId id, int index, std::string_view text) {
  QWidget* list = Control(id);
  const QSignalBlocker quiet(list);
  widgets::SetListItem(list, index, ToQString(text));
}

void QtView::SetListSelection(app::ControlId id, int index) {
  QWidget* list = Control(id);
  const QSignalBlocker quiet(list);
  widgets::SetListSelection(list, index);
}

void QtView::PlaceFromSkin(app::ControlId id, std::string_view skinKey) {
  if (dialog_) dialog_->PlaceFromSkin(id, skinKey);
}

void QtView::SetPressedLook(app::ControlId id, bool pressed) {
  if (auto* png = qobject_cast<controls::CPngButton*>(Control(id))) png->SetPressedLook(pressed);
}

void QtView::SetFocus(app::ControlId id) {
  if (!dialog_) return;
  // Id 0 stands for the window itself.
  if (id == 0) {
    dialog_->setFocus();
  } else if (QWidget* control = Control(id)) {
    control->setFocus();
  }
}

app::MessageAnswer QtView::ShowMessage(std::string_view textKey, std::string_view text,
                                       app::MessageButtons buttons) {
  return ShowMessageCaptioned(caption_, textKey, text, buttons);
}

app::MessageAnswer QtView::ShowMessageCaptioned(std::string_view caption, std::string_view,
                                                std::string_view text,
                                                app::MessageButtons buttons) {
  // Always the window's own box, also while it is hidden: a box with the window as its transient
  // parent stays above it when the window comes forward (ShowWindow raises it again).
  QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::NoButton,
                  Parent());
  // The default button is the one that agrees to nothing: No here, and Cancel where there is one.
  if (buttons == app::MessageButtons::yesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
  } else if (buttons == app::MessageButtons::yesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Set before exec(), because changing the flags of a window already on screen hides it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setObjectName("messageBox");
  const int answer = box.exec();
  switch (answer) {
    case QMessageBox::Yes: return app::MessageAnswer::yes;
    case QMessageBox::No: return app::MessageAnswer::no;
    case QMessageBox::Ok: return app::MessageAnswer::ok;
    // Cancel has no case of its own and ends up here, where the answer depends on which buttons
    // were offered.
    default: return app::DefaultAnswer(buttons);
  }
}

// Shows the items at the mouse pointer and returns the command of the chosen one. 0 means the menu
// was closed without a choice, so an item with command 0 could not be told apart from that.
int QtView::PopupMenu(std::span<const app::MenuItem> items) {
  QMenu menu(Parent());
  menu.setObjectName("popupMenu");
  for (const auto& item : items) {
    // The command travels in the action's data, which is read back below while the menu, the owner
    // of the action, still exists.
    menu.addAction(QString::fromStdString(item.text))->setData(item.command);
  }
  const QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

void QtView::OpenKeyEditor(const app::KeyEditorRequest& request) {
  if (keyEditorOpener_) keyEditorOpener_(request);
}

void QtView::CloseOpenDialogs() {
  // about_ empties itself if closing destroys the box, so OpenAboutBox can build a new one
  // afterwards.
  if (about_) about_->close();
  if (dialogCloser_) dialogCloser_();
}

void QtView::StartTimer(int timerId, int periodMs) { timers_.Start(timerId, periodMs); }

void QtView::StopTimer(int timerId) { timers_.Stop(timerId); }

void QtView::ShowWindow(bool visible) {
  if (!dialog_) return;
  if (visible) {
    // showNormal() also brings back a minimised window.
    dialog_->showNormal();
    dialog_->raise();
    dialog_->activateWindow();
    // Has to follow raise(), which may have put the window above its own dialogs.
    RaiseDialogsAbove(*dialog_);
  } else if (trayAvailable_ && !trayAvailable_()) {
    // Without a notification area a hidden window could never be found again, and on Wayland a
    // minimised one may have no way back either: the window stays as it is, a normal window in
    // the task list (a second start also brings it forward).
    return;
  } else {
    dialog_->hide();
  }
}

void QtView::MinimiseWindow() {
  if (dialog_) dialog_->showMinimized();
}

void QtView::OpenExternal(std::string_view target) {
  const QString text = ToQString(target);
  // An absolute path becomes a file URL, in which characters such as '#' stay part of the name;
  // parsed as a plain URL, the text after '#' would become a fragment. Everything else is taken as
  // a URL already.
  const bool local = std::filesystem::path(std::string(target)).is_absolute();
  QDesktopServices::openUrl(local ? QUrl::fromLocalFile(text) : QUrl(text));
}

void QtView::SetWindowCaption(std::string_view caption) {
  caption_ = std::string(caption);
  if (dialog_) dialog_->setWindowTitle(ToQString(caption));
}

// Two questions settle the dialog: text or profile picks the filter and the proposed name, open or
// save picks the function. exportText, for example, asks where to save and proposes keyboard.conf,
// while restoreBackup asks for an existing profile.
std::optional<std::string> QtView::ChooseFile(app::FileChoice choice) {
  const bool text = choice == app::FileChoice::exportText || choice == app::FileChoice::importText;
  const QString filter = text ? QStringLiteral("Keyboard as text (*.conf *.txt);;All files (*)")
                              : QStringLiteral("Keysmith profile (*.kbx);;All files (*)");
  const QDir start(QString::fromStdString(ProgramFileDialogFolder().Start().string()));
  const bool open = choice == app::FileChoice::restoreBackup || choice == app::FileChoice::importText;
  const QString name = text ? QStringLiteral("keyboard.conf") : QStringLiteral("backup.kbx");
  // The proposed name is used only for saving; opening starts with just the folder.
  const QString chosen =
      open ? QFileDialog::getOpenFileName(Parent(), QString(), start.path(), filter)
           : QFileDialog::getSaveFileName(Parent(), QString(), start.filePath(name), filter);
  // Cancelling gives an empty string, and the shared folder then stays unchanged.
  if (chosen.isEmpty()) return std::nullopt;
  ProgramFileDialogFolder().Chosen(chosen.toStdString());
  return chosen.toStdString();
}

void QtView::ShowMessageList(std::string_view, std::string_view text,
                             std::span<const std::string> lines) {
  // The window's own dialog, above it as its message boxes are: the text, the lines in a list
  // that scrolls (a file may have many errors) and can be copied from, and OK.
  QDialog box(Parent());
  box.setObjectName("messageList");
  box.setWindowTitle(ToQString(caption_));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(ToQString(text), &box);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* list = new QListWidget(&box);
  list->setObjectName("messageListLines");
  list->setAccessibleName(label->text());
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const std::string& line : lines) list->addItem(ToQString(line));
  // Gives the arrow keys a row to start from; an empty list has none.
  if (list->count() > 0) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  box.resize(640, 360);
  box.exec();
}

// Calls are not counted: a single false ends the busy cursor however many times true came before.
void QtView::SetBusy(bool busy) {
  if (!dialog_) return;
  if (busy) {
    dialog_->setCursor(Qt::BusyCursor);
  } else {
    dialog_->unsetCursor();
  }
}

void QtView::OpenAboutBox() {
  // Only one about box at a time: a second request brings the first forward. The box must be
  // destroyed when it closes, since raise() does not show a hidden one again.
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  if (!aboutFactory_) return;
  about_ = aboutFactory_(Parent());
  // The factory may return null, and then nothing is shown.
  if (about_) about_->show();
}

// Qt counts a minimised window as visible, hence the separate test.
bool QtView::WindowShown() { return dialog_ && dialog_->isVisible() && !dialog_->isMinimized(); }

}  // namespace keysmith::ui
