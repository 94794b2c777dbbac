/*
 * Computes the on-screen preview of the keyboard's lighting effects, one step per PreviewTick. A
 * tick clears the restartable state if a reset is pending, then RunRoutine picks the routine for
 * the current effect, which advances its own state and hands key colours to the FrameSink. Some
 * effects move a phase through a colour or intensity table; others light spots, often through bit
 * layers that shift across the grid, and let Draw fade them. Rings, Rain and Demo all keep their
 * progress in shared_, so a value left by one can be met by another.
 */
#include "model/preview.h"

#include <algorithm>

#include "model/key_button_table.h"

namespace keysmith::model {

using namespace preview;

namespace {

// Moves a phase by `amount`: forwards for any non-zero direction, backwards for direction 0,
// wrapping around `modulus` either way.
int Step(int direction, int phase, int amount, int modulus) {
  // One correction is enough because the amounts are smaller than the modulus. With modulus 128,
  // 124 plus 4 wraps to 0, and 2 minus 4 wraps to 126.
  if (direction != 0) {
    phase += amount;
    if (phase >= modulus) phase -= modulus;
  } else {
    phase -= amount;
    if (phase < 0) phase += modulus;
  }
  return phase;
}

std::uint16_t GridKey(int column, int row) {
  return kKeyGrid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void SetCell(FrameSink& frames, int column, int row, Colour colour) {
  const std::uint16_t control = GridKey(column, row);
  // Cells without a key are skipped here, so callers can walk the full grid and still count empty
  // cells in their patterns.
  if (control != kEmptyCell) frames.SetFrame(control, colour);
}

// Every key of the grid in one colour (a wide key gets it twice, like every cell).
void FillGrid(FrameSink& frames, Colour colour) {
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) SetCell(frames, c, r, colour);
}

Colour WheelAt(int index) { return kWheel[static_cast<std::size_t>(index)]; }

std::uint8_t Intensity(const auto& table, int index) {
  return table[static_cast<std::size_t>(index)];
}

// Every row starts at `start` and moves `step` per column (empty cells included), wrapping at
// `modulus`; each key gets colourOf(index).
template <class ColourOf>
void PaintRunningRows(FrameSink& frames, int start, int step, int modulus, ColourOf colourOf) {
  // The index restarts in each row, so a column has one colour from top to bottom. The start must
  // lie below the modulus and the step must not exceed it, since only one subtraction wraps the
  // index.
  for (int r = 0; r < kGridRows; ++r) {
    int index = start;
    for (int c = 0; c < kGridColumns; ++c) {
      SetCell(frames, c, r, colourOf(index));
      index += step;
      if (index >= modulus) index -= modulus;
    }
  }
}

// Clears the flag on every way out of the routine, exceptions included. Copying is forbidden
// because the copy's destructor would clear the flag too early.
struct BusyGuard {
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  bool& flag_;
};

constexpr std::uint8_t kPairsEndPosition = PreviewPositionOf(kDemoPairsEnd);
constexpr std::uint8_t kWaveEndPosition = PreviewPositionOf(kDemoWaveEnd);
constexpr std::uint8_t kBelowGrid = 0x40;  // row 6: outside the view, lights nothing
constexpr std::uint8_t kTopRow = 0x01;

// Merges the four directions of one column into a mask in which bit r stands for row r.
std::uint8_t ColumnOfAll(const std::array<std::array<std::uint8_t, kGridColumns>, 4>& layers,
                         int column) {
  std::uint8_t all = 0;
  for (const auto& layer : layers) all |= layer[static_cast<std::size_t>(column)];
  return all;
}

// Putting a bit into all four layers makes a front leave that cell in every direction the layers
// move.
void SetInAll(std::array<std::array<std::uint8_t, kGridColumns>, 4>& layers, int column,
              std::uint8_t bits) {
  for (auto& layer : layers) layer[static_cast<std::size_t>(column)] |= bits;
}

}  // namespace

// The Fn control takes the one slot left over after the button table in KeyViewControls.
static_assert(kKeyButtonTable.size() + 1 == kKeyViewControlCount, "key buttons and Fn");

const std::array<int, kKeyViewControlCount>& KeyViewControls() {
  // Built on the first call and kept from then on, in ascending order of control id.
  static const std::array<int, kKeyViewControlCount> controls = [] {
    std::array<int, kKeyViewControlCount> ids{};
    for (std::size_t i = 0; i < kKeyButtonTable.size(); ++i) ids[i] = kKeyButtonTable[i].controlId;
    ids.back() = kFnControl;
    std::sort(ids.begin(), ids.end());
    return ids;
  }();
  return controls;
}

// ---- FrameBoard ---------------------------------------------------------------------------------

void FrameBoard::SetFrame(int control, Colour colour) {
  // Ids outside the range are ignored, which also keeps the subtraction below from giving a
  // negative index.
  if (control < kFirstControl || control > kLastControl) return;
  frames_[static_cast<std::size_t>(control - kFirstControl)] = colour;
}

// An empty entry means no frame at all, which is different from a frame in black.
void FrameBoard::ClearFrames() { frames_.fill(std::nullopt); }

std::optional<Colour> FrameBoard::Frame(int control) const {
  if (control < kFirstControl || control > kLastControl) return std::nullopt;
  return frames_[static_cast<std::size_t>(control - kFirstControl)];
}

// Has to agree with RunRoutine: an effect that changes from tick to tick needs an entry in both
// switches.
bool PreviewAnimates(int effect) {
  switch (effect) {
    case 1: case 2: case 3: case 4: case 5:
    case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 18: return true;
    default: return false;  // 6, 20 and the ids that clear the frames
  }
}

// ---- LightingPreview ----------------------------------------------------------------------------

LightingPreview::LightingPreview(PreviewRandom& random) : random_(random) {}

// Only drops the flag. The clearing waits for the next tick with the panel on.
void LightingPreview::ResetPreview() { initialised_ = false; }

void LightingPreview::PreviewTick(const LightingState& lighting, FrameSink& frames) {
  // With the panel off nothing moves and nothing is drawn, and a pending reset stays pending.
  if (!lighting.panelOn) return;
  if (!initialised_) Initialise();
  RunRoutine(lighting, frames);
}

// What a fresh start of an effect clears. Effects 13 and 14 keep their layers and spots, and the
// phases of the running-colour effects carry on, so re-selecting them continues where they stood.
void LightingPreview::Initialise() {
  // These spots serve both Sparkle and Rain, so a restart wipes the traces of either.
  rainSpots_.fill(Spot{});
  bounceSpots_.fill(Spot{});
  demoState_ = 0;
  demoHue_ = 0;
  demoPlainHue_ = 0;
  shared_ = 0;
  rain_ = Layers{};
  // Row 6 is not drawn, but the two upward layers shift this bit into the bottom row, so Rain
  // opens with one streak climbing column 9 while the first drops fall.
  SetInAll(rain_, 9, kBelowGrid);
  bounce_ = Layers{};
  SetInAll(bounce_, 1, kTopRow);
  initialised_ = true;
}

void LightingPreview::RunRoutine(const LightingState& lighting, FrameSink& frames) {
  const int effect = lighting.effect;
  const bool known = (effect >= 1 && effect <= 6) || (effect >= 10 && effect <= 16) ||
                     effect == 18 || effect == kUserColourEffect;
  // Unknown effect ids share slot 0, which keeps the index inside the array.
  bool& busy = busy_[static_cast<std::size_t>(known ? effect : 0)];
  // A nested call for the effect already running returns without advancing it. The guard must come
  // after this test, or the early return would clear the outer call's flag.
  if (busy) return;
  BusyGuard guard(busy);
  switch (effect) {
    case 1: Wave(lighting, frames); break;
    case 2: Stripes(lighting, frames); break;
    case 3: Snake(lighting, frames); break;
    case 4: Cycle(lighting, frames); break;
    case 5: Breathe(lighting, frames); break;
    case 6: Still(lighting, frames); break;
    case 10: Sparkle(lighting, frames); break;
    case 11: KeyWheel(frames); break;
    case 12: RowWheel(lighting, frames); break;
    case 13: Ripples(lighting, frames); break;
    case 14: Demo(lighting, frames); break;
    case 15: Rain(lighting, frames); break;
    case 16: Bounce(lighting, frames); break;
    case 18: Rings(lighting, frames); break;
    case kUserColourEffect: break;  // the keys show the user colours
    default: frames.ClearFrames(); break;
  }
}

// ---- Running colours over the grid and the chain --------------------------------------------

void LightingPreview::Wave(const LightingState& lighting, FrameSink& frames) {
  // The phase moves by the same amount per tick as the index does per column, so the pattern
  // shifts by exactly one column: to the left for a non-zero direction, to the right for 0. Each
  // mode has its own phase because the two tables wrap at their own sizes.
  if (lighting.colourful) {
    waveColourful_ = Step(lighting.direction, waveColourful_, 9, kWheelSize);
    PaintRunningRows(frames, waveColourful_, 9, kWheelSize, WheelAt);
  } else {
    const int size = static_cast<int>(kIntensityT.size());
    waveSingle_ = Step(lighting.direction, waveSingle_, 7, size);
    PaintRunningRows(frames, waveSingle_, 7, size, [&lighting](int index) {
      return Scale(lighting.colour, Intensity(kIntensityT, index));
    });
  }
}

void LightingPreview::Stripes(const LightingState& lighting, FrameSink& frames) {
  if (lighting.colourful) {
    // The phase moves 4 while columns are 5 apart, so the stripes drift by a little less than a
    // column per tick.
    stripesColourful_ = Step(lighting.direction, stripesColourful_, 4, kWheelSize);
    PaintRunningRows(frames, stripesColourful_, 5, kWheelSize, WheelAt);
  } else {
    // The flash always runs forwards; the direction only decides which way it crosses a row.
    constexpr int kModulus = 128;
    stripesSingle_ = Step(1, stripesSingle_, 4, kModulus);
    for (int r = 0; r < kGridRows; ++r) {
      int index = stripesSingle_;
      for (int c = 0; c < kGridColumns; ++c) {
        // The phase only grows, so adding per column makes the flash travel left and subtracting
        // makes it travel right. The first column is already one step away from the phase.
        if (lighting.direction == kDirectionLeft) {
          index += 5;
          if (index > kModulus) index -= kModulus;
        } else {
          index -= 5;
          if (index < 0) index += kModulus;
        }
        SetCell(frames, c, r, Scale(lighting.colour, Intensity(kIntensityT2, index)));
      }
    }
  }
}

// Runs the colours along the chain of keys instead of the grid rows: neighbours in the chain are 5
// apart and the phase moves 4 per tick. The reference picks the phase that belongs to the chosen
// table, so each mode resumes where it stopped.
void LightingPreview::Snake(const LightingState& lighting, FrameSink& frames) {
  const bool colourful = lighting.colourful;
  const int modulus = colourful ? kWheelSize : static_cast<int>(kIntensityT.size());
  int& phase = colourful ? snakeColourful_ : snakeSingle_;
  phase = Step(lighting.direction, phase, 4, modulus);
  int index = phase;
  for (std::uint16_t control : kChainControls) {
    frames.SetFrame(control, colourful ? WheelAt(index)
                                       : Scale(lighting.colour, Intensity(kIntensityT, index)));
    index += 5;
    if (index >= modulus) index -= modulus;
  }
}

// The whole grid shares one colour; the direction decides which way round the wheel it goes.
void LightingPreview::Cycle(const LightingState& lighting, FrameSink& frames) {
  cycle_ = Step(lighting.direction, cycle_, 2, kWheelSize);
  FillGrid(frames, WheelAt(cycle_));
}

void LightingPreview::Breathe(const LightingState& lighting, FrameSink& frames) {
  // The direction plays no part here: the brightness table is always read forwards.
  breathe_ = Step(1, breathe_, 2, static_cast<int>(kIntensityT3.size()));
  const std::uint8_t intensity = Intensity(kIntensityT3, breathe_);
  if (!lighting.colourful) {
    FillGrid(frames, Scale(lighting.colour, intensity));
    return;
  }
  // Each column keeps a fixed colour and only the brightness changes. The index is not wrapped, so
  // 7 times the last column must stay below kWheelSize.
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      SetCell(frames, c, r, Scale(WheelAt(7 * c), intensity));
}

void LightingPreview::Still(const LightingState& lighting, FrameSink& frames) {
  if (!lighting.colourful) {
    FillGrid(frames, lighting.colour);
    return;
  }
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      // Columns whose index would pass the end of the wheel all show its first colour.
      const int index = 9 * c;
      SetCell(frames, c, r, WheelAt(index >= kWheelSize ? 0 : index));
    }
}

