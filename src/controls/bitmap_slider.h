#pragma once
// CBitmapSlider: a slider drawn as one picture (the window swaps the picture per level). Mouse,
// keys and the wheel move it; every move is reported with the moved signal, the Qt form of the
// slider's moved message to its owner.

#include <QPixmap>
#include <QWidget>

namespace keysmith::controls {

class CBitmapSlider : public QWidget {
  Q_OBJECT

 public:
  // The window message id of the moved notification, for window code that names it.
  static constexpr int kMovedMessage = 0x28D1;

  explicit CBitmapSlider(QWidget* parent = nullptr);

  // A range with maximum below minimum is taken the other way round.
  void SetRange(int minimum, int maximum);
  void SetPageSize(int n);
  // Kept within minimum..maximum; reports nothing.
  void SetPos(int n);
  // The picture shown (drawn over the channel rectangle).
  void SetPicture(const QPixmap& picture);
  // The channel picture: the slider takes its size and shows it until a picture is set.
  void SetChannel(const QPixmap& channel);
  void Enable(bool on);

  int GetPos() const { return pos_; }
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  int GetPageSize() const { return page_; }
  bool IsEnabled() const { return enabled_; }
  bool IsDragging() const { return dragging_; }
  bool IsHovered() const { return hover_; }

  // The position under a mouse coordinate (x, or y for a channel taller than wide) and the
  // coordinate of a position.
  int PosFromPixel(int pixel) const;
  int PixelFromPos(int pos) const;

 signals:
  // The slider moved, or was let go, or a key or the wheel was used on it: the control's id
  // (controlId property) and its position.
  void moved(int controlId, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool Vertical() const;
  int Coordinate(const QPointF& p) const;
  void MoveTo(int pos);
  void Notify();

  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int page_ = 10;
  bool enabled_ = true;
  bool dragging_ = false;
  bool hover_ = false;
  int wheelRest_ = 0;
  QPixmap channel_;
  QPixmap picture_;
};

}  // namespace keysmith::controls
