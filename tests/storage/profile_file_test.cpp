/*
 * Checks the profile file format through its writer, its header validator and its decoder. A file
 * is a 64-byte header, 2048 entries of 16 bytes, a fixed-size record per macro and a string area
 * that text entries point into by offset. The tests build a sample configuration, encode it, and
 * then either compare bytes at known positions, damage them or load them back. Header edits must
 * be followed by a new checksum, or a file is refused for the wrong reason. Failed loads and
 * writes must leave the old configuration or file as it was.
 */
#include "storage/profile_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using namespace keysmith;
using storage::kProfileImageSize;
using keysmith::testing::ScratchDir;

// Little-endian read. The cast to an unsigned byte comes first, because a plain char may be signed
// and 0xFF would otherwise spread ones over the upper bits.
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
void SetU16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
// Low half first, matching U32.
void SetU32(std::string& b, std::size_t at, std::uint32_t v) {
  SetU16(b, at, static_cast<std::uint16_t>(v));
  SetU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// The sum of bytes 0 to 30, cut to eight bits. Byte 31 holds the checksum and is not part of it.
std::uint8_t SumOfFirst31(const std::string& b) {
  unsigned sum = 0;
  for (int i = 0; i < 31; ++i) sum += static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
  return static_cast<std::uint8_t>(sum);
}
// Call it after the last change to the first 31 bytes. Bytes from 32 on are not summed, so
// entries, records and texts can be changed without it.
void FixChecksum(std::string& b) { b[31] = static_cast<char>(SumOfFirst31(b)); }

// The actions differ in their first field (0, 10, 20 and so on) and alternate 0 and 1 in the last,
// so a swapped or lost action shows in a comparison.
model::MacroRecord Macro(std::uint16_t id, std::u16string name, std::size_t actions) {
  model::MacroRecord m;
  m.id = id;
  m.name = std::move(name);
  m.repeatCount = 3;
  for (std::size_t i = 0; i < actions; ++i) {
    m.actions.push_back({static_cast<std::uint32_t>(10 * i), 0x01E,
                         static_cast<std::uint16_t>(i % 2)});
  }
  return m;
}

// A configuration that uses every part of the file.
model::ConfigurationCopy SampleConfiguration() {
  model::ConfigurationCopy c;
  c.assignments[0x1E] = {model::AssignmentType::PlayMacro, 3, 2, 0, 0};
  c.assignments[0x30] = {model::AssignmentType::SingleKey, 0, 0x01E, 0, 0};
  // Entries come in blocks of 512, so this is entry 0x2E of the second block.
  c.assignments[512 + 0x2E] = {model::AssignmentType::Multimedia, 0, 4, 7, 9};
  // The 999 does not survive writing: a text entry's value is replaced by the offset of its text.
  c.assignments[700] = {model::AssignmentType::LaunchProgram, 0, 999, 0, 0};
  c.strings.Set(700, u"/usr/bin/gimp");
  c.assignments[1500] = {model::AssignmentType::TextBlock, 0, 5, 0, 0};
  // The last character lies outside the basic plane and takes two UTF-16 units, so the round trip
  // covers surrogate pairs.
  c.strings.Set(1500, u"Saludos, \u00f1and\u00fa \U0001F600");
  // An empty text is still a text with its own terminator. As the highest text entry it is laid
  // out last, which LoaderNeverReadsPastTheData relies on.
  c.assignments[1600] = {model::AssignmentType::TextBlock, 0, 0, 0, 0};
  c.strings.Set(1600, u"");
  c.macros.push_back(Macro(1, u"Combo", 6));
  // The smallest macro: no name and no actions.
  c.macros.push_back(Macro(2, u"", 0));
  return c;
}

struct Shown {
  std::vector<std::string> messages;
  // The sink points back at this object, which must therefore outlive it and stay where it is.
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& m) { messages.push_back(m); };
  }
};

const model::MapTextLookup kTexts{{"PROFILE_FORMAT_ERROR", "Not a profile file: %s"}};

