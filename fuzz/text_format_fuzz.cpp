// Language texts are files the user can edit: any bytes used as a format must only ever produce
// the text itself with the arguments put in, never read or write elsewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  const std::string path = "/home/user/profile.kbx";
  const std::string out =
      keysmith::model::FormatText(format, {std::uint16_t{100}, path, -7, std::uint64_t{1} << 63});
  // Each placeholder is two characters and consumes one argument; no argument renders longer
  // than the path, so the output is bounded by the format plus four arguments.
  if (out.size() > size + 4 * path.size()) std::abort();
  return 0;
}
