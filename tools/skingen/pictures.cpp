// The single pictures of the lighting panel, the arrow pictures and the tray icons. Each picture
// takes the size of the control that shows it, looked up in the layout.

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

#include "icons.h"
#include "palette.h"
#include "skin_painter.h"

namespace skingen {
namespace {

namespace pal = palette;

// Finds a control's place in the main window's layout. The layout is built on the first call and
// kept, and the first matching key wins. A key that the layout lacks throws, so a picture cannot
// be made with a guessed size.
QRect RectOf(const char* key) {
  static const Window main = MainWindow();
  for (const Control& c : main.controls) {
    if (c.key == key) return c.rect;
  }
  throw std::logic_error(std::string("no control ") + key);
}

// What lies under a control on the main window's background: a picture drawn on it sits on the
// panel without a seam.
QImage Under(const char* key) {
  // One rendered background per picture scale. SinglePictures asks for dozens of cut-outs, and
  // rendering the whole window for each would repeat the same work. The scale has to be the map's
  // key because WriteSkin draws everything at 1 and then at 2.
  static std::map<int, QImage> backgrounds;
  const int scale = PictureScale();
  auto it = backgrounds.find(scale);
  if (it == backgrounds.end())
    it = backgrounds.emplace(scale, RenderWindow(MainWindow(), State::normal)).first;
  const QRect r = RectOf(key);
  // The cached background is addressed in real pixels, so the layout rectangle is multiplied
  // first: the lamp's 56 x 56 place at (46, 496) becomes 112 x 112 at (92, 992) at scale 2. The
  // copy has its own pixels, so painting on it leaves the cached background unchanged.
  QImage img = it->second.copy(QRect(r.topLeft() * scale, r.size() * scale));
  // With this ratio set, a painter on the picture works in layout units, and the drawing code
  // needs no scale of its own.
  img.setDevicePixelRatio(scale);
  return img;
}

// A square tile with an icon: selected tiles are lit with the accent.
QImage Tile(const char* key, const QString& icon, bool selected) {
  QImage img = Under(key);
  // Size in layout units: a tile of 96 x 96 real pixels at scale 2 still gives 48 x 48 here.
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The half unit puts the one-unit outline on whole pixels at scale 1 instead of smearing it over
  // two.
  const QRectF r = QRectF(QPointF(0, 0), QSizeF(s)).adjusted(2.5, 2.5, -2.5, -2.5);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, selected ? pal::kAccentLight : QColor(0x30, 0x34, 0x3d));
  g.setColorAt(1, selected ? pal::kAccent : QColor(0x25, 0x28, 0x2f));
  p.setBrush(g);
  p.setPen(QPen(selected ? pal::kAccentLight : QColor(0x40, 0x45, 0x51), 1));
  p.drawRoundedRect(r, 7, 7);
  DrawIcon(p, icon, r.adjusted(4, 4, -4, -4), selected ? pal::kInk : pal::kTextDim);
  return img;
}

// Paints from back to front: the glow (only when on), the disc, then the power symbol. All sizes
// derive from r, which is 23.52 for the 56 x 56 place.
QImage Lamp(bool on) {
  QImage img = Under("CONTROL_DengStaPic");
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  const double r = std::min(s.width(), s.height()) * 0.42;
  if (on) {
    // The glow fades to full transparency at its rim, about 27 units from the centre. That is just
    // inside the picture's half width of 28, so no cut edge shows.
    QRadialGradient glow(c, r * 1.15);
    glow.setColorAt(0, QColor(255, 170, 60, 200));
    glow.setColorAt(1, QColor(255, 130, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 1.15, r * 1.15);
  }
  // A power-switch ring: the program's lighting switch.
  p.setBrush(on ? pal::kAccent : QColor(0x2a, 0x2e, 0x36));
  p.setPen(QPen(on ? pal::kAccentLight : QColor(0x45, 0x4a, 0x55), 1.5));
  p.drawEllipse(c, r * 0.78, r * 0.78);
  QPen pen(on ? pal::kInk : pal::kTextDim, 3, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double a = r * 0.42;
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
  // runs from 120 degrees through 300 more and ends at 60, which leaves a gap of 60 degrees at the
  // top for the upright stroke.
  p.drawArc(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a), 120 * 16, 300 * 16);
  p.drawLine(c + QPointF(0, -a * 1.2), c + QPointF(0, -a * 0.2));
  return img;
}

// For a 48 x 48 place r is 20: the disc has radius 18, and the ring of a chosen colour covers
// 20.25 to 22.75. The panel shows between them, and the ring stays inside the picture.
QImage ColourChoice(const char* key, QColor colour, bool chosen) {
  QImage img = Under(key);
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  const double r = std::min(s.width(), s.height()) * 0.5 - 4;
  if (chosen) {
    p.setPen(QPen(pal::kText, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r + 1.5, r + 1.5);
  }
  QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
  g.setColorAt(0, colour.lighter(135));
  // A factor of 100 leaves the colour as it is, so a chosen disc keeps its full colour at the rim
  // while the others darken towards it.
  g.setColorAt(1, colour.darker(chosen ? 100 : 170));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(c, r - 2, r - 2);
  if (chosen) {  // a check mark
    QPen pen(QColor(0x10, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF() << c + QPointF(-r * 0.38, 0) << c + QPointF(-r * 0.08, r * 0.3)
                               << c + QPointF(r * 0.42, -r * 0.3));
  }
  return img;
}

QImage Colourful(bool on) {
  // A switch; on, its track shows the colour wheel it stands for.
  QImage img = Under("CONTROL_HXsjsStaPic");
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(0, 0, s.width(), s.height()).adjusted(3, 5, -3, -5);
  const double rad = track.height() / 2;
  if (on) {
    QLinearGradient g(track.topLeft(), track.topRight());
    const QColor hues[] = {Qt::red,  QColor(255, 160, 0), Qt::yellow, Qt::green,
                           Qt::cyan, QColor(40, 90, 255), Qt::magenta};
    // Seven hues need six steps, so the stops run from 0 to exactly 1. The divisor is a double
    // because integer division would put the first six stops at 0.
    for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, hues[i]);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
  } else {
    p.setBrush(QColor(0x2a, 0x2d, 0x35));
    p.setPen(QPen(QColor(0x45, 0x4a, 0x55), 1));
  }
  p.drawRoundedRect(track, rad, rad);
  const double knobR = rad - 2.5;
  // The knob's centre lies one end radius inside the track. On the 64 x 30 place the track spans 3
  // to 61 with radius 10, so the knob sits at 13 when off and at 51 when on.
  const QPointF knob(on ? track.right() - rad : track.left() + rad, track.center().y());
  p.setBrush(on ? QColor(0xf4, 0xf5, 0xf7) : QColor(0x8a, 0x90, 0x9c));
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.drawEllipse(knob, knobR, knobR);
  return img;
}

// A slider picture for the slider `key`: the track filled up to the thumb at `fraction`, with
// `ticks` marks.
QImage Slider(const char* key, double fraction, int ticks) {
  QImage img = Under(key);
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double thumbR = s.height() / 2.0 - 3;
  // The track ends short of the picture so that the thumb and its outline fit at both extremes. A
  // slider of 282 x 26 gets a thumb radius of 10 and a track from 12 to 270.
  const double left = thumbR + 2, right = s.width() - thumbR - 2;
  const double y = s.height() / 2.0;
  const QRectF track(left, y - 3, right - left, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(pal::kWell);
  p.drawRoundedRect(track, 3, 3);
  const double x = left + (right - left) * fraction;
  // The gradient spans the whole track, not just the filled part, so the fill's tip gets lighter
  // as the value rises.
  QLinearGradient g(track.topLeft(), track.topRight());
  g.setColorAt(0, pal::kAccentDark);
  g.setColorAt(1, pal::kAccentLight);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(left, y - 3, x - left, 6), 3, 3);
  p.setBrush(QColor(0x55, 0x5a, 0x66));
  for (int i = 0; i < ticks; ++i) {
    // The lower bound of 1 avoids a division by zero when a single tick is asked for.
    const double tx = left + (right - left) * i / std::max(1, ticks - 1);
    // Ticks show only on the unfilled part. At brightness 2 of 5 the thumb is at 115.2, so ticks 0
    // to 2 are left out and 3 to 5 are drawn; the extra unit keeps rounding from letting through
    // the tick under the thumb.
    if (tx > x + 1) p.drawEllipse(QPointF(tx, y), 1.6, 1.6);
  }
  p.setBrush(QColor(0xf0, 0xf1, 0xf4));
  p.setPen(QPen(pal::kAccent, 2));
  p.drawEllipse(QPointF(x, y), thumbR, thumbR);
  return img;
}

QImage Spinner(int frame) {
  QImage img = Under("CONTROL_JDTStatic");
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  const double r = std::min(s.width(), s.height()) * 0.5 - 3;
  // Ten dots around a circle, the brightest one moving on by one each frame.
  for (int i = 0; i < 10; ++i) {
    // Dot 0 is at the top, and since y grows downwards the higher numbers follow clockwise.
    const double angle = (i * 36 - 90) * M_PI / 180.0;
    // Number of frames since dot i was the brightest. Adding 10 keeps the remainder from going
    // negative: in frame 0, dot 9 has age 1 and alpha 233, while dot 1 has age 9 and alpha 57,
    // which forms the fading tail.
    const int age = (frame - i + 10) % 10;
    QColor dot = pal::kAccent;
    dot.setAlpha(255 - age * 22);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(c + QPointF(std::cos(angle), std::sin(angle)) * r, 2.4 - age * 0.12,
                  2.4 - age * 0.12);
  }
  return img;
}

// The eight colour places are all 26 x 26 in one row, so the first one supplies the size and
// background for every swatch.
QImage Swatch(QColor colour) {
  QImage img = Under("CONTROL_Color1");
  const QSize s = img.deviceIndependentSize().toSize();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(QPen(QColor(0x45, 0x4a, 0x55), 1));
  p.drawRoundedRect(QRectF(1.5, 1.5, s.width() - 3, s.height() - 3), 4, 4);
  return img;
}

// The value of which follows the order of kTrayIcons. Unlike the panel pictures, an icon has no
// known background, so it starts transparent and does not use Under.
QImage TrayIcon(int which) {
  QImage img = Canvas(QSize(64, 64), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = which == 0 ? QColor(0x3a, 0x3d, 0x44) : QColor(0x1e, 0x21, 0x28);
  const QColor keys = which == 0 ? QColor(0x9a, 0xa0, 0xad) : pal::kAccent;
  DrawKeyboardGlyph(p, QRectF(4, 14, 56, 36), body, keys);
  if (which == 0) {  // no keyboard: a slash through it
    p.setPen(QPen(QColor(0xe0, 0x4a, 0x3c), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 56), QPointF(54, 8));
  } else if (which == 2) {  // the indicator: a bright dot in the corner
    p.setPen(QPen(QColor(0x1e, 0x21, 0x28), 2));
    p.setBrush(QColor(0x4c, 0xe0, 0x8a));
    // With its outline the dot reaches 62 to the right and 2 at the top, which keeps it inside the
    // 64 x 64 canvas.
    p.drawEllipse(QPointF(50, 14), 11, 11);
  }
  return img;
}

}  // namespace

QImage RenderArrows() {
  QImage img = Canvas(ArrowImageSize(), QImage::Format_RGB32);
  img.fill(pal::kWell);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // WriteIni writes its origins from these same cells, so the arrows must be drawn from ArrowCells
  // and not from positions worked out here.
  for (const ArrowCell& cell : ArrowCells()) {
    const QRectF r = QRectF(cell.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kWell.lighter(150));
    p.drawRoundedRect(r, 4, 4);
    DrawIcon(p, cell.up ? "up" : "down", r.adjusted(1, 4, -1, -4), pal::kAccent);
  }
  return img;
}

// Pairs each file name with its picture at the picture scale in force, so SetPictureScale has to
// come before the call. The names carry no scale suffix; Save adds it.
std::vector<std::pair<QString, QImage>> SinglePictures() {
  std::vector<std::pair<QString, QImage>> out;
  out.emplace_back("dengup.bmp", Lamp(false));
  out.emplace_back("dengdown.bmp", Lamp(true));
  // Each direction picture is drawn on the place of the button that shows it.
  const char* directions[][3] = {
      {"left", "left", "CONTROL_BLFXLStaPic2"},    {"right", "right", "CONTROL_BLFXRStaPic2"},
      {"up", "up", "CONTROL_BLFXLStaPic3"},        {"down", "down", "CONTROL_BLFXRStaPic3"},
      {"kuosan", "spread", "CONTROL_BLFXLStaPic"}, {"julong", "converge", "CONTROL_BLFXRStaPic"}};
  for (auto& d : directions) {
    // These two use the bare name for the unselected picture, the other four add "up": kuosan.bmp
    // with kuosandown.bmp, but leftup.bmp with leftdown.bmp. For the direction "up" this gives
    // upup.bmp and updown.bmp.
    const bool oldStyle = QString(d[0]).startsWith("kuosan") || QString(d[0]).startsWith("julong");
    out.emplace_back(QString(oldStyle ? "%1.bmp" : "%1up.bmp").arg(d[0]), Tile(d[2], d[1], false));
    out.emplace_back(QString("%1down.bmp").arg(d[0]), Tile(d[2], d[1], true));
  }
  const std::tuple<const char*, const char*, QColor> choices[] = {
      {"hong", "CONTROL_HONGPIC", QColor(0xe8, 0x2c, 0x2c)},
      {"huang", "CONTROL_HUANGPIC", QColor(0xf5, 0xc8, 0x1e)},
      {"lv", "CONTROL_LVPIC", QColor(0x2e, 0xc4, 0x4e)},
      {"lan", "CONTROL_LANPIC", QColor(0x2f, 0x6b, 0xf0)}};
  for (auto& [name, key, colour] : choices) {
    out.emplace_back(QString("%1.bmp").arg(name), ColourChoice(key, colour, false));
    out.emplace_back(QString("%1ok.bmp").arg(name), ColourChoice(key, colour, true));
  }
  out.emplace_back("sjsup.bmp", Colourful(false));
  out.emplace_back("sjsdown.bmp", Colourful(true));
  out.emplace_back("user1up.bmp", Tile("CONTROL_USERgjStaPic1", "brush", false));
  out.emplace_back("user1down.bmp", Tile("CONTROL_USERgjStaPic1", "brush", true));
  out.emplace_back("user2up.bmp", Tile("CONTROL_USERgjStaPic2", "bucket", false));
  out.emplace_back("user2down.bmp", Tile("CONTROL_USERgjStaPic2", "bucket", true));
  // File numbers start at 1 and frames at 0, so jdt1.bmp has its brightest dot at the top.
  for (int i = 1; i <= 10; ++i) out.emplace_back(QString("jdt%1.bmp").arg(i), Spinner(i - 1));
  // Brightness levels 0-5 are 0.bmp-5.bmp; speed slider positions 0-4 are 6.bmp-10.bmp. The
  // pictures 11-25 are loaded too but no control shows them: a plain fifteen-step scale.
  for (int i = 0; i <= 5; ++i)
    out.emplace_back(QString("%1.bmp").arg(i), Slider("CONTROL_LightSlider", i / 5.0, 6));
  // Position 6 maps to fraction 0, 8 to 0.5 and 10 to 1, with one tick for each of the five
  // positions.
  for (int i = 6; i <= 10; ++i)
    out.emplace_back(QString("%1.bmp").arg(i), Slider("CONTROL_SpeedSlider", (i - 6) / 4.0, 5));
  for (int i = 11; i <= 25; ++i)
    out.emplace_back(QString("%1.bmp").arg(i), Slider("CONTROL_LightSlider", (i - 11) / 14.0, 15));
  const QColor swatches[] = {QColor(0xe8, 0x2c, 0x2c), QColor(0xff, 0x82, 0x00),
                             QColor(0xf5, 0xd0, 0x1e), QColor(0x2e, 0xc4, 0x4e),
                             QColor(0x1e, 0xc8, 0xd8), QColor(0x2f, 0x6b, 0xf0),
                             QColor(0x9b, 0x4d, 0xf0), QColor(0xf2, 0xf2, 0xf2)};
  for (int i = 0; i < 8; ++i)
    out.emplace_back(QString("Color%1.bmp").arg(i + 1), Swatch(swatches[i]));
  return out;
}

std::vector<std::pair<QString, QImage>> TrayIcons() {
  std::vector<std::pair<QString, QImage>> out;
  // The index picks both the name and the drawing, so reordering kTrayIcons means changing
  // TrayIcon with it.
  for (int i = 0; i < 3; ++i) out.emplace_back(kTrayIcons[i], TrayIcon(i));
  return out;
}

}  // namespace skingen