TEST(ProfileFile, EmptyFileIsTheBareImageWithItsChecksum) {
  ScratchDir dir;
  const auto path = dir / "empty.kbx";
  ASSERT_TRUE(storage::CreateEmptyProfileFile(path));
  const std::string b = ScratchDir::Read(path);
  // 64 bytes of header plus 2048 entries of 16 bytes; with no macros and no texts nothing follows.
  ASSERT_EQ(b.size(), 32832u);
  EXPECT_EQ(U16(b, 0), 0x4446);
  EXPECT_EQ(b.substr(0, 2), "FD");
  EXPECT_EQ(U16(b, 2), 32);
  EXPECT_EQ(U16(b, 4), 3);
  EXPECT_EQ(U16(b, 6), 1);
  EXPECT_EQ(U32(b, 8), 32832u);
  EXPECT_EQ(U16(b, 12), 2048);
  EXPECT_EQ(U16(b, 14), 0);
  EXPECT_EQ(U32(b, 16), 0u);
  EXPECT_EQ(b[30], 0);
  EXPECT_EQ(static_cast<std::uint8_t>(b[31]), SumOfFirst31(b));
  EXPECT_EQ(b.substr(32, 4), std::string("KH \0", 4));
  EXPECT_EQ(U32(b, 36), 0x00008020u);
  EXPECT_EQ(U32(b, 40), 0x02000004u);
  EXPECT_EQ(U16(b, 48), 0x0C45);
  EXPECT_EQ(U16(b, 50), 0x7672);
  EXPECT_EQ(U32(b, 52), 0x000E1C4Fu);
  // The entries are those of a new configuration: G codes in the tags of block 0 only.
  EXPECT_EQ(U16(b, 64 + 256 * 16 + 2), model::GCodeOfSlot(256));
  EXPECT_EQ(U16(b, 64 + (512 + 256) * 16 + 2), 0);

  Shown shown;
  EXPECT_EQ(storage::ValidateProfileFile(path, kTexts, shown.Sink()), storage::kProfileValid);
  EXPECT_TRUE(shown.messages.empty());
  model::Configuration config;
  // Filled beforehand, so the comparison below shows that loading replaces old assignments, texts
  // and macros instead of adding to them.
  config.Editing() = SampleConfiguration();
  ASSERT_TRUE(storage::LoadProfileFile(path, config));
  EXPECT_EQ(config.Editing(), model::ConfigurationCopy{});
}

// Ties the two in-memory steps to the file writer: the image first, then the header with zero
// counts, must equal the written file byte for byte.
TEST(ProfileFile, InitProfileImageAndHeaderMatchAWrittenFile) {
  std::array<std::uint8_t, kProfileImageSize> image{};
  storage::InitProfileImage(image);
  storage::UpdateProfileHeader(std::span(image).first<64>(), 0, 0, 0);
  ScratchDir dir;
  ASSERT_TRUE(storage::CreateEmptyProfileFile(dir / "e.kbx"));
  EXPECT_EQ(std::string(image.begin(), image.end()), ScratchDir::Read(dir / "e.kbx"));
}

