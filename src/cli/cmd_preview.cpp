// keysmithctl preview: runs the lighting preview without a keyboard, animated in the terminal or
// as CSV lines.

#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/command.h"
#include "cli/command_args.h"
#include "model/preview.h"

namespace keysmith::cli {
namespace {

using model::Colour;
using model::FrameBoard;
using model::LightingPreview;
using model::LightingState;
namespace pv = model::preview;

// Applies to line output only. An animation without --ticks has no limit of its own and runs until
// it is interrupted.
constexpr int kDefaultCsvTicks = 100;
// The simulated clock in RunPreview counts in the same 50 ms steps through a number of its own, so
// the two have to be changed together.
constexpr auto kTickPeriod = std::chrono::milliseconds(50);

// The parsed command line. Empty ticks and an empty seed are meaningful: the first selects the
// default length of the chosen output, the second the real clock as the source of randomness.
struct PreviewOptions {
  LightingState lighting;
  std::optional<long> ticks;
  std::optional<std::uint64_t> seed;
  bool csv = false;
};

// Accepts a number only if it fills the whole text and fits T. The sign follows the type: "-1"
// parses as int or long, so those callers need a range check of their own, but fails for the
// unsigned seed.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc{} && ptr == end && !text.empty();
}

// Takes RRGGBB with or without a leading '#'. Exactly six digits are required, so the value fits
// 24 bits and the casts pick one byte each: "FF8000" becomes 0xFF8000 and then red FF, green 80
// and blue 00. "12345G" fails because parsing stops before the end.
std::optional<Colour> ParseColour(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::uint32_t rgb = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + 6, rgb, 16);
  if (ec != std::errc{} || ptr != text.data() + 6) return std::nullopt;
  return model::MakeColour(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb));
}

std::optional<int> ParseDirection(std::string_view text) {
  if (text == "left" || text == "up" || text == "out") return model::kDirectionLeft;
  if (text == "right" || text == "down" || text == "in") return model::kDirectionRight;
  return std::nullopt;
}

// The value of an option that has two spellings; giving both is giving it twice.
std::optional<std::string> SpelledValue(CommandArgs& args, std::string_view name,
                                        std::string_view other) {
  // Both spellings are looked up before either is judged. Stopping at the first hit would let
  // "--colour X --color Y" through without noticing the second value.
  auto value = args.Value(name);
  auto otherValue = args.Value(other);
  if (value && otherValue) args.Refuse("option " + std::string(name) + " was given twice");
  return value ? value : otherValue;
}

// The options, or nothing (with the message printed) when the arguments are bad.
std::optional<PreviewOptions> ParseArguments(const std::vector<std::string>& all) {
  PreviewOptions options;
  // These values stand when an option is missing, so they have to be set before the options are
  // read.
  options.lighting.direction = model::kDirectionLeft;
  options.lighting.colourful = true;
  options.lighting.colour = model::kWhite;
  options.lighting.panelOn = true;
  CommandArgs args("preview", all);
  options.csv = args.Flag("--csv");
  if (const auto ticks = args.Value("--ticks")) {
    long value = 0;
    // A refusal does not leave the function. The value stored next may be useless, but the options
    // are then dropped at the check of Rest() below.
    if (!ParseNumber(*ticks, value) || value < 1) args.Refuse("--ticks must be a positive number");
    options.ticks = value;
  }
  if (const auto colourful = SpelledValue(args, "--colourful", "--colorful")) {
    if (*colourful != "on" && *colourful != "off") args.Refuse("--colourful must be on or off");
    options.lighting.colourful = *colourful == "on";
  }
  if (const auto text = args.Value("--direction")) {
    const auto direction = ParseDirection(*text);
    if (!direction) args.Refuse("--direction must be left, right, up, down, out or in");
    // direction is empty after a refusal, so value_or is used here, as for the colour below;
    // dereferencing it would be undefined.
    options.lighting.direction = direction.value_or(model::kDirectionLeft);
  }
  if (const auto text = SpelledValue(args, "--colour", "--color")) {
    const auto colour = ParseColour(*text);
    if (!colour) args.Refuse("--colour must be six hexadecimal digits RRGGBB");
    options.lighting.colour = colour.value_or(model::kWhite);
  }
  if (const auto text = args.Value("--seed")) {
    std::uint64_t seed = 0;
    if (!ParseNumber(*text, seed)) args.Refuse("--seed must be a non-negative number");
    options.seed = seed;
  }
  const auto rest = args.Rest();
  if (!rest) return std::nullopt;
  if (rest->empty()) {
    Fail(kExitUsage, "preview: missing EFFECT");
    return std::nullopt;
  }
  if (rest->size() > 1) {
    Fail(kExitUsage, "preview: unexpected argument '" + (*rest)[1] + "'");
    return std::nullopt;
  }
  int effect = 0;
  // Parsing into an int lets "-1" and "256" come through as numbers, and the range test then
  // refuses them.
  if (!ParseNumber((*rest)[0], effect) || effect < 0 || effect > 255) {
    Fail(kExitUsage, "preview: EFFECT must be an effect id from 0 to 255");
    return std::nullopt;
  }
  options.lighting.effect = effect;
  return options;
}

