/*
 * Draws a colour button and runs the pop-up from which its colour is picked. A click opens the
 * pop-up, built anew from the current swatches, column count and other label, so changes to these
 * show at the next opening. A swatch leads straight to Choose, the other entry goes through a
 * chooser or dialog first, and Choose stores the colour before it emits colorChanged, so a slot
 * already reads the new one from GetColor.
 */
#include "controls/skin_color_btn.h"

#include "controls/focus_and_access.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <utility>

namespace keysmith::controls {

// Gives 40 colours, one row for each strength at the default ten columns. Hues are 36 degrees
// apart, from 0 to 324. The greys run from 255 down to exactly 0, with integer division in
// between: i = 1 gives 255 - 28 = 227.
std::vector<QColor> DefaultSwatchColours() {
  std::vector<QColor> colours;
  constexpr int kHues = 10;
  for (int i = 0; i < kHues; ++i) colours.push_back(QColor::fromHsv(i * 36, 255, 255));
  for (int i = 0; i < kHues; ++i) colours.push_back(QColor::fromHsv(i * 36, 110, 255));
  for (int i = 0; i < kHues; ++i) colours.push_back(QColor::fromHsv(i * 36, 255, 150));
  for (int i = 0; i < kHues; ++i) {
    const int v = 255 - i * 255 / (kHues - 1);
    colours.emplace_back(v, v, v);
  }
  return colours;
}

CSkinColorBtn::CSkinColorBtn(QWidget* parent)
    : QAbstractButton(parent), swatches_(DefaultSwatchColours()) {
  connect(this, &QAbstractButton::clicked, this, &CSkinColorBtn::OpenPopup);
}

void CSkinColorBtn::SetColor(const QColor& colour) {
  colour_ = colour;
  update();
}

// At least 1, because OpenPopup divides by it.
void CSkinColorBtn::SetColumnsNumber(int columns) { columns_ = std::max(1, columns); }

void CSkinColorBtn::EnableOtherButton(const QString& label) { otherLabel_ = label; }

void CSkinColorBtn::SetSwatchColours(std::vector<QColor> colours) {
  swatches_ = std::move(colours);
}

void CSkinColorBtn::SetOtherColourChooser(ColourChooser chooser) {
  chooser_ = std::move(chooser);
}

void CSkinColorBtn::OpenPopup() {
  if (popup_) popup_->close();
  auto* popup = new QFrame(this, Qt::Popup);
  // Closing schedules the deletion rather than doing it at once, so a swatch can close the pop-up
  // from its own click handler. popup_ becomes null when the frame is gone.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setFrameShape(QFrame::Box);
  auto* grid = new QGridLayout(popup);
  grid->setSpacing(2);
  grid->setContentsMargins(3, 3, 3, 3);
  for (std::size_t i = 0; i < swatches_.size(); ++i) {
    auto* swatch = new QToolButton(popup);
    swatch->setObjectName(QStringLiteral("swatch_%1").arg(i));
    swatch->setFixedSize(14, 14);
    swatch->setAutoRaise(false);
    swatch->setToolTip(swatches_[i].name());
    swatch->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid #555}"
                                         "QToolButton:hover{border:1px solid #fff}")
                              .arg(swatches_[i].name()));
    // A copy, since SetSwatchColours may replace the vector while the pop-up is open.
    const QColor colour = swatches_[i];
    connect(swatch, &QToolButton::clicked, this, [this, colour] { Choose(colour); });
    const int index = static_cast<int>(i);
    grid->addWidget(swatch, index / columns_, index % columns_);
  }
  if (!otherLabel_.isEmpty()) {
    auto* other = new QPushButton(otherLabel_, popup);
    other->setObjectName(QStringLiteral("other"));
    connect(other, &QPushButton::clicked, this, &CSkinColorBtn::ChooseOther);
    // Rounds up to the first free row: 40 swatches in ten columns give 4, 42 give 5.
    const int rows = (static_cast<int>(swatches_.size()) + columns_ - 1) / columns_;
    grid->addWidget(other, rows, 0, 1, columns_);
  }
  // The face repaints when the pop-up closes, whichever way it closed.
  connect(popup, &QObject::destroyed, this, [this] { update(); });
  popup_ = popup;
  popup->adjustSize();
  popup->move(mapToGlobal(QPoint(0, height())));
  popup->show();
}

void CSkinColorBtn::Choose(const QColor& colour) {
  if (popup_) popup_->close();
  SetColor(colour);
  emit colorChanged(colour);
}

void CSkinColorBtn::ChooseOther() {
  // The pop-up goes first so that it doesn't hold the mouse and keyboard while the dialog is open.
  if (popup_) popup_->close();
  const std::optional<QColor> chosen =
      chooser_ ? chooser_(colour_, window())
               : [this]() -> std::optional<QColor> {
                   const QColor c = QColorDialog::getColor(colour_, window());
                   if (!c.isValid()) return std::nullopt;
                   return c;
                 }();
  update();
  if (chosen && chosen->isValid()) Choose(*chosen);
}

bool CSkinColorBtn::event(QEvent* event) {
  // Repaint on leaving and on losing the focus, as after the pop-up closes.
  if (event->type() == QEvent::Leave || event->type() == QEvent::FocusOut) update();
  return QAbstractButton::event(event);
}

// The panel is filled after the swatch because they overlap. At 60 x 20 the swatch covers x 1 to
// 34 (58 / 2 + 5 wide) and the panel x 32 to 57, which sets the visible edge between them. The
// arrow is placed from the right edge, here with its tip at (50, 10).
void CSkinColorBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  painter.setPen(QColor(0x40, 0x40, 0x40));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(2, 2, -2, -2);
  // The swatch: the inner rectangle grown by one pixel, half as wide plus five.
  QRect swatch = inner.adjusted(-1, -1, 1, 1);
  swatch.setWidth(swatch.width() / 2 + 5);
  painter.fillRect(swatch, colour_);
  const int middleX = inner.center().x();
  const QRect panel(QPoint(middleX + 3, inner.top()), inner.bottomRight());
  painter.fillRect(panel, QColor::fromRgb(kPanelColour));
  const int right = inner.right() + 1;
  const int middleY = inner.center().y();
  const QPoint arrow[3] = {{right - 11, middleY - 2}, {right - 5, middleY - 2},
                           {right - 8, middleY + 1}};
  painter.setPen(Qt::black);
  painter.setBrush(Qt::black);
  painter.drawPolygon(arrow, 3);
  if (hasFocus()) DrawFocusMark(painter, outer);
}

}  // namespace keysmith::controls
