/*
 * Small INI files are written to a scratch folder, read and changed through the INI functions, and
 * compared with the expected value or the exact bytes of the file. Reads are checked through
 * ReadIniString on a file and, in several tests, also through IniDocument on the same text in
 * memory, as both must follow the same rules. A lookup that finds nothing gives the caller's
 * default. A write that is refused returns false and must leave the file as it was.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

using keysmith::platform::DeleteIniKey;
using keysmith::platform::DeleteIniSection;
using keysmith::platform::FindIniValue;
using keysmith::platform::IniDocument;
using keysmith::platform::IniEncoding;
using keysmith::platform::ParseLeadingInt;
using keysmith::platform::ReadIniString;
using keysmith::platform::WriteIniString;
using keysmith::test::RunUnprivileged;
using keysmith::testing::ScratchDir;

// The text is a C string and so cannot hold a zero byte; tests that need zeros use std::string
// with an explicit length.
struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // value, or "<default>" for the fallback
};

TEST(IniRead, FollowsTheProfileStringRules) {
  // Two rows on duplicates go together: the first key of a name wins, and so does the first
  // section, so a key found only in a second [S] counts as missing. A literal such as "\xFF" "b"
  // is split because b is a hex digit and would otherwise become part of the escape.
  const ReadCase cases[] = {
      {"exact", "[TEXT]\nMAIN_CAPTION=Keysmith\n", "TEXT", "MAIN_CAPTION", "Keysmith"},
      {"names ignore case", "[Text]\nmain_caption=Keysmith\n", "TEXT", "MAIN_CAPTION", "Keysmith"},
      {"missing key", "[TEXT]\nA=1\n", "TEXT", "B", "<default>"},
      {"missing section", "[TEXT]\nA=1\n", "MODE", "A", "<default>"},
      {"empty value is empty", "[TEXT]\nA=\n", "TEXT", "A", ""},
      {"blanks around names and value", "  [ TEXT ]  \n\t A \t=  x y \t\n", "TEXT", "A", "x y"},
      {"CRLF lines", "[TEXT]\r\nA=1\r\nB=2\r\n", "TEXT", "B", "2"},
      {"no final newline", "[TEXT]\nA=last", "TEXT", "A", "last"},
      {"double quotes removed", "[S]\nA=\" padded \"\n", "S", "A", " padded "},
      {"single quotes removed", "[S]\nA='x'\n", "S", "A", "x"},
      {"unpaired quote kept", "[S]\nA=\"x\n", "S", "A", "\"x"},
      {"value may hold =", "[S]\nA=b=c\n", "S", "A", "b=c"},
      {"comment line is no key", "[S]\n;A=1\nA=2\n", "S", "A", "2"},
      {"line without = holds nothing", "[S]\nA\n", "S", "A", "<default>"},
      {"keys before any section unreadable", "A=1\n[S]\n", "S", "A", "<default>"},
      {"first duplicate key counts", "[S]\nA=1\nA=2\n", "S", "A", "1"},
      {"first duplicate section counts", "[S]\nB=1\n[S]\nA=2\n", "S", "A", "<default>"},
      {"key of next section not taken", "[S]\n[T]\nA=1\n", "S", "A", "<default>"},
      {"text after ] ignored", "[S] ; note\nA=1\n", "S", "A", "1"},
      {"non-ASCII names match exactly", "[Ñ]\nÁ=1\n", "Ñ", "Á", "1"},
      {"malformed UTF-8 after a BOM read as U+FFFD", "\xEF\xBB\xBF[S]\nA=a\xFF" "b\n", "S", "A",
       "a\xEF\xBF\xBD" "b"},
      {"no BOM and not UTF-8: Windows-1252", "[S]\nA=Espa\xF1ol \x80 \x81\n", "S", "A",
       "Espa\xC3\xB1ol \xE2\x82\xAC \xC2\x81"},
      {"lone CR lines", "[TEXT]\rA=1\rB=2\r", "TEXT", "B", "2"},
      {"LF CR lines", "[TEXT]\n\rA=1\n\rB=2\n\r", "TEXT", "B", "2"},
      {"line starting with CR", "[S]\n\rA=1\n", "S", "A", "1"},
      {"CR ends a section header", "[S]\rA=1\n[T]\rA=2\n", "T", "A", "2"},
      {"=value has an empty key", "[S]\n =v\nA=1\n", "S", "", "v"},
      {"=value is no other key", "[S]\n=v\n", "S", "A", "<default>"},
      {"vertical tabs are blanks", "\v[S]\v\n\vkey\v=\vvalue\v\n", "S", "key", "value"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "case.ini";
    // The same file is overwritten for each row, so a lookup that answered from the previous row's
    // content would fail here.
    ScratchDir::Write(file, c.text);
    // No row has #Error as its value, so the default cannot be mistaken for something found. An
    // empty value must come back empty, not as the default.
    const std::string expected = std::string(c.expected) == "<default>" ? "#Error" : c.expected;
    EXPECT_EQ(ReadIniString(file, c.section, c.key, "#Error"), expected);
    IniDocument doc = IniDocument::Parse(c.text);
    EXPECT_EQ(doc.Find(c.section, c.key).value_or("#Error"), expected);
  }
}

TEST(IniRead, MissingFileGivesTheDefault) {
  ScratchDir dir;
  EXPECT_EQ(ReadIniString(dir / "absent.ini", "TEXT", "A", "#Error"), "#Error");
  EXPECT_EQ(ReadIniString(dir.path(), "TEXT", "A", "0"), "0");  // a folder is no file
  // Trailing spaces of a default are dropped, leading ones kept.
  EXPECT_EQ(ReadIniString(dir / "absent.ini", "TEXT", "A", " x y  "), " x y");
  // Here the file and section exist and only the key is missing; the default loses its trailing
  // spaces just the same.
  ScratchDir::Write(dir / "s.ini", "[TEXT]\n");
  EXPECT_EQ(ReadIniString(dir / "s.ini", "TEXT", "A", "0,0,0   "), "0,0,0");
}

// Lookups are served from memory while a file stays as it was; every kind of change is still
// seen at the next lookup. The file is dated back so that it counts as settled.
TEST(IniRead, EveryChangeToAFileIsSeenAtTheNextLookup) {
  ScratchDir dir;
  const auto file = dir / "lang.ini";
  // Dates the file an hour back. It has to be called again after a write, which gives the file a
  // fresh time.
  const auto settle = [&] {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(1));
  };
  ScratchDir::Write(file, "[TEXT]\nA=one\n");
  settle();
  // Kept so that the rewrite below can be given the very same time. As "one" and "two" are equally
  // long, neither size nor modification time then shows the change.
  const auto dated = std::filesystem::last_write_time(file);
  EXPECT_EQ(ReadIniString(file, "TEXT", "A", "-"), "one");
  // The repeated lookup is the one that can be answered from memory, and it has to agree with the
  // first.
  EXPECT_EQ(ReadIniString(file, "TEXT", "A", "-"), "one");
  // Rewritten in place with the same size and the same modification time.
  ScratchDir::Write(file, "[TEXT]\nA=two\n");
  std::filesystem::last_write_time(file, dated);
  EXPECT_EQ(ReadIniString(file, "TEXT", "A", "-"), "two");
  // Replaced by a program that writes a new file.
  ASSERT_TRUE(WriteIniString(file, "TEXT", "A", "three"));
  settle();
  EXPECT_EQ(ReadIniString(file, "TEXT", "A", "-"), "three");
  std::filesystem::remove(file);
  // Once the file is gone the default must come back, not the last value remembered.
  EXPECT_EQ(ReadIniString(file, "TEXT", "A", "-"), "-");
}

TEST(IniRead, FileLargerThanTheCapReadsAsMissingAndIsNotRewritten) {
  ScratchDir dir;
  const auto file = dir / "huge.ini";
  std::string text = "[S]\nA=1\n";
  // Padding with line breaks brings the file to one byte over the cap. The key at the top is
  // valid, so only the size can make it unreadable.
  text.resize(keysmith::platform::kMaxTextFileBytes + 1, '\n');
  ScratchDir::Write(file, text);
  EXPECT_EQ(ReadIniString(file, "S", "A", "none"), "none");
  // The content could not be read, so writing would replace the whole file with just the new key.
  EXPECT_FALSE(WriteIniString(file, "S", "B", "2"));
  EXPECT_EQ(std::filesystem::file_size(file), text.size());
}

TEST(IniRead, ValuesCountAtMost259Utf16Units) {
  ScratchDir dir;
  const auto file = dir / "long.ini";
  const std::string smile = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  // The count is in UTF-16 units, not bytes: 258 letters and an ñ make 259 units but 260 bytes,
  // and all of it is kept. With 258 letters and a smile the total is 260, and cutting at 259 would
  // halve the pair, so 258 remain. With 257 letters the smile fits exactly and only the g is lost.
  struct {
    std::string value;
    std::string expected;
  } cases[] = {
      {std::string(259, 'a'), std::string(259, 'a')},
      {std::string(300, 'b'), std::string(259, 'b')},
      {std::string(258, 'c') + "\xC3\xB1" "d", std::string(258, 'c') + "\xC3\xB1"},
      // A surrogate pair across the limit is left out whole, never split.
      {std::string(258, 'e') + smile, std::string(258, 'e')},
      {std::string(257, 'f') + smile + "g", std::string(257, 'f') + smile},
  };
  for (const auto& c : cases) {
    ScratchDir::Write(file, "[S]\nA=" + c.value + "\n");
    EXPECT_EQ(ReadIniString(file, "S", "A", ""), c.expected);
    EXPECT_EQ(IniDocument::Parse("[S]\nA=" + c.value + "\n").Find("S", "A"), c.expected);
  }
  // The default is cut at the same limit as a stored value.
  EXPECT_EQ(ReadIniString(file, "S", "missing", std::string(270, 'x')), std::string(259, 'x'));
}

struct WriteCase {
  const char* name;
  // Null means that there is no file before the write.
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  // The whole file after the write, so a change to any other line shows up as well.
  const char* after;
};

TEST(IniWrite, KeepsTheRestOfTheFile) {
  // In the last row the value carries a line break and a section header. Each break character
  // turns into one space, so \r\n leaves two, and the value can start neither a new key nor a new
  // section. A file without a final newline gets one before the new line is added; otherwise the
  // key would run on from x=1.
  const WriteCase cases[] = {
      {"new file", nullptr, "KEYCOLOR", "DengCheck", "1", "[KEYCOLOR]\nDengCheck=1\n"},
      {"replace value, spelling and spacing of the key kept",
       "; colours\n[Mode3]\n64 = 1,2,3,1\n110=0,0,0,0\n", "mode3", "64", "0,128,255,0",
       "; colours\n[Mode3]\n64 = 0,128,255,0\n110=0,0,0,0\n"},
      {"new key after the last line of its section, before the blank line",
       "[MODENAME]\n0=Day\n1=Dusk\n\n[PRESENTMODE]\nmode=0\n", "MODENAME", "2", "Night",
       "[MODENAME]\n0=Day\n1=Dusk\n2=Night\n\n[PRESENTMODE]\nmode=0\n"},
      {"new section at the end", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
      {"no final newline", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"CRLF file stays CRLF", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"CRLF file, new section", "[A]\r\nx=1\r\n", "B", "z", "3", "[A]\r\nx=1\r\n[B]\r\nz=3\r\n"},
      {"empty section header", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
      {"empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
      {"line break in a value becomes a space", "[A]\n", "A", "x", "a\nb=c\r\n[B]",
       "[A]\nx=a b=c  [B]\n"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "w.ini";
    // Clears the previous row's file, which the row with a null before depends on.
    std::filesystem::remove(file);
    if (c.before) ScratchDir::Write(file, c.before);
    ASSERT_TRUE(WriteIniString(file, c.section, c.key, c.value));
    EXPECT_EQ(ScratchDir::Read(file), c.after);
  }
}

TEST(IniWrite, ValuesReadBackAsWritten) {
  ScratchDir dir;
  const auto file = dir / "slots.ini";
  ASSERT_TRUE(WriteIniString(file, "MODENAME", "2", "Noche de verano"));
  ASSERT_TRUE(WriteIniString(file, "MODENAME", "3", ""));
  ASSERT_TRUE(WriteIniString(file, "Mode3", "64", "0,128,255,0"));
  EXPECT_EQ(ReadIniString(file, "modename", "2", "0"), "Noche de verano");
  // The default is "0", so an empty result proves that the key was stored with an empty value and
  // is not simply missing.
  EXPECT_EQ(ReadIniString(file, "MODENAME", "3", "0"), "");
  EXPECT_EQ(ReadIniString(file, "MODE3", "64", ""), "0,128,255,0");
  // Key 65 was never written, so its default comes back although the section exists.
  EXPECT_EQ(ReadIniString(file, "Mode3", "65", "255,0,0,1"), "255,0,0,1");
}

TEST(IniWrite, RefusesNamesThatCannotBeReadBack) {
  ScratchDir dir;
  const auto file = dir / "n.ini";
  // Each name would read back as something else. "S]" would end at its own bracket, "a=b" would
  // become key a, "[k" a section header and ";k" a comment. Blanks at either end are trimmed on
  // reading, and a line break would split the line.
  const std::pair<const char*, const char*> bad[] = {
      {"", "k"}, {"S]", "k"}, {"S\n", "k"}, {" S", "k"}, {"S", ""},    {"S", "a=b"},
      {"S", "[k"}, {"S", ";k"}, {"S", "k\r"}, {"S", "k "}, {"S", "k\nx"},
  };
  for (const auto& [section, key] : bad) {
    SCOPED_TRACE(std::string(section) + "/" + key);
    EXPECT_FALSE(WriteIniString(file, section, key, "v"));
  }
  // The names are checked before anything is written, so not even an empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IniWrite, DeletesKeysAndSections) {
  ScratchDir dir;
  const auto file = dir / "d.ini";
  ScratchDir::Write(file, "[PROFILES]\nPROFILE00=1\nPROFILE01=/a.kbx\n[Other]\nk=v\n");
  EXPECT_TRUE(DeleteIniKey(file, "profiles", "profile01"));
  // The key is already gone, and deleting nothing returns false.
  EXPECT_FALSE(DeleteIniKey(file, "PROFILES", "PROFILE01"));
  EXPECT_EQ(ScratchDir::Read(file), "[PROFILES]\nPROFILE00=1\n[Other]\nk=v\n");
  EXPECT_TRUE(DeleteIniSection(file, "PROFILES"));
  // The header goes together with the keys still under it, while the next section stays untouched.
  EXPECT_EQ(ScratchDir::Read(file), "[Other]\nk=v\n");
}

TEST(IniWrite, LeavesNoTemporaryFileAndFailsWithoutFolder) {
  ScratchDir dir;
  ASSERT_TRUE(WriteIniString(dir / "a.ini", "S", "k", "v"));
  // The second write replaces an existing file, the first one created it. Neither may leave
  // anything beside a.ini.
  ASSERT_TRUE(WriteIniString(dir / "a.ini", "S", "k", "w"));
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
  // A missing folder is not created on the way; the write just fails.
  EXPECT_FALSE(WriteIniString(dir / "missing" / "a.ini", "S", "k", "v"));
}

// Root may write any file: the refusal is seen as an ordinary user, whose own file it is.
TEST(IniWrite, ReadOnlyFileIsNotReplaced) {
  // The outcome comes back as one string that holds both the verdict and the value then in the
  // file, and it is checked outside. The user owns the folder, so a new file could be renamed over
  // the old one whatever its mode. The refusal therefore has to come from the mode of the file
  // itself.
  const std::string outcome = RunUnprivileged([] {
    ScratchDir dir;
    const auto file = dir / "ro.ini";
    ScratchDir::Write(file, "[S]\nk=v\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const bool written = WriteIniString(file, "S", "k", "changed");
    return std::string(written ? "written" : "refused") + ", k=" + ReadIniString(file, "S", "k", "");
  });
  EXPECT_EQ(outcome, "refused, k=v");
}

TEST(IniWrite, KeepsPermissionsAndFollowsSymbolicLinks) {
  ScratchDir dir;
  const auto real = dir / "real.ini";
  ScratchDir::Write(real, "[S]\nk=v\n");
  std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(real, dir / "link.ini");
  ASSERT_TRUE(WriteIniString(dir / "link.ini", "S", "k", "w"));
  // Replacing the path itself would turn the link into a plain file and leave real.ini with the
  // old value.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadIniString(real, "S", "k", ""), "w");
  // The mask leaves only the rwx bits to compare. Owner read and write must survive even though
  // the content was replaced.
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Writes the byte order mark FF FE and then each unit with its low byte first. A character outside
// the basic plane becomes two units, each written in the same way.
std::string Utf16LeWithBom(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t u : keysmith::platform::Utf8ToUtf16(utf8)) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

TEST(IniEncodings, ReadAndWrittenBackInTheFilesEncoding) {
  // The literals are split after \xAD and \xB1 because the following a is a hex digit and would be
  // taken into the escape.
  const std::string before = "[MODENAME]\r\n0=D\xC3\xAD" "a\r\n";
  const std::string after = "[MODENAME]\r\n0=D\xC3\xAD" "a\r\n1=Ma\xC3\xB1" "ana \xE2\x98\x80\r\n";
  struct {
    const char* name;
    std::string before;
    std::string after;
    IniEncoding encoding;
  } cases[] = {
      {"UTF-8", before, after, IniEncoding::kUtf8},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + before, "\xEF\xBB\xBF" + after, IniEncoding::kUtf8Bom},
      {"UTF-16LE with BOM", Utf16LeWithBom(before), Utf16LeWithBom(after),
       IniEncoding::kUtf16LeBom},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "enc.userd";
    ScratchDir::Write(file, c.before);
    EXPECT_EQ(IniDocument::Parse(c.before).encoding(), c.encoding);
    EXPECT_EQ(ReadIniString(file, "MODENAME", "0", ""), "D\xC3\xAD" "a");
    ASSERT_TRUE(WriteIniString(file, "MODENAME", "1", "Ma\xC3\xB1" "ana \xE2\x98\x80"));
    // The new line must use the file's own encoding and its CRLF breaks, and a byte order mark
    // must appear once, at the start, as before.
    EXPECT_EQ(ScratchDir::Read(file), c.after);
    EXPECT_EQ(ReadIniString(file, "MODENAME", "1", ""), "Ma\xC3\xB1" "ana \xE2\x98\x80");
  }
}

TEST(IniEncodings, LinesAWriteDoesNotTouchStayByteForByte) {
  // A UTF-16 file with a stray surrogate, a Windows-1252 file and a file of mixed line breaks:
  // a write changes the one value and adds one line, and nothing else.
  const std::string damaged = std::string("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0\x3D\xD8x\0\r\0\n\0", 22);
  // Decoding and encoding the whole file again would turn the stray unit into U+FFFD, so untouched
  // lines have to be carried over as bytes. The added é is stored as E9 00 in UTF-16, as E9 in
  // Windows-1252 and as C3 A9 in UTF-8. With mixed breaks the new line ends in \r, the break of
  // the first line.
  struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-16 with a damaged character", damaged,
       damaged + std::string("k\0=\0\xE9\0\r\0\n\0", 10)},
      {"Windows-1252", "[S]\r\na=Se\xF1or\r\n", "[S]\r\na=Se\xF1or\r\nk=\xE9\r\n"},
      {"mixed line breaks", "[S]\ra=1\n\rb=2\r\n", "[S]\ra=1\n\rb=2\r\nk=\xC3\xA9\r"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir::Write(dir / "f.ini", c.before);
    ASSERT_TRUE(WriteIniString(dir / "f.ini", "S", "k", "\xC3\xA9"));
    EXPECT_EQ(ScratchDir::Read(dir / "f.ini"), c.after);
    EXPECT_EQ(ReadIniString(dir / "f.ini", "S", "k", ""), "\xC3\xA9");
  }
  // A character Windows-1252 cannot hold is written as '?', as Windows writes it.
  ScratchDir::Write(dir / "f.ini", "[S]\na=\xE9\n");
  // The euro sign has a place in Windows-1252, byte 0x80, while the sun has none and becomes the
  // question mark.
  ASSERT_TRUE(WriteIniString(dir / "f.ini", "S", "a", "\xE2\x82\xAC\xE2\x98\x80"));
  EXPECT_EQ(ScratchDir::Read(dir / "f.ini"), "[S]\na=\x80?\n");
}

// A crash can leave a file's tail zero-filled: the file reads as before the zeros, and a change
// writes it again, without them. Zeros inside the file still mark it as no INI file.
TEST(IniWrite, AZeroFilledTailIsDroppedAndTheFileWrittenAgain) {
  // An even number of zeros, so in the UTF-16 row they make up whole units.
  const std::string zeros(64, '\0');
  // Where the zeros cut into the last line, that line first gets its missing break and then the
  // new key follows. A file of nothing but zeros counts as empty. Zeros in the middle stop the
  // write only: a=1 before them can still be read.
  const struct {
    const char* name;
    std::string before;
    std::string after;  // once k=v is set in section S; empty: left alone
  } cases[] = {
      {"after the last line", "[S]\na=1\n" + zeros, "[S]\na=1\nk=v\n"},
      {"CRLF, inside the last line", "[S]\r\na=1" + zeros, "[S]\r\na=1\r\nk=v\r\n"},
      {"UTF-16", Utf16LeWithBom("[S]\r\na=1\r\n") + zeros,
       Utf16LeWithBom("[S]\r\na=1\r\nk=v\r\n")},
      {"nothing but zeros", zeros, "[S]\nk=v\n"},
      {"zeros inside", "[S]\na=1\n" + zeros + "b=2\n", ""},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "colours.userd";
    ScratchDir::Write(file, c.before);
    // The character 1 occurs just in the rows that set a=1. The zeros are bytes of value 0, not
    // the digit, so the row made of zeros alone expects the default.
    const bool readable = c.before.find('1') != std::string::npos;
    EXPECT_EQ(ReadIniString(file, "S", "a", "#Error"), readable ? "1" : "#Error");
    EXPECT_EQ(WriteIniString(file, "S", "k", "v"), !c.after.empty());
    EXPECT_EQ(ScratchDir::Read(file), c.after.empty() ? c.before : c.after);
  }
}

// Every kind of line break, over many lines: each key reads back, a change touches only its line,
// and a document that is not changed writes back byte for byte.
TEST(IniRead, EveryKindOfLineBreakOverManyLines) {
  const char* kinds[] = {"\n", "\r", "\r\n", "\n\r", "mixed"};
  const char* mixed[] = {"\n", "\r", "\r\n", "\n\r"};
  for (std::string_view kind : kinds) {
    // PrintToString shows the breaks as escapes; printed raw they would garble the trace.
    SCOPED_TRACE(::testing::PrintToString(std::string(kind)));
    std::string text;
    // Keys k0 to k599 fall into three sections of 200: S0 ends with k199 and S1 starts with k200.
    // In the mixed text the break changes with every key, in a cycle of four.
    for (int i = 0; i < 600; ++i) {
      const std::string br = kind == "mixed" ? mixed[i % 4] : std::string(kind);
      if (i % 200 == 0) text += "[S" + std::to_string(i / 200) + "]" + br;
      text += "k" + std::to_string(i) + "=v" + std::to_string(i) + br;
    }
    for (const std::string& bytes : {text, Utf16LeWithBom(text)}) {
      IniDocument doc = IniDocument::Parse(bytes);
      // Steps of 7 share no factor with the cycle of four, so the sampled keys meet each kind of
      // break in the mixed text.
      for (int i = 0; i < 600; i += 7) {
        const std::string section = "S" + std::to_string(i / 200);
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(doc.Find(section, key), "v" + std::to_string(i)) << key;
        // Key i + 200 lies in the next section, or nowhere once i reaches 400. Finding it would
        // mean that the search ran past the end of its section.
        EXPECT_FALSE(doc.Find(section, "k" + std::to_string(i + 200)).has_value()) << key;
        // FindIniValue is given UTF-8 text directly, so it is tried on that form only.
        if (bytes == text) {
          EXPECT_EQ(FindIniValue(text, section, key), "v" + std::to_string(i));
        }
      }
      // Has to come before Set, as it checks that parsing alone changes nothing.
      EXPECT_EQ(doc.Serialize(), bytes);
      ASSERT_TRUE(doc.Set("S1", "k300", "changed"));
      EXPECT_EQ(doc.Find("S1", "k300"), "changed");
      EXPECT_EQ(doc.Find("S1", "k301"), "v301");
      EXPECT_EQ(doc.Find("S2", "k599"), "v599");
      // "changed" is 3 characters longer than "v300", which makes 3 bytes in UTF-8 and 6 in
      // UTF-16. Any other difference in size means that another line was altered.
      EXPECT_EQ(doc.Serialize().size(), bytes.size() + (bytes == text ? 3 : 6));
    }
  }
}

TEST(IniEncodings, Utf16SurrogatePairsAndStrayUnits) {
  // U+1F600 as a pair, then a lone high surrogate: the pair survives, the stray unit reads as
  // U+FFFD.
  const std::string bytes = std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0", 14) +
                            std::string("\x3D\xD8\x00\xDE\x3D\xD8x\0\n\0", 10);
  // The x after the stray unit must still be there and not be swallowed as the second half of a
  // pair.
  EXPECT_EQ(IniDocument::Parse(bytes).Find("S", "k").value_or("?"),
            "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(IniFind, ViewsIntoTheText) {
  const std::string text = "[LIGHT]\nUsb=USB\n[MODE]\n1=Wave\n20=Custom\n";
  // The section is found although its case differs, and key 20 must not be confused with key 1
  // before it.
  EXPECT_EQ(FindIniValue(text, "mode", "20").value_or("?"), "Custom");
  // Key 1 exists, but under MODE, so a search in LIGHT has to stop at the next header.
  EXPECT_FALSE(FindIniValue(text, "LIGHT", "1").has_value());
  EXPECT_FALSE(FindIniValue("", "LIGHT", "Usb").has_value());
}

TEST(ParseLeadingInt, ReadsLikeAtoi) {
  // Reading stops at the first character that is no digit: "9,1" gives 9 and "0x10" gives 0. A
  // blank may stand before the sign but not after it, so "- 1" gives 0. Numbers too large stop at
  // the ends of int, where atoi itself promises nothing. The lowest int is written as a
  // subtraction because 2147483648 does not fit an int.
  const std::pair<const char*, int> cases[] = {
      {"1", 1},     {"0", 0},         {" 42x", 42},         {"-7", -7},
      {"+3", 3},    {"", 0},          {"abc", 0},           {"9,1", 9},
      {"- 1", 0},   {"0x10", 0},      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseLeadingInt(text), expected) << text;
}

}  // namespace
