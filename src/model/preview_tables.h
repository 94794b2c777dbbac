#pragma once
// Constant tables of the keyboard view's lighting preview: the colour wheel and its ramps, the
// intensity curves, where each key button sits in the 23 x 6 grid of the view, the chain that
// walks every key once, the sparkle order, the rings around the O key and the scripted
// demonstration of effect 14. Everything here is constexpr data; the engine in preview.h reads it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/colour.h"

namespace keysmith::model::preview {

// ---- Colour wheel ---------------------------------------------------------------------------

inline constexpr int kWheelSize = 192;
inline constexpr int kRampSize = 32;

inline constexpr std::array<std::uint8_t, 32> kRisingRamp{{
    1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255,
}};

inline constexpr std::array<std::uint8_t, 32> kFallingRamp{{
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69, 61, 53, 47, 41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0,
}};

// Six segments of 32: red to yellow, yellow to green, green to cyan, cyan to blue, blue to
// magenta, magenta back to red.
constexpr std::array<Colour, kWheelSize> MakeWheel() {
  std::array<Colour, kWheelSize> w{};
  for (std::size_t k = 0; k < kRampSize; ++k) {
    const std::uint8_t up = kRisingRamp[k];
    const std::uint8_t down = kFallingRamp[k];
    w[k] = MakeColour(255, up, 0);
    w[32 + k] = MakeColour(down, 255, 0);
    w[64 + k] = MakeColour(0, 255, up);
    w[96 + k] = MakeColour(0, down, 255);
    w[128 + k] = MakeColour(up, 0, 255);
    w[160 + k] = MakeColour(255, 0, down);
  }
  return w;
}
inline constexpr std::array<Colour, kWheelSize> kWheel = MakeWheel();

// The hue table of the random and counting routines: any 8-bit hue names a wheel colour.
constexpr std::array<Colour, 256> MakeHueTable() {
  std::array<Colour, 256> c{};
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = kWheel[i % kWheelSize];
  return c;
}
inline constexpr std::array<Colour, 256> kHueTable = MakeHueTable();

// ---- Intensity curves -----------------------------------------------------------------------

// A breathing curve: up to full and back down.
inline constexpr std::array<std::uint8_t, 96> kIntensityT{{
    22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65, 69, 73,
    77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255,
    255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158,
    152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99, 94, 89, 85, 81, 77,
    73, 69, 65, 61, 57, 53, 49, 45, 42, 39, 36, 33, 30, 27, 24, 22,
}};

// A sharp flash that fades out, then a long dark stretch; 129 entries so that an index of 128 is
// still inside.
inline constexpr std::array<std::uint8_t, 129> kIntensityT2{{
    0, 4, 8, 14, 22, 33, 45, 61, 77, 94, 114, 134, 158, 182, 206, 234,
    255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158,
    152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99, 94, 89, 85, 81, 77,
    73, 69, 65, 61, 57, 53, 49, 45, 42, 39, 36, 33, 30, 27, 24, 22,
    20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,
}};

// Breathing that starts and ends nearly dark.
inline constexpr std::array<std::uint8_t, 128> kIntensityT3{{
    3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20,
    22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65, 69, 73,
    77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255,
    255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158,
    152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99, 94, 89, 85, 81, 77,
    73, 69, 65, 61, 57, 53, 49, 45, 42, 39, 36, 33, 30, 27, 24, 22,
    20, 18, 16, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 3,
}};

// ---- Key grid -------------------------------------------------------------------------------

inline constexpr int kGridColumns = 23;
inline constexpr int kGridRows = 6;
inline constexpr std::uint16_t kEmptyCell = 0;

// kKeyGrid[column][row]: the key button of each cell, left to right, top to bottom; a wide key
// fills two cells.
inline constexpr std::array<std::array<std::uint16_t, kGridRows>, kGridColumns> kKeyGrid{{
    {{0, 0, 0, 0, 1082, 1083}},  // column 0
    {{0, 1029, 1056, 1069, 1222, 1084}},  // column 1
    {{1022, 1030, 1044, 1058, 1071, 1085}},  // column 2
    {{1010, 1031, 1045, 1059, 1072, 0}},  // column 3
    {{1011, 1032, 1046, 1060, 1073, 0}},  // column 4
    {{1012, 1033, 1047, 1061, 1074, 0}},  // column 5
    {{1013, 1034, 1048, 1062, 1075, 1090}},  // column 6
    {{0, 1035, 1049, 1063, 1076, 0}},  // column 7
    {{1014, 1036, 1050, 1064, 1077, 0}},  // column 8
    {{1015, 1037, 1051, 1065, 1078, 1086}},  // column 9
    {{1023, 1038, 1052, 1066, 1079, 1086}},  // column 10
    {{1024, 1039, 1053, 1067, 1080, 1174}},  // column 11
    {{1025, 1040, 1054, 1068, 0, 1088}},  // column 12
    {{1026, 1041, 1055, 1042, 0, 0}},  // column 13
    {{1027, 1043, 1070, 0, 1081, 1089}},  // column 14
    {{1028, 1043, 1070, 0, 1081, 1089}},  // column 15
    {{1091, 1094, 1097, 0, 0, 1100}},  // column 16
    {{1092, 1095, 1098, 0, 1103, 1101}},  // column 17
    {{1093, 1096, 1099, 0, 0, 1102}},  // column 18
    {{0, 1104, 1108, 1112, 1115, 1120}},  // column 19
    {{0, 1105, 1109, 1113, 1116, 1120}},  // column 20
    {{0, 1106, 1110, 1114, 1117, 1119}},  // column 21
    {{0, 1107, 0, 1111, 1118, 0}},  // column 22
}};

// ---- Key chain ------------------------------------------------------------------------------

inline constexpr int kChainLength = 105;
inline constexpr int kPositionCount = 126;
// Position of a key that is not in the chain.
inline constexpr std::uint8_t kNotInChain = 126;

// Every key button once, in one snake-like walk over the view.
inline constexpr std::array<std::uint16_t, 105> kChainControls{{
    1093, 1092, 1091, 1028, 1027, 1026, 1025, 1024, 1023, 1015, 1014, 1013, 1012, 1011, 1010,
    1022, 1029, 1056, 1069, 1082, 1083, 1084, 1085, 1090, 1086, 1174, 1088, 1089, 1100, 1101,
    1102, 1120, 1119, 1118, 1111, 1107, 1106, 1105, 1104, 1096, 1095, 1094, 1043, 1041, 1040,
    1039, 1038, 1037, 1036, 1035, 1034, 1033, 1032, 1031, 1030, 1044, 1058, 1222, 1071, 1072,
    1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1103, 1115, 1116, 1117, 1114, 1110,
    1109, 1108, 1099, 1098, 1097, 1070, 1055, 1054, 1053, 1052, 1051, 1050, 1049, 1048, 1047,
    1046, 1045, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1042, 1112, 1113,
}};

// Each chain key's slot in the per-position buffers, in chain order.
inline constexpr std::array<std::uint8_t, 105> kChainPositions{{
    16, 15, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
    0, 21, 42, 63, 84, 105, 106, 107, 108, 109, 110, 111, 113, 119, 120,
    121, 123, 124, 104, 62, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32,
    31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 43, 64, 85, 86, 87,
    88, 89, 90, 91, 92, 93, 94, 95, 97, 99, 101, 102, 103, 82, 61,
    60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
    45, 44, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, 80, 81,
}};

constexpr std::uint8_t PreviewPositionOf(int control) {
  for (std::size_t i = 0; i < kChainControls.size(); ++i)
    if (kChainControls[i] == control) return kChainPositions[i];
  return kNotInChain;
}

// The preview position of every grid cell (kNotInChain for an empty cell).
constexpr std::array<std::array<std::uint8_t, kGridRows>, kGridColumns> MakeGridPositions() {
  std::array<std::array<std::uint8_t, kGridRows>, kGridColumns> p{};
  for (std::size_t c = 0; c < kGridColumns; ++c)
    for (std::size_t r = 0; r < kGridRows; ++r)
      p[c][r] = kKeyGrid[c][r] == kEmptyCell ? kNotInChain : PreviewPositionOf(kKeyGrid[c][r]);
  return p;
}
inline constexpr auto kGridPositions = MakeGridPositions();

struct GridCell {
  int column = -1;
  int row = -1;
};
// The first cell holding the key, scanning columns from the left and rows from the top.
constexpr GridCell FirstGridCellOf(int control) {
  for (int c = 0; c < kGridColumns; ++c)
    for (int r = 0; r < kGridRows; ++r)
      if (kKeyGrid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] == control)
        return GridCell{c, r};
  return GridCell{};
}

