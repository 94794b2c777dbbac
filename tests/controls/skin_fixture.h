#pragma once
// Skin files and images for the controls' tests, written into a scratch folder: state images whose
// every pixel tells which image and which place it came from, so a cut picture can be checked
// pixel by pixel.

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/scratch_dir.h"

namespace keysmith::testing {

inline constexpr int kSkinWidth = 300;
inline constexpr int kSkinHeight = 200;

// A pixel that differs between images (by `seed`) and between places.
inline QRgb PatternPixel(int seed, int x, int y) {
  return qRgb((x * 7 + seed * 50) % 256, (y * 11 + seed * 30) % 256, (seed * 40 + x + y) % 256);
}

inline QImage PatternImage(int seed, int width = kSkinWidth, int height = kSkinHeight) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, PatternPixel(seed, x, y));
  }
  return image;
}

// Writes an image (PNG keeps the pixels exact) and returns its path.
inline std::filesystem::path SaveImage(const ScratchDir& dir, std::string_view name,
                                       const QImage& image) {
  const std::filesystem::path file = dir / name;
  std::filesystem::create_directories(file.parent_path());
  image.save(QString::fromStdString(file.string()), "PNG");
  return file;
}

// Every pixel of `actual` equals the `expected` pixel at the same place.
inline bool SamePixels(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) return false;
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != e.pixel(x, y)) return false;
    }
  }
  return true;
}

}  // namespace keysmith::testing
