#include "ui/key_editor_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "model/keys.h"
#include "model/macro.h"
#include "model/utf16.h"
#include "ui/key_events.h"

namespace keysmith::ui {

namespace k = app::kectl;

namespace {

constexpr int kActionColumnWidth = 170;

}  // namespace

KeyEditorDialog::KeyEditorDialog(app::KeyEditorEnv env, std::filesystem::path helpFile,
                                 QWidget* parent)
    : QDialog(parent), editor_(view_, env), texts_(env.texts), helpFile_(std::move(helpFile)) {
  setObjectName(QStringLiteral("KeyEditor"));
  Build();
  qApp->installEventFilter(this);
}

void KeyEditorDialog::Build() {
  auto* layout = new QVBoxLayout(this);
  const auto button = [&](app::ControlId id, QLayout* into) {
    auto* b = new QPushButton(this);
    b->setAutoDefault(false);
    b->setObjectName(QStringLiteral("c%1").arg(id));
    view_.Add(id, b);
    into->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
    return b;
  };
  const auto label = [&](app::ControlId id, QLayout* into) {
    auto* l = new QLabel(this);
    view_.Add(id, l);
    into->addWidget(l);
    return l;
  };
  const auto combo = [&](app::ControlId id, QLayout* into) {
    auto* c = new QComboBox(this);
    c->setObjectName(QStringLiteral("c%1").arg(id));
    view_.Add(id, c);
    into->addWidget(c);
    return c;
  };
  const auto check = [&](app::ControlId id, QLayout* into) {
    auto* c = new QCheckBox(this);
    c->setObjectName(QStringLiteral("c%1").arg(id));
    view_.Add(id, c);
    into->addWidget(c);
    connect(c, &QCheckBox::clicked, this, [this, id] { Command(id); });
    return c;
  };

  label(k::kTitleLabel, layout);
  auto* views = new QHBoxLayout;
  for (app::ControlId id : {k::kViewSingle, k::kViewMacro, k::kViewMedia, k::kViewFunction}) {
    button(id, views)->setCheckable(true);
  }
  layout->addLayout(views);

  // Single key or pointer function.
  label(k::kSingleLabel, layout);
  auto* keyRow = new QHBoxLayout;
  check(k::kKeyboardChoice, keyRow);
  label(k::kKeyboardLabel, keyRow);
  auto* keyName = new QLineEdit(this);
  keyName->setReadOnly(true);
  keyName->setObjectName(QStringLiteral("c%1").arg(k::kKeyName));
  view_.Add(k::kKeyName, keyName);
  keyRow->addWidget(keyName);
  button(k::kClear, keyRow)->setText(QStringLiteral("✕"));
  button(k::kOnScreenKeyboard, keyRow)->setText(QStringLiteral("⌨"));
  layout->addLayout(keyRow);
  auto* pointerRow = new QHBoxLayout;
  check(k::kPointerChoice, pointerRow);
  label(k::kPointerLabel, pointerRow);
  auto* pointers = combo(k::kPointerList, pointerRow);
  connect(pointers, &QComboBox::activated, this, [this](int i) { editor_.OnPointerSelected(i); });
  layout->addLayout(pointerRow);

  // Macro.
  auto* macroRow = new QHBoxLayout;
  label(k::kMacroLabel, macroRow);
  auto* macros = combo(k::kMacroList, macroRow);
  macros->setEditable(true);
  macros->setInsertPolicy(QComboBox::NoInsert);
  macros->setMinimumWidth(200);
  connect(macros, &QComboBox::activated, this, [this](int i) { editor_.OnMacroSelected(i); });
  connect(macros->lineEdit(), &QLineEdit::editingFinished, this, [this, macros] {
    if (view_.updating()) return;
    const std::string text = macros->currentText().toStdString();
    const int current = editor_.currentMacro();
    if (current >= 0 && model::Utf16ToUtf8(editor_.macros()[static_cast<std::size_t>(current)].name) == text) {
      return;  // focus left the box without a change
    }
    editor_.OnMacroNameEdited(text);
  });
  button(k::kAddMacro, macroRow)->setText(QStringLiteral("+"));
  button(k::kDeleteMacro, macroRow)->setText(QStringLiteral("−"));
  layout->addLayout(macroRow);

  actions_ = new QTableWidget(0, 3, this);
  actions_->setObjectName(QStringLiteral("c%1").arg(k::kActionList));
  actions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  actions_->setSelectionMode(QAbstractItemView::SingleSelection);
  actions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  actions_->verticalHeader()->hide();
  actions_->setHorizontalHeaderLabels(
      {ToQString(texts_.Text(model::kTextSection, "MACRO_KEYS_TISHI")),
       ToQString(texts_.Text(model::kTextSection, "MACRO_ACTION_TISHI")),
       ToQString(texts_.Text(model::kTextSection, "MACRO_DELAY_MS"))});
  for (int c = 0; c < 3; ++c) actions_->setColumnWidth(c, kActionColumnWidth);
  actions_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
  actions_->setMinimumWidth(3 * kActionColumnWidth + 24);
  view_.Add(k::kActionList, actions_);
  layout->addWidget(actions_);
  connect(actions_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!view_.updating()) editor_.OnActionSelected(actions_->currentRow());
  });
  connect(actions_, &QTableWidget::cellClicked, this, &KeyEditorDialog::OnCellClicked);

  auto* actionRow = new QHBoxLayout;
  for (app::ControlId id : {k::kRecord, k::kDeleteAction, k::kClearActions, k::kMoveTop, k::kMoveUp,
                            k::kMoveDown, k::kMoveBottom}) {
    button(id, actionRow);
  }
  view_.As<QPushButton>(k::kDeleteAction)->setText(QStringLiteral("✕"));
  view_.As<QPushButton>(k::kClearActions)->setText(QStringLiteral("∅"));
  view_.As<QPushButton>(k::kMoveTop)->setText(QStringLiteral("⇈"));
  view_.As<QPushButton>(k::kMoveUp)->setText(QStringLiteral("↑"));
  view_.As<QPushButton>(k::kMoveDown)->setText(QStringLiteral("↓"));
  view_.As<QPushButton>(k::kMoveBottom)->setText(QStringLiteral("⇊"));
  layout->addLayout(actionRow);

  auto* optionRow = new QHBoxLayout;
  check(k::kRecordDelays, optionRow);
  label(k::kRecordDelaysLabel, optionRow);
  optionRow->addStretch();
  label(k::kRepeatLabel, optionRow);
  auto* repeat = new QLineEdit(this);
  repeat->setObjectName(QStringLiteral("c%1").arg(k::kRepeatCount));
  repeat->setMaximumWidth(60);
  view_.Add(k::kRepeatCount, repeat);
  optionRow->addWidget(repeat);
  connect(repeat, &QLineEdit::editingFinished, this, [this, repeat] {
    if (!view_.updating()) editor_.OnRepeatCountEdited(repeat->text().toStdString());
  });
  layout->addLayout(optionRow);

  auto* memoryRow = new QHBoxLayout;
  auto* gauge = new QProgressBar(this);
  gauge->setTextVisible(false);
  gauge->setMaximumWidth(160);
  view_.Add(k::kMemoryGauge, gauge);
  memoryRow->addWidget(gauge);
  label(k::kMemoryLabel, memoryRow);
  layout->addLayout(memoryRow);

  // Media key and function key.
  label(k::kMediaLabel, layout);
  auto* media = combo(k::kMediaList, layout);
  connect(media, &QComboBox::activated, this, [this](int i) { editor_.OnMediaSelected(i); });
  label(k::kFunctionLabel, layout);
  auto* functions = combo(k::kFunctionList, layout);
  connect(functions, &QComboBox::activated, this, [this](int i) { editor_.OnFunctionSelected(i); });

  layout->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  button(k::kOk, bottom);
  button(k::kCancel, bottom);
  button(k::kApply, bottom)->setText(ToQString(texts_.Text(model::kTextSection, "PROFILE_APPLY")));
  layout->addLayout(bottom);
  setWindowTitle(ToQString(texts_.Text(model::kTextSection, "KEY_SETTING_TISHI")));
}

