/*
 * Draws the shared focus outline and gives the skinned controls their place in Qt's accessibility
 * layer. InstallAccessibility registers SkinnedFactory, which Qt calls with an object and a class
 * name; the factory answers with a SkinnedAccessible for the role that fits, or with nullptr to
 * leave the object to other factories. SkinnedAccessible holds no copy of the control's data:
 * name, state and actions are worked out from the widget at each query.
 */
#include "controls/focus_and_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPen>

#include "controls/bitmap_slider.h"
#include "controls/png_button.h"
#include "controls/skin_color_btn.h"

namespace keysmith::controls {

void DrawFocusMark(QPainter& painter, const QRect& area) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0xff, 0x82, 0x00), 2, Qt::DotLine));
  // The 2-pixel pen straddles its line, so the inset of 2 keeps the whole stroke inside: across a
  // width of 40 the line runs from 2 to 38 and the ink from 1 to 39.
  painter.drawRect(QRectF(area).adjusted(2, 2, -2, -2));
  painter.restore();
}

namespace {

// The text of the label that names `widget` (a label beside it whose buddy it is).
QString BuddyText(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  if (parent == nullptr) return {};
  // Only labels with the same parent are searched, and the first whose buddy is this widget wins.
  for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->buddy() == &widget) return label->text();
  }
  return {};
}

// A skinned control as a screen reader sees it: its role, and as its name its own accessible
// name, else its caption, else its tool tip, else the label beside it.
class SkinnedAccessible final : public QAccessibleWidget {
 public:
  SkinnedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    const QWidget& w = *widget();
    if (!w.accessibleName().isEmpty()) return w.accessibleName();
    QString name;
    const auto* skinned = qobject_cast<const CPngButton*>(&w);
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) name = button->text();
    // CPngButton keeps its tip in a member of its own, so the QWidget tool tip asked for next
    // would not hold it.
    if (name.isEmpty() && skinned != nullptr) name = skinned->ToolTipText();
    if (name.isEmpty()) name = w.toolTip();
    if (name.isEmpty()) name = BuddyText(w);
    // A caption's mnemonic mark must not be read out: "&Save" becomes "Save". An explicit
    // accessible name has already been returned unchanged.
    return name.remove(QLatin1Char('&'));
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (const auto* skinned = qobject_cast<const CPngButton*>(widget())) {
      // Checkable follows the check itself, so an unchecked button is announced as a plain button
      // and not as an unchecked box.
      s.checkable = skinned->GetCheck();
      s.checked = skinned->GetCheck();
    }
    return s;
  }

  QStringList actionNames() const override {
    if (role() == QAccessible::Button) return {pressAction()};
    return QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
        // click() takes the normal route through the button's signals and does nothing while the
        // button is disabled.
        button->click();
        return;
      }
      // A clickable picture: the same as pressing Enter on it.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      // sendEvent delivers before it returns, so the event may live on the stack.
      QCoreApplication::sendEvent(widget(), &press);
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* SkinnedFactory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  // The comparison is with one exact class name, yet subclasses are covered: when no factory
  // answers, Qt asks again with the name of the base class.
  if (className == QLatin1String(CPngButton::staticMetaObject.className()) ||
      className == QLatin1String(CSkinColorBtn::staticMetaObject.className())) {
    return new SkinnedAccessible(widget, QAccessible::Button);
  }
  if (className == QLatin1String(CBitmapSlider::staticMetaObject.className())) {
    return new SkinnedAccessible(widget, QAccessible::Slider);
  }
  // Tested last, so the mark cannot change the role of the classes above. A widget without the
  // property yields false. Set it before the first accessibility query, because Qt caches the
  // interface it gets for an object.
  if (widget->property(kClickablePicture).toBool()) {
    return new SkinnedAccessible(widget, QAccessible::Button);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(SkinnedFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace keysmith::controls
