#include "platform/hid_backend.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/hidraw_backend.h"

namespace keysmith::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<HidBackend>> backends;
  bool initialised = false;
  ChangeSignal changed;
};

// Registers the hidraw backend the first time the registry is touched, so that it lists first and
// a real keyboard is found before an emulated one. Called with the mutex held.
void InitialiseLocked(Registry& r) {
  if (r.initialised) return;
  r.initialised = true;
  if (std::getenv("KEYSMITH_NO_HIDRAW") == nullptr)
    r.backends.insert(r.backends.begin(), std::make_shared<HidrawBackend>());
}

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterHidBackend(std::shared_ptr<HidBackend> backend) {
  if (!backend) return;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  InitialiseLocked(r);
  if (std::find(r.backends.begin(), r.backends.end(), backend) == r.backends.end())
    r.backends.push_back(std::move(backend));
  r.changed.Raise();
}

void UnregisterHidBackend(const HidBackend* backend) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  InitialiseLocked(r);
  if (std::erase_if(r.backends, [backend](const auto& b) { return b.get() == backend; }) != 0)
    r.changed.Raise();
}

std::vector<std::shared_ptr<HidBackend>> HidBackends() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  InitialiseLocked(r);
  return r.backends;
}

std::unique_ptr<HidEventSource> ListenToHidBackendChanges() {
  return TheRegistry().changed.Listen("backends");
}

}  // namespace keysmith::platform
