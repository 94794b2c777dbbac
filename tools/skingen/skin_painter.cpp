/*
 * Paints a window's layout as full-window images, one button look at a time, plus a mask of its
 * rounded shape. RenderWindow takes a Canvas, lays PaintBackground on it, then passes the B
 * controls of the chosen page to PaintControl, which picks a painter by each control's look.
 * StateImages draws nothing: it lists file names with the state and page that RenderWindow takes
 * as arguments. The picture scale is the one piece of shared state, and Canvas reads it when an
 * image is made, so it has to be set before rendering starts.
 */
#include "skin_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <set>

#include "icons.h"
#include "palette.h"
#include "skin_layout_internal.h"

namespace skingen {
namespace {

namespace pal = palette;

// Used by both PaintBackground and RenderMask, so that the painted border follows the same corners
// as the window's shape.
constexpr double kWindowRadius = 14;

bool IsMain(const Window& w) { return w.skinFile == "Main.ini"; }

// Declared early because PaintBackground puts the logo on dialogs, ahead of the definition among
// the controls.
void PaintLogo(QPainter& p, const Control& c, State s);

// ---- background -------------------------------------------------------------------------------

void PaintPanel(QPainter& p, const Panel& panel) {
  // Half a pixel inward puts a one-pixel pen on whole pixels: a left edge at 10 becomes 10.5, and
  // the stroke covers 10 to 11 instead of blurring over two columns.
  const QRectF r = QRectF(panel.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  if (panel.inset) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, pal::kWell.darker(115));
    g.setColorAt(1, pal::kWell);
    p.setBrush(g);
    p.setPen(QPen(pal::kWellEdge, 1));
    p.drawRoundedRect(r, 10, 10);
    // A faint top highlight gives the well its depth.
    p.setPen(QPen(QColor(0, 0, 0, 120), 2));
    // Both ends stop 10 pixels short, the corner radius, so the line stays on the straight part of
    // the edge.
    p.drawLine(r.topLeft() + QPointF(10, 2), r.topRight() + QPointF(-10, 2));
    return;
  }
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, pal::kPanel.lighter(108));
  g.setColorAt(1, pal::kPanel);
  p.setBrush(g);
  p.setPen(QPen(pal::kPanelEdge, 1));
  p.drawRoundedRect(r, 8, 8);
  if (!panel.icon.isEmpty()) {
    DrawIcon(p, panel.icon, QRectF(r.right() - 30, r.top() + 7, 22, 22), pal::kTextOff);
  }
}

void PaintMainDecor(QPainter& p) {
  // Brand on the keyboard plate, between the D row and the number pad.
  const QRect brand = BrandRect();
  p.setFont(pal::Font(15, true));
  p.setPen(pal::kTextDim);
  // The metrics copy the painter's current font, so this has to come after setFont.
  QFontMetrics fm(p.font());
  const QString name = QStringLiteral("NOVA ARC");
  const int nameW = fm.horizontalAdvance(name);
  // Name, gap of 8 and "K7" are centred as one block: widths of 90 and 20 give 118, so the text
  // starts 59 left of the brand's centre.
  const int total = nameW + 8 + QFontMetrics(pal::Font(15, true)).horizontalAdvance("K7");
  const int x = brand.center().x() - total / 2;
  p.drawText(QRect(x, brand.top(), nameW, brand.height()), Qt::AlignVCenter, name);
  p.setPen(pal::kAccent);
  p.drawText(QRect(x + nameW + 8, brand.top(), 40, brand.height()), Qt::AlignVCenter, "K7");

  // Web links, drawn here; the window lays flat buttons over them.
  const char* links[][2] = {{"globe", nullptr}, {"social1", nullptr}, {"social2", nullptr}};
  for (int i = 0; i < 3; ++i) {
    const QRectF r(WebLinkRect(i));
    p.setPen(QPen(pal::kPanelEdge, 1));
    p.setBrush(pal::kPanel);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    DrawIcon(p, links[i][0], r.adjusted(7, 7, -7, -7), pal::kTextDim);
  }
}