// ---- Sparkle (effect 10) --------------------------------------------------------------------

// Chain indices in the order they flash; the last key of the chain never does.
inline constexpr std::array<std::uint8_t, 105> kSparkleOrder{{
    88, 24, 101, 57, 16, 69, 35, 34, 36, 51, 78, 18, 12, 66, 97,
    9, 33, 41, 55, 52, 48, 95, 77, 70, 10, 23, 39, 3, 102, 17,
    65, 22, 31, 4, 85, 76, 15, 60, 54, 21, 83, 94, 6, 61, 49,
    20, 5, 14, 68, 98, 71, 27, 81, 1, 0, 87, 46, 75, 37, 73,
    32, 79, 8, 29, 72, 56, 44, 99, 13, 47, 42, 93, 91, 80, 86,
    89, 43, 28, 58, 59, 38, 53, 2, 62, 64, 90, 96, 74, 92, 40,
    25, 26, 7, 30, 50, 84, 45, 67, 19, 103, 100, 82, 11, 63, 0,
}};

// ---- Rings (effect 18) ----------------------------------------------------------------------

inline constexpr int kRingCount = 12;
// The rings one after the other, innermost (the O key) first; ring k is
// kRingControls[kRingStarts[k] .. kRingStarts[k + 1]).
inline constexpr std::array<std::uint16_t, 105> kRingControls{{
    1052,  // ring 0
    1038, 1051, 1065, 1066, 1053, 1039,  // ring 1
    1024, 1037, 1050, 1064, 1077, 1078, 1079, 1067, 1054, 1040,  // ring 2
    1023, 1036, 1049, 1063, 1076, 1086, 1080, 1068, 1055, 1041, 1025,  // ring 3
    1015, 1035, 1048, 1062, 1075, 1174, 1081, 1070, 1042, 1043, 1026, 1027,  // ring 4
    1014, 1034, 1047, 1061, 1074, 1090, 1088, 1089, 1097, 1094, 1028,  // ring 5
    1013, 1033, 1046, 1060, 1073, 1100, 1103, 1098, 1095, 1091,  // ring 6
    1012, 1032, 1045, 1059, 1072, 1101, 1102, 1099, 1096, 1093, 1092,  // ring 7
    1011, 1031, 1044, 1058, 1071, 1085, 1115, 1112, 1108, 1104,  // ring 8
    1010, 1030, 1056, 1069, 1082, 1084, 1120, 1116, 1113, 1109, 1105,  // ring 9
    1022, 1029, 1083, 1119, 1117, 1114, 1110, 1106, 1222,  // ring 10
    1118, 1111, 1107,  // ring 11
}};
inline constexpr std::array<std::uint8_t, kRingCount + 1> kRingStarts{{0, 1, 7, 17, 28, 40, 51, 61, 72, 82, 93, 102, 105}};

