#pragma once
// One running instance per user: a lock file held with flock() by the running instance, and a
// Unix-domain stream socket beside it on which later starts (and other programs of the same user)
// send one-line requests. Both live in a private per-user directory: $XDG_RUNTIME_DIR when it is
// usable, else a 0700 directory /tmp/keysmith-<uid> that we create and check.
//
// Only peers running as the same user are served; the kernel tells us who connected
// (SO_PEERCRED), and any other peer is disconnected before a byte of its request is read.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/abort_event.h"

namespace keysmith::platform {

// The per-user private directory for sockets and locks, without a trailing slash; empty when no
// safe directory can be found (the fallback exists but is not ours or is open to others).
std::string UserRuntimeDirectory();

// An exclusive, non-blocking flock() on a file. The lock is released when the object goes away
// or Release() is called, and by the kernel when the process ends.
class InstanceLock {
 public:
  enum class Result { acquired, heldElsewhere, failed };
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result TryAcquire(const std::string& path);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Listens on a socket path and answers each request line with the handler's reply line. The
// handler runs on the listener's own thread, one request at a time, and may take as long as it
// needs (the sender waits for the reply).
class InstanceServer {
 public:
  using Handler = std::function<std::string(std::string_view request)>;
  InstanceServer() = default;
  ~InstanceServer();  // stops and joins the listener
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Removes a stale socket file at `path` (call only while holding the instance lock), binds,
  // listens and starts the listener thread. False when any step fails.
  bool Start(const std::string& path, Handler handler);
  // Stops accepting and removes the socket file. Safe to call from inside the handler: it does not
  // wait for the listener (the destructor does), so a handler that shuts the program down may call it.
  void Close();
  bool listening() const { return listening_.load(); }
  // Number of connections refused because the peer was another user (for tests and diagnostics).
  int refusedPeers() const { return refused_.load(); }

 private:
  void Run();
  void Serve(int client);

  std::string path_;
  Handler handler_;
  int listenFd_ = -1;
  AbortEvent stop_;
  std::thread thread_;
  std::atomic<bool> listening_{false};
  std::atomic<int> refused_{0};
};

// Sends one request line and waits for the reply line.
enum class DeliveryResult {
  delivered,   // a server of this user answered; `reply` holds its answer
  noAnswer,    // the request went out but no answer came within the time-out
  noListener,  // nobody listens at the path (no socket file, or it refuses connections)
  failed,      // anything else: path too long, socket error, peer of another user, no answer
};
DeliveryResult SendInstanceRequest(const std::string& path, std::string_view request,
                                   std::string* reply, int timeoutMs);

// The uid check applied to every peer, exposed for tests.
bool IsSameUser(unsigned peerUid);

}  // namespace keysmith::platform