TEST(ProfileFile, ValidatorRefusesDamagedHeaders) {
  model::ConfigurationCopy sample = SampleConfiguration();
  const std::string good = storage::EncodeProfileFile(sample);
  // Builds a file whose header agrees with itself for n macros and no string area, so that the
  // count alone decides. For n = 100 the total is 32832 + 100 * 32512 = 3284032 bytes.
  const auto withMacros = [&](std::uint16_t n) {
    std::string b = good.substr(0, kProfileImageSize);
    SetU16(b, 14, n);
    SetU32(b, 16, 0);
    SetU32(b, 8, static_cast<std::uint32_t>(kProfileImageSize + n * 32512u));
    FixChecksum(b);
    // The added records are zeros. The checksum is already set and stays right, because the header
    // does not change here.
    b.resize(kProfileImageSize + n * 32512u);
    return b;
  };
  // The message flag separates two kinds of refusal: a full header with wrong content is reported
  // to the user, while a file too short to hold the image is refused silently.
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    int result;
    bool message;
  } cases[] = {
      {"as written", [](std::string&) {}, 1, false},
      {"total size one byte more",
       [](std::string& b) { SetU32(b, 8, U32(b, 8) + 1); FixChecksum(b); }, 0, true},
      {"total size one byte less",
       [](std::string& b) { SetU32(b, 8, U32(b, 8) - 1); FixChecksum(b); }, 0, true},
      {"100 macros", [&](std::string& b) { b = withMacros(100); }, 1, false},
      {"101 macros", [&](std::string& b) { b = withMacros(101); }, 0, true},
      {"flag 1", [](std::string& b) { b[30] = 1; FixChecksum(b); }, 1, false},
      {"flag 2", [](std::string& b) { b[30] = 2; FixChecksum(b); }, 0, true},
      {"checksum off", [](std::string& b) { b[31] = static_cast<char>(b[31] + 1); }, 0, true},
      {"signature", [](std::string& b) { b[0] = 'X'; FixChecksum(b); }, 0, true},
      {"fixed word", [](std::string& b) { SetU16(b, 4, 4); FixChecksum(b); }, 0, true},
      {"entry count", [](std::string& b) { SetU16(b, 12, 2047); FixChecksum(b); }, 0, true},
      {"total below the image",
       [](std::string& b) { SetU32(b, 8, 32831); FixChecksum(b); }, 0, true},
      {"32831 bytes", [](std::string& b) { b.resize(32831); }, 0, false},
      {"only the header", [](std::string& b) { b.resize(64); }, 0, false},
      // The file's real length is not compared with its total size.
      {"shorter than its total", [](std::string& b) { b.resize(b.size() - 10); }, 1, false},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so no damage carries over to the next.
    std::string bytes = good;
    c.damage(bytes);
    const auto path = dir / "import.kbx";
    ScratchDir::Write(path, bytes);
    Shown shown;
    EXPECT_EQ(storage::ValidateProfileFile(path, kTexts, shown.Sink()), c.result);
    if (c.message) {
      EXPECT_EQ(shown.messages, std::vector<std::string>{"Not a profile file: " + path.string()});
    } else {
      EXPECT_TRUE(shown.messages.empty());
    }
  }
}

TEST(ProfileFile, ValidatorOnlyReadsSoReadOnlyBackupsImport) {
  ScratchDir dir;
  const auto path = dir / "backup.kbx";
  model::Configuration original;
  original.Editing() = SampleConfiguration();
  ASSERT_TRUE(storage::WriteProfileFile(path, original, true));
  // With no write permission left, validating and loading must get by with a read-only open.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  Shown shown;
  EXPECT_EQ(storage::ValidateProfileFile(path, kTexts, shown.Sink()), storage::kProfileValid);
  model::Configuration loaded;
  ASSERT_TRUE(storage::LoadProfileFile(path, loaded));
  EXPECT_EQ(loaded.Editing(), original.Editing());

  // A missing file and a folder are both invalid and neither shows a message; the check below
  // covers these calls and the one on the good file.
  EXPECT_EQ(storage::ValidateProfileFile(dir / "missing.kbx", kTexts, shown.Sink()),
            storage::kProfileInvalid);
  EXPECT_EQ(storage::ValidateProfileFile(dir.path(), kTexts, shown.Sink()),
            storage::kProfileInvalid);
  EXPECT_TRUE(shown.messages.empty());
  // An unreadable file; root reads any file, so this is asked as an ordinary user.
  fs::permissions(path, fs::perms::none);
  // The result crosses over as text, hence the conversion on both sides. A file that exists but
  // cannot be opened has its own code, apart from the one for a missing file.
  EXPECT_EQ(test::RunUnprivileged([&] {
              Shown asked;
              return std::to_string(storage::ValidateProfileFile(path, kTexts, asked.Sink()));
            }),
            std::to_string(storage::kProfileCannotOpen));
}

