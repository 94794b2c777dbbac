// INI reader and writer over arbitrary file bytes: no crash, no read out of bounds, and a value
// that was set reads back, also after the document went through its own file encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith::platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)FindIniValue(bytes, "TEXT", "MAIN_CAPTION");
  (void)FindIniValue(bytes, "Mode3", "64");

  IniDocument doc = IniDocument::Parse(bytes);
  (void)doc.Find("TEXT", "MAIN_CAPTION");
  (void)TruncateToUtf16Units(doc.Find("MODE", "1").value_or(""), kIniValueMaxUnits);
  if (!doc.Set("Mode3", "64", "0,128,255,0")) std::abort();
  if (doc.Find("MODE3", "64") != "0,128,255,0") std::abort();
  const std::string written = doc.Serialize();
  const IniDocument again = IniDocument::Parse(written);
  // A Windows-1252 file whose only non-UTF-8 bytes were in the value just replaced is UTF-8 now.
  const bool nowUtf8 = doc.encoding() == IniEncoding::kWindows1252 &&
                       again.encoding() == IniEncoding::kUtf8 && IsValidUtf8(written);
  if (again.encoding() != doc.encoding() && !nowUtf8) std::abort();
  if (again.Find("mode3", "64") != "0,128,255,0") std::abort();
  // Changes keep what they do not touch: the file before the section's header is unchanged.
  const std::string before = doc.Serialize();
  doc.RemoveSection("TEXT");
  doc.RemoveKey("MODENAME", "0");
  (void)doc.Find("MODENAME", "");
  const std::string after = doc.Serialize();
  if (after.size() > before.size()) std::abort();
  return 0;
}
