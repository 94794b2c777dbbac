#pragma once
// The lighting preview of the keyboard view: while the lighting panel is on, each 50 ms tick of
// the main window's timer gives the key buttons colour frames that imitate the selected effect.
// It is pure computation over the lighting state; it never talks to the keyboard. The window (or
// `keysmithctl preview`) owns the timer and calls PreviewTick once per tick; selecting an effect
// calls ResetPreview.

#include <array>
#include <cstdint>
#include <optional>

#include "model/colour.h"
#include "model/lighting.h"
#include "model/preview_random.h"
#include "model/preview_tables.h"

namespace keysmith::model {

// The Fn button; it has no row in the key button table but shows a frame like the keys.
inline constexpr int kFnControl = 1174;
inline constexpr std::size_t kKeyViewControlCount = 106;

// Every control of the keyboard view that can show a colour frame from the preview: the key
// buttons and Fn, in ascending id order.
const std::array<int, kKeyViewControlCount>& KeyViewControls();

// Receives the colour frames the preview gives key buttons.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void SetFrame(int control, Colour colour) = 0;
  // Switches every frame of the keyboard view off (key buttons, G keys and Fn).
  virtual void ClearFrames() = 0;
};

// The frame each control of the main window shows, as a sink that remembers what it was told.
class FrameBoard final : public FrameSink {
 public:
  static constexpr int kFirstControl = 1000;
  static constexpr int kLastControl = 1222;

  void SetFrame(int control, Colour colour) override;
  void ClearFrames() override;
  // The control's frame colour, or nothing when its frame is off (or the id is not a control of
  // the keyboard view's range).
  std::optional<Colour> Frame(int control) const;

 private:
  std::array<std::optional<Colour>, kLastControl - kFirstControl + 1> frames_{};
};

// Whether the preview's ticks for this effect keep changing anything: the frames, or the state
// that later ticks draw from. Effect 6 draws the same still picture at every tick, effect 20 leaves
// the keys to the user colours, and every id without a routine of its own clears the frames; none
// of them keeps state between ticks, so once one tick has drawn them, more ticks change nothing.
// Every other routine moves a phase, its spots or its layers at every tick, whatever the options;
// even with a black effect colour, whose frames stay black, the phase moves on and shows as soon
// as the colour changes.
bool PreviewAnimates(int effect);

class LightingPreview {
 public:
  // The random source must outlive the preview.
  explicit LightingPreview(PreviewRandom& random);

  // One tick: when the panel is on, (re)initialise if needed and run the current effect's routine.
  void PreviewTick(const LightingState& lighting, FrameSink& frames);
  // Effect selection: the next tick starts the effect afresh (see docs/preview.md for what
  // survives).
  void ResetPreview();

  bool Initialised() const { return initialised_; }

 private:
  struct Spot {
    std::uint8_t hue = 0;
    std::uint8_t intensity = 0;
  };
  using Spots = std::array<Spot, preview::kPositionCount>;
  // Four wavefront layers; bit r of a column's byte is row r (rows 6 and 7 are below the view).
  using Layers = std::array<std::array<std::uint8_t, preview::kGridColumns>, 4>;

  void Initialise();
  void RunRoutine(const LightingState& lighting, FrameSink& frames);

  void Wave(const LightingState& lighting, FrameSink& frames);       // 1
  void Stripes(const LightingState& lighting, FrameSink& frames);    // 2
  void Snake(const LightingState& lighting, FrameSink& frames);      // 3
  void Cycle(const LightingState& lighting, FrameSink& frames);      // 4
  void Breathe(const LightingState& lighting, FrameSink& frames);    // 5
  void Still(const LightingState& lighting, FrameSink& frames);      // 6
  void Sparkle(const LightingState& lighting, FrameSink& frames);    // 10
  void KeyWheel(FrameSink& frames);                                  // 11
  void RowWheel(const LightingState& lighting, FrameSink& frames);   // 12
  void Ripples(const LightingState& lighting, FrameSink& frames);    // 13
  void Demo(const LightingState& lighting, FrameSink& frames);       // 14
  void Rain(const LightingState& lighting, FrameSink& frames);       // 15
  void Bounce(const LightingState& lighting, FrameSink& frames);     // 16
  void Rings(const LightingState& lighting, FrameSink& frames);      // 18

  void Light(Layers& layers, Spots& spots, bool colourful);
  void LightDemoKey(int control, int hueStep, bool colourful);
  static void DiagonalStep(Layers& layers);
  static void VerticalStep(Layers& layers);
  static void Draw(Spots& spots, preview::DecayRule rule, const LightingState& lighting,
                   FrameSink& frames);

  PreviewRandom& random_;
  bool initialised_ = false;
  // One busy flag per routine, indexed by effect id (0 stands for the clearing routine).
  std::array<bool, 21> busy_{};

  // Phases. Effects 1 to 3 keep one per form: the forms count to different moduli.
  int waveColourful_ = 0, waveSingle_ = 0;
  int stripesColourful_ = 0, stripesSingle_ = 0;
  int snakeColourful_ = 0, snakeSingle_ = 0;
  int cycle_ = 0, breathe_ = 0, rowWheel_ = 0;
  int sparkle_ = 0;
  // Shared by effect 14 (row or pair counter), 15 (last source column) and 18 (ring phase).
  std::uint8_t shared_ = 0;

  // Effect 11: start phases are handed out once per run.
  bool keyWheelStarted_ = false;
  std::array<std::uint8_t, preview::kPositionCount> keyPhase_{};

  // Effect 13: seeded once per run, never cleared.
  bool ripplesStarted_ = false;
  Layers ripples_{};
  Spots rippleSpots_{};

  // Effect 14's demonstration.
  int demoState_ = 0;
  std::uint8_t demoHue_ = 0;
  std::uint8_t demoPlainHue_ = 0;
  Layers demo_{};
  Spots demoSpots_{};

  // Effects 10 and 15 share their spots.
  Layers rain_{};
  Spots rainSpots_{};

  Layers bounce_{};
  Spots bounceSpots_{};
};

}  // namespace keysmith::model
