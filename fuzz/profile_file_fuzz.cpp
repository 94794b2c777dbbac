// Profile (.kbx) files from anywhere: the header checks and the loader must never read past the
// data, a text longer than any this program writes must refuse the file, and whatever loads must
// write back to a file that loads to the same configuration.
//
// A file is at least 32,832 bytes, nearly all of them entries that one loop decodes alike, and
// every macro record is 32,512 bytes, nearly all of them room for actions. Fuzzing whole files
// spends each run copying kilobytes that change nothing, so the input is a file with that bulk
// left out, and the target puts it back as zeros:
//
//   input                      file
//   64-byte header             the header
//   64 entries of 16 bytes     entries 0 to 63 (entries 64 to 2047 are zeros)
//   S bytes                    the string area (S from the header)
//   576 bytes per macro        the first 576 bytes of each record: name, fields, eight actions
//
// Whatever the input lacks is zeros, up to the size the header gives. A header that gives more
// than kMacrosPut macros or more than kAreaPut bytes of texts gives a file of header and entries
// alone, which the loader must refuse as it refuses a file cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "storage/profile_file.h"

using namespace keysmith;

namespace {

constexpr std::size_t kEntriesGiven = 64;
constexpr std::size_t kRecordPrefix = 576;
constexpr std::size_t kMacrosPut = 4;
constexpr std::size_t kAreaPut = 16384;

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Copies up to `count` bytes of the input at `from` to `file` at `to`; the input position after.
std::size_t Put(std::string& file, std::size_t to, const std::uint8_t* data, std::size_t size,
                std::size_t from, std::size_t count) {
  count = std::min(count, size - std::min(size, from));
  if (count > 0) file.replace(to, count, reinterpret_cast<const char*>(data + from), count);
  return from + count;
}

// The file is built in one buffer kept from run to run: a fresh one of up to 160 KB each run costs
// more than the decoding it feeds.
const std::string& FileOf(const std::uint8_t* data, std::size_t size) {
  static std::string file;
  std::uint8_t header[storage::kProfileHeaderSize] = {};
  std::copy_n(data, std::min(size, sizeof header), header);
  const std::size_t macros = header[14] | (header[15] << 8);
  const std::uint32_t area = U32(header + 16);
  const bool fits = macros <= kMacrosPut && area <= kAreaPut;
  const std::size_t total = storage::kProfileImageSize + macros * model::kMacroRecordSize + area;
  file.assign(fits ? total : storage::kProfileImageSize, '\0');
  std::size_t from = Put(file, 0, data, size, 0, storage::kProfileHeaderSize + 16 * kEntriesGiven);
  if (!fits) return file;
  const std::size_t areaAt = storage::kProfileImageSize + macros * model::kMacroRecordSize;
  from = Put(file, areaAt, data, size, from, area);
  for (std::size_t m = 0; m < macros; ++m) {
    from = Put(file, storage::kProfileImageSize + m * model::kMacroRecordSize, data, size, from,
               kRecordPrefix);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= storage::kProfileHeaderSize) {
    (void)storage::CheckProfileHeader(
        std::span<const std::uint8_t>(data, size).first<storage::kProfileHeaderSize>());
  }
  const std::string& bytes = FileOf(data, size);
  model::ConfigurationCopy loaded;
  if (!storage::DecodeProfileFile(bytes, loaded)) return 0;
  for (std::size_t i = 0; i < model::kAssignmentCount; ++i) {
    if (loaded.strings.Text(i).size() > storage::kMaxProfileTextUnits) std::abort();
  }
  const std::string written = storage::EncodeProfileFile(loaded);  // refreshes text offsets
  if (written.empty()) std::abort();
  if (storage::CheckProfileHeader(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(written.data()), written.size())
                                      .first<storage::kProfileHeaderSize>()) !=
      storage::ProfileHeaderCheck::kValid) {
    std::abort();
  }
  model::ConfigurationCopy again;
  if (!storage::DecodeProfileFile(written, again) || !(again == loaded)) std::abort();
  return 0;
}