void LightingPreview::KeyWheel(FrameSink& frames) {
  // Hands out start phases 33 apart along the chain: 33, 66, 99, 132, 165, then 198 wraps to 6.
  // This happens once per object and a reset does not repeat it.
  if (!keyWheelStarted_) {
    int start = 33;
    for (std::uint8_t position : kChainPositions) {
      keyPhase_[position] = static_cast<std::uint8_t>(start);
      start += 33;
      if (start > kWheelSize) start -= kWheelSize;
    }
    keyWheelStarted_ = true;
  }
  // Phases are stored by chain position while controls are listed by chain index, so the two
  // tables must stay in the same order.
  for (std::size_t i = 0; i < kChainControls.size(); ++i) {
    int phase = keyPhase_[kChainPositions[i]] + 3;
    // A phase at or past the wheel's end starts over; one key's start phase is exactly 192.
    if (phase >= kWheelSize) phase = 0;
    keyPhase_[kChainPositions[i]] = static_cast<std::uint8_t>(phase);
    frames.SetFrame(kChainControls[i], WheelAt(phase));
  }
}

void LightingPreview::RowWheel(const LightingState& lighting, FrameSink& frames) {
  rowWheel_ = Step(lighting.direction, rowWheel_, 3, kWheelSize);
  for (int r = 0; r < kGridRows; ++r) {
    // Rows are 32 apart on the wheel, and the modulo is needed because the phase and the row
    // offset together can pass its end.
    const Colour colour = WheelAt((rowWheel_ + 32 * r) % kWheelSize);
    for (int c = 0; c < kGridColumns; ++c) SetCell(frames, c, r, colour);
  }
}

