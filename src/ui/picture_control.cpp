#include "ui/picture_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/focus_and_access.h"

namespace keysmith::ui {

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::TabFocus);
  setProperty(controls::kClickablePicture, true);
}

void PictureControl::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureControl::paintEvent(QPaintEvent*) {
  if (picture_.isNull() && !hasFocus()) return;
  QPainter painter(this);
  if (!picture_.isNull()) painter.drawPixmap(0, 0, picture_);
  if (hasFocus()) controls::DrawFocusMark(painter, rect());
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
      event->modifiers() == Qt::NoModifier) {
    event->accept();
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
  // The press belongs to the click. Passed on, it would reach the window's background, whose
  // press starts the window system's move of the window; the window system then keeps the
  // release, and the click never happens.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace keysmith::ui
