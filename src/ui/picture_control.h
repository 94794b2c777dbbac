#pragma once
// A picture control of the lighting panel (lamp, direction arrows, colour choices, colourful
// switches, tools, the busy indicator): one single picture from the skin folder, drawn unscaled at
// its top-left corner, and a click that the window turns into the control's command. It is
// reached by Tab and then shows the focus mark.

#include <QPixmap>
#include <QWidget>

namespace keysmith::ui {

class PictureControl final : public QWidget {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Enter and Space click it, as they press a button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace keysmith::ui
