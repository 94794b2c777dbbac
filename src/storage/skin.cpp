/*
 * Reads window layouts from skin files and turns mask images into window regions. A window walks
 * one of the key tables, gets each value through ReadPlacement, which parses it with
 * ParsePlacement, and passes it with the table's kind to ResolvePlacement to learn what to do to
 * the control. ReadDialogSkin supplies the image names, and MaskRegion works apart from the rest
 * on pixels that are already loaded. The functions share only constant tables, so they can be
 * called in any order.
 */
#include "storage/skin.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "storage/text_values.h"

namespace keysmith::storage {

Placement ParsePlacement(std::string_view value) {
  // Starting from ones gives the default for numbers the value lacks. "10,20,-5" becomes x 10, y
  // 20, width 0 and height 1; x and y are not clamped and may be negative.
  std::array<int, 4> v{1, 1, 1, 1};
  ScanCommaInts(value, v);
  return Placement{v[0], v[1], std::max(v[2], 0), std::max(v[3], 0)};
}

Placement ReadPlacement(const std::filesystem::path& skinFile, std::string_view section,
                        std::string_view key) {
  // A missing key goes through the same parser and comes out at (1, 1), which ResolvePlacement
  // turns into a disabled control for a skinned button.
  return ParsePlacement(platform::ReadIniString(skinFile, section, key, kMissingPlacement));
}

// The position is set for every kind; the switch adds the rest. It has no default, so a new
// PlacementKind without a case here would only move its control.
ControlPlacement ResolvePlacement(PlacementKind kind, const Placement& value,
                                  const Placement& origin) {
  ControlPlacement out;
  out.position = {value.x, value.y};
  switch (kind) {
    case PlacementKind::kSkinnedButton:
      out.size = value;
      // A button at (120, 45) takes its picture from (119, 44).
      out.pictureAt = Point{value.x - 1, value.y - 1};
      // Only the position counts: "1,1,80,20" disables the button as well, whatever its size.
      out.disable = value.x == 1 && value.y == 1;
      break;
    case PlacementKind::kPlaceOnly:
      out.size = value;
      break;
    case PlacementKind::kMoveOnly:
      // `size` stays empty, which tells the window to keep the control's present size.
      out.repaint = true;
      break;
    case PlacementKind::kArrowButton:
      out.size = value;
      // The picture comes from the separate origin, not from the button's own place, so the caller
      // has to read that key first; with the default origin the corner would be (-1, -1).
      out.pictureAt = Point{origin.x - 1, origin.y - 1};
      break;
  }
  return out;
}

namespace {

constexpr PlacementKind B = PlacementKind::kSkinnedButton;
constexpr PlacementKind P = PlacementKind::kPlaceOnly;
constexpr PlacementKind M = PlacementKind::kMoveOnly;
constexpr PlacementKind A = PlacementKind::kArrowButton;

// The names are looked up as text in the skin file, so a respelled key would read as missing.
// Control numbers may repeat: 1148 to 1150 each have one placing row and two moving rows. The
// numbers of LEFT_ARROW and RIGHT_ARROW must stay equal to those in kMainArrowKeys.
constexpr SkinKey kMainKeys[] = {
    {"TALVIR_LINK", B, 1121}, {"FUNC_PROFILES", B, 1005}, {"FUNC_MACRO", B, 1007},
    {"CONTROL_OK", B, 1}, {"CONTROL_CANCEL", B, 2}, {"CONTROL_HELP", B, 1122},
    {"CONTROL_CLOSE", B, 1124}, {"CONTROL_MINIMIZE", B, 1123}, {"CONTROL_MENU", B, 1139},
    {"CONTROL2_APPLY", B, 1006}, {"LOCK_CAPS", B, 1125}, {"LOCK_NUM", B, 1126},
    {"LOCK_SCROLL", B, 1127}, {"LOCK_AB", B, 1128}, {"FLIP_0", B, 1129}, {"FLIP_1", B, 1130},
    {"FLIP_2", B, 1131}, {"TALVIR_VER", B, 1134}, {"FUNC_PROFILE1", B, 1135},
    {"FUNC_PROFILE2", B, 1136}, {"FUNC_PROFILE3", B, 1137}, {"FUNC_DEFAULT", B, 1138},
    {"FUNC_SWITCH", B, 1144}, {"FUNC_REPORT1", B, 1147}, {"FUNC_REPORT2", B, 1168},
    {"FUNC_REPORT3", B, 1169}, {"FUNC_REPORT4", B, 1170}, {"KEY_FN", B, 1174},
    {"COLOR_R", P, 1208}, {"COLOR_G", P, 1209}, {"COLOR_B", P, 1210},
    {"CONTROL_UsbStatic", P, 1204}, {"CONTROL_RGBStatic", P, 1207},
    {"CONTROL_DengStatic", P, 1171}, {"CONTROL_DengStaPic", P, 1167},
    {"CONTROL_XGcombox", P, 1146}, {"CONTROL_JDTStatic", P, 1177},
    {"CONTROL_LightStatic", P, 1172}, {"CONTROL_LightSlider", P, 1178},
    {"CONTROL_SpeedStatic", P, 1166}, {"CONTROL_SpeedSlider", P, 1179},
    {"CONTROL_BLFXStatic", P, 1148}, {"CONTROL_BLFXLStaPic", P, 1149},
    {"CONTROL_BLFXRStaPic", P, 1150}, {"CONTROL_FYYSStatic", P, 1151},
    {"CONTROL_FYYSButton", P, 1152}, {"CONTROL_FYSJSStaPic", P, 1175},
    {"CONTROL_FYSJSStatic", P, 1176}, {"CONTROL_FYCFStatic", P, 1182},
    {"CONTROL_FYdjcfStatic", P, 1181}, {"CONTROL_FYggcfStatc", P, 1184},
    {"CONTROL_FYdjcfStaPic", P, 1183}, {"CONTROL_FYggcfStaPic", P, 1180},
    {"CONTROL_HONGPIC", P, 1194}, {"CONTROL_HUANGPIC", P, 1195}, {"CONTROL_LVPIC", P, 1196},
    {"CONTROL_LANPIC", P, 1197}, {"CONTROL_HXysStatic", P, 1154},
    {"CONTROL_HXysButton", P, 1155}, {"CONTROL_HXsjsStatic", P, 1173},
    {"CONTROL_HXsjsStaPic", P, 1156}, {"CONTROL_JTysStatic", P, 1157},
    {"CONTROL_JTysButton", P, 1158}, {"CONTROL_USERysStatic", P, 1159},
    {"CONTROL_USERysButton", P, 1160}, {"CONTROL_USERjsStatic", P, 1161},
    {"CONTROL_USERjsButton", P, 1162}, {"CONTROL_USERgjStatic", P, 1163},
    {"CONTROL_USERgjStaPic1", P, 1164}, {"CONTROL_USERgjStaPic2", P, 1165},
    {"CONTROL_Color1", P, 1211}, {"CONTROL_Color2", P, 1212}, {"CONTROL_Color3", P, 1213},
    {"CONTROL_Color4", P, 1214}, {"CONTROL_Color5", P, 1215}, {"CONTROL_Color6", P, 1216},
    {"CONTROL_Color7", P, 1217}, {"CONTROL_Color8", P, 1218}, {"CONTROL_Network", P, 1219},
    {"CONTROL_Facebook", P, 1220}, {"CONTROL_twitter", P, 1221},
    {"CONTROL_TSysStatic", P, 1186}, {"CONTROL_TSysButton", P, 1187},
    {"CONTROL_TSsjsStatic", P, 1189}, {"CONTROL_TSsjsStaPic", P, 1188},
    {"CONTROL_CDysStatic", P, 1190}, {"CONTROL_CDysButton", P, 1191},
    {"CONTROL_CDsjsStatic", P, 1193}, {"CONTROL_CDsjsStaPic", P, 1192},
    {"CONTROL_umCombo", P, 1198},
    // The effect-direction controls move to one of three places depending on the effect.
    {"CONTROL_BLFXStatic2", M, 1148}, {"CONTROL_BLFXLStaPic2", M, 1149},
    {"CONTROL_BLFXRStaPic2", M, 1150}, {"CONTROL_BLFXStatic3", M, 1148},
    {"CONTROL_BLFXLStaPic3", M, 1149}, {"CONTROL_BLFXRStaPic3", M, 1150},
    {"LEFT_ARROW", A, 1132}, {"RIGHT_ARROW", A, 1133},
};

// Some names, such as CONTROL_OK, also stand in other tables. Each table is meant for its own
// window's skin file, so the rows do not clash.
constexpr SkinKey kProfileKeys[] = {
    {"CONTROL_OK", B, 0}, {"CONTROL_CANCEL", B, 0}, {"FUNC_ADD", B, 0}, {"FUNC_LOAD", B, 0},
    {"FUNC_DELETE", B, 0}, {"CONTROL2_APPLY", B, 0}, {"PROGRAM_LIST", P, 0},
};

constexpr SkinKey kUpdateKeys[] = {
    {"CONTROL_CUPButton", B, 0}, {"CONTROL_UPButton", B, 0}, {"CONTROL_OPENButton", B, 0},
    {"CONTROL_BACKUPButton", B, 0}, {"CONTROL_UPStatic", P, 0}, {"CONTROL_UPCombox", P, 0},
};

constexpr SkinKey kCompositeKeys[] = {
    {"CONTROL_MASK", B, 0}, {"CONTROL_TITLE", B, 0}, {"CONTROL_OSK", B, 0},
    {"CONTROL_CLEAR", B, 0}, {"CONTROL_MEDIA", B, 0}, {"CONTROL_MACRO", B, 0},
    {"CONTROL_KEY", B, 0}, {"CONTROL_FUNCTION", B, 0}, {"CONTROL_OK", B, 0},
    {"CONTROL_CANCEL", B, 0}, {"FUNC_MACRO_DELETE", B, 0}, {"FUNC_MACRO_ADD", B, 0},
    {"FUNC_MACRO_UP_TOP", B, 0}, {"FUNC_MACRO_UP", B, 0}, {"FUNC_MACRO_DOWN", B, 0},
    {"FUNC_MACRO_DOWN_BOTTOM", B, 0}, {"FUNC_MACRO_DELETE2", B, 0}, {"FUNC_MACRO_CLEAR", B, 0},
    {"FUNC_MACRO_RECORD", B, 0}, {"FUNC_MACRO_RECORD_DELAY", P, 0},
    {"FUNC_MACRO_LIST2", P, 0}, {"FUNC_MACRO_CYCLES", P, 0}, {"FUNC_MACRO_CYCLES_PROMPT", P, 0},
    {"TISHI_SINGLE_STATIC", P, 0}, {"MARCO_NAME_SETTING", P, 0}, {"KEY_SETTING", P, 0},
    {"MEDIA_SETTING_TISHI", P, 0}, {"FUNCTION_KEY_SETTING_TISHI", P, 0},
    {"FUNC_MACRO_RECORD_DELAY2", P, 0}, {"FUNC_KEY_INPUT", P, 0}, {"FUNC_MEDIA_SELECT", P, 0},
    {"FUNC_MACRO_LIST", P, 0}, {"FUNC_FUNCTION_SELECT", P, 0}, {"FUNC_KEY_RADIO_KB", P, 0},
    {"FUNC_KEY_RADIO_KB_STATIC", P, 0}, {"FUNC_KEY_RADIO_MOU", P, 0},
    {"FUNC_KEY_RADIO_MOU_STATIC", P, 0}, {"FUNC_KEY_COMBO_MOU", P, 0},
};

}  // namespace

// These views point at constant arrays that last as long as the program, and take their length
// from them, so a new row needs no count changed.
std::span<const SkinKey> MainSkinKeys() { return kMainKeys; }
std::span<const SkinKey> ProfileSkinKeys() { return kProfileKeys; }
std::span<const SkinKey> UpdateSkinKeys() { return kUpdateKeys; }
std::span<const SkinKey> CompositeSkinKeys() { return kCompositeKeys; }

DialogSkin ReadDialogSkin(const std::filesystem::path& skinFile) {
  DialogSkin skin;
  skin.background = platform::ReadIniString(skinFile, kSkinScreenSection, "Main", "");
  // The background has to be read first because it is the fallback here. If the file names
  // neither, both stay empty.
  skin.mask = platform::ReadIniString(skinFile, kSkinScreenSection, "Mask", skin.background);
  skin.link = platform::ReadIniString(skinFile, kSkinScreenSection, "Link", kDefaultLink);
  return skin;
}

// Sweeps the rows from top to bottom and keeps the rectangles that reach the row above in `open`.
// Take a width of 4 with pixels 1 and 2 dark in rows 0 and 1, and 1 to 3 dark in row 2: the first
// run opens {1,0,3,1}, row 1 stretches it to {1,0,3,2}, and row 2 has another right edge, so that
// one is closed and {1,2,4,3} opened.
std::vector<RegionRect> MaskRegion(int width, int height, std::span<const std::uint32_t> pixels) {
  std::vector<RegionRect> done;
  // Dividing instead of multiplying width by height avoids overflow, and the test of width before
  // it rules out a division by zero.
  if (width <= 0 || height <= 0 ||
      pixels.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    return done;
  }
  // Rectangles still open at the row above, in left-to-right order.
  std::vector<RegionRect> open;
  std::vector<RegionRect> next;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                                    static_cast<std::size_t>(width));
    next.clear();
    // Runs and open rectangles are both ordered by left edge, so this index only moves forward and
    // one pass over the row matches them.
    std::size_t o = 0;
    for (int x = 0; x < width;) {
      // Only exact white is left out: 0xFEFFFF already belongs to the window.
      if ((row[static_cast<std::size_t>(x)] & 0xFFFFFFu) == 0xFFFFFFu) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && (row[static_cast<std::size_t>(x)] & 0xFFFFFFu) != 0xFFFFFFu) ++x;
      // Close open rectangles that lie left of this run; extend one that matches it exactly.
      while (o < open.size() && open[o].left < start) done.push_back(open[o++]);
      // When only the left edges agree, the open rectangle is not consumed here; the next run or
      // the end of the row closes it.
      if (o < open.size() && open[o].left == start && open[o].right == x) {
        RegionRect r = open[o++];
        r.bottom = y + 1;
        next.push_back(r);
      } else {
        next.push_back(RegionRect{start, y, x, y + 1});
      }
    }
    while (o < open.size()) done.push_back(open[o++]);
    // The rectangles reaching this row become the open ones for the next. The old list lands in
    // `next` and is cleared there, which reuses its storage.
    open.swap(next);
  }
  // Rectangles touching the last row have no later row to close them. The result is in order of
  // closing, so a tall rectangle may follow a short one that starts below its top.
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

}  // namespace keysmith::storage