// Whether something of the key editor's page `owner` shows on `page` (G9's macro page is the
// macro page with the other views disabled).
bool OnPage(const QString& owner, const QString& page) {
  // An empty owner shows on every page. The macro rule runs one way: "macro" items show on
  // "macro2", but items owned by "macro2" do not show on "macro".
  return owner.isEmpty() || owner == page || (owner == "macro" && page == "macro2");
}

// Paints from back to front: body, title rule, dialog logo and icon, panels, then the main
// window's decorations. Panels follow their order in the list, so a later one covers an earlier
// one where they overlap.
void PaintBackground(QPainter& p, const Window& w, const QString& page) {
  const QRectF all(0, 0, w.size.width(), w.size.height());
  // Covers the corners that the rounded body leaves free; the target has no alpha channel, so they
  // need a colour of their own.
  p.fillRect(all, pal::kWindow);
  // Body with a lighter title strip and an accent rule under it.
  QLinearGradient g(0, 0, 0, w.size.height());
  g.setColorAt(0, pal::kWindow.lighter(112));
  g.setColorAt(1, pal::kWindow.darker(108));
  p.setBrush(g);
  p.setPen(QPen(pal::kWindowEdge, 1));
  p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), kWindowRadius, kWindowRadius);
  const int titleH = IsMain(w) ? 52 : 48;
  QLinearGradient rule(0, 0, w.size.width(), 0);
  rule.setColorAt(0, QColor(pal::kAccent.red(), pal::kAccent.green(), pal::kAccent.blue(), 0));
  // The rule fades in to full accent at 15% of the width and is down to alpha 60 at 60%; on a
  // window 1220 wide that is x = 183 and x = 732.
  rule.setColorAt(0.15, pal::kAccent);
  rule.setColorAt(0.6, QColor(pal::kAccent.red(), pal::kAccent.green(), pal::kAccent.blue(), 60));
  rule.setColorAt(1, QColor(pal::kAccent.red(), pal::kAccent.green(), pal::kAccent.blue(), 0));
  p.fillRect(QRectF(1, titleH, w.size.width() - 2, 2), rule);
  // For a dialog the title is an icon name handed to DrawIcon, not text to print. With an empty
  // title the logo is left out as well.
  if (!w.title.isEmpty() && !IsMain(w)) {
    // The dialogs carry the brand, not words: their texts come from the language files.
    const Control brand{"", Kind::B, QRect(20, 8, 300, 32), Look::logo, {}, {}};
    PaintLogo(p, brand, State::normal);
    DrawIcon(p, w.title, QRectF(w.size.width() - 52, 10, 30, 30), pal::kTextDim);
  }
  for (const Panel& panel : w.panels) {
    if (OnPage(panel.page, page)) PaintPanel(p, panel);
  }
  if (IsMain(w)) PaintMainDecor(p);
}

// ---- controls ---------------------------------------------------------------------------------

struct CapColours {
  // Top and bottom are the ends of the face's gradient, edge is the face's outline, and skirt is
  // the body around it. CapFor fills these by position, so the order of the fields matters.
  QColor top, bottom, skirt, edge, legend;
};

// The macroKey flag counts only in the default case, where it gives the legend the light accent;
// the other states look the same for both kinds of key.
CapColours CapFor(State s, bool macroKey) {
  switch (s) {
    case State::over:
      return {pal::kCapTop.lighter(125), pal::kCapBottom.lighter(122), pal::kCapSkirt, pal::kAccent,
              pal::kAccentLight};
    case State::down:
      return {pal::kAccentLight, pal::kAccent, pal::kAccentDark.darker(140), pal::kAccentLight,
              pal::kInk};
    case State::disabled:
      return {pal::kCapOffTop, pal::kCapOffTop, pal::kCapOffSkirt, pal::kCapOffTop.lighter(125),
              pal::kTextOff};
    case State::colour1:
      return {pal::kCapTop, pal::kCapBottom, pal::kCapSkirt, pal::kCapEdge, pal::kAccentLight};
    default:
      return {pal::kCapTop, pal::kCapBottom, pal::kCapSkirt, pal::kCapEdge,
              macroKey ? pal::kAccentLight : pal::kText};
  }
}

