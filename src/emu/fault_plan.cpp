/*
 * Turns a comma-separated list of name=value items into a FaultPlan, or into an error message.
 * ParseFaultPlan cuts items off the front of the text one at a time, checks their values with
 * Decimal or HexByte, and returns through Refuse at the first bad one, so a half-filled plan never
 * reaches the caller.
 */
#include "emu/fault_plan.h"

#include <algorithm>
#include <charconv>

namespace keysmith::emu {
namespace {

// Ten characters cannot overflow uint64_t and still admit kMaxFaultFrame, which has ten digits.
// Signs, spaces and trailing characters are refused; leading zeros pass, so "007" is 7.
std::optional<uint64_t> Decimal(std::string_view text, uint64_t low, uint64_t high) {
  uint64_t value = 0;
  if (text.empty() || text.size() > 10) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Takes exactly two digits of either case: "ff" gives 255, while "F" and "0xFF" fail on their
// length.
std::optional<uint8_t> HexByte(std::string_view text) {
  unsigned value = 0;
  if (text.size() != 2) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 2, value, 16);
  if (ec != std::errc() || end != text.data() + 2) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::nullopt_t Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<FaultPlan> ParseFaultPlan(std::string_view text, std::string* error) {
  FaultPlan plan;
  if (text.empty()) return plan;
  bool latencySeen = false;
  bool unplugSeen = false;
  const std::string frameRange = "1 to " + std::to_string(kMaxFaultFrame);
  // A trailing comma leaves an empty text for one more pass, whose item has no '=' and is refused.
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t eq = item.find('=');
    const std::string_view name = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
    const std::string quoted = "'" + std::string(item) + "'";
    if (eq == std::string_view::npos)
      return Refuse(error, quoted + ": expected latency=MS, unplug-at=N, drop-reply=N or refuse=N:SS");
    if (name == "latency") {
      const auto ms = Decimal(value, 0, kMaxFaultLatencyMs);
      if (!ms) return Refuse(error, quoted + ": the latency is 0 to 60000 ms");
      if (latencySeen) return Refuse(error, "latency given twice");
      // A flag tells the repeat because the value cannot: latency=0 is valid and equals the
      // default.
      latencySeen = true;
      plan.latency = std::chrono::milliseconds(*ms);
    } else if (name == "unplug-at") {
      const auto n = Decimal(value, 1, kMaxFaultFrame);
      if (!n) return Refuse(error, quoted + ": the frame number is " + frameRange);
      if (unplugSeen) return Refuse(error, "unplug-at given twice");
      unplugSeen = true;
      plan.unplugAt = *n;
    } else if (name == "drop-reply") {
      const auto n = Decimal(value, 1, kMaxFaultFrame);
      if (!n) return Refuse(error, quoted + ": the frame number is " + frameRange);
      if (std::find(plan.dropReplies.begin(), plan.dropReplies.end(), *n) != plan.dropReplies.end())
        return Refuse(error, quoted + " given twice");
      plan.dropReplies.push_back(*n);
    } else if (name == "refuse") {
      const size_t colon = value.find(':');
      // For "12:FF" the colon is at 2, giving frame 12 and status 255. Without a colon, substr
      // takes the whole value and the absent status causes the refusal below.
      const auto n = Decimal(value.substr(0, colon), 1, kMaxFaultFrame);
      const auto status =
          colon == std::string_view::npos ? std::nullopt : HexByte(value.substr(colon + 1));
      if (!n || !status)
        return Refuse(error, quoted + ": expected refuse=N:SS, N " + frameRange +
                                 ", SS two hexadecimal digits");
      // Compared by frame number alone, so a frame cannot be given two different statuses either.
      for (const auto& r : plan.refusals)
        if (r.first == *n) return Refuse(error, "refuse of frame " + std::to_string(*n) + " given twice");
      plan.refusals.emplace_back(*n, *status);
    } else {
      return Refuse(error, quoted + ": unknown fault (latency, unplug-at, drop-reply or refuse)");
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return plan;
}

}  // namespace keysmith::emu