// A ring key is drawn only when it walks in the chain.
constexpr std::array<bool, kRingControls.size()> MakeRingKeyInChain() {
  std::array<bool, kRingControls.size()> inChain{};
  for (std::size_t i = 0; i < kRingControls.size(); ++i)
    inChain[i] = PreviewPositionOf(kRingControls[i]) != kNotInChain;
  return inChain;
}
inline constexpr auto kRingKeyInChain = MakeRingKeyInChain();

// ---- Effect 14's demonstration --------------------------------------------------------------

// Marks an unused entry of a demonstration row.
inline constexpr std::uint16_t kNoDemoKey = 255;
inline constexpr int kDemoRowCount = 20;
inline constexpr int kDemoPairCount = 16;

// Rows lit one per tick: the keys close in from the corners towards the middle.
inline constexpr std::array<std::array<std::uint16_t, 6>, kDemoRowCount> kDemoRows{{
    {{1022, 1118, 255, 255, 255, 255}},  // row 0
    {{1010, 1119, 255, 255, 255, 255}},  // row 1
    {{1011, 1120, 255, 255, 255, 255}},  // row 2
    {{1012, 1102, 1029, 1118, 255, 255}},  // row 3
    {{1013, 1101, 1030, 1117, 255, 255}},  // row 4
    {{1014, 1100, 1031, 1116, 255, 255}},  // row 5
    {{1015, 1089, 1032, 1115, 1056, 1111}},  // row 6
    {{1023, 1088, 1033, 1103, 1044, 1114}},  // row 7
    {{1024, 1174, 1034, 1081, 1045, 1113}},  // row 8
    {{1025, 1086, 1035, 1080, 1046, 1112}},  // row 9
    {{1041, 1078, 1036, 1079, 1047, 255}},  // row 10
    {{1055, 1065, 1037, 1078, 1048, 255}},  // row 11
    {{1068, 1051, 1038, 1065, 1049, 1070}},  // row 12
    {{1080, 1038, 1039, 1051, 1050, 1068}},  // row 13
    {{1079, 1039, 1053, 1038, 1051, 1067}},  // row 14
    {{1078, 1040, 1066, 1039, 1052, 1066}},  // row 15
    {{1065, 1041, 1065, 1053, 1053, 1065}},  // row 16
    {{1051, 1055, 1051, 1066, 1054, 255}},  // row 17
    {{1038, 1068, 255, 255, 255, 255}},  // row 18
    {{1039, 1080, 255, 255, 255, 255}},  // row 19
}};

