/*
 * The constructor makes a folder that no other live instance uses, the static helpers write and
 * read whole files byte for byte, and the destructor deletes the tree with whatever was written
 * there.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace keysmith::testing {

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<unsigned> counter{0};
    // The process id separates test programs running at once, the counter instances within one:
    // process 812 gets keysmith-test-812-0, then keysmith-test-812-1.
    path_ = std::filesystem::temp_directory_path() /
            ("keysmith-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter.fetch_add(1)));
    // An earlier process with the same id may have left this folder behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    // Make read-only leftovers of a test removable again.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      // A folder gains its rights before the iterator's next step descends into it.
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  static void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace keysmith::testing
