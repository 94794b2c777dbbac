// Pinned traces: for every effect a handful of keys over the first ticks, worked out by hand from
// the wheel, the intensity curves and the key grid, so that a slip in any table shows.
//
// Wheel entries used below (red, green, blue): W[0] 255,1,0  W[2] 255,5,0  W[3] 255,7,0
// W[4] 255,10,0  W[6] 255,18,0  W[9] 255,32,0  W[12] 255,50,0  W[14] 255,65,0  W[15] 255,73,0
// W[18] 255,99,0  W[19] 255,109,0  W[21] 255,129,0  W[23] 255,152,0  W[27] 255,200,0
// W[29] 255,227,0  W[35] 206,255,0  W[36] 194,255,0  W[39] 158,255,0  W[44] 104,255,0
// W[45] 94,255,0  W[62] 2,255,0  W[63] 0,255,0  W[69] 0,255,14  W[90] 0,255,188
// W[99] 0,206,255  W[100] 0,194,255  W[114] 0,53,255  W[154] 188,0,255  W[163] 255,0,206
// W[131] 7,0,255  W[164] 255,0,194  W[169] 255,0,134  W[188] 255,0,6  W[189] 255,0,4
// W[190] 255,0,2.

#include <gtest/gtest.h>

#include "model/preview.h"
#include "model/preview_test_util.h"

