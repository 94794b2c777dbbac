/*
 * Maps control ids to their positions in the header's fixed button tables, and picks which key
 * group a Flip value enables.
 */
#include "model/profiles.h"

#include <algorithm>

namespace keysmith::model {

namespace {

template <std::size_t N>
std::optional<int> IndexIn(const std::array<int, N>& ids, int controlId) {
  auto it = std::find(ids.begin(), ids.end(), controlId);
  if (it == ids.end()) return std::nullopt;
  // The table order is the result: 1169 gives report-rate code 2, so reordering a table changes
  // the codes.
  return static_cast<int>(it - ids.begin());
}

}  // namespace

std::optional<int> ProfileOfButton(int controlId) { return IndexIn(kProfileButtons, controlId); }

std::optional<int> ReportRateOfButton(int controlId) {
  return IndexIn(kReportRateButtons, controlId);
}

FlipEnabling FlipEnablingFor(int flip) {
  if (NormaliseFlip(flip) == 1) return {kFlipSecondKeys, kFlipFunctionKeys};
  return {kFlipFunctionKeys, kFlipSecondKeys};
}

}  // namespace keysmith::model
