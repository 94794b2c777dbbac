/*
 * The setters choose the Qt call by the widget's runtime class, using qobject_cast. It yields null
 * for a null pointer as well as for another class, so one chain of tests covers both cases.
 * Nothing is kept between calls.
 */
#include "ui/widget_setters.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/png_button.h"
#include "controls/skin_images.h"

namespace keysmith::ui::widgets {

void SetChecked(QWidget* widget, bool checked) {
  // The skinned class is tested first because it also passes as a QAbstractButton, whose branch
  // would otherwise take it.
  if (auto* skinned = qobject_cast<controls::CPngButton*>(widget)) {
    skinned->SetCheck(checked);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setChecked(checked);
  }
}

void SetText(QWidget* widget, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* list = qobject_cast<QComboBox*>(widget); list && list->isEditable()) {
    list->setEditText(text);
  }
}

void SetTooltip(QWidget* widget, const QString& text) {
  if (auto* skinned = qobject_cast<controls::CPngButton*>(widget)) {
    skinned->SetToolTip(text, true);
  } else if (widget) {
    widget->setToolTip(text);
    // A control without a caption of its own (an edit, a list, a picture) is named by its tip.
    if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLabel*>(widget)) {
      widget->setAccessibleName(text);
    }
  }
}

void SetListItems(QWidget* widget, std::span<const std::string> items) {
  auto* list = qobject_cast<QComboBox*>(widget);
  if (!list) return;
  list->clear();
  for (const std::string& item : items) list->addItem(controls::ToQString(item));
  // Qt selects the first item added to an empty list by itself, so the selection is cleared after
  // filling, not before.
  list->setCurrentIndex(-1);
}

void SetListItem(QWidget* widget, int index, const QString& text) {
  auto* list = qobject_cast<QComboBox*>(widget);
  if (list && index >= 0 && index < list->count()) list->setItemText(index, text);
}

void SetListSelection(QWidget* widget, int index) {
  auto* list = qobject_cast<QComboBox*>(widget);
  // With 3 items, index 2 is kept while 3 becomes -1; a negative index passes through and also
  // means no selection.
  if (list) list->setCurrentIndex(index < list->count() ? index : -1);
}

}  // namespace keysmith::ui::widgets
