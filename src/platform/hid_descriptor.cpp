/*
 * Turns a HID report descriptor into capability tables, one set per top-level collection, and
 * reads usages and values out of input reports with the help of those tables. The parser walks the
 * descriptor item by item: global items change a state that lasts, local items gather usages for
 * the next main item, and each input, output or feature item uses both to claim its bits in a
 * report. Input fields that carry data become button or value entries holding their bit offset,
 * element count and usage span. The lookup functions further down keep no state of their own: they
 * take a parsed collection and one report, check the length and the report id, then find the bits
 * through those entries.
 */
#include "platform/hid_descriptor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace keysmith::platform {
namespace {

// Tag numbers repeat between the item types (0x8 is an input as a main item but a report id as a
// global one), so a tag means something only together with its type.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : uint8_t { kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC };
enum GlobalTag : uint8_t {
  kUsagePage = 0x0, kLogicalMin = 0x1, kLogicalMax = 0x2, kPhysicalMin = 0x3, kPhysicalMax = 0x4,
  kUnitExponent = 0x5, kUnit = 0x6, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9,
  kPush = 0xA, kPop = 0xB,
};
enum LocalTag : uint8_t { kUsage = 0x0, kUsageMin = 0x1, kUsageMax = 0x2 };

// Main item data bits.
constexpr uint32_t kConstantBit = 0x01;
constexpr uint32_t kVariableBit = 0x02;
constexpr uint32_t kRelativeBit = 0x04;
constexpr uint32_t kNullStateBit = 0x40;

// The values also index the three-element arrays in Finish, so they must stay 0, 1 and 2.
enum ReportKind { kInputReport = 0, kOutputReport = 1, kFeatureReport = 2 };

// An item's data with its size, so that it can be read signed or unsigned later.
struct RawValue {
  uint32_t bits = 0;
  uint8_t size = 0;

  // Sign-extends from the size the item was written with: the byte FF gives -1, while FF 00 in two
  // bytes gives 255. An item without data counts as 0.
  int64_t Signed() const {
    switch (size) {
      case 1: return static_cast<int8_t>(bits);
      case 2: return static_cast<int16_t>(bits);
      case 4: return static_cast<int32_t>(bits);
      default: return 0;
    }
  }
};

// Lasts from one main item to the next, across collections too, until an item overwrites a member
// or a pop restores the whole set.
struct GlobalState {
  uint16_t usagePage = 0;
  RawValue logicalMin, logicalMax, physicalMin, physicalMax;
  uint32_t unitExponent = 0;
  uint32_t unit = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;
};

// A usage or usage range as written; a 4-byte usage carries its own usage page.
struct LocalUsage {
  uint32_t min = 0;
  uint32_t max = 0;
  bool isRange = false;
  bool extended = false;
};

// A usage range with its page settled; a single usage has min equal to max, so span arithmetic
// works for both.
struct ResolvedUsage {
  uint16_t page;
  uint16_t min;
  uint16_t max;
  bool isRange;
};

// Lives only until the next main item, which uses it up. A minimum and a maximum wait here until
// both have arrived.
struct LocalState {
  std::vector<LocalUsage> usages;
  std::optional<RawValue> pendingMin, pendingMax;
};

// Maximum of a logical or physical range: read unsigned when the minimum is not negative and the
// item is shorter than 4 bytes, the way devices write 0..255 as 00 .. FF.
int64_t RangeMax(const RawValue& min, const RawValue& max) {
  // The sign of the minimum decides: with a minimum of 81 (-127) a maximum of FF is read as -1,
  // but with a minimum of 0 it is 255.
  if (min.Signed() >= 0 && max.size < 4) return max.bits;
  return max.Signed();
}

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Good for one Run only, since Run moves the results out and the state is not reset. The
// descriptor's bytes are not copied, so they must outlive the parser.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> d) : data_(d) {}

