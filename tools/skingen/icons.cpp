/*
 * Draws line icons from strokes, curves and small filled shapes, scaled to the rectangle they are
 * given. DrawIcon sets up one pen, a centre and a size, then picks the drawing by name; Arrow and
 * Bar supply the parts that the direction icons share. The keyboard icon is handed on to
 * DrawKeyboardGlyph, which can also be called directly with a filled body. Both public functions
 * save and restore the painter, so the caller's pen, brush and render hints survive, while Arrow
 * and Bar draw with whatever pen is current.
 */
#include "icons.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "palette.h"

namespace skingen {
namespace {

// Arrow pointing along (dx, dy) through the centre, with a stem when `stem`.
void Arrow(QPainter& p, QPointF c, double size, double dx, double dy, bool stem = true) {
  const QPointF dir(dx, dy);
  // The direction turned by a quarter, used to spread the two barbs. (dx, dy) has to be of length
  // 1, or the arrow grows with it. With size 10, centre (0, 0) and direction (1, 0), the tip is
  // (5, 0), the barbs end at (0.5, 3.8) and (0.5, -3.8), and the stem runs back to (-5, 0).
  const QPointF side(-dy, dx);
  const QPointF tip = c + dir * size * 0.5;
  const QPointF back = tip - dir * size * 0.45;
  p.drawLine(tip, back + side * size * 0.38);
  p.drawLine(tip, back - side * size * 0.38);
  if (stem) p.drawLine(tip, c - dir * size * 0.5);
}

void Bar(QPainter& p, QPointF c, double size, double dy) {
  const QPointF y(0, dy * size * 0.55);
  p.drawLine(c + y + QPointF(-size * 0.4, 0), c + y + QPointF(size * 0.4, 0));
}

}  // namespace

void DrawIcon(QPainter& p, const QString& name, const QRectF& r, const QColor& c) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shorter side sets the scale, so icons keep their proportions in an oblong rectangle.
  const double s = std::min(r.width(), r.height());
  // The lower limit keeps small icons readable: at 16 pixels 0.09 * 16 = 1.44, so the pen is 1.6
  // wide. From about 18 pixels on, the width grows with the icon.
  QPen pen(c, std::max(1.6, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // Shapes start as outlines. Branches with solid parts set the brush only after drawing their
  // outlines, since QPainter would fill even an open path.
  p.setBrush(Qt::NoBrush);
  // Offsets below are fractions of `a` from this centre, and y grows downwards, so a negative y is
  // up.
  const QPointF m = r.center();
  const double a = s * 0.5;  // icon size
  if (name == "menu") {
    for (int i = -1; i <= 1; ++i)
      p.drawLine(m + QPointF(-a * 0.5, i * a * 0.32), m + QPointF(a * 0.5, i * a * 0.32));
  } else if (name == "help") {
    QPainterPath q;
    q.moveTo(m + QPointF(-a * 0.3, -a * 0.22));
    q.cubicTo(m + QPointF(-a * 0.3, -a * 0.62), m + QPointF(a * 0.34, -a * 0.62),
              m + QPointF(a * 0.32, -a * 0.2));
    q.cubicTo(m + QPointF(a * 0.3, a * 0.02), m + QPointF(0, a * 0.02), m + QPointF(0, a * 0.22));
    p.drawPath(q);
    p.setBrush(c);
    // The pen also strokes the dot's edge, so its visible radius is 0.6 + 0.5 = 1.1 pen widths.
    p.drawEllipse(m + QPointF(0, a * 0.5), pen.widthF() * 0.6, pen.widthF() * 0.6);
  } else if (name == "minimise") {
    p.drawLine(m + QPointF(-a * 0.42, a * 0.3), m + QPointF(a * 0.42, a * 0.3));
  } else if (name == "close") {
    p.drawLine(m + QPointF(-a * 0.36, -a * 0.36), m + QPointF(a * 0.36, a * 0.36));
    p.drawLine(m + QPointF(-a * 0.36, a * 0.36), m + QPointF(a * 0.36, -a * 0.36));
  } else if (name == "clear") {  // a backspace-style tag with a cross
    QPolygonF tag;
    tag << m + QPointF(-a * 0.62, 0) << m + QPointF(-a * 0.28, -a * 0.4)
        << m + QPointF(a * 0.6, -a * 0.4) << m + QPointF(a * 0.6, a * 0.4)
        << m + QPointF(-a * 0.28, a * 0.4);
    p.drawPolygon(tag);
    p.drawLine(m + QPointF(-a * 0.02, -a * 0.16), m + QPointF(a * 0.3, a * 0.16));
    p.drawLine(m + QPointF(-a * 0.02, a * 0.16), m + QPointF(a * 0.3, -a * 0.16));
  } else if (name == "keyboard") {
    // The glyph derives its own pen from the width passed here; the transparent body leaves the
    // background visible between the keys.
    DrawKeyboardGlyph(p, QRectF(m.x() - a * 0.7, m.y() - a * 0.45, a * 1.4, a * 0.9),
                      Qt::transparent, c);
  } else if (name == "add") {
    p.drawLine(m + QPointF(-a * 0.42, 0), m + QPointF(a * 0.42, 0));
    p.drawLine(m + QPointF(0, -a * 0.42), m + QPointF(0, a * 0.42));
  } else if (name == "delete") {  // a bin
    p.drawLine(m + QPointF(-a * 0.45, -a * 0.36), m + QPointF(a * 0.45, -a * 0.36));
    p.drawLine(m + QPointF(-a * 0.14, -a * 0.5), m + QPointF(a * 0.14, -a * 0.5));
    QPolygonF bin;
    bin << m + QPointF(-a * 0.34, -a * 0.22) << m + QPointF(-a * 0.26, a * 0.5)
        << m + QPointF(a * 0.26, a * 0.5) << m + QPointF(a * 0.34, -a * 0.22);
    // A polyline, not a polygon, so the bin stays open at the top under its lid.
    p.drawPolyline(bin);
  } else if (name == "up" || name == "down" || name == "left" || name == "right") {
    // One of dx and dy is 0 and the other 1 or -1, which gives Arrow the unit direction it needs.
    const double dx = name == "left" ? -1 : name == "right" ? 1 : 0;
    const double dy = name == "up" ? -1 : name == "down" ? 1 : 0;
    Arrow(p, m, a * 1.2, dx, dy);
  } else if (name == "top" || name == "bottom") {
    const double dy = name == "top" ? -1 : 1;
    // Moved towards the bar so that they meet: the tip lies at 0.1a + 0.475a = 0.575a from the
    // centre, the bar at 0.55a.
    Arrow(p, m + QPointF(0, dy * a * 0.1), a * 0.95, 0, dy);
    Bar(p, m, a, dy);
  } else if (name == "spread") {
    // The stems end 0.07a from the centre, just under the dot of radius 0.08a drawn after them.
    Arrow(p, m + QPointF(-a * 0.42, 0), a * 0.7, -1, 0);
    Arrow(p, m + QPointF(a * 0.42, 0), a * 0.7, 1, 0);
    p.setBrush(c);
    p.drawEllipse(m, a * 0.08, a * 0.08);
  } else if (name == "converge") {
    // The tips stop at 0.48a - 0.35a = 0.13a from the centre, leaving a gap to the middle line.
    Arrow(p, m + QPointF(-a * 0.48, 0), a * 0.7, 1, 0);
    Arrow(p, m + QPointF(a * 0.48, 0), a * 0.7, -1, 0);
    p.drawLine(m + QPointF(0, -a * 0.4), m + QPointF(0, a * 0.4));
  } else if (name == "globe") {
    p.drawEllipse(m, a * 0.55, a * 0.55);
    p.drawEllipse(m, a * 0.24, a * 0.55);
    p.drawLine(m + QPointF(-a * 0.55, 0), m + QPointF(a * 0.55, 0));
  } else if (name == "social1") {  // a speech bubble
    QPainterPath q;
    q.addRoundedRect(QRectF(m.x() - a * 0.6, m.y() - a * 0.45, a * 1.2, a * 0.75), a * 0.2,
                     a * 0.2);
    p.drawPath(q);
    // The tail starts and ends at 0.3a, the bubble's lower edge (-0.45a + 0.75a).
    p.drawLine(m + QPointF(-a * 0.2, a * 0.3), m + QPointF(-a * 0.38, a * 0.58));
    p.drawLine(m + QPointF(-a * 0.38, a * 0.58), m + QPointF(a * 0.05, a * 0.3));
  } else if (name == "social2") {  // a share sign
    const QPointF n1 = m + QPointF(a * 0.4, -a * 0.42), n2 = m + QPointF(-a * 0.4, 0),
                  n3 = m + QPointF(a * 0.4, a * 0.42);
    p.drawLine(n1, n2);
    p.drawLine(n2, n3);
    p.setBrush(c);
    for (QPointF n : {n1, n2, n3}) p.drawEllipse(n, a * 0.14, a * 0.14);
  } else if (name == "brush") {
    p.drawLine(m + QPointF(a * 0.5, -a * 0.5), m + QPointF(-a * 0.05, a * 0.05));
    QPainterPath tip;
    // The tip starts and ends where the handle stops, so the filled shape is closed and joined to
    // it.
    tip.moveTo(m + QPointF(-a * 0.05, a * 0.05));
    tip.cubicTo(m + QPointF(-a * 0.5, a * 0.0), m + QPointF(-a * 0.4, a * 0.45),
                m + QPointF(-a * 0.6, a * 0.55));
    tip.cubicTo(m + QPointF(-a * 0.2, a * 0.6), m + QPointF(a * 0.05, a * 0.45),
                m + QPointF(-a * 0.05, a * 0.05));
    p.setBrush(c);
    p.drawPath(tip);
  } else if (name == "bucket") {
    QPolygonF body;
    body << m + QPointF(-a * 0.45, -a * 0.2) << m + QPointF(a * 0.05, -a * 0.6)
         << m + QPointF(a * 0.5, -a * 0.1) << m + QPointF(0, a * 0.4);
    p.drawPolygon(body);
    p.setBrush(c);
    QPainterPath drop;
    drop.moveTo(m + QPointF(a * 0.55, a * 0.05));
    drop.cubicTo(m + QPointF(a * 0.35, a * 0.35), m + QPointF(a * 0.45, a * 0.6),
                 m + QPointF(a * 0.58, a * 0.6));
    drop.cubicTo(m + QPointF(a * 0.72, a * 0.6), m + QPointF(a * 0.78, a * 0.35),
                 m + QPointF(a * 0.55, a * 0.05));
    p.drawPath(drop);
  } else if (name == "layers") {  // three stacked sheets: profiles
    // Goes from the lowest sheet to the top one, so the filled top sheet (i = 0, shifted up by
    // 0.32a) is painted last, over the outline of the sheet below.
    for (int i = 2; i >= 0; --i) {
      const QPointF o = m + QPointF(0, (i - 1) * a * 0.32);
      QPolygonF sheet;
      sheet << o + QPointF(0, -a * 0.32) << o + QPointF(a * 0.62, 0) << o + QPointF(0, a * 0.32)
            << o + QPointF(-a * 0.62, 0);
      p.setBrush(i == 0 ? c : QColor(Qt::transparent));
      p.drawPolygon(sheet);
    }
  } else if (name == "chip") {  // a chip with pins: firmware
    p.drawRoundedRect(QRectF(m.x() - a * 0.4, m.y() - a * 0.4, a * 0.8, a * 0.8), a * 0.1, a * 0.1);
    // Each pass adds one pin on all four sides, at -0.22a, 0 and 0.22a along the edge, reaching
    // from the body's edge at 0.4a out to 0.62a.
    for (int i = -1; i <= 1; ++i) {
      const double t = i * a * 0.22;
      p.drawLine(m + QPointF(t, -a * 0.4), m + QPointF(t, -a * 0.62));
      p.drawLine(m + QPointF(t, a * 0.4), m + QPointF(t, a * 0.62));
      p.drawLine(m + QPointF(-a * 0.4, t), m + QPointF(-a * 0.62, t));
      p.drawLine(m + QPointF(a * 0.4, t), m + QPointF(a * 0.62, t));
    }
  } else if (name == "bulb") {
    p.drawEllipse(m + QPointF(0, -a * 0.18), a * 0.42, a * 0.42);
    p.drawLine(m + QPointF(-a * 0.2, a * 0.42), m + QPointF(a * 0.2, a * 0.42));
    p.drawLine(m + QPointF(-a * 0.14, a * 0.6), m + QPointF(a * 0.14, a * 0.6));
  } else if (name == "sun") {
    p.drawEllipse(m, a * 0.26, a * 0.26);
    for (int i = 0; i < 8; ++i) {
      // Eight rays, 45 degrees apart, starting at 0.44a to stay clear of the disc of radius 0.26a.
      const double t = i * M_PI / 4;
      const QPointF d(std::cos(t), std::sin(t));
      p.drawLine(m + d * a * 0.44, m + d * a * 0.62);
    }
  } else if (name == "palette") {
    QPainterPath q;
    q.addEllipse(m, a * 0.62, a * 0.52);
    p.drawPath(q);
    p.setBrush(c);
    for (QPointF d :
         {QPointF(-0.3, -0.18), QPointF(0.02, -0.3), QPointF(0.32, -0.12), QPointF(-0.22, 0.18)})
      p.drawEllipse(m + d * a, a * 0.08, a * 0.08);
  } else if (name == "flip") {
    Arrow(p, m + QPointF(-a * 0.22, 0), a * 0.9, 0, -1);
    Arrow(p, m + QPointF(a * 0.22, 0), a * 0.9, 0, 1);
  }
  // Every branch, and an unknown name, ends up here; an early return added above would leave the
  // painter's save unmatched.
  p.restore();
}

void DrawKeyboardGlyph(QPainter& p, const QRectF& r, const QColor& body, const QColor& keys) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Horizontal measures are tenths of the width and vertical ones come from the height, so the
  // shape stretches with `r`.
  const double u = r.width() / 10.0;
  p.setPen(QPen(keys, std::max(1.2, u * 0.45)));
  p.setBrush(body);
  p.drawRoundedRect(r, u * 0.9, u * 0.9);
  // Without this the outline pen would thicken the keys and close the gaps between them.
  p.setPen(Qt::NoPen);
  p.setBrush(keys);
  const double kh = r.height() / 5.2;
  for (int row = 0; row < 3; ++row) {
    const double y = r.top() + kh * (0.8 + row * 1.15);
    // Two rows of seven keys and a single space bar. The first row runs from 1.2u to 8.85u, the
    // second is shifted right by 0.3u, and the bar runs from 2.6u to 7.4u, centred in the width of
    // 10u.
    const int n = row == 2 ? 1 : 7;
    for (int i = 0; i < n; ++i) {
      const double x = row == 2 ? r.left() + u * 2.6 : r.left() + u * (1.2 + i * 1.15 + row * 0.3);
      const double w = row == 2 ? u * 4.8 : u * 0.75;
      p.drawRoundedRect(QRectF(x, y, w, kh * 0.8), u * 0.15, u * 0.15);
    }
  }
  p.restore();
}

}  // namespace skingen
