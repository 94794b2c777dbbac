#pragma once
// The pictures of one skinned window, decoded once and shared by all of its controls. A window
// owns one SkinImageCache; its buttons cut their state pictures out of the cache's full-window
// images when the skin is applied, so painting never touches a file.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "model/colour.h"

namespace keysmith::controls {

// The full-window state images a skinned button is cut from. A null image shows nothing for
// that state.
struct StateImages {
  QImage normal;
  QImage hover;
  QImage pressed;
  QImage disabled;
  QImage checked;
};

class SkinImageCache {
 public:
  // Relative names ("Skins/main_normal.jpg", also with Windows backslashes) resolve against
  // `baseFolder` (the program folder); absolute names are used as they are.
  // `scale` picks the pictures: 1 reads each file as named; 2 (for screens scaled above 1) reads
  // its twice-sized twin "name@2x.ext" where the skin has one, with that device pixel ratio, so
  // the picture keeps its size in the window's layout and shows every screen pixel. The default
  // follows the application's screens.
  explicit SkinImageCache(std::filesystem::path baseFolder, int scale = ScaleForScreens());

  // 2 when a screen's device pixel ratio is above 1, else 1.
  static int ScaleForScreens();
  int Scale() const { return scale_; }

  // The decoded image, read from its file on the first request only. A file that cannot be read
  // or decoded gives a null image (and is not tried again). Its device pixel ratio is the scale
  // of the file it came from.
  QImage Image(std::string_view name);
  // A single picture as a pixmap, converted once.
  QPixmap Pixmap(std::string_view name);
  // The five state images by name, in the order normal, hover, pressed, disabled, checked.
  StateImages States(std::string_view normal, std::string_view hover, std::string_view pressed,
                     std::string_view disabled, std::string_view checked);

  std::filesystem::path Resolve(std::string_view name) const;
  const std::filesystem::path& BaseFolder() const { return base_; }
  // How many files this cache has decoded (each at most once).
  int DecodedFiles() const { return decoded_; }

 private:
  QImage Read(const std::filesystem::path& path) const;

  std::filesystem::path base_;
  int scale_ = 1;
  std::map<std::string, QImage, std::less<>> images_;
  std::map<std::string, QPixmap, std::less<>> pixmaps_;
  int decoded_ = 0;
};

// The twice-sized twin of a skin picture, for screens scaled above 1: "main_normal.jpg" ->
// "main_normal@2x.jpg", next to it.
std::filesystem::path TwiceSizedName(const std::filesystem::path& picture);

// Colours of the window logic (red in the low byte) as Qt colours and back.
QColor ToQColor(model::Colour colour);
model::Colour FromQColor(const QColor& colour);

QString ToQString(std::string_view utf8);

}  // namespace keysmith::controls
