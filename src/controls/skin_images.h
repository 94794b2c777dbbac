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
  explicit SkinImageCache(std::filesystem::path baseFolder);

  // The decoded image, read from its file on the first request only. A file that cannot be read
  // or decoded gives a null image (and is not tried again).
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
  std::filesystem::path base_;
  std::map<std::string, QImage, std::less<>> images_;
  std::map<std::string, QPixmap, std::less<>> pixmaps_;
  int decoded_ = 0;
};

// Colours of the window logic (red in the low byte) as Qt colours and back.
QColor ToQColor(model::Colour colour);
model::Colour FromQColor(const QColor& colour);

QString ToQString(std::string_view utf8);

}  // namespace keysmith::controls
