#pragma once
// Every control of a skinned window carries the control id the window logic knows it by, so a
// window (or a test) finds a widget by id instead of keeping a pointer per control.

#include <QString>
#include <QWidget>

namespace keysmith::controls {

// The property that holds a control's id.
inline constexpr const char* kControlIdProperty = "controlId";

// Gives the widget its id: the property "controlId" and the object name "control_<id>".
void SetControlId(QWidget& widget, int id);
// The widget's id, 0 when it has none.
int ControlIdOf(const QWidget& widget);
// The object name SetControlId gives.
QString ControlObjectName(int id);

// The descendant of `window` with this id and type, or nullptr.
template <typename T = QWidget>
T* FindControl(const QWidget& window, int id) {
  return window.findChild<T*>(ControlObjectName(id));
}

}  // namespace keysmith::controls
