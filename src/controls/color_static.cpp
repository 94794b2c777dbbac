#include "controls/color_static.h"

namespace keysmith::controls {

ColorStatic::ColorStatic(QWidget* parent) : QLabel(parent) {
  // Nothing behind the text is filled: the window's background picture shows through.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  SetTextColor(colour_);
}

void ColorStatic::SetTextColor(const QColor& colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour_);
  p.setColor(QPalette::Text, colour_);
  setPalette(p);
  update();
}

void ColorStatic::SetFontHeight(int pixels) {
  fontHeight_ = pixels;
  QFont f = parentWidget() ? parentWidget()->font() : QFont();
  if (pixels > 0) f.setPixelSize(pixels);
  setFont(f);
  update();
}

}  // namespace keysmith::controls
