/*
 * Builds one window holding the controls of the editor's pages and passes what the user does to
 * app::KeyEditor, which works on those controls through view_. Buttons, check boxes, Esc and the
 * key-name field go through Command; lists and text fields call the editor directly. Prepare has
 * to run before the dialog is shown, because it opens the editor whose state the event filter and
 * reject depend on. At most one in-place cell editor is tracked at a time: cellEditor_ and
 * cellIndex_ hold it, and committing or closing it empties both before anything else happens.
 */
#include "ui/key_editor_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/base/screen_placement.h"
#include "model/keys.h"
#include "model/macro.h"
#include "model/utf16.h"
#include "controls/color_static.h"
#include "ui/key_events.h"
#include "ui/skinned_window.h"

namespace keysmith::ui {

namespace k = app::kectl;

namespace {

constexpr int kActionColumnWidth = 170;

}  // namespace

// editor_ is handed view_, so view_ has to stay declared before it in the class: members are
// initialised in declaration order.
KeyEditorDialog::KeyEditorDialog(app::KeyEditorEnv env, const std::filesystem::path& programFolder,
                                 std::filesystem::path helpFile, QWidget* parent)
    : controls::SkinnedDialog(programFolder, parent), editor_(view_, env), texts_(env.texts), helpFile_(std::move(helpFile)) {
  setObjectName(QStringLiteral("KeyEditor"));
  Build(programFolder);
  // Filtering on the application rather than on each child lets eventFilter see a key before the
  // focused widget does. Qt removes the filter when the dialog is destroyed.
  qApp->installEventFilter(this);
}

void KeyEditorDialog::Build(const std::filesystem::path& programFolder) {
  LoadEditorSkin(*this, programFolder, "Composite.ini");
  // One image set per page, each showing only that page's controls; G9's macro page has its own.
  const char* const sets[kPageSets][4] = {
      {"Skins/key_normal.jpg", "Skins/key_over.jpg", "Skins/key_down.jpg", "Skins/key_normal.jpg"},
      {"Skins/macro_normal.jpg", "Skins/macro_over.jpg", "Skins/macro_down.jpg",
       "Skins/macro_disable.jpg"},
      {"Skins/media_normal.jpg", "Skins/media_over.jpg", "Skins/media_down.jpg",
       "Skins/media_normal.jpg"},
      {"Skins/function_normal.jpg", "Skins/function_over.jpg", "Skins/function_down.jpg",
       "Skins/function_normal.jpg"},
      {"Skins/macro2_normal.jpg", "Skins/macro2_over.jpg", "Skins/macro2_down.jpg",
       "Skins/macro2_disable.jpg"}};
  // The order of the sets is the order of the editor's view values, because SyncViewButtons
  // indexes pageImages_ with the view; the last set is reached only through macroOnly(). The pages
  // without a disabled picture repeat their normal one.
  for (int i = 0; i < kPageSets; ++i) {
    const auto& set = sets[i];
    pageImages_[static_cast<std::size_t>(i)] = Images().States(set[0], set[1], set[2], set[3], set[0]);
  }
  // Buttons start with set 0, which agrees with page_ starting at 0. SyncViewButtons relies on
  // that when it skips the swap for an unchanged page.
  const controls::StateImages& first = pageImages_[0];

  // Each button is also kept in skinnedButtons_, so that a page change can give it new pictures.
  // The id is captured by value because the connection outlives this call.
  const auto button = [&](app::ControlId id, const char* key) {
    controls::CPngButton* b = AddSkinnedButton(*this, view_, id, key, first);
    skinnedButtons_.push_back(b);
    connect(b, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    return b;
  };
  const auto label = [&](app::ControlId id, const char* key) {
    return AddSkinLabel(*this, view_, id, key);
  };
  const auto combo = [&](app::ControlId id, const char* key) {
    auto* c = new QComboBox(this);
    PlaceSkinControl(*this, view_, id, key, c);
    return c;
  };
  const auto check = [&](app::ControlId id, const char* key) {
    auto* c = new QCheckBox(this);
    PlaceSkinControl(*this, view_, id, key, c);
    // clicked comes from the user only, not from setChecked, so a box set by code does not come
    // back as a command.
    connect(c, &QCheckBox::clicked, this, [this, id] { Command(id); });
    return c;
  };

  // Decoration: the title mark and the bar that lights under the current view. The mouse goes
  // through them to the background, which drags the window.
  const struct {
    app::ControlId id;
    const char* key;
  } decorations[] = {{kTitleMark, "CONTROL_TITLE"}, {kPageBar, "CONTROL_MASK"}};
  for (const auto& d : decorations) {
    controls::CPngButton* b = AddSkinnedButton(*this, view_, d.id, d.key, first);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setFocusPolicy(Qt::NoFocus);
    // These have no click handler, but they join the list so that their pictures change with the
    // page too.
    skinnedButtons_.push_back(b);
  }
  label(k::kTitleLabel, "KEY_SETTING");
  const struct {
    app::ControlId id;
    const char* key;
  } views[] = {{k::kViewSingle, "CONTROL_KEY"},
               {k::kViewMacro, "CONTROL_MACRO"},
               {k::kViewMedia, "CONTROL_MEDIA"},
               {k::kViewFunction, "CONTROL_FUNCTION"}};
  for (const auto& v : views) button(v.id, v.key);

  // Single key or pointer function.
  label(k::kSingleLabel, "TISHI_SINGLE_STATIC");
  check(k::kKeyboardChoice, "FUNC_KEY_RADIO_KB");
  label(k::kKeyboardLabel, "FUNC_KEY_RADIO_KB_STATIC");
  auto* keyName = new QLineEdit(this);
  // Read-only: the key is set by pressing it once capture is armed, not by typing its name.
  keyName->setReadOnly(true);
  keyName->setAlignment(Qt::AlignCenter);
  PlaceSkinControl(*this, view_, k::kKeyName, "FUNC_KEY_INPUT", keyName);
  button(k::kClear, "CONTROL_CLEAR");
  button(k::kOnScreenKeyboard, "CONTROL_OSK");
  check(k::kPointerChoice, "FUNC_KEY_RADIO_MOU");
  label(k::kPointerLabel, "FUNC_KEY_RADIO_MOU_STATIC");
  auto* pointers = combo(k::kPointerList, "FUNC_KEY_COMBO_MOU");
  // activated fires for a choice by the user, even of the entry already shown, but not when code
  // sets the index. The combo boxes here therefore need no updating() check.
  connect(pointers, &QComboBox::activated, this, [this](int i) { editor_.OnPointerSelected(i); });

  // Macro.
  label(k::kMacroLabel, "MARCO_NAME_SETTING");
  auto* macros = combo(k::kMacroList, "FUNC_MACRO_LIST");
  macros->setEditable(true);
  // Text typed here is a new name for a macro, so the box must not add it to the list as an entry
  // of its own.
  macros->setInsertPolicy(QComboBox::NoInsert);
  connect(macros, &QComboBox::activated, this, [this](int i) {
    CommitCellEditor();  // the action list is about to show another macro
    editor_.OnMacroSelected(i);
  });
  // editingFinished comes on Return and again when focus leaves, so it can arrive without an edit.
  // The name is compared as UTF-8, the encoding toStdString gives. With no current macro (a
  // negative index) the comparison is skipped and the text goes to the editor as it is.
  connect(macros->lineEdit(), &QLineEdit::editingFinished, this, [this, macros] {
    if (view_.updating()) return;
    const std::string text = macros->currentText().toStdString();
    const int current = editor_.currentMacro();
    if (current >= 0 && model::Utf16ToUtf8(editor_.macros()[static_cast<std::size_t>(current)].name) == text) {
      return;  // focus left the box without a change
    }
    editor_.OnMacroNameEdited(text);
  });
  button(k::kAddMacro, "FUNC_MACRO_ADD");
  button(k::kDeleteMacro, "FUNC_MACRO_DELETE");

  actions_ = new QTableWidget(0, 3, this);
  actions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  actions_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The table's own editing stays off; OnCellClicked puts a line edit or a combo box into the
  // clicked cell instead.
  actions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  actions_->verticalHeader()->hide();
  actions_->setHorizontalHeaderLabels(
      {ToQString(texts_.Text(model::kTextSection, "MACRO_KEYS_TISHI")),
       ToQString(texts_.Text(model::kTextSection, "MACRO_ACTION_TISHI")),
       ToQString(texts_.Text(model::kTextSection, "MACRO_DELAY_MS"))});
  for (int c = 0; c < 3; ++c) actions_->setColumnWidth(c, kActionColumnWidth);
  actions_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
  PlaceSkinControl(*this, view_, k::kActionList, "FUNC_MACRO_LIST2", actions_);
  // Refilling the table changes its selection too. The check keeps such changes from being
  // reported as the user's choice.
  connect(actions_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!view_.updating()) editor_.OnActionSelected(actions_->currentRow());
  });
  connect(actions_, &QTableWidget::cellClicked, this, &KeyEditorDialog::OnCellClicked);

