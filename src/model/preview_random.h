#pragma once
// Where the lighting preview's random numbers come from. The preview reseeds its generator from
// the clock each tick before it draws new hues, the way the effects were designed; tests and
// `keysmithctl preview --seed` put in a source of their own to make a run repeatable.

#include <cstdint>
#include <functional>

namespace keysmith::model {

class PreviewRandom {
 public:
  virtual ~PreviewRandom() = default;
  // Seeds the generator from the current time.
  virtual void SeedFromTime() = 0;
  // The next number, 0 to 32767 (the range of the C library's rand()).
  virtual unsigned Next() = 0;
};

// Milliseconds of the system clock; the default time source of ClockSeededRandom.
std::uint64_t SystemMilliseconds();

// The C library's classic linear congruential generator, seeded from a clock in milliseconds.
// Milliseconds rather than seconds: ticks are 50 ms apart, and a seed that only changed once a
// second would hand the same hues to twenty ticks in a row.
class ClockSeededRandom final : public PreviewRandom {
 public:
  using Clock = std::function<std::uint64_t()>;
  explicit ClockSeededRandom(Clock clock = SystemMilliseconds);

  void SeedFromTime() override;
  unsigned Next() override;

 private:
  Clock clock_;
  std::uint32_t state_ = 1;
};

}  // namespace keysmith::model
