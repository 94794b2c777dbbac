/*
 * Converts a Firmware's memory to a line-based text and back, and moves that text to and from
 * disk. FormatState writes a magic line and then one "name value" line per field, the areas in
 * hexadecimal. ParseState collects the fields first, then builds a new Firmware in dependency
 * order, so a refused text yields an error and no object. LoadStateFile and SaveStateFile add the
 * file access and put the path into the messages.
 */
#include "emu/state_file.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "platform/file_io.h"

namespace keysmith::emu {
namespace {

// Compared with the whole first line, so a file with another number at the end is refused.
constexpr std::string_view kMagic = "keysmith-emulator-state 1";

// Serves both as the list of accepted names and as the list of required ones. A name added here
// must also be written by FormatState, or saved files would no longer load.
constexpr std::string_view kFields[] = {"variant",    "device-state", "parameters",
                                        "key-tables", "default-key-table",
                                        "macro-space", "key-colours"};

// Writes the high digit first, so 0x4B becomes "4b". An empty area gives just the name and a
// space.
void AppendHex(std::string& out, std::string_view name, std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += name;
  out += ' ';
  for (uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  out += '\n';
}

// Returns -1 for anything else, as 0 is a valid digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::nullopt_t Refuse(std::string* error, const std::string& message) {
  Fail(error, message);
  return std::nullopt;
}

// Decodes `hex` into exactly `out.size()` bytes.
bool DecodeHex(std::string_view name, std::string_view hex, std::span<uint8_t> out,
               std::string* error) {
  // The exact length is what keeps the indexes 2*i and 2*i+1 below inside `hex`.
  if (hex.size() != 2 * out.size())
    return Fail(error, std::string(name) + ": expected " + std::to_string(out.size()) +
                         " bytes, found " + std::to_string(hex.size() / 2));
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    // Bytes before the bad digit have already been stored in `out`; ParseState decodes into local
    // objects, so they are dropped with them.
    if (hi < 0 || lo < 0) return Fail(error, std::string(name) + ": not hexadecimal");
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

// Dropping '\r' at the end lets files with CRLF line ends load. The result is a view into the same
// text, not a copy.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool Known(std::string_view name) {
  for (auto f : kFields)
    if (f == name) return true;
  return false;
}

}  // namespace

std::string FormatState(const Firmware& fw) {
  std::string out;
  out += kMagic;
  out += "\n# The emulated keyboard's memory; see docs/emulator.md.\n";
  out += "variant ";
  out += fw.variant() == device::KeyboardVariant::second ? "second\n" : "first\n";
  AppendHex(out, "device-state", fw.deviceState().bytes);
  AppendHex(out, "parameters", fw.parameters());
  AppendHex(out, "key-tables", fw.keyTables());
  AppendHex(out, "default-key-table", fw.defaultKeyTable());
  AppendHex(out, "macro-space", fw.macroSpace());
  AppendHex(out, "key-colours", fw.keyColours());
  return out;
}

// The map holds views into `text`, so nothing is copied until decoding. Fields may come in any
// order, since they are used only after all lines have been read.
std::optional<Firmware> ParseState(std::string_view text, std::string* error) {
  if (text.size() > kMaxStateFileSize) return Refuse(error, "file too large");
  std::map<std::string_view, std::string_view> values;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The magic line is tested before blank lines and comments are skipped, so nothing may stand
    // above it.
    if (first) {
      if (line != kMagic) return Refuse(error, "not an emulator state file");
      first = false;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find(' ');
    const std::string_view name = line.substr(0, space);
    // A field of an empty area loses its trailing space in Trim and has no separator left; it then
    // gets an empty value, which decodes to zero bytes.
    const std::string_view value = space == std::string_view::npos ? "" : Trim(line.substr(space));
    if (!Known(name)) return Refuse(error, "unknown field '" + std::string(name) + "'");
    if (!values.emplace(name, value).second)
      return Refuse(error, "field '" + std::string(name) + "' given twice");
  }
  // Still set only when the text had no line at all.
  if (first) return Refuse(error, "empty file");
  // After this check the values[...] lookups below find existing entries and do not insert empty
  // ones.
  for (auto f : kFields)
    if (!values.count(f)) return Refuse(error, "field '" + std::string(f) + "' missing");

  device::KeyboardVariant variant;
  if (values["variant"] == "first") variant = device::KeyboardVariant::first;
  else if (values["variant"] == "second") variant = device::KeyboardVariant::second;
  else return Refuse(error, "variant: expected 'first' or 'second'");

  // The variant comes first because it fixes the sizes of the key tables, and DecodeHex demands
  // exactly the size of its target.
  Firmware fw(variant);
  device::DeviceStateBlock state;
  if (!DecodeHex("device-state", values["device-state"], state.bytes, error)) return std::nullopt;
  // The same limit that Firmware sets for a profile written by the host.
  if (state.activeProfile() > 2) return Refuse(error, "device-state: active profile above 2");
  fw.deviceState() = state;
  // Resizes the macro space to the capacity just read, which must happen before macro-space is
  // decoded: otherwise its length would be checked against the default capacity.
  fw.SetCapacityUnits(state.capacityUnits());
  // Stops at the first field that fails, so `error` names that one.
  if (!DecodeHex("parameters", values["parameters"], fw.parameters(), error) ||
      !DecodeHex("key-tables", values["key-tables"], fw.keyTables(), error) ||
      !DecodeHex("default-key-table", values["default-key-table"], fw.defaultKeyTable(), error) ||
      !DecodeHex("macro-space", values["macro-space"], fw.macroSpace(), error) ||
      !DecodeHex("key-colours", values["key-colours"], fw.keyColours(), error))
    return std::nullopt;
  return fw;
}

std::optional<Firmware> LoadStateFile(const std::string& path, std::string* error) {
  // Read at its size, never waiting on a FIFO or reading anything but a regular file.
  platform::FileError why = platform::FileError::kNone;
  const auto text = platform::ReadWholeFile(path, kMaxStateFileSize, &why);
  if (!text) return Refuse(error, platform::DescribeFileError(path, why));
  auto fw = ParseState(*text, error);
  // ParseState's messages do not name the file, so the path goes in front, as in "FILE: empty
  // file". The read error above was already described with its path.
  if (!fw && error) *error = path + ": " + *error;
  return fw;
}

// The whole text is built in memory before the file is touched. SharedState::Save goes on to
// reopen the file only when this returns true.
bool SaveStateFile(const Firmware& firmware, const std::string& path, std::string* error) {
  if (!platform::ReplaceFileContents(path, FormatState(firmware)))
    return Fail(error, "cannot write " + path);
  return true;
}

}  // namespace keysmith::emu
