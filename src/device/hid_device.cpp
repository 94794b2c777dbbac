#include "device/hid_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>

#include "platform/deadline.h"
#include "platform/hid_descriptor.h"

namespace keysmith::device {
namespace {

using platform::Clock;
namespace hid = platform;

// What an in-flight transfer must keep alive: the channel and the input report buffer that
// callers commonly read into. Close and Open drop their reference; a transfer still waiting holds
// its own, so the channel is closed when that transfer has returned, never under it.
// It also holds what transfers need to know of the reports, so that they never read per-open data
// that Close clears on another thread.
struct OpenState {
  std::unique_ptr<hid::HidChannel> channel;
  std::vector<uint8_t> inputReportBuffer;
  size_t inputLength = 0;
  size_t outputLength = 0;
  bool usesReportIds = false;
  std::vector<uint8_t> inputReportIds;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The top-level collection a path names with "&colNN" (as Windows paths do), 1 without one.
unsigned CollectionInPath(std::string_view path) {
  constexpr std::string_view tag = "&col";
  for (size_t i = 0; i + tag.size() <= path.size(); ++i) {
    size_t k = 0;
    while (k < tag.size() && Lower(path[i + k]) == tag[k]) ++k;
    if (k != tag.size()) continue;
    unsigned n = 0;
    size_t digits = 0;
    for (size_t j = i + k; j < path.size() && digits < 4 && path[j] >= '0' && path[j] <= '9'; ++j, ++digits)
      n = n * 10 + static_cast<unsigned>(path[j] - '0');
    return digits == 0 ? 0 : n;
  }
  return 1;
}

std::shared_ptr<hid::HidBackend> BackendFor(std::string_view path) {
  for (auto& backend : hid::HidBackends())
    if (backend->claims(path)) return backend;
  return nullptr;
}

int TimeoutForPoll(uint32_t timeoutMs) {
  if (timeoutMs == kInfinite) return hid::kInfiniteTimeout;
  return static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF));
}

}  // namespace

struct HidDevice::Impl {
  // Path list.
  std::vector<std::string> paths;
  bool listHeld = false;
  size_t cursor = 0;

  // Arguments of the last Open.
  bool openForRead = false;
  bool openForWrite = false;
  bool overlapped = false;
  bool shareReadOnly = false;
  std::string devicePath;

  // Per-open data used by the caller's thread only.
  HidAttributes attributes;
  HidCaps caps;
  hid::HidTopCollection collection;
  std::vector<HidDataItem> items;

  // Shared with transfers running on other threads; guarded by `mutex`.
  std::mutex mutex;
  std::condition_variable idle;
  std::shared_ptr<OpenState> state;
  int readsPending = 0;
  int writesPending = 0;
  // One abort event per direction: a single auto-reset event would wake only one of a waiting read
  // and a waiting write, and the other would outlive the Close that meant to end it.
  hid::AbortEvent readAbort;
  hid::AbortEvent writeAbort;

  // Signals the waiting transfers and drops the open interface. Transfers still running keep
  // their reference to it until they return.
  void Release() {
    {
      std::lock_guard lock(mutex);
      if (readsPending > 0) readAbort.Signal();
      if (writesPending > 0) writeAbort.Signal();
      state.reset();
    }
    attributes = {};
    caps = {};
    collection = {};
    items.clear();
  }

  // Takes the open interface for one transfer in a direction; null when closed.
  std::shared_ptr<OpenState> Begin(int& pending, hid::AbortEvent& abort) {
    std::lock_guard lock(mutex);
    if (!state) return nullptr;
    // A signal sent for a transfer that finished before it saw it must not end this one.
    if (pending == 0) abort.Consume();
    ++pending;
    return state;
  }

  void End(int& pending) {
    std::lock_guard lock(mutex);
    --pending;
    idle.notify_all();
  }

  bool OpenChannel(std::string_view path) {
    auto backend = BackendFor(path);
    if (!backend) return false;
    auto channel = backend->open(path, openForRead, openForWrite, shareReadOnly);
    if (!channel) return false;
    const auto identity = channel->identity();
    const auto info = hid::ParseReportDescriptor(channel->reportDescriptor());
    const unsigned wanted = CollectionInPath(path);
    if (!info.ok || wanted == 0 || wanted > info.collections.size()) return false;
    collection = info.collections[wanted - 1];
    attributes = {identity.vendorId, identity.productId, identity.versionNumber};
    caps.Usage = collection.usage;
    caps.UsagePage = collection.usagePage;
    caps.InputReportByteLength = collection.inputReportByteLength;
    caps.OutputReportByteLength = collection.outputReportByteLength;
    caps.FeatureReportByteLength = collection.featureReportByteLength;
    caps.NumberInputButtonCaps = static_cast<uint16_t>(collection.inputButtonCaps.size());
    caps.NumberInputValueCaps = static_cast<uint16_t>(collection.inputValueCaps.size());
    items = BuildInputDataItems(collection);
    auto fresh = std::make_shared<OpenState>();
    fresh->channel = std::move(channel);
    fresh->inputReportBuffer.assign(caps.InputReportByteLength, 0);
    fresh->inputLength = caps.InputReportByteLength;
    fresh->outputLength = caps.OutputReportByteLength;
    fresh->usesReportIds = collection.usesReportIds;
    fresh->inputReportIds = collection.inputReportIds;
    std::lock_guard lock(mutex);
    state = std::move(fresh);
    return true;
  }

