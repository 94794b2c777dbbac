#pragma once
// The skin files: where each control of a window sits and where its state pictures are cut from
// the window's full-window state images, and the window's background and mask. Drawing is the
// windows' business; this is the data they apply.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keysmith::storage {

inline constexpr std::string_view kSkinScreenSection = "SCREEN";
inline constexpr std::string_view kSkinButtonSection = "BUTTONINFO";
inline constexpr std::string_view kSkinArrowSection = "BUTTONINFO2";
// What a missing placement key reads as.
inline constexpr std::string_view kMissingPlacement = "1,1,1,1,x";
// Where the main window's web link goes when its skin file names none.
inline constexpr std::string_view kDefaultLink = "https://www.novaarc.example/k7";

// A control's place in the window's client area, in pixels.
struct Placement {
  int x = 1;
  int y = 1;
  int width = 1;
  int height = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// "x,y,w,h" as "%d,%d,%d,%d" reads it. Numbers the value lacks are 1, as in the value of a missing
// key. Width and height below 0 count as 0: a damaged skin file cannot give a control a negative
// size.
Placement ParsePlacement(std::string_view value);
// Reads a key of a skin file (kMissingPlacement when the key is missing).
Placement ReadPlacement(const std::filesystem::path& skinFile, std::string_view section,
                        std::string_view key);

// How a window applies a placement key.
enum class PlacementKind : char {
  kSkinnedButton = 'B',  // place, give the five state images, disable when not used
  kPlaceOnly = 'P',      // place and size
  kMoveOnly = 'M',       // move, keep the size, repaint
  kArrowButton = 'A',    // place and size, one image whose origin comes from BUTTONINFO2
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// What applying one placement does to a control.
struct ControlPlacement {
  Point position;
  std::optional<Placement> size;  // x, y unused; nothing: keep the control's size
  // Top-left corner of the control's picture in the state images: one pixel up and to the left
  // of the origin. Nothing for controls without pictures.
  std::optional<Point> pictureAt;
  bool disable = false;  // a skinned button whose value is at (1, 1) is not used
  bool repaint = false;
  friend bool operator==(const ControlPlacement&, const ControlPlacement&) = default;
};

// `origin` is the value of the arrow button's origin key (only kArrowButton uses it).
ControlPlacement ResolvePlacement(PlacementKind kind, const Placement& value,
                                  const Placement& origin = {});

struct SkinKey {
  std::string_view key;
  PlacementKind kind;
  int controlId;  // the main window's control; 0 where the dialog's own code knows it
};

// The keys of section BUTTONINFO of each skin file, in the order the windows read them. The main
// window's key buttons ("KEY_%03X") and G-key buttons ("FUNC_G%d") come from the key tables.
std::span<const SkinKey> MainSkinKeys();
std::span<const SkinKey> ProfileSkinKeys();
std::span<const SkinKey> UpdateSkinKeys();
std::span<const SkinKey> CompositeSkinKeys();

// The arrow buttons and the keys of their picture origins in section BUTTONINFO2.
struct ArrowSkinKey {
  std::string_view key;
  int controlId;
  std::string_view upOriginKey;
  std::string_view downOriginKey;
};
inline constexpr std::array<ArrowSkinKey, 2> kMainArrowKeys{{
    {"LEFT_ARROW", 1132, "UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1"},
    {"RIGHT_ARROW", 1133, "UP_ARROW_RIGHT1", "DOWN_ARROW_RIGHT1"},
}};

// Section SCREEN: background and mask image names relative to the skin folder (empty: no image)
// and, in the main skin file, the web link.
struct DialogSkin {
  std::string background;
  std::string mask;  // the background's name when the file names no mask
  std::string link;
};
DialogSkin ReadDialogSkin(const std::filesystem::path& skinFile);

// A rectangle of a window region; right and bottom are exclusive.
struct RegionRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

// The window region of a mask image: every pixel that is not exactly white belongs to the window.
// Pixels are 32-bit, row by row, with red, green and blue in bits 16-23, 8-15 and 0-7 (Qt's RGB32
// and ARGB32; the top byte is ignored). The region is gathered from the runs of non-white pixels
// of each row; runs that repeat in the rows below are merged into one rectangle. A pixel buffer
// smaller than width x height gives an empty region.
std::vector<RegionRect> MaskRegion(int width, int height, std::span<const std::uint32_t> pixels);

}  // namespace keysmith::storage
