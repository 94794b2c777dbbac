#include "platform/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace keysmith::platform {
namespace {

constexpr size_t kMaxLine = 256;
constexpr int kRequestReadTimeoutMs = 2000;  // a silent client must not block the listener

// A directory we may put a socket in: a real directory (not a symlink), ours, closed to others.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

bool PeerUid(int fd, unsigned* uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  *uid = cred.uid;
  return true;
}

// Reads up to a newline (not kept). False on time-out, error, EOF before the newline, or a line
// longer than kMaxLine.
bool ReadLine(int fd, std::string* line, int timeoutMs) {
  line->clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[kMaxLine];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int wait = timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, left.count()));
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait) != 1) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') return true;
      if (line->size() >= kMaxLine) return false;
      line->push_back(buffer[i]);
    }
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool IsSameUser(unsigned peerUid) { return peerUid == ::geteuid(); }

std::string UserRuntimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
    std::string dir = xdg;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (IsPrivateDirectory(dir)) return dir;
  }
  // /tmp is shared with everybody: create our own directory and accept it only when it is ours
  // and private, so nobody else can plant a socket or a lock there.
  std::string dir = "/tmp/keysmith-" + std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDirectory(dir) ? dir : std::string();
}

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::TryAcquire(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::heldElsewhere : Result::failed;
  }
  fd_ = fd;
  return Result::acquired;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    // Unlock explicitly: a child forked meanwhile (the companion daemon's launch) holds a copy of
    // the descriptor until it execs, and closing ours alone would leave the lock held until then.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
}

InstanceServer::~InstanceServer() {
  Close();
  if (thread_.joinable()) thread_.join();
}

bool InstanceServer::Start(const std::string& path, Handler handler) {
  if (thread_.joinable()) return false;
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // Left behind by an instance that ended without cleaning up. Anything that is not a socket
    // is not ours to delete.
    if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  path_ = path;
  handler_ = std::move(handler);
  listenFd_ = fd;
  listening_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void InstanceServer::Close() {
  if (!listening_.exchange(false)) return;
  ::unlink(path_.c_str());
  stop_.Signal();
}

void InstanceServer::Run() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Serve(client);
    ::close(client);
    if (!listening_) break;
  }
  ::close(listenFd_);
  listenFd_ = -1;
}

void InstanceServer::Serve(int client) {
  unsigned uid = 0;
  if (!PeerUid(client, &uid) || !IsSameUser(uid)) {
    ++refused_;
    return;  // not a byte of a stranger's request is read, let alone acted on
  }
  std::string request;
  if (!ReadLine(client, &request, kRequestReadTimeoutMs)) return;
  std::string reply = handler_(request);
  reply.push_back('\n');
  WriteAll(client, reply);
}

DeliveryResult SendInstanceRequest(const std::string& path, std::string_view request,
                                   std::string* reply, int timeoutMs) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr) || request.find('\n') != std::string_view::npos ||
      request.size() > kMaxLine)
    return DeliveryResult::failed;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return DeliveryResult::failed;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    return (err == ENOENT || err == ECONNREFUSED) ? DeliveryResult::noListener
                                                  : DeliveryResult::failed;
  }
  // The other end must be this user's too: we never hand a request to a stranger's program.
  unsigned uid = 0;
  std::string answer;
  std::string line(request);
  line.push_back('\n');
  if (!PeerUid(fd, &uid) || !IsSameUser(uid) || !WriteAll(fd, line)) {
    ::close(fd);
    return DeliveryResult::failed;
  }
  const bool answered = ReadLine(fd, &answer, timeoutMs);
  ::close(fd);
  if (!answered) return DeliveryResult::noAnswer;
  if (reply) *reply = std::move(answer);
  return DeliveryResult::delivered;
}

}  // namespace keysmith::platform
