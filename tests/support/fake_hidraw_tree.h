#pragma once
// A fake sysfs hidraw class folder and /dev in a temporary folder, with FIFOs standing in for the
// /dev/hidrawN nodes (they poll and read like a node; a FIFO read may join reports written
// together, so tests write one report at a time).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace keysmith::test {

class FakeHidrawTree {
 public:
  FakeHidrawTree();
  ~FakeHidrawTree();
  FakeHidrawTree(const FakeHidrawTree&) = delete;
  FakeHidrawTree& operator=(const FakeHidrawTree&) = delete;

  // hidId as in a uevent file, e.g. "0003:00000C45:00007672". False when the node cannot be made.
  bool AddNode(unsigned n, const std::string& hidId, const std::vector<uint8_t>& descriptor);
  void RemoveSysfsEntry(unsigned n);

  std::string SysClassDir() const { return (root_ / "sys").string(); }
  std::string DevDir() const { return (root_ / "dev").string(); }
  std::filesystem::path Node(unsigned n) const { return root_ / "dev" / ("hidraw" + std::to_string(n)); }

 private:
  std::filesystem::path root_;
};

}  // namespace keysmith::test