// Adds one line per key for this tick. A key without a frame gets "-" in place of its colour,
// which keeps it distinct from a black key, "0,0,0". snprintf returns the length it produced, and
// the lines are short enough for the buffer, so n is also the number of bytes to append.
void AppendCsvTick(std::string& out, long tick, const FrameBoard& board) {
  char line[64];
  for (int control : model::KeyViewControls()) {
    const auto frame = board.Frame(control);
    const int n = frame ? std::snprintf(line, sizeof line, "%ld,%d,%u,%u,%u\n", tick, control,
                                        model::RedOf(*frame), model::GreenOf(*frame),
                                        model::BlueOf(*frame))
                        : std::snprintf(line, sizeof line, "%ld,%d,-\n", tick, control);
    out.append(line, static_cast<std::size_t>(n));
  }
}

// The keyboard view as the preview's grid: each cell three columns wide with a one-column gap
// that a wide key fills; a key without a frame shows dark grey, an empty cell nothing.
void AppendView(std::string& out, int effect, long tick, const FrameBoard& board) {
  char text[64];
  // Each line is erased before it is written, since the view is drawn over the previous one and
  // leftovers of longer text would stay visible.
  std::snprintf(text, sizeof text, "\x1b[2Keffect %d  tick %ld\n", effect, tick);
  out += text;
  for (int r = 0; r < pv::kGridRows; ++r) {
    out += "\x1b[2K";
    for (int c = 0; c < pv::kGridColumns; ++c) {
      const int control = pv::kKeyGrid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      // A wide key fills neighbouring cells with the same control id. For two such cells the first
      // prints four coloured columns and the second three and a plain gap, which makes one bar of
      // seven. The bound on c is tested first, so the last column does not read past the grid.
      const bool wideWithNext =
          c + 1 < pv::kGridColumns &&
          pv::kKeyGrid[static_cast<std::size_t>(c + 1)][static_cast<std::size_t>(r)] == control;
      // Four blanks are the width of a cell with its gap, so the keys to the right stay in line.
      if (control == pv::kEmptyCell) {
        out += "    ";
        continue;
      }
      const Colour colour = board.Frame(control).value_or(model::MakeColour(40, 40, 40));
      std::snprintf(text, sizeof text, "\x1b[48;2;%u;%u;%um", model::RedOf(colour),
                    model::GreenOf(colour), model::BlueOf(colour));
      out += text;
      // The colour is reset before the gap is printed, otherwise the gap would take the key's
      // background.
      out += wideWithNext ? "    \x1b[0m" : "   \x1b[0m ";
    }
    out += '\n';
  }
}

// Written by the signal handler and read by the animation loop. volatile sig_atomic_t is the type
// the language allows for this.
volatile sig_atomic_t interrupted = 0;
// Sets the flag and nothing else, because very few functions may be called from a signal handler.
// Restoring the terminal is left to RunPreview.
extern "C" void OnInterrupt(int) { interrupted = 1; }