  const struct {
    app::ControlId id;
    const char* key;
  } actionButtons[] = {{k::kRecord, "FUNC_MACRO_RECORD"},       {k::kDeleteAction, "FUNC_MACRO_DELETE2"},
                       {k::kClearActions, "FUNC_MACRO_CLEAR"},  {k::kMoveTop, "FUNC_MACRO_UP_TOP"},
                       {k::kMoveUp, "FUNC_MACRO_UP"},           {k::kMoveDown, "FUNC_MACRO_DOWN"},
                       {k::kMoveBottom, "FUNC_MACRO_DOWN_BOTTOM"}};
  for (const auto& a : actionButtons) button(a.id, a.key);

  check(k::kRecordDelays, "FUNC_MACRO_RECORD_DELAY");
  label(k::kRecordDelaysLabel, "FUNC_MACRO_RECORD_DELAY2");
  label(k::kRepeatLabel, "FUNC_MACRO_CYCLES_PROMPT")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* repeat = new QLineEdit(this);
  PlaceSkinControl(*this, view_, k::kRepeatCount, "FUNC_MACRO_CYCLES", repeat);
  connect(repeat, &QLineEdit::editingFinished, this, [this, repeat] {
    if (!view_.updating()) editor_.OnRepeatCountEdited(repeat->text().toStdString());
  });

