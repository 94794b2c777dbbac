#include "controls/png_button.h"

#include "controls/focus_and_access.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace keysmith::controls {

int QtTextFlags(int format) {
  int flags = 0;
  if (format & text_format::kCenter) {
    flags |= Qt::AlignHCenter;
  } else if (format & text_format::kRight) {
    flags |= Qt::AlignRight;
  } else {
    flags |= Qt::AlignLeft;
  }
  // Vertical placement only means something on a single line, as with DrawText.
  if ((format & text_format::kSingleLine) && (format & text_format::kBottom)) {
    flags |= Qt::AlignBottom;
  } else if ((format & text_format::kSingleLine) && (format & text_format::kVCenter)) {
    flags |= Qt::AlignVCenter;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & text_format::kSingleLine) {
    flags |= Qt::TextSingleLine;
  } else if (format & text_format::kWordBreak) {
    flags |= Qt::TextWordWrap;
  }
  return flags;
}

CPngButton::CPngButton(QWidget* parent) : QAbstractButton(parent) {
  // Hover is followed by mouse moves too: SetImages clears it while the mouse may still rest here.
  setMouseTracking(true);
  textColours_.fill(QColor(Qt::black));
  toolTipTimer_.setSingleShot(true);
  toolTipTimer_.setInterval(kToolTipDelayMs);
  connect(&toolTipTimer_, &QTimer::timeout, this, &CPngButton::ShowToolTip);
  // Reached by Tab, not by a click: a key clicked with the mouse shows no focus mark.
  setFocusPolicy(Qt::TabFocus);
  SetTextStyle(false, textSize_, face_, textColours_[0], textColours_[1], textColours_[2],
               textColours_[3], textColours_[4], format_);
}

void CPngButton::SetImages(int x, int y, const StateImages& images, bool redraw) {
  origin_ = QPoint(x, y);
  sources_[kNormal] = images.normal;
  sources_[kHover] = images.hover;
  sources_[kPressed] = images.pressed;
  sources_[kDisabled] = images.disabled;
  sources_[kChecked] = images.checked;
  hover_ = false;
  DropPictures();
  if (redraw) update();
}

void CPngButton::SetToggleImages(const QImage& first, const QImage& second, bool mode,
                                 int selector, bool redraw) {
  sources_[kFirst] = first;
  sources_[kSecond] = second;
  toggleMode_ = mode;
  toggleSelector_ = selector;
  DropPictures();
  if (redraw) update();
}

void CPngButton::SetFrame(const QColor& colour, int percentage, bool on, bool redraw) {
  frameColour_ = colour;
  framePercentage_ = std::min(percentage, 100);
  frameOn_ = on;
  UpdatePaintsItself();
  if (redraw) update();
}

void CPngButton::SetFrameDrawnByParent(bool byParent) {
  frameByParent_ = byParent;
  UpdatePaintsItself();
  if (frameOn_ && parentWidget()) parentWidget()->update(geometry());
}

bool CPngButton::NothingToPaint() const {
  return frameOn_ && frameByParent_ && !drawText_ && !drawCallback_ && !hasFocus();
}

void CPngButton::UpdatePaintsItself() {
  // A button with nothing of its own to paint takes no paint events: Qt skips it when its
  // parent repaints the place (a hundred framed keys twenty times a second).
  setUpdatesEnabled(!NothingToPaint());
}

void CPngButton::SetCheck(bool checked, bool redraw) {
  checked_ = checked;
  if (redraw) update();
}

void CPngButton::SetPressedLook(bool pressed) {
  pressedLook_ = pressed;
  update();
}

void CPngButton::SetTextStyle(bool drawText, int size, const QString& face, const QColor& normal,
                              const QColor& hover, const QColor& pressed, const QColor& disabled,
                              const QColor& checked, int format) {
  drawText_ = drawText;
  textSize_ = size;
  face_ = face;
  textColours_ = {normal, hover, pressed, disabled, checked};
  format_ = format;
  UpdatePaintsItself();
  font_ = QFont(face_);
  // A character height of size points on this screen, as the original's negative font height.
  font_.setPixelSize(std::max(1, textSize_ * logicalDpiY() / 72));
  font_.setWeight(rotate_ ? QFont::Black : QFont::Normal);
  update();
}

void CPngButton::SetTextMargins(int left, int right, int top, int bottom) {
  marginLeft_ = left;
  marginRight_ = right;
  marginTop_ = top;
  marginBottom_ = bottom;
  update();
}

void CPngButton::SetRotation(int tenths, bool on) {
  rotation_ = tenths;
  rotate_ = on;
  font_.setWeight(rotate_ ? QFont::Black : QFont::Normal);
  update();
}

void CPngButton::SetToolTip(const QString& text, bool active) {
  if (!text.isEmpty()) toolTip_ = text;
  toolTipActive_ = active;
  if (!active) {
    toolTipTimer_.stop();
    if (QToolTip::isVisible() && QToolTip::text() == toolTip_) QToolTip::hideText();
  }
}

void CPngButton::SetDrawCallback(DrawCallback callback) {
  drawCallback_ = std::move(callback);
  UpdatePaintsItself();
}

CPngButton::Look CPngButton::CurrentLook() const {
  if (!isEnabled()) return Look::disabled;
  if (toggleMode_) return toggleSelector_ ? Look::toggleSecond : Look::toggleFirst;
  if (isDown() || pressedLook_) return Look::pressed;
  if (hover_) return Look::hover;
  if (checked_) return Look::checked;
  return Look::normal;
}

