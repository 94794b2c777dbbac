/*
 * Keeps the signalled state in an eventfd counter: Signal adds one, Consume reads and zeroes it,
 * so several signals before a Consume count as one.
 */
#include "platform/abort_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace keysmith::platform {

// Without EFD_NONBLOCK, Consume would block on an event that is not signalled.
AbortEvent::AbortEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

AbortEvent::~AbortEvent() { ::close(fd_); }

void AbortEvent::Signal() {
  const uint64_t one = 1;
  // A full counter means it is signalled already, which is all we want.
  [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

bool AbortEvent::Consume() {
  uint64_t value = 0;
  return ::read(fd_, &value, sizeof value) == sizeof value && value != 0;
}

bool AbortEvent::IsSignalled() const {
  pollfd p{fd_, POLLIN, 0};
  // The zero time-out only looks, leaving the event signalled.
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace keysmith::platform