  auto* gauge = new QProgressBar(this);
  gauge->setTextVisible(false);
  PlaceSkinControl(*this, view_, k::kMemoryGauge, "CONTROL_MEMORY_GAUGE", gauge);
  label(k::kMemoryLabel, "CONTROL_MEMORY_STATIC")->SetFontHeight(12);

  // Media key and function key.
  label(k::kMediaLabel, "MEDIA_SETTING_TISHI");
  auto* media = combo(k::kMediaList, "FUNC_MEDIA_SELECT");
  connect(media, &QComboBox::activated, this, [this](int i) { editor_.OnMediaSelected(i); });
  label(k::kFunctionLabel, "FUNCTION_KEY_SETTING_TISHI");
  auto* functions = combo(k::kFunctionList, "FUNC_FUNCTION_SELECT");
  connect(functions, &QComboBox::activated, this, [this](int i) { editor_.OnFunctionSelected(i); });

  button(k::kOk, "CONTROL_OK");
  button(k::kCancel, "CONTROL_CANCEL");
  button(k::kApply, "CONTROL2_APPLY")->setText(ToQString(texts_.Text(model::kTextSection, "PROFILE_APPLY")));
  setWindowTitle(ToQString(texts_.Text(model::kTextSection, "KEY_SETTING_TISHI")));

  // The key-name field arms the capture of one key (a click, or Enter or Space on it).
  keyName->installEventFilter(this);
  // Controls without a caption are named by the label beside them.
  const struct {
    app::ControlId label;
    app::ControlId control;
  } labelled[] = {{k::kKeyboardLabel, k::kKeyboardChoice}, {k::kPointerLabel, k::kPointerChoice},
                  {k::kSingleLabel, k::kKeyName},          {k::kMacroLabel, k::kMacroList},
                  {k::kRecordDelaysLabel, k::kRecordDelays}, {k::kRepeatLabel, k::kRepeatCount},
                  {k::kMediaLabel, k::kMediaList},         {k::kFunctionLabel, k::kFunctionList},
                  {k::kMemoryLabel, k::kMemoryGauge}};
  // A buddy gives assistive technology a name for a control that has no text. As gives null when
  // the id is not a QLabel, and that pair is then skipped.
  for (const auto& l : labelled) {
    if (auto* text = view_.As<QLabel>(l.label)) text->setBuddy(view_.Widget(l.control));
  }
  // Comes last, since the tab order is taken from the positions of controls that must already be
  // in place.
  controls::OrderTabsByPosition(*this);
}

// Open comes first because the page shown is read from the editor afterwards. G9 drops the
// button's rectangle, which makes Place centre the window.
void KeyEditorDialog::Prepare(const app::KeyEditorRequest& request, const QRect& button) {
  editor_.Open(request);
  SyncViewButtons();
  Place(request.isG9 ? QRect() : button);
}

int KeyEditorDialog::Run(const app::KeyEditorRequest& request, const QRect& button) {
  Prepare(request, button);
  return exec();
}