// Unlike effects with a phase of their own, this one counts in shared_, so a restart sets it back
// to 0.
void LightingPreview::Rings(const LightingState& lighting, FrameSink& frames) {
  int phase = shared_;
  if (lighting.direction != 0) {
    phase += 2;
    if (phase >= kWheelSize) phase = 0;
  } else {
    phase -= 2;
    // The phase may rest on kWheelSize itself; the modulo in the colour lookup turns that into
    // index 0.
    if (phase < 0) phase = kWheelSize;
  }
  shared_ = static_cast<std::uint8_t>(phase);
  for (int k = 0; k < kRingCount; ++k) {
    const Colour colour = WheelAt((phase + 21 * (k + 1)) % kWheelSize);
    // Ring k covers the entries from its own start up to the next ring's start, so kRingStarts
    // needs one more entry than there are rings.
    for (int i = kRingStarts[static_cast<std::size_t>(k)];
         i < kRingStarts[static_cast<std::size_t>(k + 1)]; ++i) {
      const auto ring = static_cast<std::size_t>(i);
      // Ring entries for keys outside the chain get no frame.
      if (kRingKeyInChain[ring]) frames.SetFrame(kRingControls[ring], colour);
    }
  }
}

// ---- Spots: sparkle and wavefronts ----------------------------------------------------------

