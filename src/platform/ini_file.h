#pragma once
// INI files as the program's settings, colour, skin and language files use them. The observable
// behaviour follows the Windows profile-string functions those files were made for, so files made
// on Windows read the same here. Every text in and out is UTF-8; the file itself may be UTF-8 (with
// or without a byte-order mark), UTF-16LE with a byte-order mark, or, when it has no byte-order
// mark and is not valid UTF-8, Windows-1252 (a file saved by a Western European Windows in its
// ANSI code page). It is written back in the encoding it had, and every line that a change does
// not touch stays byte for byte as it was.
//
// Reading (one parse serves the document and the one-shot functions alike):
//  - Lines end at LF, CR, CR LF or LF CR.
//  - Spaces, tabs and vertical tabs at the start and end of a line, of a section or key name and
//    of a value are not part of them.
//  - Zeros at the end of a file (a tail a crash left zero-filled) are no part of it: they are
//    not read, and a change writes the file without them. Zeros anywhere else mark a binary file,
//    which is read but never written.
//  - "[name]" starts a section; anything after the first ']' is ignored, and a header without ']'
//    takes the rest of the line as its name. Lines before the first header belong to no section
//    and cannot be read.
//  - A line starting with ';' is a comment. Any other line holds a key when it contains '=': the
//    key is what stands before the first '=' (it may be empty: "=value"), the value everything
//    after it. Lines without '=' are kept but hold nothing.
//  - Section and key names match without regard to the case of ASCII letters; other characters
//    must match exactly. When a section or key occurs more than once, the first one counts.
//  - A value enclosed in a pair of the same quote character (" or ') is read without the quotes,
//    and counts for at most kIniValueMaxUnits UTF-16 code units.
//  - Malformed UTF-8 or UTF-16 in a value reads as U+FFFD.
//
// Files are read whole, up to kMaxTextFileBytes; a larger file reads as missing. A document holds
// the file's bytes once and decodes one line at a time, so its memory stays at the file's size.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace keysmith::platform {

// The Windows functions read into 260-character buffers, so a value counts for at most 259 UTF-16
// code units; the rest of a longer value is cut off.
inline constexpr std::size_t kIniValueMaxUnits = 259;

enum class IniEncoding { kUtf8, kUtf8Bom, kUtf16LeBom, kWindows1252 };

// A section or key name that can be written and read back unchanged: not empty, no line break or
// NUL, no surrounding blanks, a section name without ']', a key without '=' that does not start
// with '[' or ';'.
bool IsUsableSectionName(std::string_view name);
bool IsUsableKeyName(std::string_view name);

// Looks a value up in UTF-8 INI text without building a document or decoding it. The value is
// returned whole (not cut), quotes removed, as it stands in `text`.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// One INI file in memory, for changes that must keep everything else in it.
class IniDocument {
 public:
  IniDocument() = default;
  // Detects the encoding from the byte-order mark; a file without one is UTF-8 when it is valid
  // UTF-8, else Windows-1252. A last odd byte of a UTF-16 file is no character and is dropped.
  static IniDocument Parse(std::string_view bytes);

  // The value as ReadIniString reads it (cut to kIniValueMaxUnits), or nothing when missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Sets a value, creating the section (at the end of the file) and the key (after the last line
  // of its section that is not blank) when they are missing. A line break or NUL in the value
  // becomes a space, since it would otherwise end the line and inject keys. False, with nothing
  // changed, for names IsUsable*Name refuses.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; false when there was none.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes the first matching section with all its lines; false when there was none.
  bool RemoveSection(std::string_view section);

  // The whole file in its encoding; new lines end as the file's first line does (LF for a new
  // file).
  std::string Serialize() const;
  IniEncoding encoding() const { return encoding_; }

 private:
  std::string Encode(std::string_view utf8) const;
  void Splice(std::size_t from, std::size_t to, std::string_view utf8);

  IniEncoding encoding_ = IniEncoding::kUtf8;
  std::string newline_ = "\n";  // UTF-8
  std::string body_;            // the file's bytes after the byte-order mark
};

// Like GetPrivateProfileStringW: the value cut to kIniValueMaxUnits, an empty value read as empty,
// and `fallback` (trailing spaces removed, also cut) when the file, the section or the key is
// missing.
std::string ReadIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback);

// Like WritePrivateProfileStringW: creates the file, section or key as needed and keeps the rest
// of the file. The file is replaced whole (never left half-written). A file that exists but cannot
// be read is not overwritten. False when the names are unusable or the file cannot be written.
bool WriteIniString(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view value);
// Several changes to one file in one replacement (for example the three values of a colour slot).
// `change` edits the document and returns false to leave the file untouched.
bool EditIniFile(const std::filesystem::path& file,
                 const std::function<bool(IniDocument&)>& change);
bool DeleteIniKey(const std::filesystem::path& file, std::string_view section,
                  std::string_view key);
bool DeleteIniSection(const std::filesystem::path& file, std::string_view section);

// Reads a number the way the C library's atoi reads it, which is how the program's files are
// parsed: leading blanks, an optional sign, decimal digits up to the first other character; no
// digits give 0, and a number beyond the range of int is held at its limit.
int ParseLeadingInt(std::string_view text);

}  // namespace keysmith::platform
