// Every test process gets its own runtime directory. The per-user device session lock and the
// instance socket live there; test processes run side by side, each with its own emulated
// keyboard, and must not wait for each other's exchanges as two programs on one real keyboard do.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct PrivateRuntimeDir {
  PrivateRuntimeDir() {
    static char dir[] = "/tmp/keysmith-test-run-XXXXXX";
    if (::mkdtemp(dir)) {
      ::setenv("XDG_RUNTIME_DIR", dir, 1);
      path = dir;
    }
  }
  ~PrivateRuntimeDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const PrivateRuntimeDir privateRuntimeDir;

}  // namespace