void LightingPreview::Draw(Spots& spots, DecayRule rule, const LightingState& lighting,
                           FrameSink& frames) {
  // Every key of the chain is painted on each tick, lit or not. Fading comes before painting, so a
  // spot set to 255 in this tick is shown after its first decay step.
  for (std::size_t i = 0; i < kChainControls.size(); ++i) {
    Spot& spot = spots[kChainPositions[i]];
    spot.intensity = Decay(spot.intensity, rule);
    // A coloured spot keeps the hue it was lit with, while in single-colour mode a changed colour
    // shows at once on spots that are still fading.
    const Colour base = lighting.colourful ? kHueTable[spot.hue] : lighting.colour;
    frames.SetFrame(kChainControls[i], Scale(base, spot.intensity));
  }
}

// Lights three more keys per tick in the fixed order of kSparkleOrder; only their hues are random.
// The hue is drawn in single-colour mode too, so switching to colourful finds one ready.
void LightingPreview::Sparkle(const LightingState& lighting, FrameSink& frames) {
  random_.SeedFromTime();
  for (int n = 0; n < 3; ++n) {
    sparkle_ = sparkle_ == kChainLength - 1 ? 0 : sparkle_ + 1;
    Spot& spot = rainSpots_[kChainPositions[kSparkleOrder[static_cast<std::size_t>(sparkle_)]]];
    spot.intensity = 255;
    spot.hue = static_cast<std::uint8_t>(random_.Next() % 255);
  }
  Draw(rainSpots_, kDecayD, lighting, frames);
}

