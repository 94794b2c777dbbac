#include "controls/bitmap_slider.h"

#include "controls/focus_and_access.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "controls/control_id.h"

namespace keysmith::controls {

namespace {
// One notch of a wheel.
constexpr int kWheelNotch = 120;
}  // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void CBitmapSlider::SetRange(int minimum, int maximum) {
  min_ = std::min(minimum, maximum);
  max_ = std::max(minimum, maximum);
  pos_ = std::clamp(pos_, min_, max_);
  update();
}

void CBitmapSlider::SetPageSize(int n) { page_ = n; }

void CBitmapSlider::SetPos(int n) {
  pos_ = std::clamp(n, min_, max_);
  update();
}

void CBitmapSlider::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void CBitmapSlider::SetChannel(const QPixmap& channel) {
  channel_ = channel;
  if (!channel_.isNull()) resize(channel_.deviceIndependentSize().toSize());
  update();
}

void CBitmapSlider::Enable(bool on) {
  enabled_ = on;
  if (!on) dragging_ = false;
  update();
}

bool CBitmapSlider::Vertical() const { return height() > width(); }

int CBitmapSlider::Coordinate(const QPointF& p) const {
  return static_cast<int>(Vertical() ? p.y() : p.x());
}

int CBitmapSlider::PosFromPixel(int pixel) const {
  const int extent = Vertical() ? height() : width();
  if (extent <= 0) return min_;
  // A horizontal slider reads 10 pixels ahead of the mouse, as its pictures are drawn for.
  const double along = Vertical() ? pixel : pixel + 10;
  const int pos = min_ + static_cast<int>(along / extent * (max_ - min_));
  return std::clamp(pos, min_, max_);
}

int CBitmapSlider::PixelFromPos(int pos) const {
  if (max_ == min_) return 0;
  const int extent = Vertical() ? height() : width();
  return static_cast<int>(static_cast<double>(pos - min_) / (max_ - min_) * extent);
}

void CBitmapSlider::MoveTo(int pos) {
  pos_ = std::clamp(pos, min_, max_);
  update();
}

void CBitmapSlider::Notify() { emit moved(ControlIdOf(*this), pos_); }

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) return;
  // Qt keeps sending the mouse to the pressed widget until the release, which is the capture the
  // drag needs; an explicit grab could outlive a release that never comes.
  setFocus(Qt::MouseFocusReason);
  hover_ = true;
  dragging_ = true;
  const int x = Coordinate(event->position());
  if (PixelFromPos(pos_) != x) {
    MoveTo(PosFromPixel(x));
    Notify();
  }
  update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !enabled_) return;
  const int x = Coordinate(event->position());
  if (PixelFromPos(pos_) != x) {
    MoveTo(PosFromPixel(x));
    Notify();
  }
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  // Let go: the owner hears the final position even when it did not change.
  Notify();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
  if (!enabled_) {
    QWidget::keyPressEvent(event);
    return;
  }
  int pos = pos_;
  switch (event->key()) {
    case Qt::Key_PageUp: pos -= page_; break;
    case Qt::Key_PageDown: pos += page_; break;
    case Qt::Key_End: pos = max_; break;
    case Qt::Key_Home: pos = min_; break;
    case Qt::Key_Right:
    case Qt::Key_Down: pos += 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: pos -= 1; break;
    default:
      // Tab and everything else belong to the dialog.
      QWidget::keyPressEvent(event);
      return;
  }
  MoveTo(pos);
  Notify();
}

void CBitmapSlider::wheelEvent(QWheelEvent* event) {
  // The wheel works once the slider has been clicked, until the mouse leaves it.
  if (!enabled_ || !hover_) {
    event->ignore();
    return;
  }
  // The sign decides: away from the user lowers the position, toward the user raises it, one
  // step per notch (finer wheels add up to a notch).
  wheelRest_ += event->angleDelta().y();
  int pos = pos_;
  while (wheelRest_ >= kWheelNotch) {
    --pos;
    wheelRest_ -= kWheelNotch;
  }
  while (wheelRest_ <= -kWheelNotch) {
    ++pos;
    wheelRest_ += kWheelNotch;
  }
  MoveTo(pos);
  Notify();
  event->accept();
}

void CBitmapSlider::leaveEvent(QEvent* event) {
  hover_ = false;
  wheelRest_ = 0;
  update();
  QWidget::leaveEvent(event);
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& shown = picture_.isNull() ? channel_ : picture_;
  if (!shown.isNull()) painter.drawPixmap(0, 0, shown);
  if (hover_) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (hasFocus()) DrawFocusMark(painter, rect());
}

}  // namespace keysmith::controls
