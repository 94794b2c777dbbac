#pragma once
// The three on-board profiles as the main window shows them: the profile and report-rate buttons,
// the index rules of profile selection, and the Flip switch between F1-F4 and D1-D6.

#include <array>
#include <optional>
#include <span>

namespace keysmith::model {

inline constexpr int kProfileCount = 3;

inline constexpr std::array<int, kProfileCount> kProfileButtons = {1135, 1136, 1137};
inline constexpr std::array<int, 4> kReportRateButtons = {1147, 1168, 1169, 1170};

// Flip 0 enables F1-F4 and disables D1-D6; Flip 1 the other way round.
inline constexpr std::array<int, 4> kFlipFunctionKeys = {1010, 1011, 1012, 1013};
inline constexpr std::array<int, 6> kFlipSecondKeys = {1016, 1017, 1018, 1019, 1020, 1021};
inline constexpr int kFlipIndicator = 1129;
inline constexpr std::array<int, 2> kFlipButtons = {1130, 1131};

// Profile index of a profile button, report-rate code of a report-rate button.
std::optional<int> ProfileOfButton(int controlId);
std::optional<int> ReportRateOfButton(int controlId);

// Profile selection maps an index of 3 or more to profile 0; negative indices pass through (the
// keyboard is then left alone).
constexpr int NormaliseProfileIndex(int index) { return index >= kProfileCount ? 0 : index; }

constexpr bool IsProfile(int index) { return index >= 0 && index < kProfileCount; }

// A stored Flip value other than 1 counts as 0.
constexpr int NormaliseFlip(int flip) { return flip == 1 ? 1 : 0; }

struct FlipEnabling {
  std::span<const int> enabled;
  std::span<const int> disabled;
};
FlipEnabling FlipEnablingFor(int flip);

}  // namespace keysmith::model
