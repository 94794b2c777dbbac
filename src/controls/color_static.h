#pragma once
// ColorStatic: a label drawn straight onto the window's background picture, in its own colour
// (white unless told otherwise) and with a font height the window chooses.

#include <QColor>
#include <QLabel>

namespace keysmith::controls {

class ColorStatic : public QLabel {
  Q_OBJECT

 public:
  explicit ColorStatic(QWidget* parent = nullptr);

  void SetTextColor(const QColor& colour);
  QColor TextColor() const { return colour_; }
  // Character height in pixels; 0 goes back to the window's font.
  void SetFontHeight(int pixels);
  int FontHeight() const { return fontHeight_; }

 private:
  QColor colour_{Qt::white};
  int fontHeight_ = 0;
};

}  // namespace keysmith::controls
