// Reading files that a user or another program may have put in place, and replacing them safely.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "platform/preferences.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using keysmith::platform::DescribeFileError;
using keysmith::platform::FileError;
using keysmith::platform::Preferences;
using keysmith::platform::ReadIniString;
using keysmith::platform::ReadWholeFile;
using keysmith::platform::RegularFile;
using keysmith::platform::RemoveStaleTempFiles;
using keysmith::platform::ReplaceFileContents;
using keysmith::platform::WriteIniString;
using keysmith::testing::ScratchDir;

constexpr uid_t kOtherUser = 54321;

// Covers opening and reading for each kind of path. The link case shows that the type of the
// target decides, not that of the link.
TEST(RegularFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ScratchDir dir;
  // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so such
  // an open would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  ScratchDir::Write(dir / "plain", "abc");
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  const std::pair<const char*, FileError> cases[] = {
      {"fifo", FileError::kNotRegular},   {"link-to-fifo", FileError::kNotRegular},
      {"folder", FileError::kNotRegular}, {"absent", FileError::kMissing},
      {"plain", FileError::kNone},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RegularFile::Open(dir / name).error(), expected);
    FileError error = FileError::kNone;
    // A value must come back exactly when the expected error is kNone, and the error output must
    // agree with what Open reported.
    EXPECT_EQ(ReadWholeFile(dir / name, 1024, &error).has_value(), expected == FileError::kNone);
    EXPECT_EQ(error, expected);
  }
  EXPECT_EQ(DescribeFileError(dir / "fifo", FileError::kNotRegular),
            (dir / "fifo").string() + " is not a regular file");
  // The INI functions go through the same door: a FIFO reads as missing and is never replaced.
  EXPECT_EQ(ReadIniString(dir / "fifo", "S", "k", "dflt"), "dflt");
  EXPECT_FALSE(WriteIniString(dir / "fifo", "S", "k", "v"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// Both whole-file readers: into a string, and into bytes that are not zero-filled first.
TEST(RegularFile, ReadsAtTheFilesSizeUpToTheLimit) {
  ScratchDir dir;
  std::string content(5000, 'x');
  // Every seventh byte varies, and some are zero (i = 0 and i = 1757, which is 7 * 251), so a
  // reader that stopped at a zero byte would return too little.
  for (std::size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>(i % 251);
  ScratchDir::Write(dir / "f", content);
  ScratchDir::Write(dir / "empty", "");
  using Read = std::optional<std::string> (*)(const fs::path&, std::size_t, FileError*);
  // Lambdas without captures convert to the plain function pointer type, which lets both readers
  // share one loop.
  const Read readers[] = {
      [](const fs::path& p, std::size_t max, FileError* e) { return ReadWholeFile(p, max, e); },
      [](const fs::path& p, std::size_t max, FileError* e) {
        // The view is copied into a string before the byte buffer goes out of scope.
        const auto bytes = keysmith::platform::ReadFileBytes(p, max, e);
        return bytes ? std::optional<std::string>(bytes->view()) : std::nullopt;
      }};
  for (const Read read : readers) {
    FileError error = FileError::kNone;
    EXPECT_EQ(read(dir / "f", 5000, &error), content);
    // The limit is inclusive: 5000 bytes pass at a limit of 5000 and fail at 4999, with nothing
    // returned instead of a shortened content.
    EXPECT_FALSE(read(dir / "f", 4999, &error).has_value());
    EXPECT_EQ(error, FileError::kTooLarge);
    // An empty file gives an empty string, not a missing value, and the error pointer may be null.
    EXPECT_EQ(read(dir / "empty", 10, nullptr), "");
  }
}

// Content given as pieces is the pieces one after another, also when there are more of them
// than one system call takes.
TEST(RegularFile, PiecesAreWrittenInOrder) {
  ScratchDir dir;
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // Every fifth piece is empty, 600 of the 3000, so the writer also has to step over pieces that
    // add no bytes.
    texts.push_back(i % 5 == 0 ? std::string() : std::to_string(i) + ",");
    expected += texts.back();
  }
  // The views are taken only once texts is complete. Growing the vector moves its strings, which
  // would leave earlier views of short ones dangling.
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  ASSERT_TRUE(ReplaceFileContents(dir / "f", pieces));
  EXPECT_EQ(ScratchDir::Read(dir / "f"), expected);
}

// A link whose file does not exist yet is followed as a live one is: the link stays and its file
// is made. A link into a folder that does not exist, or a loop, is refused and left as it was.
TEST(RegularFile, ADanglingLinkIsFollowedAsALiveOne) {
  ScratchDir dir;
  fs::create_directory(dir / "sub");
  const struct {
    const char* link;
    fs::path to;
    const char* made;  // the file written through it; nullptr: refused
  } cases[] = {
      {"relative", "made-relative", "made-relative"},
      {"absolute", dir / "sub" / "made-absolute", "sub/made-absolute"},
      {"through a second link", "relative", "made-relative"},
      {"missing folder", dir / "missing" / "f", nullptr},
      {"loop", "loop", nullptr},
  };
  // The cases share one folder and build on each other: the third link points at the first, whose
  // file exists by then and is overwritten.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // Relative targets are resolved from the folder that holds the link, and "loop" names itself.
    fs::create_symlink(c.to, dir / c.link);
    // The link's own name is the content written, so the check below also tells which case wrote
    // the file last.
    EXPECT_EQ(ReplaceFileContents(dir / c.link, c.link), c.made != nullptr);
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    if (c.made) {
      EXPECT_EQ(ScratchDir::Read(dir / c.made), c.link);
    }
  }
  // The INI writer has to make the file in sub, and its content shows that a missing section is
  // created together with the key.
  fs::create_symlink("sub/settings.ini", dir / "settings.ini");
  ASSERT_TRUE(WriteIniString(dir / "settings.ini", "S", "k", "v"));
  EXPECT_TRUE(fs::is_symlink(dir / "settings.ini"));
  EXPECT_EQ(ScratchDir::Read(dir / "sub" / "settings.ini"), "[S]\nk=v\n");
}

// Gives each test a fresh folder and skips it unless run as root, since only root may hand a file
// to another user.
class OwnedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  }
  ScratchDir dir;
};

