#pragma once
// The small per-user text files: the settings file with the lighting panel switch, and one user
// colour file per on-board profile with the user-colour effect's ten slots. Everything is read from
// and written to the files at once; nothing is kept in memory.
//
// Colours are 32-bit values with red in the low byte, green in the next and blue in the third; the
// files hold them as "red,green,blue" in decimal.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace keysmith::storage {

inline constexpr int kColourProfiles = 3;  // user colour files 0, 1 and 2
inline constexpr int kColourSlots = 10;    // slots "Mode0" to "Mode9"
inline constexpr int kFnKeyColourIndex = 110;

struct KeyColour {
  std::uint32_t colour = 0;
  bool marked = false;
  friend bool operator==(const KeyColour&, const KeyColour&) = default;
};

struct SlotColours {
  int tool = 0;                  // painting tool, 0 or 1
  std::uint32_t baseColour = 0;  // "jcolor"
  std::uint32_t colour = 0;      // "color"
  friend bool operator==(const SlotColours&, const SlotColours&) = default;
};

// Every slot of one profile's colour file, as the program reads it: the slot in force, and each
// slot's name, tool, colours and the colours of the keys that have one (the 105 key buttons in
// the order of the key button table, then Fn).
inline constexpr int kColourKeyCount = 106;
// The per-key colour index (the key's lighting position) of entry i of SlotFile::keys.
int ColourKeyIndex(int i);
struct SlotFile {
  std::string name = "0";
  SlotColours colours;
  std::array<KeyColour, kColourKeyCount> keys;
  SlotFile();
  friend bool operator==(const SlotFile&, const SlotFile&) = default;
};
struct ColourFileValues {
  int slot = 0;
  std::array<SlotFile, kColourSlots> slotFiles;
  friend bool operator==(const ColourFileValues&, const ColourFileValues&) = default;
};

class UserDataFiles {
 public:
  UserDataFiles(platform::UserPaths user, std::filesystem::path colourTemplate)
      : user_(std::move(user)), template_(std::move(colourTemplate)) {}

  // "KEYCOLOR" / "DengCheck" read as a decimal number (0 when absent); the panel is on only when
  // it is 1.
  int ReadPanelSwitch() const;
  bool WritePanelSwitch(bool on);

  // "PRESENTMODE" / "mode" (0 when absent). A number outside 0 to 9 reads as 0, so a damaged file
  // can never make a caller index past the ten slots.
  int ReadCurrentSlot(int profile) const;
  bool WriteCurrentSlot(int profile, int slot);

  // "MODENAME" / slot number; "0" when absent.
  std::string ReadSlotName(int profile, int slot) const;
  bool WriteSlotName(int profile, int slot, std::string_view text);

  // Section "Mode<slot>", key = per-key colour index, value "R,G,B,M"; red and marked when absent.
  // Numbers the value lacks keep those defaults; each colour number counts with its low byte.
  KeyColour ReadKeyColour(int profile, int slot, int keyIndex) const;
  bool WriteKeyColour(int profile, int slot, int keyIndex, std::uint32_t colour, int mark);

  // "tool", "jcolor" and "color" of section "Mode<slot>"; 0 and black when absent.
  SlotColours ReadSlotColours(int profile, int slot) const;
  bool WriteSlotColours(int profile, int slot, const SlotColours& colours);

  // The whole colour file of a profile, read once (missing values give the defaults above).
  ColourFileValues ReadColourFile(int profile) const;
  // Makes the file hold `values`, changing only the values that differ, in one replacement of
  // the file (none when nothing differs). False when it could not be written.
  bool WriteColourFile(int profile, const ColourFileValues& values);

  // Copies the template over the profile's colour file. When the template cannot be read the
  // user's file is kept as it was (false is returned), rather than being emptied.
  bool ResetColourFile(int profile);

  std::filesystem::path ColourFile(int profile) const { return user_.ColourFile(profile); }
  const platform::UserPaths& user() const { return user_; }
  const std::filesystem::path& colourTemplate() const { return template_; }

  // The first file a Write* call of this object could not write (the window's handlers go on
  // after a failed write, a command line must still report it); empty when every write worked.
  const std::filesystem::path& FirstFailedWrite() const { return failedWrite_; }
  // Why that write failed, as platform::DescribeWriteFailure says it (taken when it failed).
  const std::string& FirstFailedWriteReason() const { return failedWriteReason_; }

 private:
  bool Note(bool written, const std::filesystem::path& file);

  platform::UserPaths user_;
  std::filesystem::path template_;
  std::filesystem::path failedWrite_;
  std::string failedWriteReason_;
};

// The colour values as the files write them: "%d,%d,%d" of the colour's bytes 0, 1, 2.
std::string FormatRgb(std::uint32_t colour);

// Makes the per-user data folder ready. When it does not exist yet it is created and the colour
// template is copied to the colour files of profiles 0, 1 and 2; a folder that exists is left as
// it is, even when colour files are missing. True when the folder exists afterwards.
bool PrepareDataFolder(const platform::UserPaths& user,
                       const std::filesystem::path& colourTemplate);

}  // namespace keysmith::storage
