#pragma once
// What a control shows, set the same way whatever kind of widget stands behind its id: the main
// window's view and the dialogs' view both use these. Null widgets and widgets of another kind
// are left alone. The callers keep their own way of quieting the widgets' signals.

#include <QString>
#include <span>
#include <string>

class QWidget;

namespace keysmith::ui::widgets {

void SetChecked(QWidget* widget, bool checked);
// Labels, line edits, buttons (also the skinned ones) and editable lists.
void SetText(QWidget* widget, const QString& text);
// The skinned buttons show their own tool tip.
void SetTooltip(QWidget* widget, const QString& text);
// Lists: the items with nothing chosen, one item's text, the chosen item (-1 or out of range:
// none).
void SetListItems(QWidget* widget, std::span<const std::string> items);
void SetListItem(QWidget* widget, int index, const QString& text);
void SetListSelection(QWidget* widget, int index);

}  // namespace keysmith::ui::widgets
