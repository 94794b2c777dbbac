// The window in front on sway and other compositors that speak the i3 IPC protocol: one
// subscription to window events on $SWAYSOCK; a focus or title change of the focused window is an
// event, so nothing is polled. The tree is asked once at the start for the window already in
// front.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "platform/focus_source.h"

namespace keysmith::platform {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = 6;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kGetTree = 4;
constexpr std::uint32_t kWindowEvent = 0x80000003;
// A tree of a busy desktop is some hundred kilobytes; far more is no compositor of ours.
constexpr std::uint32_t kMaxPayload = 64u << 20;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Send(int fd, std::uint32_t type, const std::string& payload) {
  std::string message(kMagic, kMagicSize);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message += payload;
  return WriteAll(fd, message.data(), message.size());
}

struct Message {
  std::uint32_t type = 0;
  std::string payload;
};

std::optional<Message> Receive(int fd) {
  char header[kMagicSize + 8];
  if (!ReadAll(fd, header, sizeof header)) return std::nullopt;
  if (std::memcmp(header, kMagic, kMagicSize) != 0) return std::nullopt;
  Message m;
  std::uint32_t length = 0;
  std::memcpy(&length, header + kMagicSize, 4);
  std::memcpy(&m.type, header + kMagicSize + 4, 4);
  if (length > kMaxPayload) return std::nullopt;
  m.payload.resize(length);
  if (!ReadAll(fd, m.payload.data(), length)) return std::nullopt;
  return m;
}

FocusedWindow WindowOf(const nlohmann::json& node) {
  FocusedWindow w;
  w.appId = node.value("app_id", nlohmann::json()).is_string() ? node["app_id"].get<std::string>()
                                                               : std::string();
  if (node.contains("window_properties") && node["window_properties"].is_object()) {
    const auto& props = node["window_properties"];
    if (w.appId.empty() && props.contains("class") && props["class"].is_string()) {
      w.appId = props["class"].get<std::string>();
    }
    if (props.contains("instance") && props["instance"].is_string()) {
      w.instance = props["instance"].get<std::string>();
    }
  }
  if (node.contains("name") && node["name"].is_string()) w.title = node["name"].get<std::string>();
  if (node.contains("pid") && node["pid"].is_number_integer()) {
    w.exe = ExecutableOfProcess(node["pid"].get<long>());
  }
  return w;
}

// The focused leaf of a tree, depth first.
const nlohmann::json* FocusedNode(const nlohmann::json& node) {
  if (node.value("focused", false) && (node.contains("app_id") || node.contains("window_properties")))
    return &node;
  for (const char* key : {"nodes", "floating_nodes"}) {
    if (!node.contains(key) || !node[key].is_array()) continue;
    for (const auto& child : node[key]) {
      if (const nlohmann::json* found = FocusedNode(child)) return found;
    }
  }
  return nullptr;
}

class SwayFocusSource final : public FocusSource {
 public:
  SwayFocusSource(int fd, FocusCallback callback) : fd_(fd), callback_(std::move(callback)) {
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  ~SwayFocusSource() override {
    const std::uint64_t one = 1;
    if (stop_ >= 0) (void)!write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    if (stop_ >= 0) close(stop_);
    close(fd_);
  }
  std::string name() const override { return "sway"; }

 private:
  void Run() {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      auto m = Receive(fd_);
      if (!m) return;  // the compositor went away
      nlohmann::json j = nlohmann::json::parse(m->payload, nullptr, false);
      if (j.is_discarded() || !j.is_object()) continue;
      if (m->type == kGetTree) {
        if (const nlohmann::json* node = FocusedNode(j)) Report(WindowOf(*node));
      } else if (m->type == kWindowEvent) {
        const std::string change = j.value("change", "");
        if (!j.contains("container") || !j["container"].is_object()) continue;
        const auto& container = j["container"];
        // Title changes of other windows do not concern us.
        if (change == "focus" || (change == "title" && container.value("focused", false))) {
          Report(WindowOf(container));
        }
      }
    }
  }

  void Report(const FocusedWindow& w) {
    if (reported_ && w == last_) return;
    reported_ = true;
    last_ = w;
    callback_(w);
  }

  int fd_;
  FocusCallback callback_;
  int stop_ = -1;
  FocusedWindow last_;
  bool reported_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FocusSource> OpenSwayFocusSource(FocusCallback callback) {
  const char* path = std::getenv("SWAYSOCK");
  if (!path || !*path) path = std::getenv("I3SOCK");
  if (!path || !*path) return nullptr;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) return nullptr;
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return nullptr;
  }
  // The subscription's answer ({"success": true}) and the tree come back on the same socket, in
  // order, before any event; the reader takes the tree as the first window.
  if (!Send(fd, kSubscribe, "[\"window\"]") || !Send(fd, kGetTree, "")) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<SwayFocusSource>(fd, std::move(callback));
}

}  // namespace keysmith::platform