  HidDescriptorInfo Run() {
    HidDescriptorInfo info;
    if (data_.size() > kMaxDescriptorBytes) return Fail("descriptor longer than 65536 bytes");
    size_t items = 0;
    size_t pos = 0;
    while (pos < data_.size()) {
      // Long items count towards this limit as well.
      if (++items > kMaxDescriptorItems) return Fail("too many items");
      const uint8_t prefix = data_[pos];
      if (prefix == 0xFE) {  // long item: size, tag, data; none is defined, so skip it
        if (pos + 3 > data_.size()) return Fail("truncated long item");
        const size_t size = data_[pos + 1];
        // The length byte comes from the descriptor itself, so it is checked against the end
        // before the position moves past the data.
        if (pos + 3 + size > data_.size()) return Fail("truncated long item");
        pos += 3 + size;
        continue;
      }
      // The prefix holds the size code in bits 0-1, the type in bits 2-3 and the tag in bits 4-7.
      // For 26 FF 00 that is size 2, type 1 (global) and tag 2, so the logical maximum becomes
      // 0x00FF. Size code 3 stands for four bytes.
      const uint8_t sizeCode = prefix & 0x3;
      const uint8_t size = sizeCode == 3 ? 4 : sizeCode;
      if (pos + 1 + size > data_.size()) return Fail("truncated item");
      RawValue value{0, size};
      // Item data is little-endian; the check above guarantees that all its bytes are there.
      for (uint8_t i = 0; i < size; ++i) value.bits |= uint32_t{data_[pos + 1 + i]} << (8 * i);
      pos += 1 + size;
      const auto type = static_cast<uint8_t>((prefix >> 2) & 0x3);
      const auto tag = static_cast<uint8_t>(prefix >> 4);
      bool ok = true;
      if (type == kMain) ok = Main(tag, value);
      else if (type == kGlobal) ok = Global(tag, value);
      else if (type == kLocal) ok = Local(tag, value);
      if (!ok) return Fail(error_);
    }
    // Collections must balance: a surplus end is refused in Main, a missing one here.
    if (!collections_.empty()) return Fail("collection not closed at the end");
    // Report lengths can be settled only now, because later fields may still lengthen any report
    // id. One collection over the budget rejects the whole descriptor.
    for (auto& tlc : tops_) {
      Finish(tlc);
      if (!WithinUnpackBudget(tlc.caps)) return Fail("input report description too large");
    }
    info.ok = true;
    for (auto& t : tops_) info.collections.push_back(std::move(t.caps));
    return info;
  }

 private:
  // A top-level collection while it is being built: the result in caps, plus counters that only
  // the parser needs.
  struct Top {
    HidTopCollection caps;
    std::map<std::pair<int, uint8_t>, uint32_t> reportBits;  // (kind, id) -> bits so far
    // Index 0 is the top-level collection itself, so nested ones start at 1.
    uint16_t nextLink = 1;
    uint32_t fields = 0;
  };

  // Starts from a fresh result, so a failed parse hands out no collections, not even those already
  // completed.
  HidDescriptorInfo Fail(std::string message) {
    HidDescriptorInfo info;
    info.error = std::move(message);
    return info;
  }

  // Returns false so that a handler can record its message and stop in one statement. Run reports
  // error_ whenever a handler returns false, so each failing path has to come through here.
  bool Error(const char* message) {
    error_ = message;
    return false;
  }

  bool Global(uint8_t tag, RawValue v) {
    switch (tag) {
      case kUsagePage: global_.usagePage = static_cast<uint16_t>(v.bits); break;
      case kLogicalMin: global_.logicalMin = v; break;
      case kLogicalMax: global_.logicalMax = v; break;
      case kPhysicalMin: global_.physicalMin = v; break;
      case kPhysicalMax: global_.physicalMax = v; break;
      case kUnitExponent: global_.unitExponent = v.bits; break;
      case kUnit: global_.unit = v.bits; break;
      case kReportSize:
        if (v.bits > kMaxReportBits) return Error("report size too large");
        global_.reportSize = v.bits;
        break;
      case kReportCount:
        if (v.bits > kMaxReportBits) return Error("report count too large");
        global_.reportCount = v.bits;
        break;
      case kReportId:
        // Id 0 is kept free to mean that no report id was given; Field relies on this when it sets
        // usesReportIds.
        if (v.bits == 0 || v.bits > 0xFF) return Error("report id outside 1..255");
        global_.reportId = static_cast<uint8_t>(v.bits);
        break;
      case kPush:
        if (stack_.size() >= kMaxPushDepth) return Error("push nested too deep");
        stack_.push_back(global_);
        break;
      case kPop:
        if (stack_.empty()) return Error("pop without push");
        // Restores every global value at once, the report id and the usage page included.
        global_ = stack_.back();
        stack_.pop_back();
        break;
      default: break;
    }
    return true;
  }

