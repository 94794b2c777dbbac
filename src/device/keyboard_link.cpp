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

// A reply that arrives after its read gave up would otherwise be taken as the answer to the next
// request, and every later exchange would read the reply of the one before it.
void KeyboardLink::DrainStaleReplies() {
  FrameBytes stale{};
  for (int i = 0; i < 64; ++i) {
    uint32_t got = 0;
    if (!device_.ReadReport(stale, &got, 0)) return;
    log_.Write(false, std::span<const uint8_t>(stale.data(), std::min<size_t>(got, kFrameSize)));
  }
}

DeviceResult KeyboardLink::Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                                    size_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!IsGateOpen()) return DeviceResult::noReply;
  const FrameBytes frame = ToFrame(request);
  // Another process of ours (keysmith and keysmithctl) may talk to the same keyboard: the session
  // lock keeps its frames apart from ours, taken before DeviceLock as everywhere.
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  std::lock_guard lock(deviceLock_);
  DrainStaleReplies();
  for (int attempt = 0; attempt < kExchangeAttempts; ++attempt) {
    // A gate closed meanwhile (the keyboard went away, or the program is ending) ends the retries.
    if (attempt > 0 && !IsGateOpen()) return DeviceResult::noReply;
    if (!device_.WriteReport(frame, nullptr, kWriteTimeoutMs)) return DeviceResult::writeFailed;
    log_.Write(true, frame);
    FrameBytes in{};
    uint32_t got = 0;
    if (!device_.ReadReport(in, &got, kReadTimeoutMs)) continue;
    log_.Write(false, std::span<const uint8_t>(in.data(), std::min<size_t>(got, kFrameSize)));
    // A report too short to hold the whole reply would leave the status or the data to chance.
    if (got < kFrameSize) continue;
    const size_t n = std::min(reply.size(), kFrameSize);
    std::copy_n(in.begin(), n, reply.begin());
    if (bytesRead) *bytesRead = n;
    return DeviceResult::ok;
  }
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

DeviceResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                      size_t* bytesRead) {
  return KeyboardLink::Instance().Exchange(request, reply, bytesRead);
}

DeviceResult SendOnly(std::span<const uint8_t> bytes) {
  return KeyboardLink::Instance().SendOnly(bytes);
}

}  // namespace keysmith::device
