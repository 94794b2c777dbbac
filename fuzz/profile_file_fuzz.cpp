// Profile (.kbx) file bytes from anywhere: the header checks and the loader must never read past
// the data, and whatever loads must write back to a file that loads to the same configuration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "storage/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith;
  if (size >= storage::kProfileHeaderSize) {
    (void)storage::CheckProfileHeader(
        std::span<const std::uint8_t>(data, size).first<storage::kProfileHeaderSize>());
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  model::ConfigurationCopy loaded;
  if (!storage::DecodeProfileFile(bytes, loaded)) return 0;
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
