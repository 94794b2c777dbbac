/*
 * Renders the skin's windows and loose pictures into captioned PNG sheets, plus one composed
 * preview of the main window. WriteGallery drives everything: rendered images become Tiles, Sheet
 * lays the tiles out in a grid, and Save writes the result. Preview takes another route, painting
 * texts, pictures and plain widget shapes over a rendered window at the rectangles its controls
 * give. A failed write does not stop the run; it clears a flag shared by the whole file, which
 * WriteGallery returns at the end.
 */
#include "gallery.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "icons.h"
#include "palette.h"
#include "skin_layout.h"
#include "skin_painter.h"

namespace skingen {
namespace {

// Cleared by Save and never set back to true here, so one failed picture also makes later
// WriteGallery calls in the same process return false.
bool ok = true;

void Save(const QImage& img, const QString& path) {
  if (!img.save(path)) {
    std::fprintf(stderr, "keysmith-skingen: cannot write %s\n", qPrintable(path));
    ok = false;
  }
}

struct Tile {
  QString caption;
  QImage image;
};

// The tiles in rows of `columns`, each scaled by `scale`, with captions.
QImage Sheet(const std::vector<Tile>& tiles, int columns, double scale) {
  // The gap surrounds every cell, so a sheet has one more gap than it has columns. Six tiles of
  // 520x200 in 2 columns at scale 1 give 3 rows and a sheet of 16 + 2 * 536 = 1088 by 16 + 3 * 238
  // = 730 pixels.
  const int gap = 16, captionH = 22;
  int cellW = 0, cellH = 0;
  // All cells take the size of the largest scaled tile, so tiles of different sizes still line up.
  for (const Tile& t : tiles) {
    cellW = std::max(cellW, static_cast<int>(t.image.width() * scale));
    cellH = std::max(cellH, static_cast<int>(t.image.height() * scale));
  }
  // Rounds up, so a partly filled last row gets its space; `columns` must be above zero. With no
  // tiles this gives 0 rows and a sheet of bare margin.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  QImage sheet(gap + columns * (cellW + gap), gap + rows * (cellH + captionH + gap),
               QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so the fill has to come before any drawing.
  sheet.fill(QColor(0x0b, 0x0c, 0x0f));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setFont(palette::Font(13));
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int x = gap + static_cast<int>(i % columns) * (cellW + gap);
    const int y = gap + static_cast<int>(i / columns) * (cellH + captionH + gap);
    p.setPen(palette::kTextDim);
    p.drawText(QRect(x, y, cellW, captionH), Qt::AlignLeft | Qt::AlignVCenter, tiles[i].caption);
    const QImage scaled = tiles[i].image.scaled(tiles[i].image.size() * scale, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation);
    p.drawImage(x, y + captionH, scaled);
  }
  return sheet;
}

std::vector<Tile> StateTiles(const Window& w) {
  std::vector<Tile> tiles;
  for (const StateImage& f : StateImages(w)) {
    tiles.push_back({QString("%1 (%2)").arg(f.name, f.look), RenderWindow(w, f.state, f.page)});
  }
  return tiles;
}

// ---- preview ----------------------------------------------------------------------------------

const Control& Find(const Window& w, const char* key) {
  for (const Control& c : w.controls) {
    if (c.key == key) return c;
  }
  throw std::logic_error(std::string("no control ") + key);
}

// Builds the whole picture list on each call and returns a null image for an unlisted name;
// QPainter draws nothing for that.
QImage SkinPicture(const QString& name) {
  for (const auto& [file, img] : SinglePictures()) {
    if (file == name) return img;
  }
  return {};
}

// The main window as the program shows it with the lighting defaults (effect 1, brightness 4,
// speed 2, direction right, colourful): skinned buttons with their captions, the first profile
// and report rate checked, the panel's pictures, labels and simple stand-ins for the widgets.
QImage Preview(const QString& languageFile) {
  const QSettings lang(languageFile, QSettings::IniFormat);
  // Looks up "section/key" in the language file; a missing entry shows as "#Error" in the picture.
  auto text = [&](const char* section, const char* key) {
    return lang.value(QString("%1/%2").arg(section, key), "#Error").toString();
  };
  const Window w = MainWindow();
  QImage img = RenderWindow(w, State::normal);
  const QImage down = RenderWindow(w, State::down);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A checked button looks pressed, so its rectangle is cut from the pressed rendering and laid
  // over the normal one. This must precede the captions, or it would cover them.
  for (const char* checked : {"FUNC_PROFILE1", "FUNC_REPORT1"}) {
    const QRect r = Find(w, checked).rect;
    p.drawImage(r.topLeft(), down.copy(r));
  }
  const std::pair<const char*, const char*> captions[] = {
      {"FUNC_PROFILE1", "PROFILE_1"},     {"FUNC_PROFILE2", "PROFILE_2"},
      {"FUNC_PROFILE3", "PROFILE_3"},     {"FUNC_PROFILES", "DEFAULT_PROFILE_NAME"},
      {"FUNC_MACRO", "PROFILE_MACRO"},    {"FUNC_DEFAULT", "PROFILE_DEFAULT"},
      {"CONTROL_OK", "PROFILE_OK"},       {"CONTROL_CANCEL", "PROFILE_CANCLE"},
      {"CONTROL2_APPLY", "PROFILE_APPLY"}};
  p.setFont(palette::Font(13));
  for (const auto& [key, textKey] : captions) {
    // PROFILE1 sits on the pressed picture pasted above and so needs the other text colour. The
    // string_view makes this a comparison of characters, not of pointers.
    p.setPen(std::string_view(key) == "FUNC_PROFILE1" ? palette::kInk : palette::kText);
    p.drawText(Find(w, key).rect, Qt::AlignCenter, text("TEXT", textKey));
  }
  const std::pair<const char*, const char*> labels[] = {
      {"CONTROL_UsbStatic", "Usb"},     {"CONTROL_DengStatic", "Deng"},
      {"CONTROL_LightStatic", "Light"}, {"CONTROL_SpeedStatic", "Speed"},
      {"CONTROL_BLFXStatic2", "FX"},    {"CONTROL_HXysStatic", "Color"},
      {"CONTROL_HXsjsStatic", "DC"}};
  p.setPen(palette::kTextDim);
  for (const auto& [key, textKey] : labels) {
    p.drawText(Find(w, key).rect, Qt::AlignLeft | Qt::AlignVCenter, text("LIGHT", textKey));
  }
  p.drawText(Find(w, "CONTROL_RGBStatic").rect, Qt::AlignLeft | Qt::AlignVCenter, "RGB");
  const std::pair<const char*, const char*> pictures[] = {
      {"CONTROL_DengStaPic", "dengdown.bmp"},    {"CONTROL_LightSlider", "4.bmp"},
      {"CONTROL_SpeedSlider", "8.bmp"},          {"CONTROL_BLFXLStaPic2", "leftup.bmp"},
      {"CONTROL_BLFXRStaPic2", "rightdown.bmp"}, {"CONTROL_HXsjsStaPic", "sjsdown.bmp"}};
  for (const auto& [key, picture] : pictures) {
    p.drawImage(Find(w, key).rect.topLeft(), SkinPicture(picture));
  }
  // Stand-ins for the effect list, the colour picker and the RGB edits.
  auto field = [&](const QRect& r) {
    p.setPen(QPen(palette::kPanelEdge.lighter(130), 1));
    p.setBrush(palette::kWell);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, which keeps it sharp and
    // inside `r`.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  };
  const QRect effect = Find(w, "CONTROL_XGcombox").rect;
  field(effect);
  p.setPen(palette::kText);
  // The 28 pixels kept free on the right hold the 16-pixel arrow, which starts 24 pixels before
  // the edge.
  p.drawText(effect.adjusted(10, 0, -28, 0), Qt::AlignLeft | Qt::AlignVCenter, text("MODE", "1"));
  DrawIcon(p, "down", QRectF(effect.right() - 24, effect.top() + 6, 16, 16), palette::kTextDim);
  const QRect picker = Find(w, "CONTROL_HXysButton").rect;
  field(picker);
  // Fills only the left half: a picker 100 wide gets a white area 100 - 4 - 50 = 46 wide.
  p.fillRect(picker.adjusted(4, 4, -picker.width() / 2, -4), Qt::white);
  for (const char* key : {"COLOR_R", "COLOR_G", "COLOR_B"}) {
    const QRect r = Find(w, key).rect;
    field(r);
    p.setPen(palette::kText);
    p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, "255");
  }
  return img;
}

}  // namespace