// These tests run as root, which file permissions do not hold back, so a refusal has to come from
// comparing owners.
TEST_F(OwnedFiles, NoWriteThroughALinkToAnotherUsersFile) {
  ScratchDir::Write(dir / "theirs.ini", "[S]\nk=v\n");
  ASSERT_EQ(::chown((dir / "theirs.ini").c_str(), kOtherUser, kOtherUser), 0);
  fs::create_symlink(dir / "theirs.ini", dir / "preferences.ini");
  // And a link that another user placed, pointing at a file of ours.
  ScratchDir::Write(dir / "ours.ini", "[S]\nk=v\n");
  fs::create_symlink(dir / "ours.ini", dir / "planted.ini");
  // lchown changes the link itself; chown would follow it and give away ours.ini instead.
  ASSERT_EQ(::lchown((dir / "planted.ini").c_str(), kOtherUser, kOtherUser), 0);
  for (const char* link : {"preferences.ini", "planted.ini"}) {
    SCOPED_TRACE(link);
    EXPECT_FALSE(WriteIniString(dir / link, "S", "k", "changed"));
    EXPECT_FALSE(ReplaceFileContents(dir / link, "x"));
  }
  EXPECT_EQ(ScratchDir::Read(dir / "theirs.ini"), "[S]\nk=v\n");
  EXPECT_EQ(ScratchDir::Read(dir / "ours.ini"), "[S]\nk=v\n");
  // The preferences class must refuse as well when its path is such a link, and report that
  // through its result.
  Preferences prefs(dir / "preferences.ini");
  EXPECT_FALSE(prefs.WriteNumber("dwLanguageId", 0x0409));
  EXPECT_EQ(ScratchDir::Read(dir / "theirs.ini"), "[S]\nk=v\n");
}

TEST_F(OwnedFiles, AReplacedFileKeepsItsOwnerAndMode) {
  const auto file = dir / "shared.ini";
  ScratchDir::Write(file, "[S]\nk=v\n");
  // User and group get different ids (54321 and 54322), so mixing them up would show.
  ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser + 1), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteIniString(file, "S", "k", "w"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherUser + 1);
  // The mask drops the file type bits and keeps the permissions along with the setuid, setgid and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadIniString(file, "S", "k", ""), "w");
}

TEST(IniWrite, AFileThatIsNoIniFileIsLeftAlone) {
  ScratchDir dir;
  // The binary case passes its length, since a string built from the bare literal would end at the
  // zero byte and look like an ordinary INI file.
  const struct {
    const char* name;
    std::string content;
    bool written;
  } cases[] = {
      {"password file", "root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/:/sbin/nologin\n", false},
      {"binary", std::string("[S]\nk=\0\x01\x02", 10), false},
      {"empty", "", true},
      {"only comments", "; settings\n\n", true},
      {"INI with a stray line", "[S]\nstray\nk=v\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir::Write(dir / "f", c.content);
    // None of the contents has this section, so every accepted write has to add it; what separates
    // the cases is only what the file held before.
    EXPECT_EQ(WriteIniString(dir / "f", "NOVA ARC K7", "dwLanguageId", "0x0409"), c.written);
    if (!c.written) {
      EXPECT_EQ(ScratchDir::Read(dir / "f"), c.content);
    }
  }
}

// Returns the id of a process that has ended. The waitpid matters: until the child is reaped it
// remains as a zombie, and its id still counts as existing.
pid_t DeadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(StaleTempFiles, OnlyOursOfDeadProcessesAreRemoved) {
  ScratchDir dir;
  const std::string dead = std::to_string(DeadProcess());
  const std::string alive = std::to_string(::getpid());
  const auto file = dir / "$Profile0";
  ScratchDir::Write(file, "profile");
  // A name qualifies only as the file's own name, ".tmp-", the id of a dead process, a dash and a
  // number, with nothing after it.
  const std::pair<std::string, bool> cases[] = {
      {"$Profile0.tmp-" + dead + "-0", true},
      {"$Profile0.tmp-" + dead + "-17", true},
      {"$Profile0.tmp-" + alive + "-0", false},    // a write in progress
      {"$Profile0.tmp-" + dead + "-x", false},     // not our pattern
      {"$Profile0.tmp-" + dead, false},
      {"other.tmp-" + dead + "-0", false},         // another file's
      {"$Profile0.tmp-" + dead + "-0.keep", false},
  };
  for (const auto& [name, removed] : cases) ScratchDir::Write(dir / name, "tmp");
  fs::create_symlink(file, dir / ("$Profile0.tmp-" + dead + "-9"));  // a link: left alone
  // Two entries of the table are marked true. The link has a matching name as well, so a count of
  // 3 would mean that it was removed too.
  EXPECT_EQ(RemoveStaleTempFiles(file), 2);
  for (const auto& [name, removed] : cases) EXPECT_EQ(fs::exists(dir / name), !removed) << name;
  EXPECT_TRUE(fs::is_symlink(dir / ("$Profile0.tmp-" + dead + "-9")));
  EXPECT_EQ(ScratchDir::Read(file), "profile");
}

}  // namespace