  bool Read(OpenState& s, std::span<uint8_t> buffer, uint32_t timeoutMs, size_t& bytes);
};

std::vector<HidDataItem> BuildInputDataItems(const platform::HidTopCollection& collection) {
  std::vector<HidDataItem> items;
  for (const auto& cap : collection.inputButtonCaps) {
    HidDataItem item;
    item.isButtonData = true;
    item.usagePage = cap.usagePage;
    item.reportId = cap.reportId;
    item.usageMin = cap.usageMin;
    item.usageMax = cap.isRange ? cap.usageMax : cap.usageMin;
    item.maxUsageCount = platform::MaxUsageListLength(collection, cap.usagePage);
    item.usages.assign(item.maxUsageCount, 0);
    items.push_back(std::move(item));
  }
  for (const auto& cap : collection.inputValueCaps) {
    const uint16_t last = cap.isRange ? cap.usageMax : cap.usageMin;
    for (uint32_t usage = cap.usageMin; usage <= last; ++usage) {
      HidDataItem item;
      item.usagePage = cap.usagePage;
      item.reportId = cap.reportId;
      item.usage = static_cast<uint16_t>(usage);
      items.push_back(std::move(item));
    }
  }
  return items;
}

HidDevice::HidDevice() : impl_(std::make_unique<Impl>()) {}

HidDevice::~HidDevice() {
  Close();
  // A transfer on another thread has been told to end; it still uses this object until it
  // returns, so wait for that before the object goes.
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [&] { return impl_->readsPending == 0 && impl_->writesPending == 0; });
  lock.unlock();
  FreePathList();
}

bool HidDevice::RefreshPathList() {
  try {
    std::vector<std::string> fresh;
    fresh.reserve(8);
    for (auto& backend : platform::HidBackends()) backend->listPaths(fresh);
    impl_->paths = std::move(fresh);
    impl_->listHeld = true;
    impl_->cursor = 0;
    return true;
  } catch (const std::bad_alloc&) {
    FreePathList();
    return false;
  }
}

const char* HidDevice::NextPath() {
  if (!impl_->listHeld || impl_->cursor >= impl_->paths.size()) return nullptr;
  return impl_->paths[impl_->cursor++].c_str();
}

void HidDevice::FreePathList() {
  impl_->paths.clear();
  impl_->paths.shrink_to_fit();
  impl_->listHeld = false;
  impl_->cursor = 0;
}

size_t HidDevice::pathCount() const { return impl_->paths.size(); }

bool HidDevice::Open(std::string_view path, bool openForRead, bool openForWrite, bool overlapped,
                     bool shareReadOnly) {
  impl_->openForRead = openForRead;
  impl_->openForWrite = openForWrite;
  impl_->overlapped = overlapped;
  impl_->shareReadOnly = shareReadOnly;
  impl_->Release();
  // A path that does not fit the device path field (259 characters) is not opened, nor one with
  // a NUL inside, which a zero-terminated path could not hold.
  if (path.size() > kMaxDevicePath || path.find('\0') != std::string_view::npos) {
    impl_->devicePath.clear();
    return false;
  }
  impl_->devicePath.assign(path);
  if (impl_->OpenChannel(path)) return true;
  impl_->Release();
  return false;
}

void HidDevice::Close() { impl_->Release(); }

void HidDevice::CancelPendingReads() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->readsPending > 0) impl_->readAbort.Signal();
}

bool HidDevice::IsOpen() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state != nullptr;
}

bool HidDevice::Alive() const {
  std::shared_ptr<OpenState> state;
  {
    std::lock_guard lock(impl_->mutex);
    state = impl_->state;
  }
  return state && state->channel->alive();
}