  bool Local(uint8_t tag, RawValue v) {
    const bool extended = v.size == 4;
    if (tag == kUsage) return AddUsage({v.bits, v.bits, false, extended});
    if (tag == kUsageMin) local_.pendingMin = v;
    else if (tag == kUsageMax) local_.pendingMax = v;
    else return true;  // designators, strings, delimiters: not needed here
    // The two halves may come in either order; the range is formed when the second arrives. Its
    // page and its extended flag are taken from the minimum.
    if (local_.pendingMin && local_.pendingMax) {
      LocalUsage range{local_.pendingMin->bits, local_.pendingMax->bits, true,
                       local_.pendingMin->size == 4};
      local_.pendingMin.reset();
      local_.pendingMax.reset();
      // Only the low 16 bits are usages. The check keeps max - min + 1 from wrapping around
      // wherever a span is worked out later.
      if ((range.min & 0xFFFF) > (range.max & 0xFFFF)) return Error("usage minimum above maximum");
      return AddUsage(range);
    }
    return true;
  }

  bool AddUsage(LocalUsage u) {
    if (local_.usages.size() >= kMaxLocalUsages) return Error("too many usages");
    local_.usages.push_back(u);
    return true;
  }

  // The usages of the coming main item, with their pages settled: a usage page given after a
  // 1- or 2-byte usage still applies to it.
  std::vector<ResolvedUsage> ResolveUsages() {
    // A minimum or maximum left without its partner counts as a single usage.
    if (local_.pendingMin) local_.usages.push_back({local_.pendingMin->bits, local_.pendingMin->bits,
                                                    false, local_.pendingMin->size == 4});
    if (local_.pendingMax) local_.usages.push_back({local_.pendingMax->bits, local_.pendingMax->bits,
                                                    false, local_.pendingMax->size == 4});
    std::vector<ResolvedUsage> out;
    out.reserve(local_.usages.size());
    for (const auto& u : local_.usages) {
      // A 4-byte usage has its page in the upper half: 0x000C00E2 is usage 0xE2 on page 0x0C.
      // Shorter ones take the page in force now, at the main item.
      const uint16_t page = u.extended ? static_cast<uint16_t>(u.min >> 16) : global_.usagePage;
      out.push_back({page, static_cast<uint16_t>(u.min), static_cast<uint16_t>(u.max), u.isRange});
    }
    return out;
  }

  bool Main(uint8_t tag, RawValue v) {
    bool ok = true;
    switch (tag) {
      case kCollection: ok = OpenCollection(); break;
      case kEndCollection:
        // Has to come before pop_back, which is undefined on an empty vector.
        if (collections_.empty()) return Error("end collection without collection");
        collections_.pop_back();
        break;
      case kInput: ok = Field(kInputReport, v.bits); break;
      case kOutput: ok = Field(kOutputReport, v.bits); break;
      case kFeature: ok = Field(kFeatureReport, v.bits); break;
      default: break;
    }
    // Usages belong to one main item only. Without this reset the next field or collection would
    // inherit them; it happens for unknown main tags too.
    local_ = LocalState{};
    return ok;
  }

  // The first usage names a top-level collection. A nested collection only gets a link index,
  // which input entries inside it carry as linkCollection.
  bool OpenCollection() {
    if (collections_.size() >= kMaxCollectionDepth) return Error("collections nested too deep");
    const auto usages = ResolveUsages();
    if (collections_.empty()) {
      Top top;
      if (!usages.empty()) {
        top.caps.usagePage = usages.front().page;
        top.caps.usage = usages.front().min;
      }
      tops_.push_back(std::move(top));
      collections_.push_back(0);
    } else {
      // The open top-level collection is always the last in tops_, since a new one starts only
      // when no collection is open.
      Top& top = tops_.back();
      collections_.push_back(top.nextLink);
      // Stops at 0xFFFF instead of wrapping to 0, which would look like the top-level collection.
      if (top.nextLink < 0xFFFF) ++top.nextLink;
    }
    return true;
  }

