/*
 * Turns a key configuration into the bytes of a profile file and back, and checks a file's header
 * before an import. On the way out, EncodeProfileFileContent puts the filled bytes in one buffer,
 * and Pieces sets the zeros between them, either for ReplaceFileContents or for EncodeProfileFile
 * to join. On the way in, DecodeProfileFile tests only sizes and text lengths; signature, fixed
 * words, flag and checksum are tested by CheckProfileHeader, which LoadProfileFile does not call.
 * Encoding also updates text offsets in the configuration it is given, so even a save changes the
 * editing copy and needs EditLock.
 */
#include "storage/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "model/text_format.h"
#include "platform/file_io.h"

namespace keysmith::storage {
namespace {

using model::AssignmentType;

constexpr std::size_t kEntriesOffset = kProfileHeaderSize;
constexpr std::size_t kMacroRecordSize = model::kMacroRecordSize;

// Stores the low byte first whatever the machine's own byte order: 0x4446 becomes 46 44.
void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Works in 64 bits because the string area size may come straight from a file: close to 4 GiB plus
// the image would wrap in 32 bits and could match a small total. Two macros and 100 bytes of text
// give 32832 + 65024 + 100 = 97956.
std::uint64_t ExpectedTotal(std::uint64_t macroCount, std::uint64_t stringAreaSize) {
  return kProfileImageSize + macroCount * kMacroRecordSize + stringAreaSize;
}

// For these two types the entry's value is an offset into the string area. Encoder and decoder
// both ask here, so they agree on which values to treat as offsets.
bool CarriesText(const model::KeyAssignment& a) {
  return a.type == AssignmentType::LaunchProgram || a.type == AssignmentType::TextBlock;
}

// Fills bytes 32 to 63. The checksum covers bytes 0 to 30 only, so this may run before or after
// UpdateProfileHeader.
void WriteFixedHeaderHalf(std::uint8_t* h) {
  h[32] = 0x4B;
  h[33] = 0x48;
  h[34] = 0x20;
  h[35] = 0x00;
  PutU32(h + 36, 0x00008020);
  PutU32(h + 40, 0x02000004);
  PutU32(h + 44, 0);
  PutU16(h + 48, 0x0C45);  // the first keyboard model's ids, whichever keyboard is connected
  PutU16(h + 50, 0x7672);
  PutU32(h + 52, 0x000E1C4F);
  PutU32(h + 56, 0);
  PutU32(h + 60, 0);
}

// The text at the (even) `offset` of the string area, up to its terminator: empty when the offset lies
// outside the area or no terminator follows inside it, nothing when it is longer than any text
// this program writes (only a damaged file holds one).
std::optional<std::u16string> TextAt(const std::uint8_t* area, std::size_t size,
                                     std::uint32_t offset) {
  std::u16string text;
  // The test on i + 1 keeps both bytes of a unit inside the area: with 5 bytes, units at 0 and 2
  // are read and byte 4 is not. An offset past the end skips the loop.
  for (std::size_t i = offset; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(GetU16(area + i));
    if (unit == 0) return text;
    // Tested after the terminator and before the append, so 259 units followed by a zero are
    // accepted and a 260th non-zero unit refuses the text.
    if (text.size() == kMaxProfileTextUnits) return std::nullopt;
    text.push_back(unit);
  }
  // The units gathered so far are dropped: a text without a terminator counts as empty, not as cut
  // short.
  return std::u16string();
}

}  // namespace

void UpdateProfileHeader(std::span<std::uint8_t, kProfileHeaderSize> header,
                         std::uint16_t macroCount, std::uint32_t stringAreaSize,
                         std::uint8_t flag) {
  std::uint8_t* h = header.data();
  PutU16(h + 0, kProfileSignature);
  PutU16(h + 2, 32);
  PutU16(h + 4, 3);
  PutU16(h + 6, 1);
  // The cast loses nothing for sizes EncodeProfileFileContent lets through: 100 macros and a 64
  // MiB area make 70392896 bytes.
  PutU32(h + 8, static_cast<std::uint32_t>(ExpectedTotal(macroCount, stringAreaSize)));
  PutU16(h + 12, kProfileEntryCount);
  PutU16(h + 14, macroCount);
  PutU32(h + 16, stringAreaSize);
  PutU32(h + 20, 0);
  PutU32(h + 24, 0);
  PutU16(h + 28, 0);
  h[30] = flag;
  // Must follow all the writes above, since it adds up bytes 0 to 30. With no macros, no string
  // area and flag 0 the sum is 374, stored as 374 - 256 = 118.
  unsigned sum = 0;
  for (int i = 0; i < 31; ++i) sum += h[i];
  h[31] = static_cast<std::uint8_t>(sum);
}

// Leaves bytes 0 to 31 as they are; UpdateProfileHeader has to fill them before the image has a
// valid header.
void InitProfileImage(std::span<std::uint8_t, kProfileImageSize> image) {
  WriteFixedHeaderHalf(image.data());
  model::AssignmentTable table;
  model::InitAssignmentTable(table);
  for (std::size_t i = 0; i < table.size(); ++i) {
    model::EncodeKeyAssignment(
        table[i], image.subspan(kEntriesOffset + i * model::kKeyAssignmentSize)
                      .first<model::kKeyAssignmentSize>());
  }
}

ProfileHeaderCheck CheckProfileHeader(std::span<const std::uint8_t, kProfileHeaderSize> header) {
  const std::uint8_t* h = header.data();
  const std::uint32_t total = GetU32(h + 8);
  const std::uint16_t macros = GetU16(h + 14);
  if (GetU16(h) != kProfileSignature) return ProfileHeaderCheck::kBadSignature;
  if (GetU16(h + 2) != 32 || GetU16(h + 4) != 3 || GetU16(h + 6) != 1) {
    return ProfileHeaderCheck::kBadFixedWords;
  }
  if (total < kProfileImageSize) return ProfileHeaderCheck::kTotalSizeBelowMinimum;
  if (GetU16(h + 12) != kProfileEntryCount) return ProfileHeaderCheck::kBadEntryCount;
  if (macros > model::kMaxMacros) return ProfileHeaderCheck::kTooManyMacros;
  if (h[30] > 1) return ProfileHeaderCheck::kBadFlag;
  // Compares the stored total with the one derived from the counts. It agrees only with the header
  // itself; the real file length is not known here.
  if (total != ExpectedTotal(macros, GetU32(h + 16))) return ProfileHeaderCheck::kTotalSizeMismatch;
  unsigned sum = 0;
  for (int i = 0; i < 31; ++i) sum += h[i];
  if (static_cast<std::uint8_t>(sum) != h[31]) return ProfileHeaderCheck::kBadChecksum;
  return ProfileHeaderCheck::kValid;
}

// A valid result speaks for the header and the size bounds only. A file that ends before its
// macros or texts do passes here and is refused later by DecodeProfileFile, which compares the
// real length.
int ValidateProfileFile(const std::filesystem::path& path, const model::TextLookup& texts,
                        const std::function<void(const std::string&)>& showMessage) {
  // Reading is all an import does, so the file is opened for reading only (and never waits, as
  // it would on a FIFO).
  platform::RegularFile file = platform::RegularFile::Open(path);
  if (!file) {
    return file.error() == platform::FileError::kCannotOpen ? kProfileCannotOpen : kProfileInvalid;
  }
  std::array<std::uint8_t, kProfileHeaderSize> header{};
  // The checks need only the header and the file's size; the rest is never looked at.
  if (file.size() >= (1ull << 32) || file.size() < kProfileImageSize ||
      file.ReadUpTo(reinterpret_cast<char*>(header.data()), header.size()) != header.size()) {
    return kProfileInvalid;
  }
  if (CheckProfileHeader(header) != ProfileHeaderCheck::kValid) {
    // Calling an empty std::function throws, so a caller that wants no message may pass one and
    // still get the result.
    if (showMessage) {
      showMessage(model::FormatText(texts.Text(model::kTextSection, "PROFILE_FORMAT_ERROR"),
                                    {path.string()}));
    }
    return kProfileInvalid;
  }
  return kProfileValid;
}

// Builds the file without the unused tail of each macro record and notes in parts_ where those
// zeros belong. The steps depend on each other: sizes first, then texts, then entries, then
// macros.
ProfileFileContent EncodeProfileFileContent(model::ConfigurationCopy& copy) {
  ProfileFileContent content;
  const std::size_t macroCount = copy.macros.size();
  const std::uint64_t areaSize = copy.strings.TotalBytes();
  // The default-made content has no bytes, and empty() reports that to callers as a refusal.
  if (macroCount > model::kMaxMacros || areaSize > kMaxStringAreaSize) return content;
  const auto s = static_cast<std::uint32_t>(areaSize);
  // Every byte but the unused action room of the macro records, in file order.
  std::size_t used = kProfileImageSize + s;
  for (const auto& macro : copy.macros) used += model::MacroRecordUsedBytes(macro);
  std::string& out = content.bytes_;
  // The zero fill is relied on below: text terminators are never written, and macro records are
  // encoded onto zeros.
  out.assign(used, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  const std::span<std::uint8_t> all(bytes, out.size());

  // Texts first: each entry's offset must be known before the entry is encoded.
  std::uint8_t* area = bytes + out.size() - s;
  std::uint32_t running = 0;
  for (std::size_t i = 0; i < copy.assignments.size(); ++i) {
    model::KeyAssignment& entry = copy.assignments[i];
    const std::uint32_t length = copy.strings.ByteLength(i);
    if (!CarriesText(entry) || length == 0) continue;
    // Texts are packed end to end: lengths of 10 and 6 bytes get offsets 0 and 10. Offsets are
    // kept even because DecodeProfileFile clears the lowest bit.
    const std::uint32_t offset = running & ~1u;
    if (static_cast<std::uint64_t>(offset) + length > s) continue;
    const std::u16string& text = copy.strings.Text(i);
    // Leaves the last unit of the text's room as its zero terminator: a length of 10 bytes takes
    // at most 4 units.
    const std::size_t units = std::min<std::size_t>(text.size(), length / 2 - 1);
    for (std::size_t u = 0; u < units; ++u) PutU16(area + offset + 2 * u, text[u]);
    // Changes the caller's configuration, and must happen before the loop that encodes the
    // entries, or the file would carry the old offsets.
    entry.value = offset;
    running = offset + length;
  }

  UpdateProfileHeader(all.first<kProfileHeaderSize>(), static_cast<std::uint16_t>(macroCount), s,
                      0);
  WriteFixedHeaderHalf(bytes);
  for (std::size_t i = 0; i < copy.assignments.size(); ++i) {
    model::EncodeKeyAssignment(copy.assignments[i],
                               all.subspan(kEntriesOffset + i * model::kKeyAssignmentSize)
                                   .first<model::kKeyAssignmentSize>());
  }
  // `at` counts positions in the shortened buffer, not in the file. A first macro using 300 bytes
  // moves it from 32832 to 33132 and records 32512 - 300 = 32212 zeros to follow.
  std::size_t at = kProfileImageSize;
  for (std::size_t m = 0; m < macroCount; ++m) {
    const std::size_t length = model::MacroRecordUsedBytes(copy.macros[m]);
    model::EncodeMacroRecordOntoZeros(copy.macros[m], all.subspan(at, length));
    at += length;
    content.parts_.push_back({at, kMacroRecordSize - length});
  }
  // Closes the list with the string area. Without macros this single part also covers the header
  // and entries.
  content.parts_.push_back({out.size(), 0});
  return content;
}

// Each part yields its slice of bytes_, from the previous part's end to its own, and then its
// zeros. Content that was refused has no parts and yields no pieces.
std::vector<std::string_view> ProfileFileContent::Pieces() const {
  // The zeros after a macro's last action: at most a record less its fields.
  static const std::array<char, kMacroRecordSize> kZeros{};
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * parts_.size());
  std::size_t from = 0;
  for (const Part& part : parts_) {
    // The view is made before substr is called: substr on the string itself would return a
    // temporary copy and leave the piece dangling.
    pieces.push_back(std::string_view(bytes_).substr(from, part.bytesEnd - from));
    if (part.zeros > 0) pieces.emplace_back(kZeros.data(), part.zeros);
    from = part.bytesEnd;
  }
  return pieces;
}

std::string EncodeProfileFile(model::ConfigurationCopy& copy) {
  const ProfileFileContent content = EncodeProfileFileContent(copy);
  const std::vector<std::string_view> pieces = content.Pieces();
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out += piece;
  return out;
}

// Works on a local copy and moves it to `out` at the very end, so each early return leaves `out`
// as it was. The size checks come first because the fixed-offset reads below rely on them.
bool DecodeProfileFile(std::string_view data, model::ConfigurationCopy& out) {
  if (data.size() < kProfileImageSize) return false;
  const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(data.data()),
                                          data.size());
  const std::uint16_t macroCount = GetU16(all.data() + 14);
  const std::uint32_t areaSize = GetU32(all.data() + 16);
  if (macroCount > model::kMaxMacros || areaSize > kMaxStringAreaSize) return false;
  // Everything the header promises must have been read; nothing beyond it is touched.
  if (data.size() < ExpectedTotal(macroCount, areaSize)) return false;

