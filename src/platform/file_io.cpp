#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace keysmith::platform {
namespace fs = std::filesystem;

std::string DescribeFileError(const fs::path& path, FileError error) {
  const std::string name = path.string();
  switch (error) {
    case FileError::kNone: return name;
    case FileError::kMissing: return name + " does not exist";
    case FileError::kNotRegular: {
      std::error_code ec;
      return name + (fs::is_directory(path, ec) ? " is a folder" : " is not a regular file");
    }
    case FileError::kCannotOpen: return "cannot open " + name;
    case FileError::kTooLarge: return name + " is too large";
    case FileError::kReadFailed: return "cannot read " + name;
  }
  return name;
}

std::string DescribeWriteFailure(const fs::path& path, int error) {
  struct stat st {};
  // Through a symbolic link: the file it names is what would have been replaced.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file (a FIFO, socket or device)";
    if (::access(path.c_str(), W_OK) != 0) return "it is not writable";
  } else {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat f {};
    if (::stat(folder.c_str(), &f) != 0) return "its folder does not exist";
    if (!S_ISDIR(f.st_mode)) return "its folder is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "its folder is not writable";
  }
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would be larger than the system allows";
    case EROFS: return "the file system is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case EIO: return "the disk reported an input/output error";
    default: break;
  }
  // What is left (a link of another user, a folder that went away meanwhile) has no errno of
  // its own, and a stale one would name something that did not happen.
  return "it could not be written";
}

RegularFile RegularFile::Open(const fs::path& path) {
  RegularFile file;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. On a regular file the flag
  // changes nothing, so it is left set.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.error_ = errno == ENOENT || errno == ENOTDIR ? FileError::kMissing : FileError::kCannotOpen;
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    file.error_ = FileError::kNotRegular;
    return file;
  }
  file.fd_ = fd;
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> RegularFile::ReadUpTo(char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {

// The whole-file read behind ReadWholeFile and ReadFileBytes, into a buffer whose `resize` keeps
// the bytes it holds.
template <class Buffer>
std::optional<Buffer> ReadAll(const fs::path& path, std::size_t maxBytes, FileError* error) {
  FileError ignored;
  FileError& why = error ? *error : ignored;
  RegularFile file = RegularFile::Open(path);
  why = file.error();
  if (!file) return std::nullopt;
  if (file.size() > maxBytes) {
    why = FileError::kTooLarge;
    return std::nullopt;
  }
  // Read at the file's size plus one byte: a read that fills that byte shows the file grew while
  // being read, and the rest is then read in steps up to the limit.
  // A read of a regular file that returns fewer bytes than asked for has reached its end, so
  // once the size fstat gave is in, a short read ends the file without asking the kernel again
  // (language files are read on every lookup, and the system calls are most of their cost).
  Buffer bytes;
  bytes.resize(static_cast<std::size_t>(file.size()) + 1);
  std::size_t done = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = FileError::kReadFailed;
      return std::nullopt;
    }
    done += static_cast<std::size_t>(n);
    if (n == 0 || (done < bytes.size() && done >= file.size())) break;  // the end of the file
    if (done < bytes.size()) continue;  // short of the size fstat gave: read on
    if (done > maxBytes) {
      why = FileError::kTooLarge;
      return std::nullopt;
    }
    bytes.resize(std::min(maxBytes + 1, done + 4096));
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

void FileBytes::resize(std::size_t size) {
  if (size > capacity_) {
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = size;
  }
  size_ = size;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes,
                                         FileError* error) {
  return ReadAll<std::string>(path, maxBytes, error);
}

std::optional<FileBytes> ReadFileBytes(const fs::path& path, std::size_t maxBytes,
                                       FileError* error) {
  return ReadAll<FileBytes>(path, maxBytes, error);
}

namespace {

// Writes the pieces one after another, as few system calls as writev allows (a piece may be
// written in parts).
bool WriteAll(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, left.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (; n > 0 && first < left.size(); ++first) {
      if (static_cast<std::size_t>(n) < left[first].iov_len) {
        left[first].iov_base = static_cast<char*>(left[first].iov_base) + n;
        left[first].iov_len -= static_cast<std::size_t>(n);
        break;
      }
      n -= static_cast<ssize_t>(left[first].iov_len);
    }
  }
  return true;
}

// The file that a replacement of `path` writes: `path` itself, or for a symbolic link the file at
// the end of its links. That file need not exist yet: a dangling link is kept and its file made,
// as a live link's file is replaced, instead of the link being replaced by a file. A link is
// followed only when it and the file it names belong to whoever writes: otherwise anyone who can
// place a link could have another user's file (as root: any file) rewritten. Nothing when the
// link may not or cannot be followed.
std::optional<fs::path> WriteTarget(const fs::path& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  const uid_t me = ::geteuid();
  if (link.st_uid != me) return std::nullopt;
  constexpr int kMaxLinks = 40;  // as the kernel follows them
  fs::path target = path;
  for (int links = 0;; ++links) {
    if (links == kMaxLinks) return std::nullopt;
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return std::nullopt;
    target = next.is_absolute() ? next : target.parent_path() / next;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
  }
  std::error_code ec;
  if (fs::path canonical = fs::weakly_canonical(target, ec); !ec) target = std::move(canonical);
  struct stat named {};
  if (::stat(target.c_str(), &named) == 0 && named.st_uid != me) return std::nullopt;
  return target;
}

}  // namespace

bool ReplaceFileContents(const fs::path& path, std::string_view bytes, Durability durability) {
  return ReplaceFileContents(path, std::span<const std::string_view>(&bytes, 1), durability);
}

bool ReplaceFileContents(const fs::path& path, std::span<const std::string_view> pieces,
                         Durability durability) {
  const std::optional<fs::path> written = WriteTarget(path);
  if (!written) return false;
  const fs::path& target = *written;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) return false;

  static std::atomic<unsigned> counter{0};
  fs::path temp = target;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, pieces);
  // The new file takes the old one's owner and mode; where the owner cannot be kept the old file
  // stays as it was.
  if (ok && exists) {
    struct stat made {};
    ok = ::fstat(fd, &made) == 0;
    if (ok && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    }
    if (ok) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  if (ok && durability == Durability::kSynced) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (durability == Durability::kSynced) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
  }
  return true;
}

namespace {

// "NAME.tmp-PID-N" for `name` NAME: the PID, or nothing when `entry` is not such a name.
std::optional<pid_t> TempFileOwner(std::string_view entry, std::string_view name) {
  const std::string prefix = std::string(name) + ".tmp-";
  if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == entry.size()) return std::nullopt;
  const auto digits = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(entry.substr(0, dash)) || !digits(entry.substr(dash + 1)) || dash > 9) {
    return std::nullopt;
  }
  return static_cast<pid_t>(std::stol(std::string(entry.substr(0, dash))));
}

}  // namespace

int RemoveStaleTempFiles(const fs::path& path) {
  // The temporary files sit beside the file a replacement writes (through a link: its file).
  const std::optional<fs::path> file = WriteTarget(path);
  if (!file) return 0;
  const fs::path folder = file->has_parent_path() ? file->parent_path() : fs::path(".");
  const std::string name = file->filename().string();
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = TempFileOwner(it->path().filename().string(), name);
    if (!pid || *pid <= 0) continue;
    // kill(pid, 0) fails with ESRCH only when no such process exists; a process of another user
    // (EPERM) is alive.
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace keysmith::platform
