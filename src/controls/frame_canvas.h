#pragma once
// FrameCanvas: a window's background with the colour frames of its buttons drawn into it. The
// window paints the canvas where it would paint its background; the buttons, whose frames are
// left to their parent (CPngButton::SetFrameDrawnByParent), paint nothing while framed. Only the
// frames that changed since the last paint are written, pixel rows at a time: the lighting
// preview changes most of a hundred key frames twenty times a second, and a painter per frame
// (or per button) costs many times the few hundred pixels of an outline.
// The buttons must not overlap one another: each frame is written into the canvas as if it
// were the only one on its pixels.

#include <QImage>
#include <QRect>
#include <QRgb>
#include <span>
#include <vector>

namespace keysmith::controls {

class CPngButton;

class FrameCanvas {
 public:
  // The window's background (painted at the window's origin, at its device pixel ratio);
  // forgets every frame.
  void SetBackground(const QImage& background);
  // Writes the frames of `buttons` as they are now: a frame that is on, left to the parent
  // and on a button that is not hidden is drawn; one that went away gives its pixels back to
  // the background. Pass the same buttons in the same order each time.
  void Update(std::span<CPngButton* const> buttons);
  const QImage& Image() const { return canvas_; }

 private:
  struct Drawn {
    bool on = false;
    QRect rect;
    QRgb colour = 0;
    bool operator==(const Drawn&) const = default;
  };
  void DrawOutline(const QRect& rect, QRgb colour);
  void Restore(const QRect& rect);

  QImage background_;
  QImage canvas_;
  std::vector<Drawn> drawn_;
};

}  // namespace keysmith::controls