  bool Field(ReportKind kind, uint32_t flags) {
    if (collections_.empty()) return true;  // belongs to no top-level collection
    Top& top = tops_.back();
    // Size and count are each limited on their own, but their product is not, so it is worked out
    // in 64 bits before the check.
    const uint64_t bits = uint64_t{global_.reportSize} * global_.reportCount;
    // Each kind and report id has its own running length, so a descriptor may leave an id and
    // return to it later, and its fields go on where they stopped.
    uint32_t& used = top.reportBits[{kind, global_.reportId}];
    if (used + bits > kMaxReportBits) return Error("report longer than 4096 bytes");
    const uint32_t offset = used;
    used += static_cast<uint32_t>(bits);
    if (global_.reportId != 0) top.caps.usesReportIds = true;
    // Numbers the fields of all kinds within the collection. Entries made from one array field
    // share the number, which is how the lookups know that they belong together.
    const uint32_t field = top.fields++;
    // Padding must claim its bits before this return, or the fields after it would be read from
    // the wrong place. With 8 modifier bits, 8 constant bits and six 8-bit keys, the key array
    // starts at bit 16.
    if (kind != kInputReport || (flags & kConstantBit)) return true;
    auto& ids = top.caps.inputReportIds;
    if (std::find(ids.begin(), ids.end(), global_.reportId) == ids.end()) ids.push_back(global_.reportId);

    HidCap base;
    base.reportId = global_.reportId;
    base.linkCollection = collections_.back();
    base.isAbsolute = (flags & kRelativeBit) == 0;
    base.bitField = static_cast<uint16_t>(flags & 0x1FF);
    // Counted from the first bit after the report id byte; ElementBit adds that byte.
    base.bitOffset = offset;
    base.reportSize = static_cast<uint16_t>(std::min<uint32_t>(global_.reportSize, 0xFFFF));
    base.isArray = (flags & kVariableBit) == 0;
    base.field = field;
    base.logicalMin = ClampToInt32(global_.logicalMin.Signed());
    base.logicalMax = ClampToInt32(RangeMax(global_.logicalMin, global_.logicalMax));
    base.physicalMin = ClampToInt32(global_.physicalMin.Signed());
    base.physicalMax = ClampToInt32(RangeMax(global_.physicalMin, global_.physicalMax));
    base.units = global_.unit;
    base.unitsExp = global_.unitExponent;
    base.hasNull = (flags & kNullStateBit) != 0;
    auto usages = ResolveUsages();
    // A data field without usages still gets an entry, with usage 0 of the current page. GetUsages
    // never reports usage 0.
    if (usages.empty()) usages.push_back({global_.usagePage, 0, 0, false});
    const uint32_t count = global_.reportCount;
    return base.isArray ? ArrayCaps(top, base, usages, count) : VariableCaps(top, base, usages, count);
  }

  // An array field: one button entry per usage or usage range, all sharing the field; an
  // element's value minus the logical minimum indexes the usages in the order written.
  bool ArrayCaps(Top& top, HidCap base, const std::vector<ResolvedUsage>& usages, uint32_t count) {
    base.reportCount = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
    uint32_t index = 0;
    for (const auto& u : usages) {
      HidCap cap = base;
      cap.usagePage = u.page;
      cap.isRange = u.isRange;
      cap.usageMin = u.min;
      cap.usageMax = u.max;
      cap.arrayIndex = index;
      // Advances by the number of usages covered. After a single usage 0x04, a range E0..E7 gets
      // arrayIndex 1 and covers indexes 1 to 8.
      index += uint32_t{u.max} - u.min + 1;
      if (!Add(top.caps.inputButtonCaps, cap)) return false;
    }
    return true;
  }

