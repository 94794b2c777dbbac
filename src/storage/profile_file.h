#pragma once
// The profile file (.kbx): a whole key configuration, used for backups, for new profile files and
// for the per-user working file that mirrors the keyboard. Little-endian throughout:
//
//   0       64-byte header (signature, sizes, flag, checksum; fixed second half)
//   64      2048 key-function entries of 16 bytes (four blocks of 512)
//   32832   N macro records of 32512 bytes, in list order
//   ...     string area of S bytes: the UTF-16 texts of launch and text entries, each with its
//           terminator, in entry order; an entry's bytes 4 to 7 hold its text's offset
//
// In memory the configuration is a model::ConfigurationCopy; the string table is the authority
// for texts, and the offsets in the entries are refreshed whenever a file is written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/configuration.h"
#include "model/text_lookup.h"
#include "platform/paths.h"

namespace keysmith::storage {

inline constexpr std::size_t kProfileHeaderSize = 64;
inline constexpr std::size_t kProfileImageSize = 32832;  // header and entries
inline constexpr std::uint16_t kProfileSignature = 0x4446;
inline constexpr std::uint16_t kProfileEntryCount = 2048;
// Largest string area the program reads or writes. Real configurations use a few kilobytes; the
// limit keeps a damaged size field from making the program allocate gigabytes.
inline constexpr std::uint32_t kMaxStringAreaSize = 64u << 20;
// Longest text of a launch or text entry, in UTF-16 units without its terminator: a path of the
// 260-unit buffers the keyboard's own tool uses. Nothing this program writes is longer (key and
// macro names are shorter still), so a longer text marks a damaged or made-up file.
inline constexpr std::size_t kMaxProfileTextUnits = 259;
// Largest profile file: the image, 100 macro records and the largest string area.
inline constexpr std::size_t kMaxProfileFileSize =
    kProfileImageSize + model::kMaxMacros * model::kMacroRecordSize + kMaxStringAreaSize;

// Bytes 0 to 31: signature, fixed words, total size, entry count, macro count, string area size,
// reserved zeros, flag, and last the checksum (sum of bytes 0 to 30, modulo 256).
void UpdateProfileHeader(std::span<std::uint8_t, kProfileHeaderSize> header,
                         std::uint16_t macroCount, std::uint32_t stringAreaSize,
                         std::uint8_t flag);
// Bytes 32 to 63 get their fixed content and the entries become those of a new configuration.
void InitProfileImage(std::span<std::uint8_t, kProfileImageSize> image);

// The first check of the header that fails, in the order the validator tests them.
enum class ProfileHeaderCheck {
  kValid,
  kBadSignature,
  kBadFixedWords,
  kTotalSizeBelowMinimum,
  kBadEntryCount,
  kTooManyMacros,
  kBadFlag,
  kTotalSizeMismatch,
  kBadChecksum,
};
ProfileHeaderCheck CheckProfileHeader(std::span<const std::uint8_t, kProfileHeaderSize> header);

// Results of ValidateProfileFile.
inline constexpr int kProfileValid = 1;
inline constexpr int kProfileInvalid = 0;        // missing, too short, too large or failed a check
inline constexpr int kProfileCannotOpen = -2;    // exists but cannot be read
inline constexpr int kProfileOutOfMemory = -3;   // kept for callers; reading the header never runs out

// Checks a file before it is imported. Only reads the file, so a read-only backup can be imported.
// A file that fails a header check makes `showMessage` show the text "PROFILE_FORMAT_ERROR"
// filled with the file's path; the other refusals are silent.
int ValidateProfileFile(const std::filesystem::path& path, const model::TextLookup& texts,
                        const std::function<void(const std::string&)>& showMessage);

// The whole file for a configuration; the text offsets of its launch and text entries are
// refreshed in `copy` as they are written. Empty when the configuration cannot be stored (more
// than 100 macros, or a string area above kMaxStringAreaSize).
std::string EncodeProfileFile(model::ConfigurationCopy& copy);

// The same file as the pieces that ReplaceFileContents writes one after another: the bytes the
// configuration fills, and between them the unused action room of each macro record as views
// of one shared block of zeros (a file with 100 macros is 3.3 MB, nearly all of it that room).
class ProfileFileContent {
 public:
  // Nothing when the configuration cannot be stored (see EncodeProfileFile).
  bool empty() const { return bytes_.empty(); }
  // Views into this object and the zero block: valid while this object lives.
  std::vector<std::string_view> Pieces() const;

 private:
  friend ProfileFileContent EncodeProfileFileContent(model::ConfigurationCopy& copy);
  struct Part {
    std::size_t bytesEnd;  // bytes_ up to here, then
    std::size_t zeros;     // this many zeros
  };
  std::string bytes_;
  std::vector<Part> parts_;
};
ProfileFileContent EncodeProfileFileContent(model::ConfigurationCopy& copy);
// A configuration from file bytes. False (and `out` untouched) when the bytes are shorter than
// the header's sizes say, the sizes are out of range or a text is longer than
// kMaxProfileTextUnits. A text whose offset lies outside the string area, or which has no
// terminator inside it, loads as an empty text. Entries that name the same text share it.
bool DecodeProfileFile(std::string_view bytes, model::ConfigurationCopy& out);

// Writes the editing copy (holding EditLock itself when takeLock is set, else the caller holds
// it). The file is replaced only once the new content is completely written, so a crash or a
// full disk never leaves a truncated file; false when it cannot be written.
bool WriteProfileFile(const std::filesystem::path& path, model::Configuration& config,
                      bool takeLock);
// The same for a configuration that is no editing copy.
bool WriteProfileFile(const std::filesystem::path& path, model::ConfigurationCopy& copy);
// Replaces the editing copy by the file's configuration; the caller holds EditLock. False, with
// the editing copy unchanged, when the file cannot be read or is damaged.
bool LoadProfileFile(const std::filesystem::path& path, model::Configuration& config);
// A new file with an empty configuration: 32832 bytes, no macros, no texts.
bool CreateEmptyProfileFile(const std::filesystem::path& path);
// The editing copy becomes an empty configuration (takes EditLock).
void MakeEmptyEditingCopy(model::Configuration& config);
// WriteProfileFile to the working profile file, but only when that file already exists.
bool SaveWorkingProfile(const platform::UserPaths& user, model::Configuration& config,
                        bool takeLock);

}  // namespace keysmith::storage