// The legend's font: big for one character, bold words where they fit, else regular and, as a
// last resort, smaller.
QFont LegendFont(const QString& line, double width, bool twoLines) {
  const double room = width - 6;
  // Two-line legends start at 12.5, a single character or an empty line at 17, and longer words at
  // 12.
  double size = twoLines ? 12.5 : line.size() <= 1 ? 17 : 12;
  QFont f = pal::Font(size, true);
  if (QFontMetricsF(f).horizontalAdvance(line) <= room) return f;
  // Dropping bold at the same size comes first, as regular letters are usually narrower and the
  // legend may then fit without shrinking.
  f = pal::Font(size, false);
  // Shrinks by half a point at a time and stops at 9 even if the line is still too wide, so the
  // loop ends after at most six steps from 12.
  while (size > 9 && QFontMetricsF(f).horizontalAdvance(line) > room) {
    size -= 0.5;
    f = pal::Font(size, false);
  }
  return f;
}

void PaintKeyCap(QPainter& p, const Control& c, State s) {
  const bool macroKey = c.look == Look::gKey;
  const CapColours col = CapFor(s, macroKey);
  const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(col.skirt.darker(130), 1));
  p.setBrush(col.skirt);
  p.drawRoundedRect(r, 5, 5);
  // The cap's top face sits up and inward from its skirt; pressed, it sinks by two pixels.
  const double sink = s == State::down ? 2 : 0;
  // The sink is added to top and bottom alike, so the face moves without changing size. On a cap
  // 42 high the face is 34 high, with margins of 2 above and 5 below, or 4 and 3 when pressed.
  const QRectF face = r.adjusted(3, 2 + sink, -3, -5 + sink);
  QLinearGradient g(face.topLeft(), face.bottomLeft());
  g.setColorAt(0, col.top);
  g.setColorAt(1, col.bottom);
  p.setBrush(g);
  p.setPen(QPen(col.edge, s == State::over ? 1.6 : 1));
  p.drawRoundedRect(face, 4, 4);
  if (s == State::colour1) {  // assigned: an accent bar along the cap's front edge
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccent);
    p.drawRoundedRect(QRectF(face.left() + 5, face.bottom() - 4, face.width() - 10, 2.5), 1, 1);
  }
  if (s == State::over) {  // a soft glow around the hovered cap
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 130, 0, 90), 2));
    // This outline lies on the control's own rectangle, so the two-pixel pen reaches one pixel
    // into the gap between caps.
    p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), 5.5, 5.5);
  }
  // PaintControl relies on this exit for the flip button: it clears the legend and draws an icon
  // on the bare cap.
  if (c.legend.isEmpty()) return;
  p.setPen(col.legend);
  const QStringList lines = c.legend.split('\n');
  if (lines.size() == 2) {
    // The size is fitted to the upper line and used for both, so the two lines match.
    const QFont f = LegendFont(lines[0], face.width(), true);
    p.setFont(f);
    // The two boxes overlap slightly to bring the lines closer: on a face 34 high the upper spans
    // 1 to 17 and the lower 15 to 32.
    const QRectF upper = face.adjusted(0, 1, 0, -face.height() / 2);
    const QRectF lower = face.adjusted(0, face.height() / 2 - 2, 0, -2);
    p.drawText(upper, Qt::AlignCenter, lines[0]);
    p.drawText(lower, Qt::AlignCenter, lines[1]);
    return;
  }
  p.setFont(LegendFont(c.legend, face.width(), false));
  p.drawText(face, Qt::AlignCenter, c.legend);
}

