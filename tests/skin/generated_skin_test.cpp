// The skin that the build draws into the build tree's Skins/ folder, checked rather than trusted:
// every key the program reads is there, every key button of both keyboards has its own place in
// the window, and every picture a skin file or the program names exists, decodes and shows
// something where a control cuts its picture from it.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "model/key_button_table.h"
#include "model/key_colours.h"
#include "model/lighting.h"
#include "platform/ini_file.h"
#include "storage/skin.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::storage::Placement;
using keysmith::storage::PlacementKind;
using keysmith::storage::SkinKey;

const fs::path kSkins = fs::path(KEYSMITH_BINARY_DIR) / "Skins";
constexpr std::string_view kAbsent = "<absent>";

QImage Load(const std::string& name) {
  return QImage(QString::fromStdString((kSkins / name).string()));
}

std::string Read(const char* file, std::string_view section, std::string_view key) {
  return keysmith::platform::ReadIniString(kSkins / file, section, key, kAbsent);
}

QRect RectOf(const char* file, const std::string& key) {
  const Placement p = keysmith::storage::ReadPlacement(kSkins / file, "BUTTONINFO", key);
  return QRect(p.x, p.y, p.width, p.height);
}

std::string KeyName(const char* format, int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// The main window's buttons of the keyboard view: the key buttons, Fn, G1-G9 and the second
// function keys D1-D6 that Flip puts in place of F1-F4; the 128-key keyboard adds its volume
// keys.
std::vector<std::string> KeyButtons(bool secondVariant) {
  std::vector<std::string> keys;
  for (const auto& b : keysmith::model::kKeyButtonTable) keys.push_back(KeyName("KEY_%03X", b.key));
  for (int g = 1; g <= keysmith::model::kGKeyCount; ++g) keys.push_back(KeyName("FUNC_G%d", g));
  for (int d = 1; d <= 6; ++d) keys.push_back(KeyName("KEY_D%d", d));
  keys.push_back("KEY_FN");
  if (secondVariant) {
    keys.push_back("KEY_12E");  // volume down
    keys.push_back("KEY_130");  // volume up
  }
  return keys;
}

struct SkinFile {
  const char* file;
  std::span<const SkinKey> keys;
  std::vector<std::string> stateImages;
};

std::vector<SkinFile> SkinFiles() {
  using namespace keysmith::storage;
  return {
      {"Main.ini",
       MainSkinKeys(),
       {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg", "main_color0.jpg",
        "main_color1.jpg"}},
      {"Profile.ini",
       ProfileSkinKeys(),
       {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg"}},
      {"UpdateDlg.ini", UpdateSkinKeys(), {"update_normal.jpg", "update_over.jpg"}},
      {"Composite.ini",
       CompositeSkinKeys(),
       {"key_normal.jpg", "key_over.jpg", "key_down.jpg", "macro_normal.jpg", "macro_over.jpg",
        "macro_down.jpg", "macro_disable.jpg", "macro2_normal.jpg", "macro2_over.jpg",
        "macro2_down.jpg", "macro2_disable.jpg", "media_normal.jpg", "media_over.jpg",
        "media_down.jpg", "function_normal.jpg", "function_over.jpg", "function_down.jpg"}},
  };
}

QSize WindowSize(const char* file) { return Load(Read(file, "SCREEN", "Main")).size(); }

// How many different colours a picture holds, counted coarsely (4 bits per channel).
int ColourCount(const QImage& img) {
  std::set<int> colours;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      colours.insert((qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | (qBlue(c) >> 4));
    }
  }
  return static_cast<int>(colours.size());
}

// The mean absolute difference of two equally large pictures, per channel.
double Difference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * a.width() * a.height());
}

TEST(GeneratedSkin, EveryKeyTheProgramReadsIsPlacedInsideItsWindow) {
  for (const SkinFile& skin : SkinFiles()) {
    SCOPED_TRACE(skin.file);
    const QSize size = WindowSize(skin.file);
    ASSERT_FALSE(size.isEmpty());
    const QRect window(QPoint(0, 0), size);
    std::vector<std::string> keys;
    for (const SkinKey& k : skin.keys) keys.emplace_back(k.key);
    if (std::string(skin.file) == "Main.ini") {
      for (auto& k : KeyButtons(true)) keys.push_back(k);
    }
    for (const std::string& key : keys) {
      SCOPED_TRACE(key);
      ASSERT_NE(Read(skin.file, "BUTTONINFO", key), kAbsent);
      const QRect r = RectOf(skin.file, key);
      EXPECT_FALSE(r.isEmpty());
      EXPECT_TRUE(window.contains(r));
      // (1, 1) would leave a skinned button disabled and out of sight.
      EXPECT_FALSE(r.x() == 1 && r.y() == 1);
    }
  }
}

