/*
 * Reads and writes the panel switch and the per-profile colour files as INI text, turning
 * comma-separated colour numbers into packed values and back. The smaller methods handle one
 * setting or one slot, while ReadColourFile and WriteColourFile treat a whole colour file through
 * ReadColourDocument, which fills in defaults for absent values. Writes made by the class pass
 * through Note, which remembers the first failure. The methods that take a profile check it first:
 * with one out of range, reads give defaults and writes return false.
 */
#include "storage/user_data_files.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "model/key_button_table.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "storage/text_values.h"

namespace keysmith::storage {
namespace {

using platform::IniDocument;

constexpr std::string_view kSettingsSection = "KEYCOLOR";
constexpr std::string_view kPanelKey = "DengCheck";
constexpr std::string_view kCurrentSlotSection = "PRESENTMODE";
constexpr std::string_view kCurrentSlotKey = "mode";
constexpr std::string_view kNamesSection = "MODENAME";
// Must agree with the {255, 0, 0, 1} presets used when parsing and with the SlotFile constructor,
// or an absent key would read differently depending on the route taken.
constexpr std::string_view kDefaultKeyColour = "255,0,0,1";

bool ValidProfile(int profile) { return profile >= 0 && profile < kColourProfiles; }

std::string SlotSection(int slot) { return "Mode" + std::to_string(slot); }

// Each part is masked to its low byte, so 300 counts as 44 and -1 as 255 and neither can spill
// into a neighbouring colour.
std::uint32_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
         (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}

// Numbers the text lacks stay 0: "12,34" gives red 12, green 34, blue 0, which packs to 0x00220C.
std::uint32_t ParseRgb(std::string_view text) {
  std::array<int, 3> v{0, 0, 0};
  ScanCommaInts(text, v);
  return Rgb(v[0], v[1], v[2]);
}

int Byte(std::uint32_t colour, int index) { return static_cast<int>((colour >> (8 * index)) & 0xFF); }

// The template is read in full before the target is touched, so an unreadable template leaves the
// target as it was.
bool CopyTemplate(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto bytes = platform::ReadWholeFile(from);
  if (!bytes) return false;
  platform::RemoveStaleTempFiles(to);  // left by a copy cut off by a kill
  return platform::ReplaceFileContents(to, *bytes);
}

}  // namespace

// The inverse of ParseRgb for the low three bytes: 0x00220C becomes "12,34,0". The top byte is not
// written.
std::string FormatRgb(std::uint32_t colour) {
  return std::to_string(Byte(colour, 0)) + "," + std::to_string(Byte(colour, 1)) + "," +
         std::to_string(Byte(colour, 2));
}

int UserDataFiles::ReadPanelSwitch() const {
  return platform::ParseLeadingInt(
      platform::ReadIniString(user_.SettingsFile(), kSettingsSection, kPanelKey, "0"));
}

// Passes the result straight through so that callers can return it. An empty failedWrite_ means no
// failure so far; once it is set, later failures and successes leave it and its reason alone.
bool UserDataFiles::Note(bool written, const std::filesystem::path& file) {
  if (!written && failedWrite_.empty()) {
    failedWrite_ = file;
    failedWriteReason_ = platform::DescribeWriteFailure(file, errno);
  }
  return written;
}

bool UserDataFiles::WritePanelSwitch(bool on) {
  return Note(platform::WriteIniString(user_.SettingsFile(), kSettingsSection, kPanelKey,
                                       on ? "1" : "0"),
              user_.SettingsFile());
}

int UserDataFiles::ReadCurrentSlot(int profile) const {
  if (!ValidProfile(profile)) return 0;
  const int slot = platform::ParseLeadingInt(platform::ReadIniString(
      ColourFile(profile), kCurrentSlotSection, kCurrentSlotKey, "0"));
  return slot >= 0 && slot < kColourSlots ? slot : 0;
}

bool UserDataFiles::WriteCurrentSlot(int profile, int slot) {
  // An invalid profile stops here, before Note, so it returns false without being recorded as a
  // failed write. The other setters that take a profile do the same.
  return ValidProfile(profile) &&
         Note(platform::WriteIniString(ColourFile(profile), kCurrentSlotSection, kCurrentSlotKey,
                                       std::to_string(slot)),
              ColourFile(profile));
}

std::string UserDataFiles::ReadSlotName(int profile, int slot) const {
  if (!ValidProfile(profile)) return "0";
  return platform::ReadIniString(ColourFile(profile), kNamesSection, std::to_string(slot), "0");
}

bool UserDataFiles::WriteSlotName(int profile, int slot, std::string_view text) {
  return ValidProfile(profile) &&
         Note(platform::WriteIniString(ColourFile(profile), kNamesSection, std::to_string(slot),
                                       text),
              ColourFile(profile));
}

KeyColour UserDataFiles::ReadKeyColour(int profile, int slot, int keyIndex) const {
  std::string text(kDefaultKeyColour);
  if (ValidProfile(profile)) {
    text = platform::ReadIniString(ColourFile(profile), SlotSection(slot),
                                   std::to_string(keyIndex), kDefaultKeyColour);
  }
  // Presets for numbers the text lacks: "0,128" gives red 0, green 128, blue 0 and marked. A
  // nonzero fourth number counts as marked.
  std::array<int, 4> v{255, 0, 0, 1};
  ScanCommaInts(text, v);
  return KeyColour{Rgb(v[0], v[1], v[2]), v[3] != 0};
}

bool UserDataFiles::WriteKeyColour(int profile, int slot, int keyIndex, std::uint32_t colour,
                                   int mark) {
  const std::string value = FormatRgb(colour) + "," + std::to_string(mark);
  return ValidProfile(profile) &&
         Note(platform::WriteIniString(ColourFile(profile), SlotSection(slot),
                                       std::to_string(keyIndex), value),
              ColourFile(profile));
}

SlotColours UserDataFiles::ReadSlotColours(int profile, int slot) const {
  SlotColours colours;
  if (!ValidProfile(profile)) return colours;
  // One read of the file serves all three values.
  const auto bytes = platform::ReadWholeFile(ColourFile(profile));
  // A file that cannot be read gives the same zeros as one without these keys.
  if (!bytes) return colours;
  const IniDocument doc = IniDocument::Parse(*bytes);
  const std::string section = SlotSection(slot);
  colours.tool = platform::ParseLeadingInt(doc.Find(section, "tool").value_or("0"));
  colours.baseColour = ParseRgb(doc.Find(section, "jcolor").value_or("0,0,0"));
  colours.colour = ParseRgb(doc.Find(section, "color").value_or("0,0,0"));
  return colours;
}

bool UserDataFiles::WriteSlotColours(int profile, int slot, const SlotColours& colours) {
  if (!ValidProfile(profile)) return false;
  const std::string section = SlotSection(slot);
  // The three values go into one edit of the file. The chain stops at the first Set that fails and
  // hands false to EditIniFile.
  return Note(platform::EditIniFile(ColourFile(profile), [&](IniDocument& doc) {
                return doc.Set(section, "tool", std::to_string(colours.tool)) &&
                       doc.Set(section, "jcolor", FormatRgb(colours.baseColour)) &&
                       doc.Set(section, "color", FormatRgb(colours.colour));
              }),
              ColourFile(profile));
}

// Reading and writing both translate array positions through this function, so that a colour
// returns to the key it came from. An i outside the button table gives the Fn index; with 105
// buttons, that is entry 105.
int ColourKeyIndex(int i) {
  return i >= 0 && i < static_cast<int>(model::kKeyButtonCount)
             ? model::kKeyButtonTable[static_cast<std::size_t>(i)].lightingPosition
             : kFnKeyColourIndex;
}

// Matches what ReadColourDocument yields for an absent section, so a default-built
// ColourFileValues equals the one read from an empty document.
SlotFile::SlotFile() { keys.fill(KeyColour{Rgb(255, 0, 0), true}); }

namespace {

KeyColour ParseKeyColour(std::string_view text) {
  std::array<int, 4> v{255, 0, 0, 1};
  ScanCommaInts(text, v);
  return KeyColour{Rgb(v[0], v[1], v[2]), v[3] != 0};
}

std::string FormatKeyColour(const KeyColour& c) {
  return FormatRgb(c.colour) + "," + std::to_string(c.marked ? 1 : 0);
}

// Values are normalised while reading, so comparisons go by meaning and not by text: a stored slot
// of 12 becomes 0, and "255,0,0,2" equals "255,0,0,1".
ColourFileValues ReadColourDocument(const IniDocument& doc) {
  ColourFileValues values;
  const int slot = platform::ParseLeadingInt(doc.Find(kCurrentSlotSection, kCurrentSlotKey).value_or("0"));
  values.slot = slot >= 0 && slot < kColourSlots ? slot : 0;
  for (int s = 0; s < kColourSlots; ++s) {
    SlotFile& f = values.slotFiles[static_cast<std::size_t>(s)];
    const std::string section = SlotSection(s);
    f.name = doc.Find(kNamesSection, std::to_string(s)).value_or("0");
    f.colours.tool = platform::ParseLeadingInt(doc.Find(section, "tool").value_or("0"));
    f.colours.baseColour = ParseRgb(doc.Find(section, "jcolor").value_or("0,0,0"));
    f.colours.colour = ParseRgb(doc.Find(section, "color").value_or("0,0,0"));
    for (int k = 0; k < kColourKeyCount; ++k) {
      f.keys[static_cast<std::size_t>(k)] = ParseKeyColour(
          doc.Find(section, std::to_string(ColourKeyIndex(k))).value_or(std::string(kDefaultKeyColour)));
    }
  }
  return values;
}

}  // namespace

ColourFileValues UserDataFiles::ReadColourFile(int profile) const {
  if (!ValidProfile(profile)) return {};
  const auto bytes = platform::ReadWholeFile(ColourFile(profile));
  // An unreadable file is parsed as empty text, which gives the defaults throughout.
  return ReadColourDocument(IniDocument::Parse(bytes ? *bytes : std::string()));
}

bool UserDataFiles::WriteColourFile(int profile, const ColourFileValues& values) {
  if (!ValidProfile(profile)) return false;
  const auto bytes = platform::ReadWholeFile(ColourFile(profile));
  // Skips the edit when the file already means the same. A file that could not be read does not
  // count as equal, even if the wanted values are all defaults.
  if (bytes && ReadColourDocument(IniDocument::Parse(*bytes)) == values) return true;
  return Note(platform::EditIniFile(ColourFile(profile), [&](IniDocument& doc) {
                // Only what differs is set, so the rest of the file stays as the user left it.
                const ColourFileValues now = ReadColourDocument(doc);
                // Collected with &= so that the remaining values are still set after one Set
                // fails, while the result stays false.
                bool ok = true;
                // Compares the value as read: if the file says 12 and slot 0 is wanted, both are 0
                // and the text is left alone.
                if (now.slot != values.slot)
                  ok &= doc.Set(kCurrentSlotSection, kCurrentSlotKey, std::to_string(values.slot));
                for (int s = 0; s < kColourSlots; ++s) {
                  const SlotFile& want = values.slotFiles[static_cast<std::size_t>(s)];
                  const SlotFile& have = now.slotFiles[static_cast<std::size_t>(s)];
                  const std::string section = SlotSection(s);
                  if (want.name != have.name) ok &= doc.Set(kNamesSection, std::to_string(s), want.name);
                  if (want.colours.tool != have.colours.tool)
                    ok &= doc.Set(section, "tool", std::to_string(want.colours.tool));
                  if (want.colours.baseColour != have.colours.baseColour)
                    ok &= doc.Set(section, "jcolor", FormatRgb(want.colours.baseColour));
                  if (want.colours.colour != have.colours.colour)
                    ok &= doc.Set(section, "color", FormatRgb(want.colours.colour));
                  for (int k = 0; k < kColourKeyCount; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    // k is a position in the array, not the key name in the file; ColourKeyIndex
                    // supplies that name, as it does when reading.
                    if (want.keys[i] != have.keys[i])
                      ok &= doc.Set(section, std::to_string(ColourKeyIndex(k)), FormatKeyColour(want.keys[i]));
                  }
                }
                return ok;
              }),
              ColourFile(profile));
}

bool UserDataFiles::ResetColourFile(int profile) {
  return ValidProfile(profile) &&
         Note(CopyTemplate(template_, ColourFile(profile)), ColourFile(profile));
}

bool PrepareDataFolder(const platform::UserPaths& user,
                       const std::filesystem::path& colourTemplate) {
  std::error_code ec;
  if (std::filesystem::exists(user.dataFolder, ec)) {
    // Something other than a folder under this name gives false.
    return std::filesystem::is_directory(user.dataFolder, ec);
  }
  if (!std::filesystem::create_directories(user.dataFolder, ec)) return false;
  for (int profile = 0; profile < kColourProfiles; ++profile) {
    // The result of the copy does not affect the return value: the folder counts as ready without
    // its colour files, since a missing one reads as defaults.
    CopyTemplate(colourTemplate, user.ColourFile(profile));
  }
  return true;
}

}  // namespace keysmith::storage