TEST(ProfileFile, TextsAreLaidOutInEntryOrderAtEvenOffsets) {
  model::Configuration config;
  auto& c = config.Editing();
  // Entry 40 is set before entry 7, and the values are junk that the writer must replace with
  // offsets.
  c.assignments[40] = {model::AssignmentType::LaunchProgram, 0, 0xDEAD, 0, 0};
  c.strings.Set(40, std::u16string(10, u'a'));
  c.assignments[7] = {model::AssignmentType::SingleKey, 0, 0x1E, 0, 0};
  c.strings.Set(7, u"stale text of an entry that carries none");  // counted, never written
  c.strings.Release(7);
  c.assignments[900] = {model::AssignmentType::LaunchProgram, 0, 0xBEEF, 0, 0};
  c.strings.Set(900, std::u16string(20, u'b'));
  ScratchDir dir;
  ASSERT_TRUE(storage::WriteProfileFile(dir / "t.kbx", config, true));
  const std::string b = ScratchDir::Read(dir / "t.kbx");
  // Each text takes two bytes per character plus a two-byte terminator: 10 characters make 22
  // bytes and 20 make 42, together 64. The released text of entry 7 adds nothing.
  EXPECT_EQ(U32(b, 16), 64u);
  ASSERT_EQ(b.size(), 32832u + 64u);
  EXPECT_EQ(U32(b, 64 + 40 * 16 + 4), 0u);
  // Entry 900 starts right after the 22 bytes of entry 40's text.
  EXPECT_EQ(U32(b, 64 + 900 * 16 + 4), 22u);
  EXPECT_EQ(c.assignments[40].value, 0u);  // the editing copy gets the offsets too
  EXPECT_EQ(c.assignments[900].value, 22u);
  // Offset 18 is the tenth 'a', 20 its terminator, 22 the first 'b' and 62 the terminator that
  // ends the area.
  EXPECT_EQ(U16(b, 32832 + 18), u'a');
  EXPECT_EQ(U16(b, 32832 + 20), 0);
  EXPECT_EQ(U16(b, 32832 + 22), u'b');
  EXPECT_EQ(U16(b, 32832 + 62), 0);
}

TEST(ProfileFile, WriteThenReadGivesTheSameConfiguration) {
  ScratchDir dir;
  model::Configuration config;
  config.Editing() = SampleConfiguration();
  // Together with the two sample macros this makes 100, the highest count the format accepts.
  for (std::uint16_t id = 3; id <= 100; ++id) {
    config.Editing().macros.push_back(Macro(id, u"M" + std::u16string(1, char16_t(u'0' + id % 10)),
                                            id == 50 ? model::kMaxMacroActions : id % 7));
  }
  ASSERT_TRUE(storage::WriteProfileFile(dir / "full.kbx", config, true));
  // Each record is the macro's fixed form, its unused action room zeros (the file is written in
  // pieces, the room from a shared block of zeros).
  const std::string b = ScratchDir::Read(dir / "full.kbx");
  const auto& macros = config.Editing().macros;
  // The string area's length comes from the header, so the real size is checked against what the
  // file says about itself.
  ASSERT_EQ(b.size(), 32832u + macros.size() * model::kMacroRecordSize + U32(b, 16));
  // The file writer and the in-memory encoder must agree byte for byte.
  EXPECT_EQ(b, storage::EncodeProfileFile(config.Editing()));
  for (std::size_t m = 0; m < macros.size(); ++m) {
    std::array<std::uint8_t, model::kMacroRecordSize> record{};
    model::EncodeMacroRecord(macros[m], record);
    EXPECT_EQ(std::memcmp(b.data() + 32832 + m * model::kMacroRecordSize, record.data(), record.size()), 0)
        << "macro " << m;
  }
  model::Configuration loaded;
  ASSERT_TRUE(storage::LoadProfileFile(dir / "full.kbx", loaded));
  // Equal even for text entries, because writing has already put the offsets into the editing
  // copy.
  EXPECT_EQ(loaded.Editing(), config.Editing());
  EXPECT_EQ(loaded.Editing().strings.Text(1500), u"Saludos, \u00f1and\u00fa \U0001F600");
  EXPECT_EQ(loaded.Editing().macros.size(), 100u);
  // A null sink is accepted for a valid file, which has nothing to report.
  EXPECT_EQ(storage::ValidateProfileFile(dir / "full.kbx", kTexts, nullptr), 1);
}