// A key written twice would be read from its first line only, whatever the pictures show.
TEST(GeneratedSkin, NoKeyIsWrittenTwiceInASection) {
  for (const SkinFile& skin : SkinFiles()) {
    std::ifstream in(kSkins / skin.file);
    ASSERT_TRUE(in) << skin.file;
    std::set<std::string> seen;
    std::string section, line;
    while (std::getline(in, line)) {
      if (line.starts_with("[")) section = line;
      const auto eq = line.find('=');
      if (eq == std::string::npos || line.starts_with(";")) continue;
      EXPECT_TRUE(seen.insert(section + line.substr(0, eq)).second)
          << skin.file << " " << section << " " << line;
    }
    EXPECT_GT(seen.size(), skin.keys.size()) << skin.file;
  }
}

TEST(GeneratedSkin, KeyButtonsOfBothKeyboardsNeverOverlap) {
  const QRect window(QPoint(0, 0), WindowSize("Main.ini"));
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "128 keys" : "126 keys");
    const std::vector<std::string> keys = KeyButtons(second);
    std::vector<QRect> rects;
    for (const auto& k : keys) rects.push_back(RectOf("Main.ini", k));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(window.contains(rects[i])) << keys[i];
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        EXPECT_FALSE(rects[i].intersects(rects[j])) << keys[i] << " and " << keys[j];
      }
    }
  }
}

TEST(GeneratedSkin, EveryNamedImageExistsAndDecodes) {
  std::vector<std::string> names{"Arrow.jpg", "tray_disconnected.png", "tray_connected.png",
                                 "tray_indicator.png"};
  for (const SkinFile& skin : SkinFiles()) {
    names.push_back(Read(skin.file, "SCREEN", "Main"));
    names.push_back(Read(skin.file, "SCREEN", "Mask"));
    names.insert(names.end(), skin.stateImages.begin(), skin.stateImages.end());
  }
  // Every picture the window logic shows, asked of the functions that name them.
  using namespace keysmith::model;
  for (bool on : {false, true}) {
    names.emplace_back(LampImage(on));
    names.emplace_back(ColourfulImage(on));
    for (int choice = 0; choice < 4; ++choice) names.emplace_back(ColourChoiceImage(choice, on));
  }
  for (int level = 0; level <= kMaxBrightness; ++level) names.push_back(BrightnessImage(level));
  for (int speed = 0; speed <= kMaxSpeed; ++speed) names.push_back(SpeedImage(speed));
  for (int effect : {1, 12, 18}) {
    for (int direction : {kDirectionLeft, kDirectionRight}) {
      const DirectionImages d = DirectionImagesFor(effect, direction);
      names.emplace_back(d.leftButton);
      names.emplace_back(d.rightButton);
    }
  }
  for (int tool : {0, 1}) {
    names.emplace_back(ToolImagesFor(tool).tool0);
    names.emplace_back(ToolImagesFor(tool).tool1);
  }
  // The rest of the pictures the main window loads at start.
  for (int i = 0; i <= 25; ++i) names.push_back(KeyName("%d.bmp", i));
  for (int i = 1; i <= 10; ++i) names.push_back(KeyName("jdt%d.bmp", i));
  for (int i = 1; i <= 8; ++i) names.push_back(KeyName("Color%d.bmp", i));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_NE(name, kAbsent);
    const QImage img = Load(name);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(ColourCount(img), 1) << "a picture of one colour";
  }
}

TEST(GeneratedSkin, StateImagesCoverTheirWindow) {
  for (const SkinFile& skin : SkinFiles()) {
    const QSize size = WindowSize(skin.file);
    const QImage mask = Load(Read(skin.file, "SCREEN", "Mask"));
    EXPECT_EQ(mask.size(), size) << skin.file;
    for (const std::string& name : skin.stateImages) {
      EXPECT_EQ(Load(name).size(), size) << name;
    }
  }
}

TEST(GeneratedSkin, EachKeyButtonShowsACapThatChangesWithItsState) {
  // Normal, hover, pressed, disabled, and the assigned look of the second image set.
  const QImage states[] = {Load("main_normal.jpg"), Load("main_over.jpg"), Load("main_down.jpg"),
                           Load("main_disable.jpg"), Load("main_color1.jpg")};
  const QImage mask = Load(Read("Main.ini", "SCREEN", "Mask"));
  for (const std::string& key : KeyButtons(true)) {
    SCOPED_TRACE(key);
    const QRect r = RectOf("Main.ini", key);
    // A skinned button cuts its picture one pixel up and to the left of its place.
    const QRect cut = r.translated(-1, -1);
    const QImage normal = states[0].copy(cut);
    EXPECT_GT(ColourCount(normal), 4) << "blank picture";
    for (int s = 1; s < 5; ++s) {
      EXPECT_GT(Difference(normal, states[s].copy(cut)), 3.0) << "state " << s << " looks normal";
    }
    EXPECT_NE(mask.pixel(r.center()) & 0xFFFFFF, 0xFFFFFFu) << "outside the window's shape";
  }
}