namespace keysmith::model {
namespace {

using namespace preview_testing;

constexpr int kLeft = 0xFF;  // also up and spread out
constexpr int kRight = 0x00;
constexpr Colour kOrange = MakeColour(200, 100, 50);
constexpr Colour kNone = 0xFF000000u;  // marks a cleared frame in the table

struct Trace {
  const char* what;
  int effect;
  bool colourful;
  int direction;
  int tick;  // from 1
  int key;
  Colour shown;
};

const Trace kTraces[] = {
    // Effect 1: index 9 per column from the phase; the single form walks T by 7.
    {"1 Esc", 1, true, kLeft, 1, 1022, MakeColour(255, 200, 0)},            // W[9 + 18]
    {"1 F1", 1, true, kLeft, 1, 1010, MakeColour(194, 255, 0)},             // W[36]
    {"1 keypad Enter wraps", 1, true, kLeft, 1, 1118, MakeColour(255, 73, 0)},  // 207 - 192
    {"1 right Alt takes its second cell", 1, true, kLeft, 1, 1086, MakeColour(0, 206, 255)},  // W[99]
    {"1 second tick", 1, true, kLeft, 2, 1022, MakeColour(194, 255, 0)},    // W[18 + 18]
    {"1 backwards", 1, true, kRight, 1, 1022, MakeColour(255, 32, 0)},      // 183 + 18 - 192
    {"1 single Esc", 1, false, kLeft, 1, 1022, MakeColour(77, 38, 19)},     // T[21] = 99
    {"1 single wraps at 96", 1, false, kLeft, 1, 1118, MakeColour(114, 57, 28)},  // T[65] = 146
    // Effect 2: index 5 per column; single colour flashes along T2, moving before each column.
    {"2 Esc", 2, true, kLeft, 1, 1022, MakeColour(255, 65, 0)},             // W[4 + 10]
    {"2 numpad minus", 2, true, kLeft, 1, 1107, MakeColour(0, 53, 255)},    // W[4 + 110]
    {"2 backwards", 2, true, kRight, 1, 1022, MakeColour(255, 18, 0)},      // 188 + 10 - 192
    {"2 single left", 2, false, kLeft, 1, 1022, MakeColour(183, 91, 45)},   // T2[19] = 234
    {"2 single right", 2, false, kRight, 5, 1022, MakeColour(25, 12, 6)},   // 20-15 = T2[5] = 33
    {"2 single right dark", 2, false, kRight, 1, 1022, MakeColour(0, 0, 0)},  // T2[117]
    // Effect 3: along the chain, index 5 per key.
    {"3 Pause", 3, true, kLeft, 1, 1093, MakeColour(255, 10, 0)},           // W[4]
    {"3 Scroll Lock", 3, true, kLeft, 1, 1092, MakeColour(255, 32, 0)},     // W[9]
    {"3 Num Lock wraps", 3, true, kLeft, 1, 1104, MakeColour(255, 5, 0)},   // 4 + 190 - 192
    {"3 keypad Del", 3, true, kLeft, 1, 1119, MakeColour(255, 0, 194)},     // W[4 + 160]
    {"3 keypad Enter", 3, true, kLeft, 1, 1118, MakeColour(255, 0, 134)},   // W[4 + 165]
    {"3 backwards", 3, true, kRight, 1, 1093, MakeColour(255, 0, 6)},       // W[188]
    {"3 single Pause", 3, false, kLeft, 1, 1093, MakeColour(25, 12, 6)},    // T[4] = 33
    {"3 single left Ctrl", 3, false, kLeft, 1, 1083, MakeColour(35, 17, 8)},  // T[104 - 96] = 45
    // Effect 4: one wheel colour for all.
    {"4", 4, false, kLeft, 1, 1083, MakeColour(255, 5, 0)},
    {"4 backwards", 4, true, kRight, 1, 1083, MakeColour(255, 0, 2)},
    // Effect 5: breathing along T3, always forwards, the hue by column.
    {"5 Esc", 5, true, kLeft, 1, 1022, MakeColour(4, 1, 0)},                // W[14] at T3[2] = 4
    {"5 Esc at full", 5, true, kRight, 32, 1022, MakeColour(255, 65, 0)},   // T3[64] = 255
    {"5 keypad Enter", 5, true, kLeft, 32, 1118, MakeColour(188, 0, 255)},  // W[154]
    {"5 single", 5, false, kRight, 1, 1022, MakeColour(3, 1, 0)},
    {"5 single nearly dark again", 5, false, kLeft, 58, 1022, MakeColour(10, 5, 2)},  // T3[116] = 13
    // Effect 6: still rainbow; the last column starts over at W[0].
    {"6 Esc", 6, true, kLeft, 1, 1022, MakeColour(255, 99, 0)},             // W[18]
    {"6 column 21", 6, true, kLeft, 1, 1117, MakeColour(255, 0, 4)},        // W[189]
    {"6 column 22", 6, true, kLeft, 1, 1118, MakeColour(255, 1, 0)},        // W[0]
    {"6 single", 6, false, kLeft, 3, 1090, kOrange},
    // Effect 10: three keys a tick in sparkle order, hues 100, 300 and 600 mod 255.
    {"10 right Alt", 10, true, kLeft, 1, 1086, MakeColour(0, 178, 235)},    // W[100] at 235
    {"10 quote", 10, true, kLeft, 1, 1068, MakeColour(86, 235, 0)},         // W[45]
    {"10 K45", 10, true, kLeft, 1, 1222, MakeColour(0, 235, 173)},          // W[90]
    {"10 unlit key is dark", 10, true, kLeft, 1, 1022, MakeColour(0, 0, 0)},
    {"10 second tick", 10, true, kLeft, 2, 1086, MakeColour(0, 163, 215)},
    {"10 second tick, next key", 10, true, kLeft, 2, 1029, MakeColour(0, 178, 235)},
    {"10 single", 10, false, kLeft, 2, 1103, MakeColour(184, 92, 46)},      // 235 of orange
    // Effect 11: start phases 33 apart along the chain, 3 per tick.
    {"11 Pause", 11, true, kLeft, 1, 1093, MakeColour(194, 255, 0)},        // 33 + 3
    {"11 Scroll Lock", 11, true, kLeft, 1, 1092, MakeColour(0, 255, 14)},   // 66 + 3
    {"11 F10", 11, true, kLeft, 1, 1026, MakeColour(255, 32, 0)},           // 198 - 192 + 3
    {"11 N starts at 192", 11, true, kLeft, 1, 1076, MakeColour(255, 1, 0)},  // 195: over, 0
    {"11 N next", 11, true, kLeft, 2, 1076, MakeColour(255, 7, 0)},
    {"11 M", 11, false, kLeft, 1, 1077, MakeColour(194, 255, 0)},           // 33 + 3
    {"11 Pause second tick", 11, true, kRight, 2, 1093, MakeColour(158, 255, 0)},
    // Effect 12: rows 32 apart.
    {"12 row 0", 12, true, kLeft, 1, 1022, MakeColour(255, 7, 0)},
    {"12 row 1", 12, true, kLeft, 1, 1030, MakeColour(206, 255, 0)},
    {"12 row 5", 12, false, kLeft, 1, 1083, MakeColour(255, 0, 206)},
    {"12 right Shift row 4", 12, true, kLeft, 1, 1081, MakeColour(7, 0, 255)},  // W[3 + 128]
    {"12 right Ctrl row 5", 12, true, kLeft, 1, 1089, MakeColour(255, 0, 206)},  // W[3 + 160]
    {"12 down row 0", 12, true, kRight, 1, 1022, MakeColour(255, 0, 4)},
    {"12 down row 1", 12, true, kRight, 1, 1030, MakeColour(255, 227, 0)},
    // Effect 13: the first ring rises from below column 9.
    {"13 nothing yet", 13, false, kLeft, 1, 1086, MakeColour(0, 0, 0)},
    {"13 right Alt", 13, false, kLeft, 2, 1086, MakeColour(184, 92, 46)},
    {"13 comma", 13, true, kLeft, 3, 1078, MakeColour(0, 178, 235)},        // first hue
    {"13 right Alt again", 13, true, kLeft, 3, 1086, MakeColour(86, 235, 0)},  // second hue
    {"13 K", 13, false, kLeft, 4, 1065, MakeColour(184, 92, 46)},
    {"13 Fn", 13, false, kLeft, 4, 1174, MakeColour(184, 92, 46)},
    {"13 M", 13, false, kLeft, 4, 1077, MakeColour(184, 92, 46)},
    {"13 comma fading", 13, false, kLeft, 4, 1078, MakeColour(168, 84, 42)},  // 215
    {"13 top row ring", 13, false, kLeft, 7, 1015, MakeColour(184, 92, 46)},
    {"13 top row ring, 5", 13, false, kLeft, 7, 1034, MakeColour(0, 0, 0)},
    {"13 upper ring edge", 13, false, kLeft, 7, 1062, MakeColour(184, 92, 46)},
    // Effect 14: rows, hue counter + 11 per key.
    {"14 Esc", 14, true, kLeft, 1, 1022, MakeColour(225, 44, 0)},           // W[12] at 225
    {"14 keypad Enter", 14, true, kLeft, 1, 1118, MakeColour(225, 134, 0)},  // W[23]
    {"14 F1", 14, true, kLeft, 2, 1010, MakeColour(181, 225, 0)},           // W[35]
    {"14 Esc fading", 14, true, kLeft, 2, 1022, MakeColour(195, 38, 0)},
    {"14 first pair, hue 255", 14, true, kLeft, 21, 1038, MakeColour(0, 225, 0)},
    {"14 first pair, hue 0", 14, true, kLeft, 21, 1080, MakeColour(225, 0, 0)},
    {"14 single", 14, false, kLeft, 1, 1118, MakeColour(176, 88, 44)},      // 225 of orange
    // Effect 15: drops from the top row of columns 10, 13, 16 in light order.
    {"15 F7", 15, true, kLeft, 1, 1023, MakeColour(0, 178, 235)},
    {"15 F10", 15, true, kLeft, 1, 1026, MakeColour(86, 235, 0)},
    {"15 Print", 15, true, kLeft, 1, 1091, MakeColour(0, 235, 173)},
    {"15 9 below F7", 15, false, kLeft, 2, 1038, MakeColour(184, 92, 46)},
    // Effect 16: from the top left.
    {"16 nothing yet", 16, false, kLeft, 1, 1029, MakeColour(0, 0, 0)},
    {"16 grave", 16, false, kLeft, 2, 1029, MakeColour(184, 92, 46)},
    {"16 Esc", 16, true, kLeft, 2, 1022, MakeColour(86, 235, 0)},           // lit second
    {"16 Tab", 16, false, kLeft, 3, 1056, MakeColour(184, 92, 46)},
    {"16 F1", 16, false, kLeft, 3, 1010, MakeColour(184, 92, 46)},
    // Effect 18: rings around O, 21 apart.
    {"18 O", 18, true, kLeft, 1, 1052, MakeColour(255, 152, 0)},            // W[2 + 21]
    {"18 ring 1", 18, true, kLeft, 1, 1066, MakeColour(104, 255, 0)},       // W[44]
    {"18 outer ring", 18, false, kLeft, 1, 1118, MakeColour(2, 255, 0)},    // W[254 - 192]
    {"18 inwards: below 0 is 192", 18, true, kRight, 1, 1052, MakeColour(255, 129, 0)},
    {"18 inwards second tick", 18, true, kRight, 2, 1052, MakeColour(255, 109, 0)},
    // The clearing ids.
    {"7 clears", 7, true, kLeft, 1, 1022, kNone},
    {"17 clears", 17, false, kLeft, 2, 1052, kNone},
};

TEST(PreviewTrace, EveryEffectShowsTheWorkedOutColours) {
  for (const Trace& trace : kTraces) {
    ScriptedRandom random;
    LightingPreview preview(random);
    const auto boards =
        RunTicks(preview, Lighting(trace.effect, trace.colourful, trace.direction, kOrange), trace.tick);
    const std::optional<Colour> shown = boards.back().Frame(trace.key);
    if (trace.shown == kNone) {
      EXPECT_FALSE(shown.has_value()) << trace.what;
    } else {
      EXPECT_EQ(shown, trace.shown) << trace.what << ": tick " << trace.tick << " key " << trace.key;
    }
  }
}

// The whole demonstration of effect 14: rows, pairs, the wait for L to fade, one wave from P to
// the left Ctrl key, the wait for that to fade, and the rows again.
TEST(PreviewTrace, Effect14RunsItsFiveStates) {
  ScriptedRandom random;
  LightingPreview preview(random);
  const auto boards = RunTicks(preview, Lighting(14, false), 121);
  const auto fresh = [&](int tick) { return KeysShowing(boards[static_cast<std::size_t>(tick - 1)], Grey(225)); };
  EXPECT_EQ(fresh(20), (std::set<int>{1039, 1080}));            // last row
  EXPECT_EQ(fresh(21), (std::set<int>{1038, 1080}));            // pair 0
  EXPECT_EQ(fresh(51), (std::set<int>{1067, 1053}));            // pair 30 mod 16
  EXPECT_EQ(fresh(52), (std::set<int>{}));                      // waiting for L
  EXPECT_EQ(boards[73].Frame(1066), Grey(1));                   // L, lit at tick 49
  EXPECT_EQ(fresh(77), (std::set<int>{}));                      // the wave is being set up
  EXPECT_EQ(fresh(78), (std::set<int>{1053}));                  // it starts at P
  EXPECT_EQ(fresh(79), (std::set<int>{1039, 1052, 1054, 1067}));
  EXPECT_EQ(fresh(91).count(1083), 0u);
  EXPECT_EQ(fresh(92).count(1083), 1u);                         // left Ctrl ends the wave
  for (int tick = 93; tick <= 119; ++tick) EXPECT_EQ(fresh(tick), (std::set<int>{})) << tick;
  EXPECT_EQ(boards[117].Frame(1083), Grey(0));
  EXPECT_EQ(fresh(120), (std::set<int>{1022, 1118}));           // row 0 again
}

// When the keyboard reports another effect, the preview is not restarted; effect 14 then finds
// the shared counter where effect 18 left it and must still start with its first row.
TEST(PreviewTrace, Effect14StartsItsRowsOverWhenTheCounterIsOutOfRange) {
  ScriptedRandom random;
  LightingPreview preview(random);
  FrameBoard board;
  RunTicks(preview, Lighting(18), 30, board);  // ring phase 60
  const auto boards = RunTicks(preview, Lighting(14, false), 2, board);
  EXPECT_EQ(KeysShowing(boards[0], Grey(225)), (std::set<int>{1022, 1118}));
  EXPECT_EQ(KeysShowing(boards[1], Grey(225)), (std::set<int>{1010, 1119}));
}

}  // namespace
}  // namespace keysmith::model
