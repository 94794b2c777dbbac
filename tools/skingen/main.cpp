// keysmith-skingen: writes the program's skin (the four skin files, their full-window pictures,
// the single pictures and the tray icons) into a folder, or a gallery of it for the docs.
//
//   keysmith-skingen SKIN_DIR
//   keysmith-skingen --gallery IMAGE_DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <set>

#include "palette.h"
#include "skin_layout.h"
#include "skin_painter.h"

namespace skingen {
namespace {

bool failed = false;

void Save(const QImage& img, const QString& path) {
  const bool jpeg = path.endsWith(".jpg");
  if (!img.save(path, nullptr, jpeg ? 95 : -1)) {
    std::fprintf(stderr, "keysmith-skingen: cannot write %s\n", qPrintable(path));
    failed = true;
  }
}

QString Placement(const QRect& r) {
  return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void WriteIni(const Window& w, const QString& dir) {
  QSaveFile file(dir + "/" + w.skinFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::fprintf(stderr, "keysmith-skingen: cannot write %s\n", qPrintable(file.fileName()));
    failed = true;
    return;
  }
  QTextStream out(&file);
  out << "; Written by keysmith-skingen from the layout in tools/skingen; change it there.\n";
  out << "[SCREEN]\nMain=" << w.background << "\nMask=" << w.mask << "\n";
  // The web link's address is a setting of the skin; none is built in.
  if (w.skinFile == "Main.ini") out << "Link=\n";
  out << "\n[BUTTONINFO]\n";
  for (const Control& c : w.controls) {
    out << QString::fromStdString(c.key) << "=" << Placement(c.rect) << "\n";
  }
  if (w.skinFile == "Main.ini") {
    out << "\n[BUTTONINFO2]\n";
    for (const ArrowCell& cell : ArrowCells()) {
      out << QString::fromStdString(cell.originKey) << "="
          << Placement(cell.rect.translated(1, 1)) << "\n";
    }
  }
  out.flush();
  if (!file.commit()) {
    std::fprintf(stderr, "keysmith-skingen: cannot write %s\n", qPrintable(file.fileName()));
    failed = true;
  }
}

// Each distinct file of a window's image sets, drawn in the first state that names it.
void WriteStateImages(const Window& w, const QString& dir) {
  std::set<QString> written;
  for (const ImageSet& set : w.imageSets) {
    const std::pair<QString, State> files[] = {{set.normal, State::normal},
                                               {set.over, State::over},
                                               {set.down, State::down},
                                               {set.disable, State::disabled}};
    for (const auto& [name, state] : files) {
      if (!written.insert(name).second) continue;
      Save(RenderWindow(w, state, set.page), dir + "/" + name);
    }
  }
  if (!written.count(w.background)) Save(RenderWindow(w, State::normal), dir + "/" + w.background);
  Save(RenderMask(w), dir + "/" + w.mask);
}

void WriteSkin(const QString& dir) {
  QDir().mkpath(dir);
  for (const Window& w : AllWindows()) {
    WriteIni(w, dir);
    WriteStateImages(w, dir);
  }
  const Window main = MainWindow();
  Save(RenderWindow(main, State::flipF), dir + "/main_color0.jpg");
  Save(RenderWindow(main, State::flipD), dir + "/main_color1.jpg");
  Save(RenderArrows(), dir + "/Arrow.jpg");
  for (const auto& [name, img] : SinglePictures()) Save(img, dir + "/" + name);
  for (const auto& [name, img] : TrayIcons()) Save(img, dir + "/" + name);
}

// ---- gallery ----------------------------------------------------------------------------------

struct Tile {
  QString caption;
  QImage image;
};

// The tiles in rows of `columns`, each scaled by `scale`, with captions.
QImage Sheet(const std::vector<Tile>& tiles, int columns, double scale) {
  const int gap = 16, captionH = 22;
  int cellW = 0, cellH = 0;
  for (const Tile& t : tiles) {
    cellW = std::max(cellW, static_cast<int>(t.image.width() * scale));
    cellH = std::max(cellH, static_cast<int>(t.image.height() * scale));
  }
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  QImage sheet(gap + columns * (cellW + gap), gap + rows * (cellH + captionH + gap),
               QImage::Format_RGB32);
  sheet.fill(QColor(0x0b, 0x0c, 0x0f));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setFont(palette::Font(13));
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int x = gap + static_cast<int>(i % columns) * (cellW + gap);
    const int y = gap + static_cast<int>(i / columns) * (cellH + captionH + gap);
    p.setPen(palette::kTextDim);
    p.drawText(QRect(x, y, cellW, captionH), Qt::AlignLeft | Qt::AlignVCenter, tiles[i].caption);
    const QImage scaled = tiles[i].image.scaled(tiles[i].image.size() * scale,
                                                Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(x, y + captionH, scaled);
  }
  return sheet;
}

std::vector<Tile> StateTiles(const Window& w, const ImageSet& set) {
  return {{set.normal + " (normal)", RenderWindow(w, State::normal, set.page)},
          {set.over + " (hover)", RenderWindow(w, State::over, set.page)},
          {set.down + " (pressed)", RenderWindow(w, State::down, set.page)},
          {set.disable + " (disabled)", RenderWindow(w, State::disabled, set.page)}};
}

void WriteGallery(const QString& dir) {
  QDir().mkpath(dir);
  const Window main = MainWindow();
  Save(RenderWindow(main, State::normal), dir + "/main_window.png");
  Save(Sheet(StateTiles(main, main.imageSets.front()), 2, 0.5), dir + "/main_states.png");
  // A close view of the keyboard's left part in each state, at full size.
  std::vector<Tile> close;
  const QRect corner(28, 114, 520, 200);
  for (auto [caption, state] : {std::pair{"normal", State::normal}, {"hover", State::over},
                                {"pressed", State::down}, {"disabled", State::disabled}}) {
    close.push_back({caption, RenderWindow(main, state).copy(corner)});
  }
  Save(Sheet(close, 2, 1.0), dir + "/main_keys_states.png");
  const Window composite = CompositeWindow();
  std::vector<Tile> pages;
  for (const ImageSet& set : composite.imageSets) {
    pages.push_back({set.normal, RenderWindow(composite, State::normal, set.page)});
  }
  pages.push_back({"key page, hover", RenderWindow(composite, State::over, "key")});
  Save(Sheet(pages, 3, 0.5), dir + "/composite_pages.png");
  std::vector<Tile> dialogs;
  for (const Window& w : {ProfileWindow(), UpdateWindow()}) {
    for (Tile& t : StateTiles(w, w.imageSets.front())) dialogs.push_back(std::move(t));
  }
  Save(Sheet(dialogs, 4, 0.5), dir + "/dialogs_states.png");
  std::vector<Tile> singles;
  for (auto& [name, img] : SinglePictures()) singles.push_back({name, img});
  for (auto& [name, img] : TrayIcons()) singles.push_back({name, img});
  singles.push_back({"Arrow.jpg", RenderArrows()});
  Save(Sheet(singles, 8, 1.0), dir + "/single_pictures.png");
}

}  // namespace
}  // namespace skingen

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 2 && !args[1].startsWith("-")) {
    skingen::WriteSkin(args[1]);
  } else if (args.size() == 3 && args[1] == "--gallery") {
    skingen::WriteGallery(args[2]);
  } else {
    std::fprintf(stderr, "usage: keysmith-skingen SKIN_DIR | --gallery IMAGE_DIR\n");
    return 2;
  }
  return skingen::failed ? 1 : 0;
}