  // Each entry is decoded once; then the texts, each decoded once however many entries name it
  // (a file whose 2,048 entries all point at one text holds it once). A text longer than any
  // this program writes refuses the file.
  model::ConfigurationCopy copy;
  for (std::size_t i = 0; i < kProfileEntryCount; ++i) {
    copy.assignments[i] =
        model::DecodeKeyAssignment(all.subspan(kEntriesOffset + i * model::kKeyAssignmentSize)
                                       .first<model::kKeyAssignmentSize>());
  }
  const std::uint8_t* area = all.data() + kProfileImageSize + macroCount * kMacroRecordSize;
  std::unordered_map<std::uint32_t, model::StringTable::SharedText> texts;
  for (std::size_t i = 0; i < kProfileEntryCount; ++i) {
    const model::KeyAssignment& a = copy.assignments[i];
    if (!CarriesText(a)) continue;
    // Clearing the lowest bit makes odd and even spellings of an offset one cache key: 7 and 6
    // both read the text at 6.
    const std::uint32_t at = a.value & ~1u;
    auto found = texts.find(at);
    if (found == texts.end()) {
      std::optional<std::u16string> text = TextAt(area, areaSize, at);
      if (!text) return false;
      model::StringTable::SharedText shared;
      // An empty text stays a null pointer. It is cached like the others, so a bad offset shared
      // by many entries is looked up in the area once.
      if (!text->empty()) shared = std::make_shared<const std::u16string>(std::move(*text));
      found = texts.emplace(at, std::move(shared)).first;
    }
    copy.strings.Set(i, found->second);
  }
  copy.macros.reserve(macroCount);
  for (std::size_t m = 0; m < macroCount; ++m) {
    copy.macros.push_back(model::DecodeMacroRecord(
        all.subspan(kProfileImageSize + m * kMacroRecordSize).first<kMacroRecordSize>()));
  }
  out = std::move(copy);
  return true;
}

