/*
 * Builds the window for the rules that tie an application, title or program pattern to a profile.
 * The constructor creates the table, combo boxes, line edits and buttons, gives each to the skin
 * helpers with view_ and its control id, and connects its signal to a handler of dialog_. dialog_
 * holds the logic and changes the widgets through view_. Signals that also fire on such changes
 * are dropped while view_.updating() is true, so the logic does not hear its own writes as user
 * input.
 */
#include "ui/rules_dialog_window.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "controls/color_static.h"
#include "ui/skinned_window.h"

namespace keysmith::ui {

namespace rc = app::rulesctl;

RulesDialogWindow::RulesDialogWindow(app::RulesDialogEnv env,
                                     const std::filesystem::path& programFolder, QWidget* parent)
    : controls::SkinnedDialog(programFolder, parent), dialog_(view_, env) {
  setObjectName(QStringLiteral("RulesDialog"));
  LoadEditorSkin(*this, programFolder, "Rules.ini");
  // Holds env by reference, which is the constructor's own parameter, so it must not be captured
  // by a slot that runs later.
  const auto text = [&](std::string_view key) {
    return ToQString(env.texts.Text(model::kTextSection, key));
  };
  setWindowTitle(text("RULES_TITLE"));
  const controls::StateImages images =
      Images().States("Skins/rules_normal.jpg", "Skins/rules_over.jpg", "Skins/rules_down.jpg",
                      "Skins/rules_down.jpg", "Skins/rules_normal.jpg");

  auto* rules = new QTableWidget(0, app::kRuleColumns, this);
  rules->setHorizontalHeaderLabels({text("RULES_COLUMN_APP"), text("RULES_COLUMN_TITLE"),
                                    text("RULES_COLUMN_EXE"), text("RULES_COLUMN_PROFILE")});
  rules->horizontalHeader()->setSectionsClickable(false);
  rules->horizontalHeader()->setStretchLastSection(true);
  rules->verticalHeader()->hide();
  rules->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With a single selected row, currentRow() is enough to name it in the slot below.
  rules->setSelectionMode(QAbstractItemView::SingleSelection);
  rules->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rules->setAccessibleName(text("RULES_TITLE"));
  PlaceSkinControl(*this, view_, rc::kRules, "RULES_LIST", rules);
  connect(rules, &QTableWidget::itemSelectionChanged, this, [this, rules] {
    // With nothing selected the logic gets -1; currentRow() alone could still name the row that
    // was current before.
    if (!view_.updating()) dialog_.OnRuleSelected(rules->selectedItems().isEmpty() ? -1 : rules->currentRow());
  });

  AddSkinLabel(*this, view_, rc::kWindowsLabel, "RULES_WINDOWS_LABEL");
  auto* windows = new QComboBox(this);
  windows->setAccessibleName(text("RULES_WINDOWS"));
  PlaceSkinControl(*this, view_, rc::kWindows, "RULES_WINDOWS", windows);
  // activated comes only from the user's choice, so no updating() test is needed, unlike
  // currentIndexChanged further down, which also fires when the view sets the index.
  connect(windows, &QComboBox::activated, this, [this](int index) { dialog_.OnWindowChosen(index); });

  const struct {
    app::ControlId id;
    const char* skinKey;
    const char* placeholder;
  } edits[] = {{rc::kApp, "RULES_APP", "RULES_COLUMN_APP"},
               {rc::kTitle, "RULES_TITLE_GLOB", "RULES_COLUMN_TITLE"},
               {rc::kExe, "RULES_EXE", "RULES_COLUMN_EXE"}};
  for (const auto& e : edits) {
    auto* edit = new QLineEdit(this);
    edit->setPlaceholderText(text(e.placeholder));
    edit->setAccessibleName(text(e.placeholder));
    PlaceSkinControl(*this, view_, e.id, e.skinKey, edit);
    // Copied for the slot, because e refers to an array that is gone once the constructor returns.
    const app::ControlId id = e.id;
    connect(edit, &QLineEdit::textChanged, this, [this, id](const QString& value) {
      if (!view_.updating()) dialog_.OnTextChanged(id, value.toStdString());
    });
  }
  auto* profile = new QComboBox(this);
  profile->setAccessibleName(text("RULES_COLUMN_PROFILE"));
  PlaceSkinControl(*this, view_, rc::kProfile, "RULES_PROFILE", profile);
  connect(profile, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!view_.updating()) dialog_.OnProfileChosen(index);
  });

  AddSkinLabel(*this, view_, rc::kFallbackLabel, "RULES_FALLBACK_LABEL")->setText(text("RULES_FALLBACK"));
  auto* fallback = new QComboBox(this);
  fallback->setAccessibleName(text("RULES_FALLBACK"));
  PlaceSkinControl(*this, view_, rc::kFallback, "RULES_FALLBACK", fallback);
  connect(fallback, &QComboBox::activated, this, [this](int index) { dialog_.OnFallbackChosen(index); });

  AddSkinLabel(*this, view_, rc::kStatus, "RULES_STATUS")->setWordWrap(true);

  const struct {
    app::ControlId id;
    const char* key;
    const char* caption;
  } buttons[] = {{rc::kAdd, "FUNC_ADD", "RULES_ADD"},
                 {rc::kUp, "FUNC_UP", "RULES_UP"},
                 {rc::kDown, "FUNC_DOWN", "RULES_DOWN"},
                 {rc::kDelete, "FUNC_DELETE", "RULES_DELETE"},
                 {rc::kClose, "CONTROL_CLOSE", "RULES_CLOSE"}};
  for (const auto& b : buttons) {
    const app::ControlId id = b.id;
    controls::CPngButton* button = AddSkinnedButton(*this, view_, id, b.key, images);
    button->setText(text(b.caption));
    button->setAccessibleName(text(b.caption));
    // All the buttons share one handler, which tells them apart by id.
    connect(button, &QAbstractButton::clicked, this, [this, id] { dialog_.OnCommand(id); });
  }
  // Comes last, when every control is in place.
  controls::OrderTabsByPosition(*this);
}

int RulesDialogWindow::Run() {
  // Must come before exec(), which returns only once the window is closed.
  Prepare();
  return exec();
}

}  // namespace keysmith::ui