// Pairs lit one per tick after the rows.
inline constexpr std::array<std::array<std::uint16_t, 2>, kDemoPairCount> kDemoPairs{{
    {{1038, 1080}},  // pair 0
    {{1039, 1079}},  // pair 1
    {{1040, 1078}},  // pair 2
    {{1041, 1065}},  // pair 3
    {{1055, 1051}},  // pair 4
    {{1068, 1038}},  // pair 5
    {{1080, 1039}},  // pair 6
    {{1079, 1040}},  // pair 7
    {{1078, 1041}},  // pair 8
    {{1065, 1055}},  // pair 9
    {{1051, 1068}},  // pair 10
    {{1052, 1067}},  // pair 11
    {{1053, 1066}},  // pair 12
    {{1054, 1052}},  // pair 13
    {{1067, 1053}},  // pair 14
    {{1066, 1054}},  // pair 15
}};

// The key the demonstration's wave starts from, the one that ends the wave when it lights up,
// and the one whose fading ends the pairs.
inline constexpr int kDemoWaveSource = 1053;
inline constexpr int kDemoWaveEnd = 1083;
inline constexpr int kDemoPairsEnd = 1066;

// ---- Decay ----------------------------------------------------------------------------------

// How much a lit key loses per tick: `high` at 128 and above, `middle` from 64 to 127, then 10,
// 5 and 1 in the lower bands.
struct DecayRule {
  std::uint8_t high;
  std::uint8_t middle;
};
inline constexpr DecayRule kDecayD{20, 16};
inline constexpr DecayRule kDecayDemo{30, 20};

constexpr std::uint8_t Decay(std::uint8_t intensity, DecayRule rule) {
  int loss = 0;
  if (intensity >= 128) loss = rule.high;
  else if (intensity >= 64) loss = rule.middle;
  else if (intensity >= 32) loss = 10;
  else if (intensity >= 17) loss = 5;
  else if (intensity >= 1) loss = 1;
  return static_cast<std::uint8_t>(intensity - loss);
}

// ---- Scaling --------------------------------------------------------------------------------

// Each of red, green and blue times t / 255, truncated.
constexpr Colour Scale(Colour colour, std::uint8_t t) {
  const auto part = [t](std::uint8_t v) { return static_cast<std::uint8_t>(v * t / 255); };
  return MakeColour(part(RedOf(colour)), part(GreenOf(colour)), part(BlueOf(colour)));
}

// ---- Consistency of the tables --------------------------------------------------------------

namespace detail {
constexpr bool ChainIsConsistent() {
  std::array<bool, kPositionCount> seen{};
  for (std::size_t i = 0; i < kChainControls.size(); ++i) {
    if (kChainPositions[i] >= kPositionCount || seen[kChainPositions[i]]) return false;
    seen[kChainPositions[i]] = true;
    for (std::size_t j = 0; j < i; ++j)
      if (kChainControls[j] == kChainControls[i]) return false;
  }
  return true;
}
constexpr bool GridKeysAreChainKeys() {
  for (const auto& column : kKeyGrid)
    for (std::uint16_t control : column)
      if (control != kEmptyCell && PreviewPositionOf(control) == kNotInChain) return false;
  return true;
}
constexpr bool SparkleOrderIsComplete() {
  std::array<int, kChainLength> uses{};
  for (std::uint8_t index : kSparkleOrder) {
    if (index >= kChainLength) return false;
    ++uses[index];
  }
  for (int i = 0; i < kChainLength; ++i)
    if (uses[static_cast<std::size_t>(i)] != (i == 0 ? 2 : i == kChainLength - 1 ? 0 : 1))
      return false;
  return kSparkleOrder.back() == 0;
}
constexpr bool DemoKeysAreChainKeys() {
  for (const auto& row : kDemoRows)
    for (std::uint16_t control : row)
      if (control != kNoDemoKey && PreviewPositionOf(control) == kNotInChain) return false;
  for (const auto& pair : kDemoPairs)
    for (std::uint16_t control : pair)
      if (PreviewPositionOf(control) == kNotInChain) return false;
  return true;
}
}  // namespace detail

static_assert(detail::ChainIsConsistent(), "chain keys and positions must be unique");
static_assert(detail::GridKeysAreChainKeys(), "every key of the grid walks in the chain");
static_assert(detail::SparkleOrderIsComplete(), "each chain index sparkles once, 0 twice, 104 never");
static_assert(detail::DemoKeysAreChainKeys(), "demonstration keys are chain keys");
static_assert(kRingStarts.back() == kRingControls.size(), "ring bounds cover the ring keys");
static_assert(FirstGridCellOf(kDemoWaveSource).column >= 0, "the wave source is on the grid");

}  // namespace keysmith::model::preview
