/*
 * Puts an editor window's controls onto its skin. LoadEditorSkin comes first, because the helpers
 * after it read positions from the skin file that the dialog then holds. Each helper gives a
 * widget its control id, places it by a key of one shared section and adds it to the view under
 * the same id, so dialog logic that knows only ids can reach the widget.
 */
#include "ui/skinned_window.h"

#include "controls/color_static.h"
#include "controls/control_id.h"
#include "controls/placement.h"

namespace keysmith::ui {

namespace {

// Buttons, labels and plain widgets alike are looked up in this section; only the key differs from
// control to control.
constexpr std::string_view kSection = "BUTTONINFO";

// Edits, lists, tables, their scroll bars and check boxes drawn in the skin's dark colours over
// the background (a light system scroll bar would stand out beside the action table).
const char* const kStyle = R"(
QLineEdit, QComboBox, QTableWidget, QProgressBar {
  background: #0e1013; color: #e4e4e4; border: 1px solid #262a33; border-radius: 3px;
  selection-background-color: #ff8200; selection-color: #101010; }
QComboBox QAbstractItemView { background: #1c1f26; color: #e4e4e4;
  selection-background-color: #ff8200; selection-color: #101010; }
QLineEdit:disabled, QComboBox:disabled { color: #6a6d76; }
QTableWidget { gridline-color: #2c2e35; }
QHeaderView::section { background: #24262d; color: #e4e4e4; border: 0;
  border-right: 1px solid #2c2e35; padding: 3px; }
QHeaderView { background: #24262d; }
QTableCornerButton::section { background: #24262d; border: 0; }
QProgressBar::chunk { background: #ff8200; }
QCheckBox { color: #e4e4e4; background: transparent; }
QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid #5a5e69; border-radius: 3px;
  background: #0e1013; }
QCheckBox::indicator:checked { background: #ff8200; border-color: #ff8200; }
QCheckBox::indicator:disabled { border-color: #33353c; }
QAbstractScrollArea::corner { background: #0e1013; border: 0; }
QScrollBar:vertical { background: #0e1013; width: 12px; margin: 0; border: 0; }
QScrollBar:horizontal { background: #0e1013; height: 12px; margin: 0; border: 0; }
QScrollBar::handle:vertical { background: #3a3e48; min-height: 24px; margin: 2px; border-radius: 4px; }
QScrollBar::handle:horizontal { background: #3a3e48; min-width: 24px; margin: 2px; border-radius: 4px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: #ff8200; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: 0; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

}  // namespace

void LoadEditorSkin(controls::SkinnedDialog& dialog, const std::filesystem::path& programFolder,
                    std::string_view skinFile) {
  // The folder goes in twice: once joined with the file name to find the skin file, once by itself
  // as the loader's second argument.
  const std::filesystem::path folder = programFolder / "Skins";
  const controls::SkinLoadResult result = dialog.LoadDialogSkin(folder / skinFile, folder);
  // This has to come before the style sheet and any placement, which would otherwise go on with a
  // skin that failed to load.
  if (!result.ok) controls::ExitForSkinFailure(result);
  // Set on the dialog, the sheet also reaches child widgets created later, so callers need not
  // style each one. The text is plain ASCII, which Latin-1 decodes unchanged.
  dialog.setStyleSheet(QString::fromLatin1(kStyle));
}

controls::CPngButton* AddSkinnedButton(controls::SkinnedDialog& dialog, QtDialogView& view,
                                       app::ControlId id, std::string_view key,
                                       const controls::StateImages& images) {
  // The dialog is the Qt parent and deletes the button, so callers must not delete the returned
  // pointer.
  auto* button = new controls::CPngButton(&dialog);
  controls::SetControlId(*button, id);
  const QColor text(kSkinText);
  // The orange and the dim grey repeat the style sheet's selection and disabled colours; change
  // them together.
  button->SetTextStyle(true, 10, QStringLiteral("DejaVu Sans"), text, QColor(0xff, 0x82, 0x00), Qt::white,
                       QColor(0x6a, 0x6d, 0x76), text);
  controls::PlaceSkinnedButton(*button, dialog.SkinFile(), kSection, key, images);
  view.Add(id, button);
  return button;
}

controls::ColorStatic* AddSkinLabel(controls::SkinnedDialog& dialog, QtDialogView& view,
                                    app::ControlId id, std::string_view key) {
  auto* label = new controls::ColorStatic(&dialog);
  label->SetTextColor(QColor(kSkinText));
  // The font height is set here for every label, while position comes from the skin file.
  label->SetFontHeight(14);
  PlaceSkinControl(dialog, view, id, key, label);
  return label;
}

void PlaceSkinControl(controls::SkinnedDialog& dialog, QtDialogView& view, app::ControlId id,
                      std::string_view key, QWidget* widget) {
  // The widget's parent is not set here: callers create it as a child of the dialog beforehand,
  // which also settles who deletes it.
  controls::SetControlId(*widget, id);
  controls::PlaceControl(*widget, dialog.SkinFile(), kSection, key);
  view.Add(id, widget);
}

}  // namespace keysmith::ui
