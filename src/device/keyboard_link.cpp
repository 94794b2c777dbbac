#include "device/keyboard_link.h"

#include <algorithm>
#include <cstdlib>

#include "platform/device_session_lock.h"

namespace keysmith::device {
namespace {

std::mutex& GeometryMutex() {
  static std::mutex m;
  return m;
}
KeyTableGeometry& GeometryValue() {
  static KeyTableGeometry g = kFirstVariantGeometry;
  return g;
}

FrameBytes ToFrame(std::span<const uint8_t> bytes) {
  FrameBytes frame{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kFrameSize), frame.begin());
  return frame;
}

}  // namespace

KeyTableGeometry CurrentKeyTableGeometry() {
  std::lock_guard lock(GeometryMutex());
  return GeometryValue();
}

void SetKeyTableGeometry(const KeyTableGeometry& geometry) {
  std::lock_guard lock(GeometryMutex());
  GeometryValue() = geometry;
}

FrameLog::~FrameLog() { Open(nullptr); }

bool FrameLog::Open(const char* path) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!path || !*path) return true;
  file_ = std::fopen(path, "ae");
  return file_ != nullptr;
}

void FrameLog::Write(bool out, std::span<const uint8_t> report) {
  if (!file_) return;
  static constexpr char kHex[] = "0123456789abcdef";
  char line[4 + 2 * kFrameSize + 1];
  size_t n = 0;
  for (char c : std::string_view(out ? "OUT " : "IN ")) line[n++] = c;
  for (size_t i = 0; i < kFrameSize; ++i) {
    const uint8_t b = i < report.size() ? report[i] : 0;
    line[n++] = kHex[b >> 4];
    line[n++] = kHex[b & 0xF];
  }
  line[n++] = '\n';
  std::fwrite(line, 1, n, file_);
  std::fflush(file_);
}

KeyboardLink& KeyboardLink::Instance() {
  static KeyboardLink* link = new KeyboardLink;
  return *link;
}

KeyboardLink::KeyboardLink() { log_.Open(std::getenv("KEYSMITH_FRAME_LOG")); }

bool KeyboardLink::UseFrameLog(const char* path) {
  std::lock_guard lock(deviceLock_);
  return log_.Open(path);
}

// Before a request goes out, every reply still owed by an earlier request that gave up is read
// and dropped: it may come a while after its read gave up, and would otherwise be taken as the
// answer to this request (and every later exchange would read the reply of the one before it).
// Reports already waiting that nobody owes (another process's replies) go as well.
void KeyboardLink::DrainStaleReplies() {
  using namespace std::chrono;
  FrameBytes stale{};
  const auto give = lastRequestAt_ + milliseconds(kOwedReplyWaitMs);
  while (owedReplies_ > 0 && IsGateOpen()) {
    const auto left = ceil<milliseconds>(give - steady_clock::now()).count();
    uint32_t got = 0;
    if (left <= 0 || !device_.ReadReport(stale, &got, static_cast<uint32_t>(left))) break;
    log_.Write(false, std::span<const uint8_t>(stale.data(), std::min<size_t>(got, kFrameSize)));
    --owedReplies_;
  }
  owedReplies_ = 0;
  for (int i = 0; i < 64; ++i) {
    uint32_t got = 0;
    if (!device_.ReadReport(stale, &got, 0)) return;
    log_.Write(false, std::span<const uint8_t>(stale.data(), std::min<size_t>(got, kFrameSize)));
  }
}

DeviceResult KeyboardLink::Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                                    size_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!IsGateOpen()) {
    NoteTrouble(LinkTrouble::gone);
    return DeviceResult::noReply;
  }
  const FrameBytes frame = ToFrame(request);
  // Another process of ours (keysmith and keysmithctl) may talk to the same keyboard: the session
  // lock keeps its frames apart from ours, taken before DeviceLock as everywhere.
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  std::lock_guard lock(deviceLock_);
  DrainStaleReplies();
  for (int attempt = 0; attempt < kExchangeAttempts; ++attempt) {
    // A gate closed meanwhile (the keyboard went away, or the program is ending) ends the retries.
    if (!IsGateOpen()) {
      NoteTrouble(LinkTrouble::gone);
      return DeviceResult::noReply;
    }
    if (!device_.WriteReport(frame, nullptr, kWriteTimeoutMs)) {
      NoteTrouble(WhyNoReply());
      return DeviceResult::writeFailed;
    }
    ++owedReplies_;
    lastRequestAt_ = std::chrono::steady_clock::now();
    log_.Write(true, frame);
    FrameBytes in{};
    uint32_t got = 0;
    const bool read = device_.ReadReport(in, &got, kReadTimeoutMs);
    if (read) {
      --owedReplies_;
      log_.Write(false, std::span<const uint8_t>(in.data(), std::min<size_t>(got, kFrameSize)));
    }
    // A report too short to hold the whole reply would leave the status or the data to chance.
    if (!read || got < kFrameSize) {
      NoteTrouble(LinkTrouble::late);
      continue;
    }
    const size_t n = std::min(reply.size(), kFrameSize);
    std::copy_n(in.begin(), n, reply.begin());
    if (bytesRead) *bytesRead = n;
    return DeviceResult::ok;
  }
  // Four reads gave up: say whether the keyboard is still there at all.
  NoteTrouble(WhyNoReply());
  return DeviceResult::noReply;
}

DeviceResult KeyboardLink::SendOnly(std::span<const uint8_t> bytes) {
  if (!IsGateOpen()) return DeviceResult::noReply;
  const FrameBytes frame = ToFrame(bytes);
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  std::lock_guard lock(deviceLock_);
  if (!device_.WriteReport(frame, nullptr, kWriteTimeoutMs)) return DeviceResult::noReply;
  log_.Write(true, frame);
  return DeviceResult::ok;
}

ExchangeWatch::ExchangeWatch() {
  const KeyboardLink& link = KeyboardLink::Instance();
  for (LinkTrouble kind : {LinkTrouble::late, LinkTrouble::refused, LinkTrouble::gone})
    start_[static_cast<size_t>(kind) - 1] = link.troubleCount(kind);
}

LinkTrouble ExchangeWatch::Trouble() const {
  const KeyboardLink& link = KeyboardLink::Instance();
  for (LinkTrouble kind : {LinkTrouble::gone, LinkTrouble::refused, LinkTrouble::late})
    if (link.troubleCount(kind) != start_[static_cast<size_t>(kind) - 1]) return kind;
  return LinkTrouble::none;
}

DeviceResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                      size_t* bytesRead) {
  return KeyboardLink::Instance().Exchange(request, reply, bytesRead);
}

DeviceResult SendOnly(std::span<const uint8_t> bytes) {
  return KeyboardLink::Instance().SendOnly(bytes);
}

}  // namespace keysmith::device