bool WriteGallery(const QString& dir, const QString& languageFile) {
  // The result is not looked at here: if the directory cannot be made, the saves into it fail and
  // the function returns false.
  QDir().mkpath(dir);
  const Window main = MainWindow();
  Save(Preview(languageFile), dir + "/main_window.png");
  Save(Sheet(StateTiles(main), 2, 0.5), dir + "/main_states.png");
  // A close view of the keyboard's left part in each state, at full size.
  std::vector<Tile> close;
  // In pixels of the full-size window rendering, so it has to follow when the keyboard is moved in
  // the layout.
  const QRect corner(28, 114, 520, 200);
  const std::pair<const char*, State> looks[] = {
      {"normal (main_normal.jpg)", State::normal},
      {"hover (main_over.jpg)", State::over},
      {"pressed (main_down.jpg)", State::down},
      {"disabled (main_disable.jpg)", State::disabled},
      {"main_color0.jpg: Flip 0", State::colour0},
      {"main_color1.jpg: keys assigned, Flip 1", State::colour1}};
  for (const auto& [caption, state] : looks) {
    close.push_back({caption, RenderWindow(main, state).copy(corner)});
  }
  Save(Sheet(close, 2, 1.0), dir + "/main_keys_states.png");
  const Window composite = CompositeWindow();
  std::vector<Tile> pages;
  for (const ImageSet& set : composite.imageSets) {
    pages.push_back({set.normal, RenderWindow(composite, State::normal, set.page)});
  }
  // The loop above shows each page in its normal state only; this adds one hover example.
  pages.push_back({"key page, hover", RenderWindow(composite, State::over, "key")});
  Save(Sheet(pages, 3, 0.5), dir + "/composite_pages.png");
  std::vector<Tile> dialogs;
  for (const Window& w : {ProfileWindow(), UpdateWindow()}) {
    // The tiles belong to a temporary vector that lives until the loop ends, so their images can
    // be moved out.
    for (Tile& t : StateTiles(w)) dialogs.push_back(std::move(t));
  }
  Save(Sheet(dialogs, 4, 0.5), dir + "/dialogs_states.png");
  std::vector<Tile> singles;
  for (auto& [name, img] : SinglePictures()) singles.push_back({name, img});
  for (auto& [name, img] : TrayIcons()) singles.push_back({name, img});
  singles.push_back({"Arrow.jpg", RenderArrows()});
  Save(Sheet(singles, 8, 1.0), dir + "/single_pictures.png");
  return ok;
}

}  // namespace skingen