// Sets the keys under the layers' bits to full brightness. Bits in row 6 and beyond stay in the
// layers but light nothing, which lets a front travel out of view and still be noticed by its
// effect.
void LightingPreview::Light(Layers& layers, Spots& spots, bool colourful) {
  random_.SeedFromTime();
  for (int c = 0; c < kGridColumns; ++c) {
    // Merging first means that a cell crossed by several fronts is lit once and draws a single
    // hue.
    const std::uint8_t bits = ColumnOfAll(layers, c);
    for (int r = 0; r < kGridRows; ++r) {
      if ((bits & (1u << r)) == 0) continue;
      const std::uint8_t position =
          kGridPositions[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      if (position == kNotInChain) continue;
      spots[position].intensity = 255;
      if (colourful) spots[position].hue = static_cast<std::uint8_t>(random_.Next() % 255);
    }
  }
}

// L0 runs down and left, L1 down and right, L2 up and right, L3 up and left; bits pushed past
// either edge are gone.
void LightingPreview::DiagonalStep(Layers& layers) {
  // Each column also reads a neighbour, so the shift needs the state from before the step; in
  // place, a bit could cross several columns in one tick.
  const Layers old = layers;
  const auto at = [](const std::array<std::uint8_t, kGridColumns>& layer, int column) {
    return column < 0 || column >= kGridColumns ? std::uint8_t{0}
                                                : layer[static_cast<std::size_t>(column)];
  };
  for (int c = 0; c < kGridColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    // A bit moves on within its column and is also copied to the next column in the same row, so a
    // single cell grows into a diagonal line. From column 9, row 0, the first step gives (9,1) and
    // (8,0), the second (9,2), (8,1) and (7,0).
    layers[0][i] = static_cast<std::uint8_t>((old[0][i] << 1) | at(old[0], c + 1));
    layers[1][i] = static_cast<std::uint8_t>((old[1][i] << 1) | at(old[1], c - 1));
    layers[2][i] = static_cast<std::uint8_t>((old[2][i] >> 1) | at(old[2], c - 1));
    layers[3][i] = static_cast<std::uint8_t>((old[3][i] >> 1) | at(old[3], c + 1));
  }
}

// Columns do not influence each other here, so no copy is needed. Of a drop set in all layers, the
// upward copies vanish from the top row at the first shift.
void LightingPreview::VerticalStep(Layers& layers) {
  for (std::size_t c = 0; c < kGridColumns; ++c) {
    layers[0][c] = static_cast<std::uint8_t>(layers[0][c] << 1);
    layers[1][c] = static_cast<std::uint8_t>(layers[1][c] << 1);
    layers[2][c] = static_cast<std::uint8_t>(layers[2][c] >> 1);
    layers[3][c] = static_cast<std::uint8_t>(layers[3][c] >> 1);
  }
}

// Rings leave column 9, alternately from below the view and from its top row.
void LightingPreview::Ripples(const LightingState& lighting, FrameSink& frames) {
  constexpr int kSource = 9;
  if (!ripplesStarted_) {
    SetInAll(ripples_, kSource, kBelowGrid);
    ripplesStarted_ = true;
  }
  // Read once before either refill. Column 9 works as the clock: 0x40 reaches 0x01 after six
  // upward shifts and starts a ring from the top, whose downward part is back at 0x40 six shifts
  // later and starts the next one from below.
  const std::uint8_t source = ColumnOfAll(ripples_, kSource);
  if (source == kTopRow) SetInAll(ripples_, kSource, kTopRow);
  if (source == kBelowGrid) SetInAll(ripples_, kSource, kBelowGrid);
  Light(ripples_, rippleSpots_, lighting.colourful);
  DiagonalStep(ripples_);
  Draw(rippleSpots_, kDecayD, lighting, frames);
}

// A front runs from the top left to the bottom right and is sent back from there.
void LightingPreview::Bounce(const LightingState& lighting, FrameSink& frames) {
  constexpr int kStart = 1;
  constexpr int kTurn = kGridColumns - 1;
  // Equality means the front's bit is alone in the column. It arrives in a layer that would carry
  // it out of the grid, so it is copied into all four to send a new front back.
  if (ColumnOfAll(bounce_, kStart) == kTopRow) SetInAll(bounce_, kStart, kTopRow);
  if (ColumnOfAll(bounce_, kTurn) == kBelowGrid) SetInAll(bounce_, kTurn, kBelowGrid);
  // Lighting before shifting shows a front at its starting cell first; the other order would skip
  // that cell.
  Light(bounce_, bounceSpots_, lighting.colourful);
  DiagonalStep(bounce_);
  Draw(bounceSpots_, kDecayD, lighting, frames);
}

// Three drops a tick fall from the top row, each source column 3 to the right of the last.
void LightingPreview::Rain(const LightingState& lighting, FrameSink& frames) {
  for (int offset : {10, 13, 16}) {
    // All three columns count from the previous tick's value, so shared_ may change only at the
    // last offset. From 0 the drops start at columns 10, 13 and 16, each reduced by the modulo.
    const int column = (shared_ + offset) % kGridColumns;
    SetInAll(rain_, column, kTopRow);
    if (offset == 16) shared_ = static_cast<std::uint8_t>(column);
  }
  Light(rain_, rainSpots_, lighting.colourful);
  VerticalStep(rain_);
  Draw(rainSpots_, kDecayD, lighting, frames);
}

void LightingPreview::LightDemoKey(int control, int hueStep, bool colourful) {
  const std::uint8_t position = PreviewPositionOf(control);
  // An empty table entry or a key outside the chain lights nothing and leaves the running hue
  // unchanged.
  if (control == kNoDemoKey || position == kNotInChain) return;
  Spot& spot = demoSpots_[position];
  spot.intensity = 255;
  if (colourful) {
    // The hue wraps in eight bits: 250 plus 11 gives 5.
    demoHue_ = static_cast<std::uint8_t>(demoHue_ + hueStep);
    spot.hue = demoHue_;
  } else {
    spot.hue = demoPlainHue_;
  }
}

// A scripted show in five states: rows closing in from the corners, pairs flashing in the
// middle, then one wave from the P key that ends when it reaches the left Ctrl key.
void LightingPreview::Demo(const LightingState& lighting, FrameSink& frames) {
  const bool colourful = lighting.colourful;
  // The hue also drifts by one per tick, on top of the steps taken for each key lit.
  demoHue_ = static_cast<std::uint8_t>(demoHue_ + 1);
  switch (demoState_) {
    case 0:
      // The shared counter may hold another effect's phase when the effect changed without a
      // selection (the keyboard reported a new one); start the rows over instead of reading past
      // the table.
      if (shared_ >= kDemoRowCount) shared_ = 0;
      for (std::uint16_t control : kDemoRows[shared_]) LightDemoKey(control, 11, colourful);
      // One row is lit per tick; the counter returns to 0 because the next state counts its
      // flashes with it.
      if (++shared_ == kDemoRowCount) {
        shared_ = 0;
        demoState_ = 1;
      }
      break;
    case 1:
      // Flashes pairs for 31 ticks, counter 0 to 30, and then waits until the last pair's key has
      // faded out completely.
      if (shared_ <= 30) {
        for (std::uint16_t control : kDemoPairs[shared_ % kDemoPairCount])
          LightDemoKey(control, 1, colourful);
        ++shared_;
      } else if (demoSpots_[kPairsEndPosition].intensity == 0) {
        demoState_ = 2;
        shared_ = 0;
      }
      break;
    case 2: {
      constexpr GridCell kSource = FirstGridCellOf(kDemoWaveSource);
      // The source is set only once, so a single wave leaves it; Light first shows it on the
      // following tick.
      SetInAll(demo_, kSource.column, static_cast<std::uint8_t>(1u << kSource.row));
      demoState_ = 3;
      break;
    }
    case 3:
      Light(demo_, demoSpots_, colourful);
      DiagonalStep(demo_);
      // Light has just set any key the wave reached to 255, so a non-zero intensity here marks the
      // arrival.
      if (demoSpots_[kWaveEndPosition].intensity != 0) demoState_ = 4;
      break;
    default:
      // The wave no longer moves in this state; the show starts over once the end key has gone
      // dark.
      if (demoSpots_[kWaveEndPosition].intensity == 0) {
        demoState_ = 0;
        shared_ = 0;
      }
      break;
  }
  // Runs in every state, because the states that wait for a key to go dark depend on this fading.
  Draw(demoSpots_, kDecayDemo, lighting, frames);
}

}  // namespace keysmith::model