// Every skinned button a user can point at answers the mouse: its hover picture differs from its
// normal one. Left out: the hidden switch, the version label (its text is all it shows) and the
// Flip indicator (always disabled, its pictures tell the Flip state instead).
TEST(GeneratedSkin, SkinnedButtonsLightUpUnderTheMouse) {
  const std::set<std::string_view> still = {"FUNC_SWITCH", "TALVIR_VER", "FLIP_0"};
  const std::pair<const char*, std::pair<const char*, const char*>> files[] = {
      {"Main.ini", {"main_normal.jpg", "main_over.jpg"}},
      {"Profile.ini", {"Profile_normal.jpg", "Profile_over.jpg"}},
      {"UpdateDlg.ini", {"update_normal.jpg", "update_over.jpg"}},
  };
  for (const auto& [file, images] : files) {
    const QImage normal = Load(images.first), over = Load(images.second);
    for (const SkinFile& skin : SkinFiles()) {
      if (std::string_view(skin.file) != file) continue;
      for (const SkinKey& k : skin.keys) {
        if (k.kind != PlacementKind::kSkinnedButton || still.count(k.key)) continue;
        const QRect cut = RectOf(file, std::string(k.key)).translated(-1, -1);
        EXPECT_GT(Difference(normal.copy(cut), over.copy(cut)), 2.0) << file << " " << k.key;
      }
    }
  }
}

TEST(GeneratedSkin, ArrowPicturesLieInsideTheArrowImage) {
  const QImage arrows = Load("Arrow.jpg");
  ASSERT_FALSE(arrows.isNull());
  for (const auto& arrow : keysmith::storage::kMainArrowKeys) {
    const QRect place = RectOf("Main.ini", std::string(arrow.key));
    for (std::string_view originKey : {arrow.upOriginKey, arrow.downOriginKey}) {
      SCOPED_TRACE(std::string(originKey));
      const Placement origin =
          keysmith::storage::ReadPlacement(kSkins / "Main.ini", "BUTTONINFO2", originKey);
      const QRect cut(origin.x - 1, origin.y - 1, place.width(), place.height());
      EXPECT_TRUE(arrows.rect().contains(cut));
      EXPECT_GT(ColourCount(arrows.copy(cut)), 4);
    }
  }
}

// Pictures that a placed control shows whole take that control's size.
TEST(GeneratedSkin, SinglePicturesFitTheirControls) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"CONTROL_DengStaPic", {"dengup.bmp", "dengdown.bmp"}},
      {"CONTROL_LightSlider", {"0.bmp", "5.bmp"}},
      {"CONTROL_SpeedSlider", {"6.bmp", "10.bmp"}},
      {"CONTROL_BLFXLStaPic", {"leftup.bmp", "kuosandown.bmp", "updown.bmp"}},
      {"CONTROL_HONGPIC", {"hong.bmp", "lanok.bmp"}},
      {"CONTROL_HXsjsStaPic", {"sjsup.bmp", "sjsdown.bmp"}},
      {"CONTROL_FYSJSStaPic", {"sjsup.bmp"}},
      {"CONTROL_USERgjStaPic1", {"user1up.bmp", "user2down.bmp"}},
      {"CONTROL_JDTStatic", {"jdt1.bmp", "jdt10.bmp"}},
      {"CONTROL_Color1", {"Color1.bmp", "Color8.bmp"}},
  };
  for (const auto& [key, pictures] : cases) {
    const QSize size = RectOf("Main.ini", key).size();
    for (const std::string& picture : pictures) {
      EXPECT_EQ(Load(picture).size(), size) << key << " " << picture;
    }
  }
}


// "main_normal.jpg" -> "main_normal@2x.jpg".
std::string TwiceName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

// The mean difference per colour channel between two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * x.width() * x.height());
}

// Screens scaled above 1 show the @2x pictures: each picture has one, of exactly twice its size
// and showing the same thing (halved, it is close to the picture itself), and none is left over.
TEST(GeneratedSkin, EveryPictureHasATwiceSizedTwin) {
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(kSkins)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (ext == ".ini" || ext == ".userd") continue;
    const std::size_t at = name.find("@2x.");
    if (at != std::string::npos) {
      EXPECT_TRUE(fs::exists(kSkins / (name.substr(0, at) + name.substr(at + 3))))
          << name << " has no picture at the layout's size";
      continue;
    }
    ++pictures;
    SCOPED_TRACE(name);
    const QImage one = Load(name);
    const QImage two = Load(TwiceName(name));
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull()) << "no " << TwiceName(name);
    EXPECT_EQ(two.size(), one.size() * 2);
    const QImage halved =
        two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(halved, one), 6.0);
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
