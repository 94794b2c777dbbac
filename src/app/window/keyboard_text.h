#pragma once
// The whole keyboard as a text file (docs/text-config.md), read from and written to the keyboard
// the way the window reads and changes it. keysmithctl's export, check, diff and import and the
// window's "Export as text…" and "Import text…" both go through here, so one file makes the same
// changes from either: keys and macros with one apply of all three profiles, then each profile's
// lighting through the lighting panel's handlers, its user colour slots into its colour file (the
// slot in force to the keyboard as the window uploads it), last the active profile.
//
// Device exchanges and files only, never a view: the window runs it on its device worker. The
// caller connects and loads the editing copy first (the keys are read from it, pending edits
// included, as the next apply would write them) and makes the key write with its own apply.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/main_window_headless.h"
#include "storage/text_config.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

class AppState;

// A text configuration larger than this is not read (100 macros of 4000 actions are under 10 MB).
inline constexpr std::size_t kMaxKeyboardTextBytes = std::size_t{32} << 20;

// The file's text parsed and checked against the keyboard's limits, with every error in the order
// of the lines and columns.
struct CheckedKeyboardText {
  storage::TextFile file;
  std::vector<storage::TextError> errors;
};
CheckedKeyboardText CheckKeyboardText(std::string_view text, const storage::KeyboardLimits& limits);

// Where a write stopped; nothing after it was written.
enum class TextWriteStop {
  none,
  keys,         // the apply of the keys and macros did not land
  lighting,     // the keyboard did not take the lighting of `profile`
  colourFile,   // the colour file of `profile` could not be written
  keyColours,   // the keyboard did not take the key colours of `profile`
  activeProfile,
};
struct TextWriteResult {
  TextWriteStop stop = TextWriteStop::none;
  int profile = -1;
  bool ok() const { return stop == TextWriteStop::none; }
};
// What went wrong, in a sentence ("the keyboard did not accept the lighting of profile 1; what
// follows it was not written"); empty for a write that went through.
std::string DescribeTextWrite(const TextWriteResult& result, const storage::UserDataFiles& files);

class KeyboardTextLink {
 public:
  KeyboardTextLink(AppState& state, const model::TextLookup& texts, storage::UserDataFiles& files);

  // Reads the active profile, each profile's lighting, report rate and colour file, the keys and
  // macros of the editing copy, and what the keyboard can hold. Nothing but reads is sent (the
  // user slot is not uploaded as it is when the window shows a profile). False when the keyboard
  // did not answer cleanly.
  bool Read();
  const storage::KeyboardText& text() const { return text_; }
  const storage::KeyboardLimits& limits() const { return limits_; }

  // Makes the keyboard `to` (Read first). When the keys or macros differ, the editing copy becomes
  // `to.keys` and `applyKeys` writes it (true when it landed); the rest follows as described
  // above, and the first step that does not land ends the write.
  TextWriteResult Write(const storage::KeyboardText& to, const std::function<bool()>& applyKeys);

 private:
  bool WriteLighting(int profile, const storage::TextLighting& want);
  TextWriteResult WriteColours(int profile, const storage::ColourFileValues& from,
                               const storage::ColourFileValues& to);

  AppState& state_;
  const model::TextLookup& texts_;
  storage::UserDataFiles& files_;
  std::optional<HeadlessMainWindow> window_;  // made by Read, once the data folder is ready
  storage::KeyboardText text_;
  storage::KeyboardLimits limits_;
};

}  // namespace keysmith::app
