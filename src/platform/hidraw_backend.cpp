#include "platform/hidraw_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/deadline.h"
#include "platform/hid_descriptor.h"

namespace keysmith::platform {
namespace {

constexpr size_t kMaxUeventBytes = 16384;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

// Exactly `digits` hex digits (or 1..digits when exact is false) at the front of `text`.
std::optional<uint32_t> TakeHex(std::string_view& text, size_t digits, bool exact) {
  uint32_t v = 0;
  size_t n = 0;
  while (n < digits && n < text.size()) {
    char c = Lower(text[n]);
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<uint32_t>(d);
    ++n;
  }
  if (n == 0 || (exact && n != digits)) return std::nullopt;
  text.remove_prefix(n);
  return v;
}

std::optional<unsigned> TakeDecimal(std::string_view& text, size_t maxDigits) {
  unsigned v = 0;
  size_t n = 0;
  while (n < maxDigits && n < text.size() && text[n] >= '0' && text[n] <= '9') {
    v = v * 10 + static_cast<unsigned>(text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return v;
}

// A small sysfs file read whole (sysfs attributes are at most a page, report descriptors 4 KiB).
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(chunk, static_cast<size_t>(n));
    if (data.size() > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return data;
}

struct NodeInfo {
  HidIdentity identity;
  std::vector<uint8_t> descriptor;
};

std::optional<NodeInfo> ReadNodeInfo(const std::string& sysClassDir, unsigned node) {
  const std::string base = sysClassDir + "/hidraw" + std::to_string(node) + "/device/";
  auto uevent = ReadSmallFile(base + "uevent", kMaxUeventBytes);
  if (!uevent) return std::nullopt;
  auto identity = IdentityFromUevent(*uevent);
  if (!identity) return std::nullopt;
  auto descriptor = ReadSmallFile(base + "report_descriptor", kMaxDescriptorBytes);
  if (!descriptor) return std::nullopt;
  NodeInfo info{*identity, std::vector<uint8_t>(descriptor->begin(), descriptor->end())};
  // The version is the USB device's bcdDevice, two levels up (HID device, USB interface, USB
  // device); other buses have none and keep 0.
  if (auto bcd = ReadSmallFile(base + "../../bcdDevice", 64)) {
    std::string_view text = *bcd;
    if (auto v = TakeHex(text, 4, false)) info.identity.versionNumber = static_cast<uint16_t>(*v);
  }
  return info;
}

// One hidraw node. read() and write() are plain synchronous system calls made only after poll()
// says the node is ready, so nothing is left in flight when they return: a transfer that ends by
// time-out or abort never writes into the caller's buffer afterwards (unlike an overlapped
// ReadFile, there is nothing to cancel).
class HidrawChannel final : public HidChannel {
 public:
  HidrawChannel(int fd, NodeInfo info) : fd_(fd), info_(std::move(info)) {}
  ~HidrawChannel() override {
    if (fd_ >= 0) ::close(fd_);
  }

  HidIdentity identity() const override { return info_.identity; }
  std::vector<uint8_t> reportDescriptor() const override { return info_.descriptor; }

  IoResult read(std::span<uint8_t> buffer, int timeoutMs, AbortEvent& abort) override {
    return Transfer(POLLIN, timeoutMs, abort, [&] { return ::read(fd_, buffer.data(), buffer.size()); },
                    0);
  }

  IoResult write(std::span<const uint8_t> report, int timeoutMs, AbortEvent& abort) override {
    return Transfer(POLLOUT, timeoutMs, abort,
                    [&] { return ::write(fd_, report.data(), report.size()); }, report.size());
  }

  // hidraw marks the node of a device that went away with POLLHUP; a look without waiting
  // reads nothing, so it is safe beside a read on another thread. A presence-only channel
  // has no node open and leaves the question to the path.
  bool alive() const override {
    if (fd_ < 0) return true;
    pollfd fd{fd_, POLLIN, 0};
    int r;
    while ((r = ::poll(&fd, 1, 0)) < 0 && errno == EINTR) {
    }
    return r >= 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }

 private:
  // Waits until the node is ready for `events`, then makes the call. `wantBytes` nonzero: the call
  // must move exactly that many bytes.
  template <typename Call>
  IoResult Transfer(short events, int timeoutMs, AbortEvent& abort, Call call, size_t wantBytes) {
    if (fd_ < 0) return {IoStatus::failed, 0};
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      pollfd fds[2] = {{abort.fd(), POLLIN, 0}, {fd_, events, 0}};
      int r = ::poll(fds, 2, MillisecondsUntil(deadline));
      if (r < 0) {
        if (errno == EINTR) continue;
        return {IoStatus::failed, 0};
      }
      // The abort event wins when both are ready.
      if (fds[0].revents & POLLIN) {
        abort.Consume();
        return {IoStatus::aborted, 0};
      }
      if (r == 0) return {IoStatus::timeout, 0};
      const short got = fds[1].revents;
      if (got & events) {
        ssize_t n = call();
        if (n < 0) {
          if (errno == EAGAIN || errno == EINTR) continue;
          return {IoStatus::failed, 0};  // ENODEV, EIO, ...: the device has gone
        }
        if (wantBytes != 0 && static_cast<size_t>(n) != wantBytes) return {IoStatus::failed, 0};
        return {IoStatus::ok, static_cast<size_t>(n)};
      }
      if (got & (POLLERR | POLLHUP | POLLNVAL)) return {IoStatus::failed, 0};
    }
  }

  int fd_;
  NodeInfo info_;
};

}  // namespace

std::optional<HidrawPath> ParseHidrawPath(std::string_view path, std::string_view devDir) {
  if (path.substr(0, devDir.size()) != devDir) return std::nullopt;
  path.remove_prefix(devDir.size());
  if (path.substr(0, 7) != "/hidraw") return std::nullopt;
  path.remove_prefix(7);
  if (path.empty() || (path.size() > 1 && path[0] == '0' && path[1] >= '0' && path[1] <= '9'))
    return std::nullopt;
  HidrawPath out;
  auto node = TakeDecimal(path, 5);
  if (!node) return std::nullopt;
  out.node = *node;
  if (path.empty()) return out;
  if (!StartsWithNoCase(path, "?vid_")) return std::nullopt;
  path.remove_prefix(5);
  auto vid = TakeHex(path, 4, true);
  if (!vid || !StartsWithNoCase(path, "&pid_")) return std::nullopt;
  path.remove_prefix(5);
  auto pid = TakeHex(path, 4, true);
  if (!pid) return std::nullopt;
  out.ids = HidIdentity{static_cast<uint16_t>(*vid), static_cast<uint16_t>(*pid), 0};
  if (path.empty()) return out;
  if (!StartsWithNoCase(path, "&col")) return std::nullopt;
  path.remove_prefix(4);
  auto col = TakeDecimal(path, 3);
  if (!col || *col == 0 || !path.empty()) return std::nullopt;
  out.collection = *col;
  return out;
}

std::string MakeHidrawPath(std::string_view devDir, unsigned node, uint16_t vendorId,
                           uint16_t productId, unsigned collection, unsigned collectionCount) {
  char tail[48];
  if (collectionCount > 1)
    std::snprintf(tail, sizeof tail, "%u?vid_%04x&pid_%04x&col%02u", node, vendorId, productId, collection);
  else
    std::snprintf(tail, sizeof tail, "%u?vid_%04x&pid_%04x", node, vendorId, productId);
  return std::string(devDir) + "/hidraw" + tail;
}

std::optional<HidIdentity> IdentityFromUevent(std::string_view uevent) {
  while (!uevent.empty()) {
    size_t end = uevent.find('\n');
    std::string_view line = uevent.substr(0, end);
    uevent = end == std::string_view::npos ? std::string_view{} : uevent.substr(end + 1);
    if (line.substr(0, 7) != "HID_ID=") continue;
    line.remove_prefix(7);
    // bus:vendor:product, each in hex (the ids as 8 digits).
    auto bus = TakeHex(line, 8, false);
    if (!bus || line.empty() || line[0] != ':') return std::nullopt;
    line.remove_prefix(1);
    auto vid = TakeHex(line, 8, false);
    if (!vid || line.empty() || line[0] != ':') return std::nullopt;
    line.remove_prefix(1);
    auto pid = TakeHex(line, 8, false);
    if (!pid || !line.empty()) return std::nullopt;
    return HidIdentity{static_cast<uint16_t>(*vid & 0xFFFF), static_cast<uint16_t>(*pid & 0xFFFF), 0};
  }
  return std::nullopt;
}

HidrawBackend::HidrawBackend(std::string sysClassDir, std::string devDir, EventOpener openEvents)
    : sysClassDir_(std::move(sysClassDir)), devDir_(std::move(devDir)), openEvents_(std::move(openEvents)) {}

std::unique_ptr<HidEventSource> HidrawBackend::OpenEvents() {
  return openEvents_ ? openEvents_() : OpenKernelHidrawEvents(devDir_);
}

void HidrawBackend::listPaths(std::vector<std::string>& out) {
  DIR* dir = ::opendir(sysClassDir_.c_str());
  if (dir == nullptr) return;  // no hidraw driver loaded: no interfaces
  std::vector<unsigned> nodes;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, 6) != "hidraw") continue;
    name.remove_prefix(6);
    auto node = TakeDecimal(name, 5);
    if (node && name.empty()) nodes.push_back(*node);
  }
  ::closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  for (unsigned node : nodes) {
    auto info = ReadNodeInfo(sysClassDir_, node);
    if (!info) continue;  // gone meanwhile, or not readable
    auto parsed = ParseReportDescriptor(info->descriptor);
    const unsigned count = parsed.ok ? static_cast<unsigned>(parsed.collections.size()) : 0;
    for (unsigned c = 1; c <= std::max(count, 1u); ++c)
      out.push_back(MakeHidrawPath(devDir_, node, info->identity.vendorId, info->identity.productId,
                                   c, count));
  }
}

bool HidrawBackend::claims(std::string_view path) const {
  return ParseHidrawPath(path, devDir_).has_value();
}

std::unique_ptr<HidChannel> HidrawBackend::open(std::string_view path, bool forRead, bool forWrite,
                                                bool /*shareReadOnly*/) {
  auto parsed = ParseHidrawPath(path, devDir_);
  if (!parsed) return nullptr;
  auto info = ReadNodeInfo(sysClassDir_, parsed->node);
  if (!info) return nullptr;
  if (parsed->ids && (parsed->ids->vendorId != info->identity.vendorId ||
                      parsed->ids->productId != info->identity.productId))
    return nullptr;
  const std::string node = devDir_ + "/hidraw" + std::to_string(parsed->node);
  int fd = -1;
  if (forRead || forWrite) {
    const int access = forRead && forWrite ? O_RDWR : forRead ? O_RDONLY : O_WRONLY;
    fd = ::open(node.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
  } else {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0) return nullptr;
  }
  return std::make_unique<HidrawChannel>(fd, std::move(*info));
}

}  // namespace keysmith::platform