// Finds the screen under the middle of the button, or the primary one when no screen is there, and
// keeps to its available area. With no screen at all the window stays where it is.
void KeyEditorDialog::Place(const QRect& button) {
  const QScreen* screen = QGuiApplication::screenAt(button.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  if (button.isEmpty()) {
    const app::ScreenRect at = app::CentreIn(size.width(), size.height(),
                                             {area.x(), area.y(), area.width(), area.height()});
    move(at.x, at.y);
    return;
  }
  // PlaceBesideButton works in coordinates relative to the available area, so its origin is taken
  // off here and added back in the move. With an area starting at x 1920, a button at x 2000 is
  // passed as 80. QRect::right() is the last pixel inside, hence the + 1: left 80 and width 40
  // give right() 119, passed as 120.
  const QRect b = button.translated(-area.topLeft());
  const app::ScreenPoint at =
      app::PlaceBesideButton(b.left(), b.top(), b.right() + 1, b.bottom() + 1, size.width(),
                             size.height(), area.width(), area.height());
  move(area.topLeft() + QPoint(at.x, at.y));
}

// The common path for buttons, check boxes, Esc and the arming of key capture.
void KeyEditorDialog::Command(app::ControlId id) {
  // Every command sees the action list as the user left it: an edit still open in a cell is
  // written first (Cancel throws it away with the rest).
  if (id == k::kCancel) {
    CloseCellEditor();
  } else {
    CommitCellEditor();
  }
  editor_.OnCommand(id);
  // The command may have switched the view, so the buttons are matched to it afterwards.
  SyncViewButtons();
}

void KeyEditorDialog::SyncViewButtons() {
  // Relies on the four view ids being consecutive and in the order of the view values: value 0 is
  // kViewSingle, value 1 the id after it.
  const app::ControlId shown = k::kViewSingle + static_cast<int>(editor_.view());
  for (app::ControlId id : {k::kViewSingle, k::kViewMacro, k::kViewMedia, k::kViewFunction}) {
    view_.SetPressedLook(id, id == shown);
  }
  // Every button takes its pictures from the shown page's image set.
  const int page = editor_.macroOnly() ? kPageSets - 1 : static_cast<int>(editor_.view());
  if (page == page_) return;
  page_ = page;
  for (controls::CPngButton* b : skinnedButtons_) {
    // Passing the button's own image origin back keeps its place; only the pictures change.
    b->SetImages(b->ImageOrigin().x(), b->ImageOrigin().y(), pageImages_[static_cast<std::size_t>(page)]);
  }
}

// Opens the in-place editor that suits the clicked cell. The edit open elsewhere is written first,
// then the row is selected, then the editor decides what the column allows; none leaves the cell
// as it is.
void KeyEditorDialog::OnCellClicked(int row, int column) {
  CommitCellEditor();
  editor_.OnActionSelected(row);
  const app::CellEditor kind = editor_.OnActionCellClicked(row, column);
  if (kind == app::CellEditor::none) return;
  // Looked up only after the calls above, since they can change the action list and a reference
  // taken earlier might no longer hold.
  const auto& actions = editor_.macros()[static_cast<std::size_t>(editor_.currentMacro())].actions;
  const model::MacroAction& action = actions[static_cast<std::size_t>(row)];
  QWidget* cellEditor = nullptr;
  if (kind == app::CellEditor::delayEdit) {
    auto* edit = new QLineEdit(QString::number(action.delay));
    connect(edit, &QLineEdit::editingFinished, this, [this] { CommitCellEditor(); });
    cellEditor = edit;
  } else {
    auto* list = new QComboBox;
    if (kind == app::CellEditor::keyList) {
      for (const std::string& name : editor_.SelectableKeyNames()) list->addItem(ToQString(name));
      const model::KeyListCode code = model::ListCodeOfKey(action.key);
      // A code below kSelectableKeyCount is also the position in the list. Any other key shows no
      // selection (-1), and committing without a choice then passes -1 on.
      list->setCurrentIndex(code < model::kSelectableKeyCount ? code : -1);
    } else {
      for (std::uint16_t d : {std::uint16_t{0}, std::uint16_t{1}}) {
        list->addItem(QString::fromStdU16String(std::u16string(model::MacroDirectionLabel(d))));
      }
      // The list has two entries: direction 0 selects the first, and any other value the second.
      list->setCurrentIndex(action.direction == 0 ? 0 : 1);
    }
    connect(list, &QComboBox::activated, this, [this] { CommitCellEditor(); });
    cellEditor = list;
  }
  cellEditor->setObjectName(QStringLiteral("cellEditor"));
  // The table takes ownership of the widget, so nothing here deletes it directly.
  actions_->setCellWidget(row, column, cellEditor);
  cellEditor_ = cellEditor;
  cellIndex_ = QPersistentModelIndex(actions_->model()->index(row, column));
  // Focus lets the user type at once, and losing it later is what ends a line edit.
  cellEditor->setFocus();
}

void KeyEditorDialog::CommitCellEditor() {
  // Taken first: an editor reports its end more than once (Return, then focus loss), and the
  // message a refused value shows runs an event loop in which it may report again.
  const QPointer<QWidget> editor = std::exchange(cellEditor_, nullptr);
  const QPersistentModelIndex cell = std::exchange(cellIndex_, QPersistentModelIndex());
  // Gone with a rebuilt table, or its row deleted: there is nothing left to write it to.
  if (editor.isNull() || !cell.isValid() || actions_->indexWidget(cell) != editor) return;
  // The row is read from the persistent index, not remembered from the click: if the editor was
  // opened on row 3 and row 1 has since been removed, this gives 2.
  const int row = cell.row();
  // The widget's type tells what was edited: a line edit holds a delay, a combo box a key in
  // column 0 and a direction in any other column.
  if (auto* edit = qobject_cast<QLineEdit*>(editor.data())) {
    editor_.OnActionDelayEdited(row, edit->text().toStdString());
  } else if (auto* list = qobject_cast<QComboBox*>(editor.data())) {
    if (cell.column() == 0) {
      editor_.OnActionKeyChosen(row, list->currentIndex());
    } else {
      editor_.OnActionDirectionChosen(row, list->currentIndex());
    }
  }
  // The editor may be inside its own signal: it leaves the table once control is back in the
  // event loop, unless the table has taken it away (or put another editor there) by then.
  QTimer::singleShot(0, this, [this, editor, cell] {
    if (!editor.isNull() && cell.isValid() && actions_->indexWidget(cell) == editor) {
      actions_->setIndexWidget(cell, nullptr);
    }
  });
}

// Both members are emptied before the widget is removed. Removal can take its focus and make it
// report its end, and CommitCellEditor then finds nothing to write.
void KeyEditorDialog::CloseCellEditor() {
  const QPointer<QWidget> editor = std::exchange(cellEditor_, nullptr);
  const QPersistentModelIndex cell = std::exchange(cellIndex_, QPersistentModelIndex());
  if (!editor.isNull() && cell.isValid() && actions_->indexWidget(cell) == editor) {
    actions_->setIndexWidget(cell, nullptr);
  }
}

bool KeyEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  // Arms the capture only when none is armed and nothing is being recorded; otherwise Enter and
  // Space must pass on to the block below as keys to capture. Returning true keeps the arming key
  // press itself from reaching that block.
  if (watched == view_.Widget(k::kKeyName) && editor_.isOpen() && !editor_.captureArmed() &&
      !editor_.recording()) {
    const bool click = event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (click || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      Command(k::kKeyName);
      return true;
    }
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isVisible() &&
      editor_.isOpen()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is true only within the same window, so message boxes and the drop-down lists
    // of combo boxes keep their keys. Events sent to objects that are not widgets pass through as
    // well.
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
      const auto key = EditorKeyEventOf(*static_cast<QKeyEvent*>(event));
      // A key the editor does not take goes on to the focused widget as usual.
      if (key && editor_.OnKeyEvent(*key)) return true;
    }
  }
  return controls::SkinnedDialog::eventFilter(watched, event);
}

void KeyEditorDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return;  // a focused button takes Enter itself; the dialog does not end
    case Qt::Key_Escape:
      // Esc reaches the dialog only while no capture or recording takes the keys.
      Command(k::kCancel);
      return;
    case Qt::Key_F1:
      if (editor_.HelpAllowed() && !helpFile_.empty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(helpFile_.string())));
      }
      return;
    default: controls::SkinnedDialog::keyPressEvent(event);
  }
}

// The editor is closed before the base class runs, so a reject called from there passes straight
// to the base class.
void KeyEditorDialog::closeEvent(QCloseEvent* event) {
  CloseCellEditor();
  editor_.Close();
  controls::SkinnedDialog::closeEvent(event);
}

// With the editor open, this cancels the editor and leaves the rest to its Close; the base class's
// reject runs only when the editor is already closed.
void KeyEditorDialog::reject() {
  if (editor_.isOpen()) {
    CloseCellEditor();
    editor_.Close();
    return;
  }
  controls::SkinnedDialog::reject();
}

}  // namespace keysmith::ui
