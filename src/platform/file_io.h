#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keysmith::platform {

// Reads a whole regular file. Nothing when it is missing, not a regular file, unreadable or larger
// than `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = std::size_t{64} << 20);

enum class Durability {
  kReplaceOnly,  // the old or the new content survives a crash of the program
  kSynced,       // the same after a power loss as well: data is flushed before the rename
};

// Replaces the content of `path` by `bytes` so that no reader ever sees a truncated or half-written
// file: the bytes go to a new file in the same folder, which is renamed over the old one only when
// every byte was written (a full disk leaves the old file as it was). The file keeps its permission
// bits; a symbolic link keeps pointing at the file it names, whose content is replaced. A file the
// user may not write is refused, as it would be by an in-place write, although the rename alone
// would be allowed by a writable folder.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         Durability durability = Durability::kReplaceOnly);

}  // namespace keysmith::platform