  // A variable field: each usage takes one element, a range as many elements as it has usages
  // (clipped to the elements left); elements beyond the usages repeat the last usage.
  bool VariableCaps(Top& top, HidCap base, const std::vector<ResolvedUsage>& usages, uint32_t count) {
    // Only 1-bit variable fields are buttons; every other size goes to the value list.
    auto& list = base.reportSize == 1 ? top.caps.inputButtonCaps : top.caps.inputValueCaps;
    uint32_t element = 0;
    HidCap* last = nullptr;
    for (const auto& u : usages) {
      if (element >= count) break;
      // A range of usages 1..8 over 5 elements is clipped to 1..5, and later usages find no
      // element left.
      const uint32_t span = std::min<uint32_t>(uint32_t{u.max} - u.min + 1, count - element);
      HidCap cap = base;
      cap.usagePage = u.page;
      cap.isRange = u.isRange;
      cap.usageMin = u.min;
      cap.usageMax = static_cast<uint16_t>(u.min + span - 1);
      cap.bitOffset = base.bitOffset + element * base.reportSize;
      cap.reportCount = static_cast<uint16_t>(span);
      if (!Add(list, cap)) return false;
      // Points into the vector, so it is good only until the next Add; the loop sets it anew after
      // each one.
      last = &list.back();
      element += span;
    }
    // Usages 1..3 over 8 elements give one entry with usageMax 3 and reportCount 8, so reportCount
    // can exceed the usage span. GetUsages counts on this and maps elements 3 to 7 to usage 3.
    if (last != nullptr && element < count)
      last->reportCount = static_cast<uint16_t>(last->reportCount + (count - element));
    return true;
  }

  // The limit covers button and value entries together.
  bool Add(std::vector<HidCap>& list, const HidCap& cap) {
    const auto& c = tops_.back().caps;
    if (c.inputButtonCaps.size() + c.inputValueCaps.size() >= kMaxCapsPerCollection)
      return Error("too many capability entries");
    list.push_back(cap);
    return true;
  }

  static void Finish(Top& top) {
    uint32_t longest[3] = {0, 0, 0};
    bool seen[3] = {false, false, false};
    for (const auto& [key, bits] : top.reportBits) {
      seen[key.first] = true;
      longest[key.first] = std::max(longest[key.first], bits);
    }
    auto length = [&](int kind) -> uint16_t {
      // Rounds up to whole bytes and adds one for the report id, which is counted even when the
      // descriptor uses no ids: 64 bits give 9. A kind without any field has length 0.
      return seen[kind] ? static_cast<uint16_t>((longest[kind] + 7) / 8 + 1) : 0;
    };
    top.caps.inputReportByteLength = length(kInputReport);
    top.caps.outputReportByteLength = length(kOutputReport);
    top.caps.featureReportByteLength = length(kFeatureReport);
  }

  // What a reader of this collection allocates to unpack its reports: a usage list as long as the
  // page's maximum for every button entry, and an item for every usage of every value entry.
  static bool WithinUnpackBudget(const HidTopCollection& c) {
    std::map<uint16_t, uint64_t> entriesPerPage;
    for (const auto& cap : c.inputButtonCaps) ++entriesPerPage[cap.usagePage];
    uint64_t slots = 0;
    // Two button entries on a page whose reports can hold 6 usages cost 12 slots.
    for (const auto& [page, entries] : entriesPerPage) slots += entries * MaxUsageListLength(c, page);
    for (const auto& cap : c.inputValueCaps) slots += uint64_t{cap.usageMax} - cap.usageMin + 1;
    return slots <= kMaxUnpackSlots;
  }

  std::span<const uint8_t> data_;
  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  // Top-level collections put 0 here. Empty means that no collection is open, in which case fields
  // are ignored.
  std::vector<uint16_t> collections_;  // link collection index of each open collection
  std::vector<Top> tops_;
  std::string error_;
};

// `size` bits (the low 32 of them when wider) from bit `bit` of the report; bits past its end
// read as 0.
uint32_t ReadBits(std::span<const uint8_t> report, uint64_t bit, uint32_t size) {
  uint32_t value = 0;
  // The result has 32 bits, and shifting by more would be undefined.
  const uint32_t n = std::min<uint32_t>(size, 32);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t b = bit + i;
    if (b / 8 >= report.size()) break;
    // Bits are numbered from the lowest of each byte, and a field may cross bytes: 8 bits from bit
    // 4 of 34 12 give 0x23, the 3 first and the 2 above it.
    if ((report[b / 8] >> (b % 8)) & 1u) value |= 1u << i;
  }
  return value;
}

