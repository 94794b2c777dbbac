// keysmith-skingen: writes the program's skin (the four skin files, their full-window pictures,
// the single pictures and the tray icons) into a folder, or a gallery of it for the docs.
//
//   keysmith-skingen SKIN_DIR
//   keysmith-skingen --gallery IMAGE_DIR LANGUAGE_FILE   (the language gives the preview its texts)

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <set>

#include "gallery.h"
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
      out << QString::fromStdString(cell.originKey) << "=" << Placement(cell.rect.translated(1, 1))
          << "\n";
    }
  }
  out.flush();
  if (!file.commit()) {
    std::fprintf(stderr, "keysmith-skingen: cannot write %s\n", qPrintable(file.fileName()));
    failed = true;
  }
}

// "main_normal.jpg" at scale 2 is "main_normal@2x.jpg", the name Qt's own loaders look for.
QString ScaledName(const QString& name) {
  if (PictureScale() == 1) return name;
  const qsizetype dot = name.lastIndexOf('.');
  const QString suffix = QString("@%1x").arg(PictureScale());
  return dot < 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
}

void Save(const QImage& img, const QString& dir, const QString& name) {
  Save(img, dir + "/" + ScaledName(name));
}

void WriteStateImages(const Window& w, const QString& dir) {
  bool backgroundWritten = false;
  for (const StateImage& f : StateImages(w)) {
    Save(RenderWindow(w, f.state, f.page), dir, f.name);
    backgroundWritten = backgroundWritten || f.name == w.background;
  }
  if (!backgroundWritten) Save(RenderWindow(w, State::normal), dir, w.background);
  Save(RenderMask(w), dir, w.mask);
}

void WritePictures(const QString& dir) {
  for (const Window& w : AllWindows()) WriteStateImages(w, dir);
  const Window main = MainWindow();
  Save(RenderWindow(main, State::colour0), dir, "main_color0.jpg");
  Save(RenderWindow(main, State::colour1), dir, "main_color1.jpg");
  Save(RenderArrows(), dir, "Arrow.jpg");
  for (const auto& [name, img] : SinglePictures()) Save(img, dir, name);
  for (const auto& [name, img] : TrayIcons()) Save(img, dir, name);
}

void WriteSkin(const QString& dir) {
  QDir().mkpath(dir);
  for (const Window& w : AllWindows()) WriteIni(w, dir);
  // Every picture once at the layout's size and once at twice it for screens scaled above 1.
  for (int scale : {1, 2}) {
    SetPictureScale(scale);
    WritePictures(dir);
  }
  SetPictureScale(1);
}

}  // namespace
}  // namespace skingen

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 2 && !args[1].startsWith("-")) {
    skingen::WriteSkin(args[1]);
  } else if (args.size() == 4 && args[1] == "--gallery") {
    skingen::failed = !skingen::WriteGallery(args[2], args[3]);
  } else {
    std::fprintf(stderr, "usage: keysmith-skingen SKIN_DIR | --gallery IMAGE_DIR LANGUAGE_FILE\n");
    return 2;
  }
  return skingen::failed ? 1 : 0;
}
