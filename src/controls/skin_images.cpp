/*
 * Loads skin pictures by name and keeps them, decoded, for the life of the cache. A name is
 * resolved to a path, which is the key of both maps, so spellings with either slash share an
 * entry. Pixmap builds on Image, and a file is thus decoded once for both. The free functions
 * convert names, colours and text between the skin model and Qt.
 */
#include "controls/skin_images.h"

#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <utility>

namespace keysmith::controls {

// Any scale above 1 becomes 2 and anything else 1, as pictures come in just these two sizes.
SkinImageCache::SkinImageCache(std::filesystem::path baseFolder, int scale)
    : base_(std::move(baseFolder)), scale_(scale > 1 ? 2 : 1) {}

int SkinImageCache::ScaleForScreens() {
  // Scale 1.5 shows the twice-sized pictures too: halving them down is sharper than blowing the
  // small ones up.
  return qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1;
}

QImage SkinImageCache::Read(const std::filesystem::path& path) const {
  if (scale_ > 1) {
    // A skin of someone else's making may come without the twins: the plain picture then.
    QImage image = QImageReader(QString::fromStdString(TwiceSizedName(path).string())).read();
    if (!image.isNull()) {
      // Makes a 200 x 100 twin measure 100 x 50 in layout units, the same as the plain picture.
      image.setDevicePixelRatio(scale_);
      return image;
    }
  }
  return QImageReader(QString::fromStdString(path.string())).read();
}

std::filesystem::path SkinImageCache::Resolve(std::string_view name) const {
  std::string relative(name);
  // Skin files written for Windows name their images with backslashes.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path path(relative);
  return path.is_absolute() ? path : base_ / path;
}

// A failed read is stored as a null image too, so a missing file is tried only once; decoded_
// counts successes alone.
QImage SkinImageCache::Image(std::string_view name) {
  const std::string key = Resolve(name).string();
  if (auto it = images_.find(key); it != images_.end()) return it->second;
  QImage image = Read(key);
  if (!image.isNull()) {
    ++decoded_;
    // The layouts the raster painter copies fastest, so cutting and painting never convert.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
  }
  images_.emplace(key, image);
  return image;
}

QPixmap SkinImageCache::Pixmap(std::string_view name) {
  const std::string key = Resolve(name).string();
  if (auto it = pixmaps_.find(key); it != pixmaps_.end()) return it->second;
  QPixmap pixmap = QPixmap::fromImage(Image(name));
  pixmaps_.emplace(key, pixmap);
  return pixmap;
}

StateImages SkinImageCache::States(std::string_view normal, std::string_view hover,
                                   std::string_view pressed, std::string_view disabled,
                                   std::string_view checked) {
  return StateImages{Image(normal), Image(hover), Image(pressed), Image(disabled),
                     Image(checked)};
}

std::filesystem::path TwiceSizedName(const std::filesystem::path& picture) {
  std::filesystem::path twin = picture;
  twin.replace_filename(picture.stem().string() + "@2x" + picture.extension().string());
  return twin;
}

QColor ToQColor(model::Colour colour) {
  return QColor(model::RedOf(colour), model::GreenOf(colour), model::BlueOf(colour));
}

// Alpha is dropped, so a translucent colour comes back from ToQColor opaque.
model::Colour FromQColor(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return model::MakeColour(static_cast<std::uint8_t>(rgb.red()),
                           static_cast<std::uint8_t>(rgb.green()),
                           static_cast<std::uint8_t>(rgb.blue()));
}

QString ToQString(std::string_view utf8) {
  // The length is passed because a string_view need not end in a null.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace keysmith::controls