TEST(ProfileFile, LoaderNeverReadsPastTheData) {
  model::ConfigurationCopy sample = SampleConfiguration();
  const std::string good = storage::EncodeProfileFile(sample);
  // The string area begins after the image and the sample's two macro records, at 32832 + 65024 =
  // 97856.
  const std::size_t area = kProfileImageSize + 2 * 32512;
  ASSERT_EQ(good.size(), area + U32(good, 16));
  model::ConfigurationCopy out = SampleConfiguration();
  const model::ConfigurationCopy before = out;
  // Cut anywhere before the end of the string area: refused, nothing changed.
  for (std::size_t size : {std::size_t{0}, std::size_t{64}, kProfileImageSize - 1, kProfileImageSize,
                           area - 1, area, good.size() - 1}) {
    EXPECT_FALSE(storage::DecodeProfileFile(std::string_view(good).substr(0, size), out)) << size;
  }
  EXPECT_EQ(out, before);
  std::string tooMany = good;
  SetU16(tooMany, 14, 101);
  EXPECT_FALSE(storage::DecodeProfileFile(tooMany, out));

  // Text offsets outside the area, or texts without a terminator in it, load as empty texts.
  std::string bad = good;
  // Bytes 4 to 7 of a 16-byte entry hold the text offset. This one is far beyond the area, and
  // large enough to overflow careless 32-bit arithmetic.
  SetU32(bad, 64 + 700 * 16 + 4, 0x7FFFFFF0);
  // The second byte from the end is the low half of the last unit, so the final zero becomes an
  // 'x'.
  bad[bad.size() - 2] = 'x';  // the last text (entry 1600, empty) loses its terminator
  ASSERT_TRUE(storage::DecodeProfileFile(bad, out));
  EXPECT_EQ(out.strings.Text(700), u"");
  // The entry keeps its text, now empty, instead of losing it.
  EXPECT_TRUE(out.strings.Has(700));
  EXPECT_EQ(out.strings.Text(1600), u"");
  // A damaged neighbour must not affect a good text in the same area.
  EXPECT_EQ(out.strings.Text(1500), sample.strings.Text(1500));
}

// A made-up file: `entries` text entries all naming one text of `units` characters at the start
// of the string area.
std::string FileWhoseEntriesShareOneText(std::size_t units, std::size_t entries) {
  model::ConfigurationCopy c;
  const std::string image = storage::EncodeProfileFile(c);
  // The zero fill already supplies the terminator in the last two bytes.
  std::string b = image + std::string(2 * units + 2, '\0');
  // The letters run from 'a' to 'z' and start again, so no unit is zero and the text cannot end
  // early.
  for (std::size_t u = 0; u < units; ++u) SetU16(b, image.size() + 2 * u, static_cast<std::uint16_t>(u'a' + u % 26));
  for (std::size_t i = 0; i < entries; ++i) {
    SetU16(b, 64 + i * 16, static_cast<std::uint16_t>(model::AssignmentType::TextBlock));
    // Offset 0 for each entry is what makes them share the one text.
    SetU32(b, 64 + i * 16 + 4, 0);
  }
  SetU32(b, 16, static_cast<std::uint32_t>(2 * units + 2));
  SetU32(b, 8, static_cast<std::uint32_t>(b.size()));
  // Last, because the string size at 16 and the total at 8 are both part of the sum.
  FixChecksum(b);
  return b;
}