// One input report, laid out as Windows delivers it: report id first (0 when the collection has
// none, where hidraw leaves it out), zero-padded to InputReportByteLength. Reports that belong to
// another top-level collection of the same interface are passed over, as Windows never shows
// them on this collection's path.
bool HidDevice::Impl::Read(OpenState& s, std::span<uint8_t> buffer, uint32_t timeoutMs,
                           size_t& bytes) {
  const size_t length = s.inputLength;
  if (length == 0 || buffer.size() < length) return false;
  const bool withoutIds = !s.usesReportIds;
  const auto& ids = s.inputReportIds;
  std::optional<Clock::time_point> deadline;
  if (timeoutMs != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (bool first = true;; first = false) {
    const auto target = withoutIds ? buffer.subspan(1) : buffer;
    // The first wait is the caller's time-out as given; a report of another collection only
    // shortens what is left of it.
    const auto r = s.channel->read(target, first ? TimeoutForPoll(timeoutMs)
                                                         : platform::MillisecondsUntil(deadline),
                                   readAbort);
    if (r.status != hid::IoStatus::ok) return false;
    size_t n = std::min(r.bytes, target.size());
    if (withoutIds) {
      buffer[0] = 0;
      ++n;
    } else if (n == 0 || std::find(ids.begin(), ids.end(), buffer[0]) == ids.end()) {
      continue;
    }
    if (n < length) std::fill(buffer.begin() + static_cast<long>(n), buffer.begin() + static_cast<long>(length), 0);
    bytes = std::max(n, length);
    return true;
  }
}

bool HidDevice::ReadReport(std::span<uint8_t> buffer, uint32_t* bytesTransferred, uint32_t timeoutMs) {
  if (bytesTransferred) *bytesTransferred = 0;
  auto state = impl_->Begin(impl_->readsPending, impl_->readAbort);
  if (!state) return false;
  size_t bytes = 0;
  const bool ok = impl_->Read(*state, buffer, timeoutMs, bytes);
  state.reset();
  impl_->End(impl_->readsPending);
  if (ok && bytesTransferred) *bytesTransferred = static_cast<uint32_t>(bytes);
  return ok;
}

bool HidDevice::WriteReport(std::span<const uint8_t> buffer, uint32_t* bytesTransferred,
                            uint32_t timeoutMs) {
  if (bytesTransferred) *bytesTransferred = 0;
  auto state = impl_->Begin(impl_->writesPending, impl_->writeAbort);
  if (!state) return false;
  // Like WriteFile on a HID collection: exactly one output report, report id first.
  hid::IoResult r;
  if (!buffer.empty() && buffer.size() == state->outputLength)
    r = state->channel->write(buffer, TimeoutForPoll(timeoutMs), impl_->writeAbort);
  state.reset();
  impl_->End(impl_->writesPending);
  const bool ok = r.status == platform::IoStatus::ok;
  if (ok && bytesTransferred) *bytesTransferred = static_cast<uint32_t>(r.bytes);
  return ok;
}

bool HidDevice::UnpackInputReport(std::span<const uint8_t> report) {
  if (report.empty()) return true;
  const uint8_t id = report[0];
  const auto& c = impl_->collection;
  std::vector<uint16_t> found;
  for (auto& item : impl_->items) {
    if (item.reportId != id) continue;
    if (item.isButtonData) {
      item.status = platform::GetUsages(c, item.usagePage, report, item.maxUsageCount, found);
      // Keep the usages of this item's range, in order, and end the list with 0 when it is not
      // full. Without a usage set the first entry is 0.
      size_t kept = 0;
      for (uint16_t u : found)
        if (u >= item.usageMin && u <= item.usageMax && kept < item.usages.size()) item.usages[kept++] = u;
      std::fill(item.usages.begin() + static_cast<long>(kept), item.usages.end(), 0);
    } else {
      uint32_t status = platform::GetUsageValue(c, item.usagePage, item.usage, report, item.value);
      if (status != platform::kHidpStatusSuccess) {
        item.status = status;
        return false;
      }
      item.status = platform::GetScaledUsageValue(c, item.usagePage, item.usage, report, item.scaledValue);
    }
    item.isDataSet = true;
  }
  return true;
}

const HidAttributes& HidDevice::attributes() const { return impl_->attributes; }
const HidCaps& HidDevice::caps() const { return impl_->caps; }
std::string_view HidDevice::devicePath() const { return impl_->devicePath; }
std::span<const HidDataItem> HidDevice::inputDataItems() const { return impl_->items; }

std::span<uint8_t> HidDevice::inputReportBuffer() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->state) return {};
  return impl_->state->inputReportBuffer;
}

std::span<const platform::HidCap> HidDevice::inputButtonCaps() const {
  return impl_->collection.inputButtonCaps;
}

std::span<const platform::HidCap> HidDevice::inputValueCaps() const {
  return impl_->collection.inputValueCaps;
}

}  // namespace keysmith::device