// The shared body of text buttons, icon buttons, tabs and rate buttons. It draws no content, so
// callers add their icon or text afterwards.
void PaintButtonBody(QPainter& p, const QRectF& r, State s, double radius) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  QColor edge;
  switch (s) {
    case State::over:
      g.setColorAt(0, QColor(0x3a, 0x3f, 0x4a));
      g.setColorAt(1, QColor(0x2d, 0x31, 0x3a));
      edge = pal::kAccent;
      break;
    case State::down:
      g.setColorAt(0, pal::kAccentLight);
      g.setColorAt(1, pal::kAccent);
      edge = pal::kAccentLight;
      break;
    case State::disabled:
      g.setColorAt(0, QColor(0x1f, 0x21, 0x27));
      g.setColorAt(1, QColor(0x1b, 0x1d, 0x22));
      edge = QColor(0x27, 0x2a, 0x31);
      break;
    default:
      g.setColorAt(0, QColor(0x30, 0x34, 0x3d));
      g.setColorAt(1, QColor(0x25, 0x28, 0x2f));
      edge = QColor(0x40, 0x45, 0x51);
      break;
  }
  p.setBrush(g);
  p.setPen(QPen(edge, s == State::over ? 1.5 : 1));
  p.drawRoundedRect(r, radius, radius);
}

// Goes with the fills of PaintButtonBody: the pressed body is bright accent, so its content turns
// to the ink colour.
QColor IconColour(State s) {
  switch (s) {
    case State::over:
      return pal::kAccentLight;
    case State::down:
      return pal::kInk;
    case State::disabled:
      return pal::kTextOff;
    default:
      return pal::kText;
  }
}

void PaintLamp(QPainter& p, const Control& c, State s) {
  // A lamp the program never lights: a dark lens with its label; hover rings it.
  const QRectF r(c.rect);
  const QPointF centre(r.center().x(), r.top() + r.height() * 0.36);
  const double rad = 6;
  const bool lit = s == State::down;
  // The gradient reaches past the lens, 9.6 against a radius of 6, so the rim stops at about 62%
  // of the way to the outer colour.
  QRadialGradient g(centre, rad * 1.6);
  g.setColorAt(0, lit ? QColor(0x7d, 0xf5, 0xa0) : QColor(0x2f, 0x4a, 0x3a));
  g.setColorAt(1, lit ? QColor(0x1f, 0x8f, 0x4f) : QColor(0x16, 0x22, 0x1b));
  p.setBrush(g);
  p.setPen(QPen(s == State::over ? pal::kAccent : QColor(0x2c, 0x30, 0x38), 1.2));
  p.drawEllipse(centre, rad, rad);
  p.setFont(pal::Font(10.5));
  p.setPen(s == State::over ? pal::kAccentLight : pal::kTextDim);
  p.drawText(QRectF(r.left(), centre.y() + rad + 2, r.width(), 14), Qt::AlignCenter, c.legend);
}

void PaintFlipState(QPainter& p, const Control& c, State s) {
  // Shows which row the function keys take: "F1-F4" or "D1-D6" (main_color0/1), else both.
  const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(pal::kWell.lighter(120));
  p.setPen(QPen(QColor(0x2a, 0x2e, 0x37), 1));
  p.drawRoundedRect(r, 5, 5);
  const QRectF upper = r.adjusted(4, 2, -4, -r.height() / 2);
  const QRectF lower = r.adjusted(4, r.height() / 2 - 1, -4, -2);
  p.setFont(pal::Font(10.5, true));
  // colour1 lights the upper row and colour0 the lower; in any other state both rows are drawn in
  // the dim colour.
  const bool dRow = s == State::colour1, fRow = s == State::colour0;
  p.setPen(dRow ? pal::kAccent : pal::kTextOff.lighter(130));
  p.drawText(upper, Qt::AlignCenter, QString::fromUtf8("D1–D6"));
  p.setPen(fRow ? pal::kAccent : pal::kTextOff.lighter(130));
  p.drawText(lower, Qt::AlignCenter, QString::fromUtf8("F1–F4"));
}