// Each entry holding its own copy made a 354 KB file take a gigabyte: the text is held once, and a
// text longer than any this program writes marks the file as damaged.
TEST(ProfileFile, ATextNamedByManyEntriesIsHeldOnceAndAnOverlongOneRefusesTheFile) {
  // The longest allowed text loads even with 2048 entries naming it. One unit more is refused with
  // a single entry, so the length decides and not the number of entries.
  const struct {
    std::size_t units;
    std::size_t entries;
    bool loads;
  } cases[] = {
      {storage::kMaxProfileTextUnits, 2048, true},
      {storage::kMaxProfileTextUnits + 1, 1, false},
      {4000, 2048, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    const std::string file = FileWhoseEntriesShareOneText(c.units, c.entries);
    // The header must pass on its own, or a refusal below could come from it rather than from the
    // text.
    ASSERT_EQ(storage::CheckProfileHeader(std::span<const std::uint8_t, storage::kProfileHeaderSize>(
                  reinterpret_cast<const std::uint8_t*>(file.data()), storage::kProfileHeaderSize)),
              storage::ProfileHeaderCheck::kValid);
    model::ConfigurationCopy out = SampleConfiguration();
    const model::ConfigurationCopy before = out;
    ASSERT_EQ(storage::DecodeProfileFile(file, out), c.loads);
    if (!c.loads) {
      EXPECT_EQ(out, before);
      continue;
    }
    // The bytes of text the configuration holds, each distinct buffer counted once.
    std::set<const char16_t*> buffers;
    std::size_t held = 0;
    for (std::size_t i = 0; i < c.entries; ++i) {
      ASSERT_EQ(out.strings.Text(i).size(), c.units);
      // Two entries with the same data pointer share a buffer, which is then counted once.
      if (buffers.insert(out.strings.Text(i).data()).second) held += 2 * c.units;
    }
    // One shared buffer takes 2 * units bytes and the area 2 * units + 2. A second copy would
    // already break the limit.
    EXPECT_LE(held, file.size() - kProfileImageSize);
    // Written back, every entry still has its text.
    model::ConfigurationCopy again;
    // The encoder may lay the shared text out in its own way, as long as decoding gives back an
    // equal configuration.
    ASSERT_TRUE(storage::DecodeProfileFile(storage::EncodeProfileFile(out), again));
    EXPECT_EQ(again, out);
  }
}

TEST(ProfileFile, AFailedWriteLeavesTheOldFile) {
  ScratchDir dir;
  const auto path = dir / "backup.kbx";
  ASSERT_TRUE(storage::CreateEmptyProfileFile(path));
  const std::string before = ScratchDir::Read(path);
  model::Configuration config;
  config.Editing() = SampleConfiguration();
  // 100 macro records need over 3 MB, far beyond the limit set below.
  for (std::uint16_t id = 3; id <= 100; ++id) config.Editing().macros.push_back(Macro(id, u"x", 1));

  // A disk that fills up mid-write: the file size limit makes the write fail after 40 kB.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Ignored, it lets the write call return an error that
  // the writer has to handle.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays, so an ordinary user can raise the soft one
  // again.
  small.rlim_cur = 40000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit and handler are restored, so that a failed
  // check cannot leave them in force.
  const bool written = storage::WriteProfileFile(path, config, true);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ScratchDir::Read(path), before);

  // The second way to fail: with 101 macros the writer refuses even though there is room on the
  // disk.
  config.Editing().macros.push_back(Macro(101, u"one too many", 1));
  EXPECT_FALSE(storage::WriteProfileFile(path, config, true));
  EXPECT_EQ(ScratchDir::Read(path), before);
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++files;
  // The remaining entry is backup.kbx itself, counted after both failed writes.
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(ProfileFile, WorkingFileIsOnlyRewrittenWhenItExists) {
  ScratchDir dir;
  const platform::UserPaths user{dir.path(), dir / "config"};
  model::Configuration config;
  config.Editing() = SampleConfiguration();
  // Saving must fail without creating the file. Once an empty profile is there, the same call
  // succeeds.
  EXPECT_FALSE(storage::SaveWorkingProfile(user, config, true));
  EXPECT_FALSE(fs::exists(user.WorkingProfileFile()));
  ASSERT_TRUE(storage::CreateEmptyProfileFile(user.WorkingProfileFile()));
  EXPECT_TRUE(storage::SaveWorkingProfile(user, config, true));
  model::Configuration loaded;
  ASSERT_TRUE(storage::LoadProfileFile(user.WorkingProfileFile(), loaded));
  EXPECT_EQ(loaded.Editing(), config.Editing());
  // After this call the loaded copy equals a newly built one, with nothing left of the sample.
  storage::MakeEmptyEditingCopy(loaded);
  EXPECT_EQ(loaded.Editing(), model::ConfigurationCopy{});
}

}  // namespace