// For sizes from 1 to 31 bits, a set top bit of a signed field takes 2^size off: 0xFF in 8 bits
// becomes 255 - 256 = -1.
int64_t SignedValue(uint32_t raw, uint32_t size, bool isSigned) {
  if (!isSigned || size == 0 || size >= 32) return isSigned ? static_cast<int32_t>(raw) : raw;
  const uint32_t sign = 1u << (size - 1);
  return (raw & sign) ? static_cast<int64_t>(raw) - (int64_t{1} << size) : raw;
}

uint64_t ElementBit(const HidCap& cap, uint32_t element) {
  // The 8 skips the report id byte. Element 2 of an 8-bit field at offset 16 starts at bit 8 + 16
  // + 16 = 40, which is byte 5.
  return 8 + uint64_t{cap.bitOffset} + uint64_t{element} * cap.reportSize;
}

bool CoversUsage(const HidCap& cap, uint16_t usage) {
  return usage >= cap.usageMin && usage <= cap.usageMax;
}

// Status of a report that cannot hold the collection's input fields.
bool ShortReport(const HidTopCollection& c, std::span<const uint8_t> report) {
  // The length needed is that of the collection's longest input report, whatever id this one has,
  // so a caller must pad shorter reports. The empty check protects the reads of report[0] when a
  // collection has no input fields and its length is 0.
  return report.empty() || report.size() < c.inputReportByteLength;
}

// The value entry of `usage` for the report's id, after checking the report's length.
const HidCap* FindValueCap(const HidTopCollection& c, uint16_t page, uint16_t usage,
                           std::span<const uint8_t> report, uint32_t& status) {
  // The status is set ahead of each step, so an early return reports how far the search got.
  status = kHidpStatusInvalidReportLength;
  if (ShortReport(c, report)) return nullptr;
  status = kHidpStatusUsageNotFound;
  for (const auto& cap : c.inputValueCaps) {
    if (cap.usagePage != page || !CoversUsage(cap, usage)) continue;
    if (cap.reportId == report[0]) {
      status = kHidpStatusSuccess;
      return &cap;
    }
    // Keeps looking, because the same usage may also occur under the report's own id in a later
    // entry.
    status = kHidpStatusIncompatibleReportId;
  }
  return nullptr;
}

}  // namespace

// On failure the result has `error` set and no collections. An empty descriptor is accepted and
// gives none either.
HidDescriptorInfo ParseReportDescriptor(std::span<const uint8_t> descriptor) {
  return Parser(descriptor).Run();
}

// Upper bound for what GetUsages can return for the page, summed over all report ids; page 0
// counts every page. A capacity of this size is never too small.
uint32_t MaxUsageListLength(const HidTopCollection& collection, uint16_t usagePage) {
  uint32_t total = 0;
  std::vector<uint32_t> countedFields;
  for (const auto& cap : collection.inputButtonCaps) {
    if (usagePage != 0 && cap.usagePage != usagePage) continue;
    if (cap.isArray) {
      // The entries of one array field share its elements: count them once.
      if (std::find(countedFields.begin(), countedFields.end(), cap.field) != countedFields.end())
        continue;
      countedFields.push_back(cap.field);
    }
    total += cap.reportCount;
  }
  return total;
}

