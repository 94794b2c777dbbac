#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keysmith::platform {

// Why a file could not be read.
enum class FileError {
  kNone,
  kMissing,      // no such file
  kNotRegular,   // a folder, FIFO, socket or device
  kCannotOpen,   // no permission or another error
  kTooLarge,     // larger than the reader allows
  kReadFailed,   // an error while reading
};

// "PATH is a folder", "PATH is not a regular file", "cannot read PATH: ..." and so on, for
// messages to the user.
std::string DescribeFileError(const std::filesystem::path& path, FileError error);

// Why a write of `path` (ReplaceFileContents and the writers built on it) failed, for messages to
// the user: what stands at the path ("it is a folder", "it is not a regular file (a FIFO, socket
// or device)", "it is not writable", "its folder ..."), else the write's own `error` (an errno:
// "the disk is full", ...). The path is looked at afresh, so call it right after the failure.
std::string DescribeWriteFailure(const std::filesystem::path& path, int error);

// An open regular file, for reading. Opening never blocks: the file is opened without waiting
// (a FIFO would otherwise wait for a writer, a device for its driver) and anything that is not a
// regular file is refused before a byte is read. Every reader of files that a user or another
// program can put in place goes through this.
class RegularFile {
 public:
  static RegularFile Open(const std::filesystem::path& path);
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  FileError error() const { return error_; }
  std::uint64_t size() const { return size_; }
  // Reads up to `count` bytes, retrying interrupted and short reads; the number read (fewer only
  // at the end of the file), or nothing on an error.
  std::optional<std::size_t> ReadUpTo(char* buffer, std::size_t count);

 private:
  RegularFile() = default;
  int fd_ = -1;
  FileError error_ = FileError::kNone;
  std::uint64_t size_ = 0;
};

// An INI file is a few kilobytes; a thousand times that is still far beyond any real one, and
// keeps a damaged or hostile file from costing much memory or time.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{4} << 20;

// Reads a whole regular file into a string of its size (the string is zero-filled before the read
// overwrites it, which costs nothing much for a text file; ReadFileBytes skips that). Nothing
// when it is missing, not a regular file, unreadable or larger than `maxBytes`; `error` says which.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = std::size_t{64} << 20,
                                         FileError* error = nullptr);

// A whole file's bytes in a buffer that is not zero-filled before the read overwrites it (a
// profile file with 100 macros is 3.3 MB).
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  // Keeps the bytes held; new ones are left as they are until written.
  void resize(std::size_t size);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// ReadWholeFile into a FileBytes.
std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path,
                                       std::size_t maxBytes = std::size_t{64} << 20,
                                       FileError* error = nullptr);

enum class Durability {
  kReplaceOnly,  // the old or the new content survives a crash of the program
  kSynced,       // the same after a power loss as well: data is flushed before the rename
};

// Replaces the content of `path` by `bytes` so that no reader ever sees a truncated or half-written
// file: the bytes go to a new file in the same folder, which is renamed over the old one only when
// every byte was written (a full disk leaves the old file as it was). The file keeps its permission
// bits; a symbolic link keeps pointing at the file it names, whose content is replaced (or which is
// made, when the link dangles). A file the
// user may not write is refused, as it would be by an in-place write, although the rename alone
// would be allowed by a writable folder.
// A file replaced keeps its owner as well (or is not replaced when it cannot keep it), and a
// symbolic link is written through only when the link and the file it names belong to the user
// who writes.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         Durability durability = Durability::kReplaceOnly);
// The same for content given as pieces written one after another (a large file that is mostly
// zeros can take its zeros from one shared block instead of a filled buffer).
bool ReplaceFileContents(const std::filesystem::path& path,
                         std::span<const std::string_view> pieces,
                         Durability durability = Durability::kReplaceOnly);

// Removes the temporary files that ReplaceFileContents of `file` left behind in a process that
// was killed mid-write: regular files named "<file>.tmp-PID-N" in its folder whose PID is no
// running process (for a link that a replacement follows: beside the file it names). Other names,
// links and the files of running processes are left alone. The number removed.
int RemoveStaleTempFiles(const std::filesystem::path& file);

}  // namespace keysmith::platform
