#pragma once
// CPngButton: the skinned push button every window is made of. It shows, for its state, the
// rectangle of that state's full-window image that lies one pixel up and to the left of its own
// origin; each state's picture is cut once, the first time that state is shown, so a paint is
// one pixmap copy plus at most one text, and a window that is never shown cuts nothing.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <functional>

#include "controls/skin_images.h"

class QPainter;

namespace keysmith::controls {

// DrawText format flags the skins and windows use (Windows values, so window code and stored
// values read the same as the original's).
namespace text_format {
inline constexpr int kLeft = 0x00;
inline constexpr int kCenter = 0x01;
inline constexpr int kRight = 0x02;
inline constexpr int kVCenter = 0x04;
inline constexpr int kBottom = 0x08;
inline constexpr int kWordBreak = 0x10;
inline constexpr int kSingleLine = 0x20;
inline constexpr int kDefault = kCenter | kVCenter | kSingleLine;  // 37
}  // namespace text_format

// The Qt alignment and text flags of a DrawText format.
int QtTextFlags(int format);

class CPngButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { normal, hover, pressed, disabled, checked, toggleFirst, toggleSecond };

  explicit CPngButton(QWidget* parent = nullptr);

  // The five full-window state images and the button's origin (x, y) in them; the pictures are
  // cut at (x - 1, y - 1) with the button's size (again when the button is resized). Clears
  // hover and pressed.
  void SetImages(int x, int y, const StateImages& images, bool redraw = true);
  // Two-picture mode: while `mode` is on the button shows the first or the second full-window
  // image (cut like the state images) by `selector`, whatever its state except disabled.
  void SetToggleImages(const QImage& first, const QImage& second, bool mode, int selector,
                       bool redraw = true);
  // Frame mode: instead of a picture, a 2-pixel outline in `colour`. The percentage is kept
  // (at most 100) for callers that read it back.
  void SetFrame(const QColor& colour, int percentage, bool on, bool redraw = true);
  // The frame left to the parent: while its frame is on, the button paints nothing of its own
  // (only its text and draw callback, if it has them) and its parent draws the frame over its
  // background (FrameCanvas).
  void SetFrameDrawnByParent(bool byParent);
  bool FrameDrawnByParent() const { return frameByParent_; }
  // The frame's pixels in `area`: a 2-pixel outline, as a 2-pixel pen stroked along
  // (left + 1, top + 1)-(right, bottom) draws it.
  static void DrawFrame(QPainter& painter, const QRect& area, const QColor& colour);
  // The same outline as four rectangles, for an area of at least 4 x 4 pixels.
  static std::array<QRect, 4> FrameEdges(const QRect& area);
  void SetCheck(bool checked, bool redraw = true);
  bool GetCheck() const { return checked_; }
  // The pressed look while the mouse is not down (a selected key), independent of the check.
  void SetPressedLook(bool pressed);

  void SetTextStyle(bool drawText, int size, const QString& face, const QColor& normal,
                    const QColor& hover, const QColor& pressed, const QColor& disabled,
                    const QColor& checked, int format = text_format::kDefault);
  void SetTextMargins(int left, int right, int top, int bottom);
  // Angle in tenths of a degree, counter-clockwise.
  void SetRotation(int tenths, bool on);
  // Text after 300 ms of hovering. An empty text keeps the text it had; `active` switches the
  // tool tip on or off.
  void SetToolTip(const QString& text, bool active);
  // Called at the end of every paint with the painter and whether the normal picture was shown.
  using DrawCallback = std::function<void(CPngButton&, QPainter&, bool normalShown)>;
  void SetDrawCallback(DrawCallback callback);

  // What the button shows now (first match: disabled, two-picture mode, pressed, hover, checked).
  Look CurrentLook() const;
  bool IsHovered() const { return hover_; }
  bool FrameOn() const { return frameOn_; }
  QColor FrameColour() const { return frameColour_; }
  int FramePercentage() const { return framePercentage_; }
  QPoint ImageOrigin() const { return origin_; }
  // The font and the area its caption is drawn in (for checking that a caption fits).
  const QFont& CaptionFont() const { return font_; }
  QRect CaptionArea() const;
  // The picture prepared for a look (null when its image was missing).
  QPixmap Picture(Look look) const;
  QString ToolTipText() const { return toolTip_; }
  bool ToolTipActive() const { return toolTipActive_; }
  // The delay timer of the tool tip (single shot, 300 ms).
  const QTimer& ToolTipTimer() const { return toolTipTimer_; }

  static constexpr int kToolTipDelayMs = 300;
  static constexpr int kFrameWidth = 2;

 signals:
  // The mouse came onto / left the button.
  void hoverEntered();
  void hoverLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Enter presses the focused button, as Space does.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Forgets the cut pictures; each is cut again when it is next needed.
  void DropPictures();
  const QPixmap& CutPicture(std::size_t slot) const;
  // Framed by the parent, with no text or draw callback of its own.
  bool NothingToPaint() const;
  void UpdatePaintsItself();
  void DrawText(QPainter& painter, const QColor& colour);
  void ShowToolTip();
  QColor TextColour(Look look) const;

  enum Slot { kNormal, kHover, kPressed, kDisabled, kChecked, kFirst, kSecond, kSlots };
  std::array<QImage, kSlots> sources_;
  mutable std::array<QPixmap, kSlots> pictures_;
  mutable std::array<bool, kSlots> cut_{};
  QPoint origin_{1, 1};
  bool toggleMode_ = false;
  int toggleSelector_ = 0;
  bool frameOn_ = false;
  bool frameByParent_ = false;
  QColor frameColour_;
  int framePercentage_ = 0;
  bool hover_ = false;
  bool checked_ = false;
  bool pressedLook_ = false;

  bool drawText_ = false;
  int textSize_ = 8;
  QString face_ = QStringLiteral("Tahoma Unicode MS");
  std::array<QColor, 5> textColours_{};
  int format_ = text_format::kDefault;
  int marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
  int rotation_ = 0;
  bool rotate_ = false;
  QFont font_;

  QString toolTip_;
  bool toolTipActive_ = false;
  QTimer toolTipTimer_;
  DrawCallback drawCallback_;
};

}  // namespace keysmith::controls