// Used for the logo and brand controls and for dialog title strips. The glyph and text are placed
// from the left edge at fixed sizes, so the control's width affects only the hover underline.
void PaintLogo(QPainter& p, const Control& c, State s) {
  const QRectF r(c.rect);
  const QColor body = s == State::disabled ? pal::kTextOff
                      : s == State::down   ? pal::kAccent
                                           : pal::kText;
  const QColor accent = s == State::disabled ? pal::kTextOff : pal::kAccent;
  DrawKeyboardGlyph(p, QRectF(r.left() + 2, r.center().y() - 9, 30, 18), Qt::transparent, accent);
  p.setFont(pal::Font(18, true));
  p.setPen(body);
  QFontMetrics fm(p.font());
  const QString name = QStringLiteral("NOVA ARC");
  const int x = static_cast<int>(r.left()) + 42;
  p.drawText(QRect(x, c.rect.top(), 200, c.rect.height()), Qt::AlignVCenter, name);
  p.setPen(accent);
  p.drawText(QRect(x + fm.horizontalAdvance(name) + 7, c.rect.top(), 60, c.rect.height()),
             Qt::AlignVCenter, "K7");
  if (s == State::over) {
    p.setPen(QPen(pal::kAccent, 1.5));
    p.drawLine(QPointF(x, r.bottom() - 1), QPointF(r.right() - 4, r.bottom() - 1));
  }
}

// The result is the place of the view button from the left, which PaintPageBar multiplies by the
// pitch, so it must follow the buttons' order. Both macro pages share place 1; an empty or unknown
// page gives -1.
int PageIndex(const QString& page) {
  if (page == "key") return 0;
  if (page == "macro" || page == "macro2") return 1;
  if (page == "media") return 2;
  if (page == "function") return 3;
  return -1;
}

void PaintTab(QPainter& p, const Control& c, State s, const QString& page) {
  const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  // The legend is a page name to compare here and is not drawn. The index test keeps an empty
  // legend from matching an empty page.
  const bool current = PageIndex(page) >= 0 && c.legend == (page == "macro2" ? "macro" : page);
  // The page's own view button keeps a lit look; the others behave like buttons.
  PaintButtonBody(p, r, current && s == State::normal ? State::over : s, 6);
  // Left out when pressed, because the body is then already filled with the accent colour at the
  // bottom.
  if (current && s != State::down) {
    p.fillRect(QRectF(r.left() + 8, r.bottom() - 3, r.width() - 16, 3), pal::kAccent);
  }
}

void PaintPageBar(QPainter& p, const Control& c, const QString& page) {
  const QRectF r(c.rect);
  p.fillRect(r, pal::kWell);
  const int index = PageIndex(page);
  // Without a known page only the empty strip is drawn. For "media", index 2, the bar below would
  // start 324 from the left and end at 478.
  if (index < 0) return;
  // Under the page's own view button (the view buttons are 154 wide at a pitch of 162).
  p.fillRect(QRectF(r.left() + index * 162, r.top() + 1, 154, r.height() - 2), pal::kAccent);
}

// The legend's length picks the layout: one or two characters stand alone and large, while "500"
// or "1000" go above a small "Hz", the four-digit one a point smaller to fit.
void PaintRate(QPainter& p, const Control& c, State s) {
  const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  PaintButtonBody(p, r, s, 6);
  p.setPen(IconColour(s));
  if (c.legend.size() < 3) {  // a preset number
    p.setFont(pal::Font(16, true));
    p.drawText(r, Qt::AlignCenter, c.legend);
    return;
  }
  p.setFont(pal::Font(c.legend.size() > 3 ? 12 : 13, true));
  p.drawText(r.adjusted(0, 3, 0, -r.height() / 2 + 5), Qt::AlignCenter, c.legend);
  p.setFont(pal::Font(9.5));
  p.drawText(r.adjusted(0, r.height() / 2 + 1, 0, -3), Qt::AlignCenter, "Hz");
}