// Sets up one source of randomness, one preview and one board, then runs either the line output or
// the animation over them. Both loops advance the same tick variable.
int RunPreview(Context& ctx) {
  if (ctx.options.json) return Fail(kExitUsage, "preview has no JSON output; use --csv");
  const auto parsed = ParseArguments(ctx.args);
  if (!parsed) return kExitUsage;
  const PreviewOptions& options = *parsed;

  // Declared ahead of random because the seeded clock keeps a reference to it. The loops have to
  // count with this variable and not with one of their own, or the simulated time would stand
  // still.
  long tick = 0;
  std::optional<model::ClockSeededRandom> random;
  if (options.seed) {
    // A simulated clock: the seed is the time of the first tick, and each tick is 50 ms later.
    const std::uint64_t start = *options.seed;
    // Ticks count from 1, hence the subtraction: with --seed 1000 the clock reads 1000 in the
    // first tick and 1100 in the third.
    random.emplace([start, &tick] { return start + 50u * static_cast<std::uint64_t>(tick - 1); });
  } else {
    random.emplace();
  }
  LightingPreview preview(*random);
  FrameBoard board;

  const bool animate = ctx.stdoutIsTerminal && !options.csv;
  if (!animate) {
    const long ticks = options.ticks.value_or(kDefaultCsvTicks);
    std::string out;
    for (tick = 1; tick <= ticks; ++tick) {
      preview.PreviewTick(options.lighting, board);
      out.clear();
      AppendCsvTick(out, tick, board);
      // A short write ends the run at once, for instance on a full disk, instead of computing the
      // remaining ticks for nothing.
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
        return Fail(kExitFailure, "cannot write the output");
    }
    // stdout is buffered, so the last failure may only appear when the buffer is flushed; without
    // this test the exit code would claim success.
    return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitFailure, "cannot write the output");
  }

  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler is in place before the cursor is hidden. The other way round, a Ctrl-C in between
  // would end the program and leave the terminal without a cursor.
  sigaction(SIGINT, &action, &previous);
  std::fputs("\x1b[?25l", stdout);
  auto next = std::chrono::steady_clock::now();
  std::string out;
  for (tick = 1; !interrupted && (!options.ticks || tick <= *options.ticks); ++tick) {
    preview.PreviewTick(options.lighting, board);
    out.clear();
    // The number of lines in this escape has to equal what AppendView prints: one heading and
    // kGridRows rows. The first tick skips it, as there is no view to go back over yet.
    if (tick > 1) out += "\x1b[7A";  // back to the top of the view
    AppendView(out, options.lighting.effect, tick, board);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // The deadline moves on by a fixed step from the previous one, not from the current time. The
    // work done in a tick therefore does not add up to a drift, and a late tick is followed by a
    // shorter wait.
    next += kTickPeriod;
    std::this_thread::sleep_until(next);
  }
  // Resets the colours and shows the cursor again. Ctrl-C reaches this too, as it only ends the
  // loop.
  std::fputs("\x1b[0m\x1b[?25h", stdout);
  std::fflush(stdout);
  sigaction(SIGINT, &previous, nullptr);
  return kExitOk;
}

Registration reg{Command{
    "preview",
    "EFFECT [--ticks N] [--colourful on|off] [--direction left|right|up|down|out|in] "
    "[--colour RRGGBB] [--seed N] [--csv]",
    "show the lighting preview of an effect without a keyboard",
    "Runs the keyboard view's effect preview for effect id EFFECT, one tick every 50 ms.\n"
    "On a terminal the view is animated in true colour until Ctrl-C or N ticks; with --csv, or\n"
    "when the output is not a terminal, one line per key and tick is printed instead:\n"
    "  TICK,CONTROL,R,G,B   the key's colour frame\n"
    "  TICK,CONTROL,-       the key has no frame\n"
    "ticks counted from 1, keys in control-id order (100 ticks unless --ticks is given).\n"
    "Defaults: colourful on, direction left/up/out (0xFF), effect colour FFFFFF.\n"
    "--seed N replaces the clock that seeds the random effects, making a run repeatable.\n"
    "Options may stand anywhere; '--' ends them.",
    RunPreview,
}};

}  // namespace
}  // namespace keysmith::cli
