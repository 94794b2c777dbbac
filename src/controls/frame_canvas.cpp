#include "controls/frame_canvas.h"

#include <QPainter>
#include <algorithm>

#include "controls/png_button.h"

namespace keysmith::controls {

void FrameCanvas::SetBackground(const QImage& background) {
  // Whole 32-bit pixels, so that a frame row is a run of words.
  background_ = background.convertToFormat(background.hasAlphaChannel()
                                               ? QImage::Format_ARGB32_Premultiplied
                                               : QImage::Format_RGB32);
  canvas_ = background_.copy();
  drawn_.clear();
}

void FrameCanvas::Update(std::span<CPngButton* const> buttons) {
  if (canvas_.isNull()) return;
  drawn_.resize(buttons.size());
  std::vector<QRect> restored;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const CPngButton& button = *buttons[i];
    Drawn now;
    if (button.FrameOn() && button.FrameDrawnByParent() && !button.isHidden()) {
      now = Drawn{true, button.geometry(), button.FrameColour().rgb()};
    }
    Drawn& before = drawn_[i];
    if (now == before) continue;
    // A new colour on the same place covers exactly the old outline's pixels.
    if (before.on && (!now.on || now.rect != before.rect)) {
      Restore(before.rect);
      restored.push_back(before.rect);
    }
    if (now.on) DrawOutline(now.rect, now.colour);
    before = now;
  }
  // Buttons do not overlap, but a frame that went away must not take a neighbour's pixels
  // with it if they ever do.
  if (restored.empty()) return;
  for (const Drawn& drawn : drawn_) {
    if (!drawn.on) continue;
    if (std::any_of(restored.begin(), restored.end(),
                    [&](const QRect& r) { return r.intersects(drawn.rect); })) {
      DrawOutline(drawn.rect, drawn.colour);
    }
  }
}

void FrameCanvas::DrawOutline(const QRect& rect, QRgb colour) {
  // A twice-sized background (a screen scaled above 1) takes the outline through the painter,
  // which draws the layout's rectangle at the canvas's device pixel ratio.
  if (rect.width() < 4 || rect.height() < 4 || canvas_.devicePixelRatio() != 1.0) {
    QPainter painter(&canvas_);
    CPngButton::DrawFrame(painter, rect, QColor::fromRgb(colour));
    return;
  }
  // The canvas is never shared (it is painted from, never handed out to be kept), so its bits
  // are taken once; QImage::scanLine would check for sharing at every row.
  uchar* const bits = canvas_.bits();
  const qsizetype stride = canvas_.bytesPerLine();
  const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  if (!canvas_.rect().contains(rect)) {
    for (const QRect& edge : CPngButton::FrameEdges(rect)) {
      const QRect part = edge & canvas_.rect();
      for (int y = part.top(); y <= part.bottom(); ++y) {
        std::fill_n(row(y) + part.left(), part.width(), colour);
      }
    }
    return;
  }
  // The pixels of CPngButton::FrameEdges, a row at a time: the sides are two pixels wide, too
  // narrow for a fill per edge and row to pay.
  const int left = rect.left();
  const int right = rect.right();
  const int w = rect.width();
  std::fill_n(row(rect.top()) + left + 1, w - 1, colour);
  std::fill_n(row(rect.top() + 1) + left, w, colour);
  for (int y = rect.top() + 2; y <= rect.bottom() - 2; ++y) {
    QRgb* const pixels = row(y);
    pixels[left] = pixels[left + 1] = pixels[right - 1] = pixels[right] = colour;
  }
  std::fill_n(row(rect.bottom() - 1) + left, w, colour);
  std::fill_n(row(rect.bottom()) + left + 1, w - 1, colour);
}

void FrameCanvas::Restore(const QRect& rect) {
  const int scale = qRound(canvas_.devicePixelRatio());
  const QRect part = QRect(rect.topLeft() * scale, rect.size() * scale) & canvas_.rect();
  uchar* const bits = canvas_.bits();
  const qsizetype stride = canvas_.bytesPerLine();
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(background_.constScanLine(y));
    std::copy_n(from + part.left(), part.width(),
                reinterpret_cast<QRgb*>(bits + y * stride) + part.left());
  }
}

}  // namespace keysmith::controls
