// The lighting preview's behaviour over many ticks: cycles, restarts, decay, the panel switch.

#include <gtest/gtest.h>

#include <algorithm>

#include "model/preview.h"
#include "model/preview_test_util.h"

namespace keysmith::model {
namespace {

using namespace preview_testing;
using preview::kChainControls;
using preview::kWheel;

TEST(PreviewTables, WheelSegmentsJoinUp) {
  struct Case {
    int index;
    Colour colour;
  };
  const Case cases[] = {
      {0, MakeColour(255, 1, 0)},   {31, MakeColour(255, 255, 0)}, {32, MakeColour(248, 255, 0)},
      {63, MakeColour(0, 255, 0)},  {64, MakeColour(0, 255, 1)},   {96, MakeColour(0, 248, 255)},
      {127, MakeColour(0, 0, 255)}, {128, MakeColour(1, 0, 255)},  {160, MakeColour(255, 0, 248)},
      {191, MakeColour(255, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(kWheel[static_cast<std::size_t>(c.index)], c.colour) << c.index;
  // The hue table repeats the wheel from 192 on.
  EXPECT_EQ(preview::kHueTable[200], kWheel[8]);
  EXPECT_EQ(preview::kHueTable[255], kWheel[63]);
}

TEST(PreviewTables, ScaleTruncatesEachChannel) {
  EXPECT_EQ(preview::Scale(MakeColour(255, 128, 3), 100), MakeColour(100, 50, 1));
  EXPECT_EQ(preview::Scale(MakeColour(200, 100, 50), 255), MakeColour(200, 100, 50));
  EXPECT_EQ(preview::Scale(MakeColour(254, 254, 254), 1), MakeColour(0, 0, 0));
}

TEST(PreviewTables, EveryChainKeyIsAKeyOfTheView) {
  const auto& view = KeyViewControls();
  ASSERT_TRUE(std::is_sorted(view.begin(), view.end()));
  ASSERT_EQ(std::adjacent_find(view.begin(), view.end()), view.end());
  for (std::uint16_t control : kChainControls)
    EXPECT_TRUE(std::binary_search(view.begin(), view.end(), control)) << control;
  // Right Win has a button but no place in the preview's grid or chain.
  EXPECT_TRUE(std::binary_search(view.begin(), view.end(), 1087));
  EXPECT_EQ(preview::PreviewPositionOf(1087), preview::kNotInChain);
}

TEST(PreviewRandomSource, ClassicGeneratorRepeatsAfterReseedAtTheSameTime) {
  std::uint64_t now = 1;
  ClockSeededRandom random([&now] { return now; });
  random.SeedFromTime();
  // The C library's classic sequence for seed 1.
  EXPECT_EQ(random.Next(), 41u);
  EXPECT_EQ(random.Next(), 18467u);
  EXPECT_EQ(random.Next(), 6334u);
  random.SeedFromTime();
  EXPECT_EQ(random.Next(), 41u);
  now = 51;
  random.SeedFromTime();
  EXPECT_NE(random.Next(), 41u);
}

TEST(Preview, Effect4ReturnsToItsStartAfter96TicksWithOneColourEverywhere) {
  for (int direction : {0xFF, 0x00}) {
    ScriptedRandom random;
    LightingPreview preview(random);
    const auto boards = RunTicks(preview, Lighting(4, true, direction), 97);
    for (int t = 0; t < 97; ++t) {
      const int phase = direction != 0 ? (2 * (t + 1)) % 192 : (192 - 2 * (t + 1) % 192) % 192;
      const Colour expected = kWheel[static_cast<std::size_t>(phase)];
      for (std::uint16_t control : kChainControls)
        ASSERT_EQ(boards[static_cast<std::size_t>(t)].Frame(control), expected)
            << "tick " << t + 1 << " key " << control << " direction " << direction;
    }
    EXPECT_EQ(boards[95].Frame(1022), kWheel[0]);
    EXPECT_TRUE(SameFrames(boards[96], boards[0]));
  }
}

TEST(Preview, Effect12RowsStay32WheelEntriesApart) {
  for (int direction : {0xFF, 0x00}) {
    ScriptedRandom random;
    LightingPreview preview(random);
    const auto boards = RunTicks(preview, Lighting(12, true, direction), 130);
    for (const FrameBoard& board : boards) {
      const auto row0 = std::find(kWheel.begin(), kWheel.end(), *board.Frame(1022));
      ASSERT_NE(row0, kWheel.end());
      const auto index = static_cast<std::size_t>(row0 - kWheel.begin());
      ASSERT_EQ(board.Frame(1030), kWheel[(index + 32) % 192]);  // row 1
      ASSERT_EQ(board.Frame(1083), kWheel[(index + 160) % 192]);  // row 5
    }
  }
}

TEST(Preview, Effect15DropsStartThreeColumnsApart) {
  ScriptedRandom random;
  LightingPreview preview(random);
  const auto boards = RunTicks(preview, Lighting(15, false), 4);
  const std::set<int> fresh[] = {
      // row 0 of columns 10, 13, 16
      {1023, 1026, 1091},
      // row 0 of columns 3, 6, 9; the first drops one row lower; the seed rises into row 5
      {1010, 1013, 1015, 1038, 1041, 1094, 1086},
      // row 0 of column 2 (19 and 22 have no top-row key); the seed in row 4
      {1022, 1031, 1034, 1037, 1052, 1055, 1097, 1078},
      // 19, 22 and 2 show one row down; new drops in columns 12, 15, 18
      {1025, 1028, 1093, 1104, 1107, 1030, 1045, 1048, 1051, 1066, 1042, 1065},
  };
  for (std::size_t t = 0; t < 4; ++t)
    EXPECT_EQ(KeysShowing(boards[t], Grey(235)), fresh[t]) << "tick " << t + 1;
}

TEST(Preview, Effect16RepeatsEvery54Ticks) {
  ScriptedRandom random;
  LightingPreview preview(random);
  const auto boards = RunTicks(preview, Lighting(16, false), 54 * 3);
  // The fronts repeat from the start; once the first cycle's glow has faded, every frame does.
  for (std::size_t t = 0; t < 54; ++t)
    ASSERT_EQ(KeysShowing(boards[t], Grey(235)), KeysShowing(boards[t + 54], Grey(235))) << t;
  for (std::size_t t = 54; t < 108; ++t) ASSERT_TRUE(SameFrames(boards[t], boards[t + 54])) << t;
  // ... and not with a shorter period.
  for (std::size_t shorter : {1, 2, 3, 6, 9, 18, 27}) {
    bool differs = false;
    for (std::size_t t = 54; t < 108 && !differs; ++t)
      differs = !SameFrames(boards[t], boards[t + shorter]);
    EXPECT_TRUE(differs) << shorter;
  }
}

TEST(Preview, Effect13ContinuesAfterAnotherEffectWhile15And16StartAgain) {
  ScriptedRandom randomA;
  ScriptedRandom randomB;
  LightingPreview interrupted(randomA);
  LightingPreview straight(randomB);
  FrameBoard board;
  RunTicks(interrupted, Lighting(13), 8, board);
  interrupted.ResetPreview();
  RunTicks(interrupted, Lighting(4), 5, board);
  interrupted.ResetPreview();
  const auto resumed = RunTicks(interrupted, Lighting(13), 6, board);
  const auto reference = RunTicks(straight, Lighting(13), 14);
  for (std::size_t t = 0; t < 6; ++t)
    EXPECT_TRUE(SameFrames(resumed[t], reference[8 + t])) << "tick " << t + 9;

  for (int effect : {15, 16}) {
    ScriptedRandom random;
    LightingPreview again(random);
    LightingPreview fresh(random);
    RunTicks(again, Lighting(effect, false), 7);
    again.ResetPreview();
    RunTicks(again, Lighting(4), 3);
    again.ResetPreview();
    const auto restarted = RunTicks(again, Lighting(effect, false), 5);
    const auto first = RunTicks(fresh, Lighting(effect, false), 5);
    for (std::size_t t = 0; t < 5; ++t)
      EXPECT_TRUE(SameFrames(restarted[t], first[t])) << "effect " << effect << " tick " << t + 1;
  }
}

TEST(Preview, RunningColourPhasesCarryOnAcrossARestart) {
  for (int effect : {1, 2, 3, 4, 5, 11, 12}) {
    for (bool colourful : {true, false}) {
      ScriptedRandom randomA;
      ScriptedRandom randomB;
      LightingPreview restarted(randomA);
      LightingPreview straight(randomB);
      FrameBoard board;
      RunTicks(restarted, Lighting(effect, colourful), 5, board);
      restarted.ResetPreview();
      const auto next = RunTicks(restarted, Lighting(effect, colourful), 1, board);
      const auto reference = RunTicks(straight, Lighting(effect, colourful), 6);
      EXPECT_TRUE(SameFrames(next[0], reference[5])) << effect << " colourful " << colourful;
    }
  }
}

// Effect 14 starts its show over after a restart, over the glow its keys still have.
TEST(Preview, Effect14RestartsItsShowButKeepsItsGlow) {
  ScriptedRandom random;
  LightingPreview preview(random);
  FrameBoard board;
  RunTicks(preview, Lighting(14, false), 3, board);  // rows 0, 1 and 2
  preview.ResetPreview();
  const auto after = RunTicks(preview, Lighting(14, false), 1, board);
  EXPECT_EQ(after[0].Frame(1022), Grey(225));  // row 0 lit again
  EXPECT_EQ(after[0].Frame(1010), Grey(165));  // lit on the second tick, fading on
  EXPECT_EQ(after[0].Frame(1011), Grey(195));  // lit on the third tick
}

TEST(Preview, LitKeyFadesIn32TicksByRuleDAnd27ByTheDemonstrationRule) {
  struct Case {
    int effect;
    int key;  // lit on the first tick and not again for a while
    std::vector<int> shown;
  };
  const Case cases[] = {
      {10, 1086, {235, 215, 195, 175, 155, 135, 115, 99, 83, 67, 51, 41, 31, 26, 21, 16,
                  15,  14,  13,  12,  11,  10,  9,   8,  7,  6,  5,  4,  3,  2,  1,  0}},
      {14, 1022, {225, 195, 165, 135, 105, 85, 65, 45, 35, 25, 20, 15, 14, 13,
                  12,  11,  10,  9,   8,   7,  6,  5,  4,  3,  2,  1,  0}},
  };
  for (const Case& c : cases) {
    ScriptedRandom random;
    LightingPreview preview(random);
    const auto boards = RunTicks(preview, Lighting(c.effect, false), static_cast<int>(c.shown.size()));
    for (std::size_t t = 0; t < c.shown.size(); ++t)
      EXPECT_EQ(boards[t].Frame(c.key), Grey(static_cast<std::uint8_t>(c.shown[t])))
          << "effect " << c.effect << " tick " << t + 1;
  }
}

// Records every call, to see that nothing at all happens.
class RecordingSink final : public FrameSink {
 public:
  void SetFrame(int, Colour) override { ++calls; }
  void ClearFrames() override { ++calls; }
  int calls = 0;
};

TEST(Preview, NothingIsDrawnWhileThePanelIsOff) {
  for (int effect : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 99}) {
    ScriptedRandom random;
    LightingPreview preview(random);
    RecordingSink sink;
    LightingState off = Lighting(effect);
    off.panelOn = false;
    for (int t = 0; t < 5; ++t) preview.PreviewTick(off, sink);
    EXPECT_EQ(sink.calls, 0) << effect;
    EXPECT_FALSE(preview.Initialised());
    // Nor has anything moved on: the first tick with the panel on is a fresh engine's first.
    ScriptedRandom freshRandom;
    LightingPreview fresh(freshRandom);
    EXPECT_TRUE(SameFrames(RunTicks(preview, Lighting(effect), 1)[0], RunTicks(fresh, Lighting(effect), 1)[0]))
        << effect;
  }
}

TEST(Preview, ClearingEffectsSwitchEveryFrameOffAndEffect20LeavesThemAlone) {
  for (int effect : {0, 7, 8, 9, 17, 19, 21, 255}) {
    ScriptedRandom random;
    LightingPreview preview(random);
    FrameBoard board;
    preview.PreviewTick(Lighting(4), board);
    ASSERT_TRUE(board.Frame(1022).has_value());
    preview.PreviewTick(Lighting(effect), board);
    for (int control = FrameBoard::kFirstControl; control <= FrameBoard::kLastControl; ++control)
      EXPECT_FALSE(board.Frame(control).has_value()) << effect << " " << control;
  }
  ScriptedRandom random;
  LightingPreview preview(random);
  FrameBoard board;
  preview.PreviewTick(Lighting(4), board);
  const FrameBoard before = board;
  preview.PreviewTick(Lighting(20), board);
  EXPECT_TRUE(SameFrames(board, before));
  RecordingSink sink;
  preview.PreviewTick(Lighting(20), sink);
  EXPECT_EQ(sink.calls, 0);
}

// Calls the preview again from inside a frame update, as a re-entrant timer message would.
class ReentrantSink final : public FrameSink {
 public:
  explicit ReentrantSink(LightingPreview& preview, LightingState lighting)
      : preview_(preview), lighting_(lighting) {}
  void SetFrame(int control, Colour colour) override {
    if (!entered_) {
      entered_ = true;
      preview_.PreviewTick(lighting_, *this);
    }
    board.SetFrame(control, colour);
  }
  void ClearFrames() override { board.ClearFrames(); }
  FrameBoard board;

 private:
  LightingPreview& preview_;
  LightingState lighting_;
  bool entered_ = false;
};

TEST(Preview, ARoutineAlreadyRunningReturnsAtOnce) {
  ScriptedRandom random;
  LightingPreview preview(random);
  ReentrantSink sink(preview, Lighting(4));
  preview.PreviewTick(Lighting(4), sink);
  // One step of the phase, not two.
  EXPECT_EQ(sink.board.Frame(1022), kWheel[2]);
  preview.PreviewTick(Lighting(4), sink);
  EXPECT_EQ(sink.board.Frame(1022), kWheel[4]);
}

TEST(Preview, Effect11StartPhasesAreMadeOncePerRun) {
  ScriptedRandom random;
  LightingPreview preview(random);
  FrameBoard board;
  RunTicks(preview, Lighting(11), 2, board);
  preview.ResetPreview();
  RunTicks(preview, Lighting(1), 4, board);
  preview.ResetPreview();
  const auto later = RunTicks(preview, Lighting(11), 1, board);
  // Third step of the first chain key: 33 + 3 * 3.
  EXPECT_EQ(later[0].Frame(1093), kWheel[42]);
}

}  // namespace
}  // namespace keysmith::model

namespace keysmith::model {
namespace {

using namespace preview_testing;

// Whether ticks after the first change anything, found by computing frames: a preview ticked
// once and one ticked many times more must show the same frames at every tick, and must go on to
// show the same frames for whatever effect comes next (so neither kept state the other lacks).
// The next effect gets a colour that is not black: a black effect colour hides a moving phase.
bool LaterTicksChangeSomething(const LightingState& lighting) {
  ScriptedRandom random;
  LightingPreview once(random);
  LightingPreview many(random);
  FrameBoard first;
  once.PreviewTick(lighting, first);
  FrameBoard board;
  for (int tick = 0; tick < 40; ++tick) {
    many.PreviewTick(lighting, board);
    if (!SameFrames(board, first)) return true;
  }
  for (int next = 0; next <= kUserColourEffect; ++next) {
    LightingState after = lighting;
    after.effect = next;
    after.colour = MakeColour(200, 120, 40);
    LightingPreview a = once;
    LightingPreview b = many;
    FrameBoard boardA = first;
    FrameBoard boardB = first;
    for (int tick = 0; tick < 3; ++tick) {
      a.PreviewTick(after, boardA);
      b.PreviewTick(after, boardB);
      if (!SameFrames(boardA, boardB)) return true;
    }
  }
  return false;
}

TEST(PreviewAnimates, SaysWhetherLaterTicksChangeAnything) {
  for (int effect = 0; effect <= 255; ++effect) {
    for (bool colourful : {false, true}) {
      for (int direction : {int{kDirectionRight}, int{kDirectionLeft}}) {
        for (Colour colour : {MakeColour(30, 200, 90), MakeColour(0, 0, 0)}) {
          const LightingState lighting = Lighting(effect, colourful, direction, colour);
          EXPECT_EQ(LaterTicksChangeSomething(lighting), PreviewAnimates(effect))
              << "effect " << effect << (colourful ? " colourful" : " single colour")
              << " direction " << direction << " colour " << colour;
        }
      }
    }
  }
}

}  // namespace
}  // namespace keysmith::model