// Collects the pressed buttons of one page. The list is cleared first, even when the call then
// fails, and the same usage can appear more than once. When `capacity` runs out, the usages found
// so far stay in the list.
uint32_t GetUsages(const HidTopCollection& c, uint16_t usagePage, std::span<const uint8_t> report,
                   size_t capacity, std::vector<uint16_t>& usages) {
  usages.clear();
  if (ShortReport(c, report)) return kHidpStatusInvalidReportLength;
  const uint8_t id = report[0];
  bool pageSeen = false, idSeen = false, full = false;
  std::vector<uint32_t> doneFields;
  auto push = [&](uint16_t usage) {
    if (usage == 0) return;
    if (usages.size() >= capacity) {
      full = true;
      return;
    }
    usages.push_back(usage);
  };
  for (const auto& cap : c.inputButtonCaps) {
    if (cap.usagePage != usagePage) continue;
    pageSeen = true;
    if (cap.reportId != id) continue;
    idSeen = true;
    if (!cap.isArray) {
      for (uint32_t i = 0; i < cap.reportCount; ++i) {
        if (ReadBits(report, ElementBit(cap, i), 1) == 0) continue;
        // Elements past the last usage repeat it: with usages 1..3, a set element 5 gives 1 +
        // min(5, 2) = 3.
        push(static_cast<uint16_t>(cap.usageMin + std::min<uint32_t>(i, cap.usageMax - cap.usageMin)));
      }
      continue;
    }
    // The loop below goes through all entries of the field, so handling it again for its next
    // entry would report each element twice.
    if (std::find(doneFields.begin(), doneFields.end(), cap.field) != doneFields.end()) continue;
    doneFields.push_back(cap.field);
    const bool isSigned = cap.logicalMin < 0;
    for (uint32_t e = 0; e < cap.reportCount; ++e) {
      const int64_t v = SignedValue(ReadBits(report, ElementBit(cap, e), cap.reportSize),
                                    cap.reportSize, isSigned);
      // A value outside the logical range selects nothing. The check also keeps the subtraction
      // below from going negative.
      if (v < cap.logicalMin || v > cap.logicalMax) continue;
      const uint64_t index = static_cast<uint64_t>(v - cap.logicalMin);
      for (const auto& entry : c.inputButtonCaps) {
        if (entry.field != cap.field || entry.usagePage != usagePage) continue;
        const uint64_t span = uint64_t{entry.usageMax} - entry.usageMin + 1;
        // Of the entries on this page, the one whose index span holds the value gives the usage.
        // With logical minimum 0 and usages from 0, the byte 04 is index 4 and so usage 4.
        if (index >= entry.arrayIndex && index < entry.arrayIndex + span) {
          push(static_cast<uint16_t>(entry.usageMin + (index - entry.arrayIndex)));
          break;
        }
      }
    }
  }
  if (!pageSeen) return kHidpStatusUsageNotFound;
  if (!idSeen) return kHidpStatusIncompatibleReportId;
  return full ? kHidpStatusBufferTooSmall : kHidpStatusSuccess;
}

// Gives the raw bits without sign extension. `value` is left alone on failure. Buttons and array
// fields are not in the value list, so they end as usage not found.
uint32_t GetUsageValue(const HidTopCollection& c, uint16_t usagePage, uint16_t usage,
                       std::span<const uint8_t> report, uint32_t& value) {
  uint32_t status = 0;
  const HidCap* cap = FindValueCap(c, usagePage, usage, report, status);
  if (cap == nullptr) return status;
  // In a range each usage has its own element. A single usage repeated over several elements
  // yields only the first.
  const uint32_t element = cap->isRange ? uint32_t{usage} - cap->usageMin : 0;
  value = ReadBits(report, ElementBit(*cap, element), cap->reportSize);
  return kHidpStatusSuccess;
}

uint32_t GetScaledUsageValue(const HidTopCollection& c, uint16_t usagePage, uint16_t usage,
                             std::span<const uint8_t> report, int32_t& value) {
  uint32_t status = 0;
  const HidCap* cap = FindValueCap(c, usagePage, usage, report, status);
  if (cap == nullptr) return status;
  const int64_t lmin = cap->logicalMin, lmax = cap->logicalMax;
  int64_t pmin = cap->physicalMin, pmax = cap->physicalMax;
  if (pmin == 0 && pmax == 0) {  // no physical range given: it equals the logical one
    pmin = lmin;
    pmax = lmax;
  }
  // Empty or reversed ranges cannot be scaled; equal logical limits would divide by zero below.
  if (lmin >= lmax || pmin >= pmax) return kHidpStatusBadLogPhyValues;
  const uint32_t element = cap->isRange ? uint32_t{usage} - cap->usageMin : 0;
  const int64_t v = SignedValue(ReadBits(report, ElementBit(*cap, element), cap->reportSize),
                                cap->reportSize, lmin < 0);
  // A field with a null state uses out-of-range values to say that it has no reading, so that gets
  // a status of its own.
  if (v < lmin || v > lmax) return cap->hasNull ? kHidpStatusNull : kHidpStatusValueOutOfRange;
  // Maps the logical range linearly onto the physical one, rounding down before pmin is added.
  // With logical 0..255 and physical -127..127, 128 gives 128 * 254 / 255 = 127, less 127, so 0.
  value = ClampToInt32((v - lmin) * (pmax - pmin) / (lmax - lmin) + pmin);
  return kHidpStatusSuccess;
}

}  // namespace keysmith::platform