// `content` must outlive the call, as the pieces are views into it. When the configuration cannot
// be stored, the && stops before the existing file is touched.
bool WriteProfileFile(const std::filesystem::path& path, model::ConfigurationCopy& copy) {
  const ProfileFileContent content = EncodeProfileFileContent(copy);
  return !content.empty() && platform::ReplaceFileContents(path, content.Pieces());
}

bool WriteProfileFile(const std::filesystem::path& path, model::Configuration& config,
                      bool takeLock) {
  // Held until return, across both encoding and writing, because encoding writes offsets into the
  // editing copy. If takeLock is false the lock owns nothing and releases nothing.
  std::unique_lock lock(config.EditLock(), std::defer_lock);
  if (takeLock) lock.lock();
  return WriteProfileFile(path, config.Editing());
}

bool LoadProfileFile(const std::filesystem::path& path, model::Configuration& config) {
  const auto bytes = platform::ReadFileBytes(path, kMaxProfileFileSize);
  return bytes && DecodeProfileFile(bytes->view(), config.Editing());
}

bool CreateEmptyProfileFile(const std::filesystem::path& path) {
  model::ConfigurationCopy empty;
  const std::string bytes = EncodeProfileFile(empty);
  return platform::ReplaceFileContents(path, bytes);
}

void MakeEmptyEditingCopy(model::Configuration& config) {
  std::lock_guard lock(config.EditLock());
  config.Editing() = model::ConfigurationCopy{};
}

bool SaveWorkingProfile(const platform::UserPaths& user, model::Configuration& config,
                        bool takeLock) {
  // With an error code, a path that cannot be examined gives false instead of an exception, and
  // nothing is saved.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(user.WorkingProfileFile(), ec)) return false;
  // A write cut off by a kill leaves its temporary file behind; the next save clears them.
  platform::RemoveStaleTempFiles(user.WorkingProfileFile());
  return WriteProfileFile(user.WorkingProfileFile(), config, takeLock);
}

}  // namespace keysmith::storage
