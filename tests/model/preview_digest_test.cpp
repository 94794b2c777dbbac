// Long runs pinned by digest. The hand-worked traces check the first ticks of every effect against
// the tables; these digests were recorded from the engine once those traces passed, and make any
// later change to a table entry or a routine show, even in an entry the traces never reach.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "model/preview.h"
#include "model/preview_test_util.h"

namespace keysmith::model {
namespace {

using namespace preview_testing;

// FNV-1a over every key's frame (or its absence) after every tick.
std::uint64_t Digest(int effect, bool colourful, int direction, int ticks) {
  // The random source, engine and board are new for each digest, so no phase or glow from one row
  // reaches the next, and the rows can be run in any order.
  ScriptedRandom random({100, 300, 600, 5000, 32767, 7});
  LightingPreview preview(random);
  FrameBoard board;
  // The 64-bit FNV-1a offset basis; the multiplier in mix is the prime that goes with it. Changing
  // either would invalidate every recorded digest.
  std::uint64_t hash = 14695981039346656037ull;
  // Feeds the four bytes in from the lowest up, so 0x00C86432 goes in as 32, 64, C8, 00. Shifting
  // instead of reading memory keeps the digest the same on machines of either byte order.
  const auto mix = [&hash](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (value >> (8 * i)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  };
  // The board lives through all ticks, so a key that a tick leaves alone is hashed again with the
  // frame it already had.
  for (int t = 0; t < ticks; ++t) {
    preview.PreviewTick(Lighting(effect, colourful, direction, MakeColour(200, 100, 50)), board);
    // The order of KeyViewControls is part of the digest: adding, removing or moving a control
    // changes it even if the drawing is the same. A key without a frame goes in as 0xFF000000,
    // which differs from a black frame as long as colours leave the top byte zero.
    for (int control : KeyViewControls()) mix(board.Frame(control).value_or(0xFF000000u));
  }
  return hash;
}

struct Pinned {
  int effect;
  bool colourful;
  int direction;
  std::uint64_t digest;
};

// The recorded digests hold for this number of ticks only. 400 ticks cover four full 96-tick
// cycles of effect 4 and seven 54-tick cycles of effect 16.
constexpr int kTicks = 400;
constexpr int kLeft = 0xFF;
constexpr int kRight = 0x00;

// Equal digests within an effect show which settings it ignores. Effects 4, 12 and 18 give the
// same result with colourful on or off, 5, 6, 10 and 13 to 16 the same in both directions, and 11
// the same in all four rows. A change that makes such a pair differ has made the effect depend on
// that setting.
const Pinned kPinned[] = {
    {1, true, kLeft, 0xe678778d13d1fe44ull},
    {1, true, kRight, 0x0e9fdbb95bcdd1beull},
    {1, false, kLeft, 0xbd3ac661b278363eull},
    {1, false, kRight, 0x6d20a2abd240f3bbull},
    {2, true, kLeft, 0xd5d8fb0c3f0a1b2cull},
    {2, true, kRight, 0xa6f7645d0ff21a0eull},
    {2, false, kLeft, 0x5a1d552e6ff9ac6full},
    {2, false, kRight, 0xb8810e2099be2160ull},
    {3, true, kLeft, 0x114fbd638bda1a6bull},
    {3, true, kRight, 0xfd8ffeec6e2f2a43ull},
    {3, false, kLeft, 0xa63905d5a39a5ba0ull},
    {3, false, kRight, 0xe4d8899bdee57394ull},
    {4, true, kLeft, 0x83673cbc127d164aull},
    {4, true, kRight, 0x511512094c47808aull},
    {4, false, kLeft, 0x83673cbc127d164aull},
    {4, false, kRight, 0x511512094c47808aull},
    {5, true, kLeft, 0x74d20379bf8b4869ull},
    {5, true, kRight, 0x74d20379bf8b4869ull},
    {5, false, kLeft, 0x7b3286050bbe18caull},
    {5, false, kRight, 0x7b3286050bbe18caull},
    {6, true, kLeft, 0xe4bf28a72c956025ull},
    {6, true, kRight, 0xe4bf28a72c956025ull},
    {6, false, kLeft, 0xb791b59b6c314385ull},
    {6, false, kRight, 0xb791b59b6c314385ull},
    {10, true, kLeft, 0x76a39b91ac702cbdull},
    {10, true, kRight, 0x76a39b91ac702cbdull},
    {10, false, kLeft, 0x6cfa0b6aa507c3c3ull},
    {10, false, kRight, 0x6cfa0b6aa507c3c3ull},
    {11, true, kLeft, 0xe6cbb9b65e2fbab9ull},
    {11, true, kRight, 0xe6cbb9b65e2fbab9ull},
    {11, false, kLeft, 0xe6cbb9b65e2fbab9ull},
    {11, false, kRight, 0xe6cbb9b65e2fbab9ull},
    {12, true, kLeft, 0x014c8623d29ebe3bull},
    {12, true, kRight, 0xc128bfd55207620dull},
    {12, false, kLeft, 0x014c8623d29ebe3bull},
    {12, false, kRight, 0xc128bfd55207620dull},
    {13, true, kLeft, 0x94e95519ba8adc2full},
    {13, true, kRight, 0x94e95519ba8adc2full},
    {13, false, kLeft, 0xe9bd8476633e0767ull},
    {13, false, kRight, 0xe9bd8476633e0767ull},
    {14, true, kLeft, 0x3e18914ea7192138ull},
    {14, true, kRight, 0x3e18914ea7192138ull},
    {14, false, kLeft, 0x93aad965bde2a30full},
    {14, false, kRight, 0x93aad965bde2a30full},
    {15, true, kLeft, 0xb1e0bc5f5aae97d9ull},
    {15, true, kRight, 0xb1e0bc5f5aae97d9ull},
    {15, false, kLeft, 0xce0d89f06f642356ull},
    {15, false, kRight, 0xce0d89f06f642356ull},
    {16, true, kLeft, 0xe0c140ac64e0d0cbull},
    {16, true, kRight, 0xe0c140ac64e0d0cbull},
    {16, false, kLeft, 0xe56aff40039478f0ull},
    {16, false, kRight, 0xe56aff40039478f0ull},
    {18, true, kLeft, 0xfac0a5a3a72d96ddull},
    {18, true, kRight, 0x907cd26a046a0ef6ull},
    {18, false, kLeft, 0xfac0a5a3a72d96ddull},
    {18, false, kRight, 0x907cd26a046a0ef6ull},
};

TEST(PreviewDigest, LongRunsStayAsRecorded) {
  // A mismatch says only that some key differed at some tick, so the message names the row, and
  // the loop goes on to show which other effects are affected.
  for (const Pinned& p : kPinned)
    EXPECT_EQ(Digest(p.effect, p.colourful, p.direction, kTicks), p.digest)
        << "effect " << p.effect << (p.colourful ? " colourful" : " single colour") << " direction "
        << p.direction;
}

}  // namespace
}  // namespace keysmith::model