void KeyEditorDialog::Prepare(const app::KeyEditorRequest& request, const QRect& button) {
  editor_.Open(request);
  SyncViewButtons();
  adjustSize();
  Place(request.isG9 ? QRect() : button);
}

int KeyEditorDialog::Run(const app::KeyEditorRequest& request, const QRect& button) {
  Prepare(request, button);
  return exec();
}

void KeyEditorDialog::Place(const QRect& button) {
  const QScreen* screen = QGuiApplication::screenAt(button.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize size = frameGeometry().size().expandedTo(sizeHint());
  if (button.isEmpty()) {
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    return;
  }
  const QRect b = button.translated(-area.topLeft());
  const app::ScreenPoint at =
      app::PlaceBesideButton(b.left(), b.top(), b.right() + 1, b.bottom() + 1, size.width(),
                             size.height(), area.width(), area.height());
  move(area.topLeft() + QPoint(at.x, at.y));
}

void KeyEditorDialog::Command(app::ControlId id) {
  if (id == k::kOk || id == k::kApply || id == k::kCancel) CommitCellEditor();
  editor_.OnCommand(id);
  SyncViewButtons();
}

void KeyEditorDialog::SyncViewButtons() {
  const app::ControlId shown = k::kViewSingle + static_cast<int>(editor_.view());
  for (app::ControlId id : {k::kViewSingle, k::kViewMacro, k::kViewMedia, k::kViewFunction}) {
    view_.SetPressedLook(id, id == shown);
  }
}

void KeyEditorDialog::OnCellClicked(int row, int column) {
  CommitCellEditor();
  editor_.OnActionSelected(row);
  const app::CellEditor kind = editor_.OnActionCellClicked(row, column);
  if (kind == app::CellEditor::none) return;
  const auto& actions = editor_.macros()[static_cast<std::size_t>(editor_.currentMacro())].actions;
  const model::MacroAction& action = actions[static_cast<std::size_t>(row)];
  cellRow_ = row;
  cellColumn_ = column;
  if (kind == app::CellEditor::delayEdit) {
    auto* edit = new QLineEdit(QString::number(action.delay));
    connect(edit, &QLineEdit::editingFinished, this, [this] { CommitCellEditor(); });
    cellEditor_ = edit;
  } else {
    auto* list = new QComboBox;
    if (kind == app::CellEditor::keyList) {
      for (const std::string& name : editor_.SelectableKeyNames()) list->addItem(ToQString(name));
      const model::KeyListCode code = model::ListCodeOfKey(action.key);
      list->setCurrentIndex(code < model::kSelectableKeyCount ? code : -1);
    } else {
      for (std::uint16_t d : {std::uint16_t{0}, std::uint16_t{1}}) {
        list->addItem(QString::fromStdU16String(std::u16string(model::MacroDirectionLabel(d))));
      }
      list->setCurrentIndex(action.direction == 0 ? 0 : 1);
    }
    connect(list, &QComboBox::activated, this, [this] { CommitCellEditor(); });
    cellEditor_ = list;
  }
  cellEditor_->setObjectName(QStringLiteral("cellEditor"));
  actions_->setCellWidget(row, column, cellEditor_);
  cellEditor_->setFocus();
}

void KeyEditorDialog::CommitCellEditor() {
  QWidget* editor = cellEditor_;
  if (editor == nullptr) return;
  cellEditor_ = nullptr;  // an editor reports its end more than once (Return, then focus loss)
  const int row = cellRow_;
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    editor_.OnActionDelayEdited(row, edit->text().toStdString());
  } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
    if (cellColumn_ == 0) {
      editor_.OnActionKeyChosen(row, list->currentIndex());
    } else {
      editor_.OnActionDirectionChosen(row, list->currentIndex());
    }
  }
  // The editor may be inside its own signal: it goes once control is back in the event loop.
  const int column = cellColumn_;
  QTimer::singleShot(0, this, [this, row, column] {
    if (row < actions_->rowCount()) actions_->removeCellWidget(row, column);
  });
}

void KeyEditorDialog::CloseCellEditor() {
  if (cellEditor_ == nullptr) return;
  actions_->removeCellWidget(cellRow_, cellColumn_);
  cellEditor_ = nullptr;
}

bool KeyEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isVisible() &&
      editor_.isOpen()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
      const auto key = EditorKeyEventOf(*static_cast<QKeyEvent*>(event));
      if (key && editor_.OnKeyEvent(*key)) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void KeyEditorDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return;  // they neither confirm nor close the editor
    case Qt::Key_F1:
      if (editor_.HelpAllowed() && !helpFile_.empty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(helpFile_.string())));
      }
      return;
    default: QDialog::keyPressEvent(event);
  }
}

void KeyEditorDialog::closeEvent(QCloseEvent* event) {
  CloseCellEditor();
  editor_.Close();
  QDialog::closeEvent(event);
}

void KeyEditorDialog::reject() {
  if (editor_.isOpen()) {
    CloseCellEditor();
    editor_.Close();
    return;
  }
  QDialog::reject();
}

}  // namespace keysmith::ui
