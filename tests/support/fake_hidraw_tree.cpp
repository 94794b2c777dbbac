/*
 * Lays out a temporary folder with a sys and a dev side for one object's lifetime; AddNode fills
 * both for a number, RemoveSysfsEntry clears the sys side alone, and the destructor deletes
 * everything.
 */
#include "support/fake_hidraw_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace keysmith::test {

namespace fs = std::filesystem;

FakeHidrawTree::FakeHidrawTree() {
  // The process id keeps parallel test processes apart, the counter keeps trees within one process
  // apart.
  static std::atomic<int> counter{0};
  root_ = fs::temp_directory_path() /
          ("keysmith-hidraw-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root_);
  fs::create_directories(root_ / "dev");
  fs::create_directories(root_ / "sys");
}

FakeHidrawTree::~FakeHidrawTree() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

bool FakeHidrawTree::AddNode(unsigned n, const std::string& hidId, const std::vector<uint8_t>& descriptor) {
  const fs::path dev = root_ / "sys" / ("hidraw" + std::to_string(n)) / "device";
  fs::create_directories(dev);
  std::ofstream(dev / "uevent") << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=Test\n";
  std::ofstream(dev / "report_descriptor", std::ios::binary)
      .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
  // Fails if the FIFO exists already, so adding a number twice rewrites the files yet returns
  // false.
  return ::mkfifo(Node(n).c_str(), 0600) == 0;
}

void FakeHidrawTree::RemoveSysfsEntry(unsigned n) {
  fs::remove_all(root_ / "sys" / ("hidraw" + std::to_string(n)));
}

}  // namespace keysmith::test