void PaintControl(QPainter& p, const Control& c, State state, const QString& page) {
  // Only the Flip indicator tells the two Flip pictures from the normal one.
  State s = state;
  // Key caps keep colour1, which CapFor and PaintKeyCap draw as assigned, but take the normal look
  // for colour0. Other controls, apart from the Flip indicator, fall back to normal for both.
  const bool keyCap = c.look == Look::key || c.look == Look::gKey;
  if ((s == State::colour0 || s == State::colour1) && c.look != Look::flipState &&
      !(keyCap && s == State::colour1)) {
    s = State::normal;
  }
  switch (c.look) {
    case Look::key:
    case Look::gKey:
      PaintKeyCap(p, c, s);
      break;
    case Look::lamp:
      PaintLamp(p, c, s);
      break;
    case Look::flipState:
      PaintFlipState(p, c, s);
      break;
    case Look::flipButton: {
      // Works on a copy, since the control is const and its legend must be empty for PaintKeyCap
      // to leave the face free.
      Control cap = c;
      cap.legend.clear();
      PaintKeyCap(p, cap, s);
      DrawIcon(p, "flip", QRectF(c.rect).adjusted(4, 2, -4, -5), IconColour(s));
      break;
    }
    case Look::textButton:
      // Only the body is painted; the legend is not part of the picture.
      PaintButtonBody(p, QRectF(c.rect).adjusted(.5, .5, -.5, -.5), s, 6);
      break;
    case Look::iconButton:
      PaintButtonBody(p, QRectF(c.rect).adjusted(.5, .5, -.5, -.5), s, 6);
      // Here the legend holds the icon's name, not words.
      DrawIcon(p, c.legend, QRectF(c.rect), IconColour(s));
      break;
    case Look::tab:
      PaintTab(p, c, s, page);
      break;
    case Look::pageBar:
      PaintPageBar(p, c, page);
      break;
    case Look::logo:
      PaintLogo(p, c, s);
      break;
    case Look::brand:
      // Hover and pressed are drawn as normal, so the brand changes only when disabled.
      PaintLogo(p, c, s == State::disabled ? s : State::normal);
      break;
    case Look::rateButton:
      PaintRate(p, c, s);
      break;
    case Look::version:
    case Look::none:
      // Nothing is painted, so the background shows through in every state.
      break;
  }
}

}  // namespace

namespace {
// One value for the whole program, read at the moment an image is made; images that already exist
// keep the ratio they were given.
int pictureScale = 1;
}  // namespace

// Needs a value of at least 1: zero or less would make Canvas return an image without pixels.
void SetPictureScale(int scale) { pictureScale = scale; }
int PictureScale() { return pictureScale; }

// At scale 2 a logical size of 1220 x 720 gives 2440 x 1440 pixels. The pixels are not
// initialised, so the caller has to fill the image before painting, as RenderWindow and RenderMask
// do.
QImage Canvas(QSize logical, QImage::Format format) {
  QImage img(logical * pictureScale, format);
  // The painter then draws in the layout's own coordinates, only finer.
  img.setDevicePixelRatio(pictureScale);
  return img;
}

QImage RenderWindow(const Window& w, State state, const QString& page) {
  QImage img = Canvas(w.size, QImage::Format_RGB32);
  img.fill(pal::kWindow);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  PaintBackground(p, w, page);
  for (const Control& c : w.controls) {
    // Controls of other kinds are skipped and leave no trace in the picture.
    if (c.kind == Kind::B && OnPage(c.page, page)) PaintControl(p, c, state, page);
  }
  return img;
}

std::vector<StateImage> StateImages(const Window& w) {
  std::vector<StateImage> out;
  // Kept across all image sets, so a file shared by two sets is listed once, with the page of the
  // first.
  std::set<QString> seen;
  for (const ImageSet& set : w.imageSets) {
    // The order decides which look a shared file gets: if a set names the same file for normal and
    // disabled, it is listed once, as normal.
    const StateImage files[] = {{set.normal, State::normal, set.page, "normal"},
                                {set.over, State::over, set.page, "hover"},
                                {set.down, State::down, set.page, "pressed"},
                                {set.disable, State::disabled, set.page, "disabled"}};
    for (const StateImage& f : files) {
      if (seen.insert(f.name).second) out.push_back(f);
    }
  }
  return out;
}

// Goes through Canvas like the window pictures, so mask and picture have equal pixel sizes as long
// as the scale is not changed between them.
QImage RenderMask(const Window& w) {
  QImage img = Canvas(w.size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // No antialiasing: a pixel is either in the window (black) or out of it (white).
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // With no pen, the shape uses the full rectangle without the half-pixel inset, so the window's
  // straight edges reach the border of the image.
  p.drawRoundedRect(QRectF(0, 0, w.size.width(), w.size.height()), kWindowRadius, kWindowRadius);
  return img;
}

}  // namespace skingen
