/*
 * Keeps the id in a dynamic property, to read back as a number, and in the object name, which
 * FindControl searches by.
 */
#include "controls/control_id.h"

#include <QVariant>

namespace keysmith::controls {

void SetControlId(QWidget& widget, int id) {
  widget.setProperty(kControlIdProperty, id);
  widget.setObjectName(ControlObjectName(id));
}

int ControlIdOf(const QWidget& widget) {
  return widget.property(kControlIdProperty).toInt();
}

QString ControlObjectName(int id) { return QStringLiteral("control_%1").arg(id); }

}  // namespace keysmith::controls