QPixmap CPngButton::Picture(Look look) const { return CutPicture(static_cast<std::size_t>(look)); }

QColor CPngButton::TextColour(Look look) const {
  switch (look) {
    case Look::hover: return textColours_[1];
    case Look::pressed: return textColours_[2];
    case Look::disabled: return textColours_[3];
    case Look::checked: return textColours_[4];
    default: return textColours_[0];
  }
}

void CPngButton::DropPictures() {
  cut_.fill(false);
  pictures_.fill(QPixmap());
}

const QPixmap& CPngButton::CutPicture(std::size_t slot) const {
  if (!cut_[slot]) {
    const QImage& source = sources_[slot];
    // The place is in the window's layout; a twice-sized picture has twice the pixels there.
    const int scale = qRound(source.devicePixelRatio());
    const QRect cut((origin_.x() - 1) * scale, (origin_.y() - 1) * scale, width() * scale,
                    height() * scale);
    pictures_[slot] =
        source.isNull() || cut.isEmpty() ? QPixmap() : QPixmap::fromImage(source.copy(cut));
    cut_[slot] = true;
  }
  return pictures_[slot];
}

void CPngButton::paintEvent(QPaintEvent*) {
  // A frame the parent draws leaves nothing else to paint: not even a painter is needed.
  if (NothingToPaint()) return;
  QPainter painter(this);
  const Look look = CurrentLook();
  if (frameOn_) {
    if (!frameByParent_) DrawFrame(painter, rect(), frameColour_);
  } else if (const QPixmap& picture = CutPicture(static_cast<std::size_t>(look));
             !picture.isNull()) {
    painter.drawPixmap(0, 0, picture);
  }
  if (drawText_) DrawText(painter, TextColour(look));
  if (drawCallback_) drawCallback_(*this, painter, look == Look::normal && !frameOn_);
  if (hasFocus()) DrawFocusMark(painter, rect());
}

QRect CPngButton::CaptionArea() const {
  return rect().adjusted(marginLeft_, marginTop_, marginRight_, marginBottom_);
}

void CPngButton::DrawFrame(QPainter& painter, const QRect& area, const QColor& colour) {
  // The outline from (1, 1) to (width - 1, height - 1), its 2-pixel pen centred on that line.
  const int x = area.x();
  const int y = area.y();
  const int w = area.width();
  const int h = area.height();
  if (w < 4 || h < 4) {
    painter.setPen(QPen(colour, kFrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(x + 1, y + 1, w - 2, h - 2));
    return;
  }
  // The same pixels as that stroke, filled as rectangles: a stroke goes through the span
  // rasterizer, which hands a fill of this height to Qt's thread pool.
  for (const QRect& edge : FrameEdges(area)) painter.fillRect(edge, colour);
}

std::array<QRect, 4> CPngButton::FrameEdges(const QRect& area) {
  // The stroke's joins leave the two left corner pixels out.
  const int x = area.x();
  const int y = area.y();
  const int w = area.width();
  const int h = area.height();
  return {{
      {x + 1, y, w - 1, 2},          // top, but its left corner
      {x, y + 1, 2, h - 2},          // left, without the corners
      {x + 1, y + h - 2, w - 1, 2},  // bottom, but its left corner
      {x + w - 2, y + 2, 2, h - 4},  // right, between top and bottom
  }};
}

void CPngButton::DrawText(QPainter& painter, const QColor& colour) {
  const QString text = this->text().left(259);
  if (text.isEmpty()) return;
  painter.save();
  painter.setFont(font_);
  painter.setPen(colour);
  QRect r = CaptionArea();
  const int flags = QtTextFlags(format_);
  if (!rotate_) {
    painter.drawText(r, flags, text);
    painter.restore();
    return;
  }
  // Turned text is centred in the rectangle, turned about its own middle: the placement the
  // original's arithmetic aims at, without its dependence on the format's alignment (which put a
  // turned, centred label half outside its button).
  const QFontMetrics metrics(font_);
  const int cx = metrics.horizontalAdvance(text);
  const int cy = metrics.height();
  painter.translate(QRectF(r).center());
  painter.rotate(-rotation_ / 10.0);
  painter.drawText(QRectF(-cx / 2.0, -cy / 2.0, cx, cy),
                   Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.restore();
}

void CPngButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  DropPictures();
}

void CPngButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click is a click of its own: two quick clicks, two commands.
  mousePressEvent(event);
}

bool CPngButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
      if (!hover_ && (event->type() == QEvent::Enter || underMouse())) {
        hover_ = true;
        update();
        if (toolTipActive_ && !toolTip_.isEmpty()) toolTipTimer_.start();
        emit hoverEntered();
      }
      break;
    case QEvent::Leave:
      hover_ = false;
      toolTipTimer_.stop();
      if (QToolTip::isVisible() && QToolTip::text() == toolTip_) QToolTip::hideText();
      update();
      emit hoverLeft();
      break;
    case QEvent::ToolTip:
      // Our own delay decides when the tip shows, not the style's.
      return true;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void CPngButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void CPngButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CPngButton::focusInEvent(QFocusEvent* event) {
  UpdatePaintsItself();
  QAbstractButton::focusInEvent(event);
  update();
}

void CPngButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  UpdatePaintsItself();
  update();
}

void CPngButton::ShowToolTip() {
  if (!toolTipActive_ || toolTip_.isEmpty() || !hover_) return;
  QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip_, this, rect());
}

}  // namespace keysmith::controls
