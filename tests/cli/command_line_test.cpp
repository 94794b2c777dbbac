// keysmithctl's command line as users type it (options anywhere, "--", options given twice, key
// names) and the files it is pointed at (FIFOs, links to other users' files, leftovers of killed
// runs), against the emulated keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/configuration.h"
#include "model/utf16.h"
#include "storage/profile_file.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::testing::ScratchDir;

struct Outcome {
  // Starts at -1, a value that no process can exit with.
  int exitCode = -1;
  std::string text;  // standard output and standard error
};

class CommandLine : public ::testing::Test {
 protected:
  // The folder also serves as XDG_RUNTIME_DIR, which the XDG rules want open to its owner only.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  // One keysmithctl run with its own data and config folders; `timeout` ends a run that hangs,
  // as a guard only.
  Outcome Run(const std::string& args, bool simulate = true) {
    // Standard error is merged into standard output, so one search covers results and complaints
    // alike. When the time is up, timeout ends with 124, which fails the exit code checks. The
    // arguments reach the shell unquoted: a test must quote its own paths and may use shell syntax
    // such as $(...). With simulate off, --simulate is left out, for runs that need no keyboard or
    // name their own state file.
    const std::string line =
        "{ timeout 60 env KEYSMITH_NO_HIDRAW=1 XDG_DATA_HOME='" + data().string() +
        "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
        dir.string() + "' '" KEYSMITH_BINARY_DIR "/keysmithctl' " +
        (simulate ? "--simulate='" + (dir / "kb.state").string() + "' " : std::string()) + args +
        " 2>&1; }";
    const auto run = keysmith::test::RunCommand(line);
    return {run.exitCode, run.out};
  }
  fs::path data() const { return dir / "data"; }
  fs::path Data(const std::string& name) const { return data() / "NOVA ARC K7" / name; }

  ScratchDir scratch;
  // Refers into scratch, so the order of these two members matters.
  const fs::path& dir = scratch.path();
};

bool Has(const Outcome& o, const std::string& part) { return o.text.find(part) != std::string::npos; }

TEST_F(CommandLine, OptionsStandAnywhereOnceAndDoubleDashEndsThem) {
  // The rows run in order on the same stored data: Hello becomes macro 1, Tail macro 2 and --dash
  // macro 3, so adding or moving a row that stores a macro changes the expected numbers. The row
  // "--simulate status" counts as given twice because Run has already put one --simulate in front.
  // --colour and --color are two spellings of one option, so one of each is also a repetition.
  const struct {
    const char* args;
    int exitCode;
    const char* says;
  } cases[] = {
      {"macro add --repeat 3 Hello A-down 10 A-up 10", 0, "macro 1 added"},
      {"macro add Tail A-down 10 --repeat 2 --no-apply", 0, "stored"},
      {"macro add -- --dash A-down 1", 0, "macro 3 added"},
      {"assign A key:B --profile 1", 0, "profile 1: A = key:B"},
      {"assign --profile 1 --profile 2 A key:B", 64, "option --profile was given twice"},
      {"--json --json status", 64, "option --json was given twice"},
      {"--simulate status", 64, "option --simulate was given twice"},
      {"lighting --effect 1 --effect 2", 64, "option --effect was given twice"},
      {"macro add X --bogus", 64, "unknown option '--bogus'"},
      {"macro list --repeat 2", 64, "--repeat is for 'macro add'"},
      {"macro add --repeat", 64, "option --repeat needs a value"},
      {"keys --profile", 64, "option --profile needs a value"},
      {"preview --ticks 1 3 --ticks 2", 64, "option --ticks was given twice"},
      {"preview --colour 00FF00 3 --color 00FF00", 64, "option --colour was given twice"},
      {"preview 3 --csv=yes", 64, "option --csv takes no value"},
      {"preview 3 4", 64, "unexpected argument '4'"},
      {"preview --ticks=1 --csv -- 3", 0, "1,"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.args << "\n" << o.text;
    EXPECT_TRUE(Has(o, c.says)) << c.args << "\n" << o.text;
  }
  // Shows that the options were taken out of the macro wherever they stood: before the name for
  // Hello and after the actions for Tail. After the double dash, --dash is a plain name, and its
  // repeat count is the default 1.
  const Outcome list = Run("macro list --json");
  EXPECT_TRUE(Has(list, "\"name\": \"Hello\", \"repeat\": 3")) << list.text;
  EXPECT_TRUE(Has(list, "\"name\": \"Tail\", \"repeat\": 2")) << list.text;
  EXPECT_TRUE(Has(list, "\"name\": \"--dash\", \"repeat\": 1")) << list.text;
}

TEST_F(CommandLine, NamesWithControlCharactersAreRefused) {
  // Gives "macro rename 1" an existing macro to work on, so the new name is the only thing wrong
  // with that command.
  ASSERT_EQ(Run("macro add Good A-down 1").exitCode, 0);
  // printf makes the bytes, as the shell that runs the command line may not know $'...'.
  const char* made[] = {"red\\033[31m", "two\\nlines", "tab\\there", "del\\177", "c1\\302\\205",
                        "bell\\007"};
  // The entries hold backslash escapes as text, and printf turns them into bytes: \033 is ESC,
  // \177 is DEL, and \302\205 is the UTF-8 form of U+0085, a control character above the ASCII
  // range.
  for (const char* bytes : made) {
    // The double quotes keep the result one argument although it may hold a tab or a newline.
    // Command substitution strips newlines at the end, which is why the tested one stands in the
    // middle of the name.
    const std::string name = "\"$(printf '" + std::string(bytes) + "')\"";
    for (const std::string& args : {std::string("macro add ") + name + " A-down 1",
                                    std::string("macro rename 1 ") + name,
                                    std::string("colours rename ") + name}) {
      const Outcome o = Run(args);
      EXPECT_EQ(o.exitCode, 64) << args;
      EXPECT_TRUE(Has(o, "must not contain control characters")) << args << "\n" << o.text;
    }
  }
  // The macro still has its old name after all the refused renames.
  EXPECT_TRUE(Has(Run("macro list"), "Good"));
}

TEST_F(CommandLine, StoredNamesWithControlCharactersAreShownEscaped) {
  // A backup made elsewhere may hold such a name already.
  keysmith::model::ConfigurationCopy copy;
  // Built through the model and not through the command line, which would refuse this name.
  keysmith::model::MacroRecord macro;
  macro.id = 1;
  macro.name = keysmith::model::Utf8ToUtf16("x\x1b[2Jy\n\xC2\x9B" "z");
  macro.actions.push_back({10, 0x01E, 0});
  copy.macros.push_back(macro);
  ScratchDir::Write(dir / "odd.kbx", keysmith::storage::EncodeProfileFile(copy));
  ASSERT_EQ(Run("restore '" + (dir / "odd.kbx").string() + "'").exitCode, 0);
  const struct {
    const char* args;
    const char* shown;
  } cases[] = {
      {"macro list", "x\\x1b[2Jy\\x0a\\u009bz"},
      {"macro show 1", "x\\x1b[2Jy\\x0a\\u009bz"},
      {"macro list --json", "x\\u001b[2Jy\\n\\u009bz"},
      {"export-text 'ODD'", "x\\u001b[2Jy\\n\\u009bz"},
  };
  for (const auto& c : cases) {
    std::string args = c.args;
    // ODD stands in the table for the backup's path, which is known only once the scratch folder
    // exists.
    if (const auto at = args.find("ODD"); at != std::string::npos)
      args.replace(at, 3, (dir / "odd.kbx").string());
    const Outcome o = Run(args);
    EXPECT_EQ(o.exitCode, 0) << args;
    EXPECT_TRUE(Has(o, c.shown)) << args << "\n" << o.text;
    // Neither control character may come through raw, as a terminal would act on it instead of
    // showing it.
    EXPECT_FALSE(Has(o, "\x1b")) << args;
    EXPECT_FALSE(Has(o, "\xC2\x9B")) << args;
  }
}

// A made-up backup whose 2,048 entries all name one long text: printing or restoring it costs
// no more than the file, and the keyboard keeps what it had.
TEST_F(CommandLine, ABackupWhoseEntriesAllNameOneLongTextIsRefusedAsDamaged) {
  keysmith::model::ConfigurationCopy copy;
  // Only the first entry and its text are made by the encoder, which gives a valid file to start
  // from.
  copy.assignments[0] = {keysmith::model::AssignmentType::TextBlock, 0, 0, 0, 0};
  copy.strings.Set(0, std::u16string(2000, u'x'));
  std::string file = keysmith::storage::EncodeProfileFile(copy);
  // Entries are 16 bytes each and begin at byte 64, so entry 1 lies at 80 to 95. Each one is
  // overwritten with a copy of entry 0; as 16 bytes replace 16, the file keeps its length and the
  // rest stays in place.
  for (std::size_t i = 1; i < keysmith::model::kAssignmentCount; ++i)
    file.replace(64 + 16 * i, 16, file.substr(64, 16));
  const fs::path backup = dir / "shared.kbx";
  ScratchDir::Write(backup, file);
  // Stored before the attempts, so that a refused restore can be seen to leave it alone.
  ASSERT_EQ(Run("macro add Kept A-down 1 A-up 1").exitCode, 0);
  const struct {
    const char* command;
    const char* says;
  } cases[] = {{"export-text", " is damaged"}, {"restore", "could not be restored"}};
  for (const auto& c : cases) {
    const Outcome o = Run(std::string(c.command) + " '" + backup.string() + "'");
    EXPECT_EQ(o.exitCode, 1) << c.command;
    // Printing the text for every entry would give 2,048 times 2,000, or about four million
    // characters, so the output staying below the file's size shows that it was not multiplied.
    EXPECT_LT(o.text.size(), file.size()) << c.command;
    EXPECT_TRUE(Has(o, c.says)) << c.command << "\n" << o.text.substr(0, 300);
  }
  EXPECT_TRUE(Has(Run("macro list"), "Kept"));
  EXPECT_EQ(Run("verify").exitCode, 0);
}

TEST_F(CommandLine, KeyNamesCanBeListedAndUnknownOnesGetSuggestions) {
  // Listing names needs no keyboard, so the run goes without --simulate.
  const Outcome names = Run("keys --names", false);
  ASSERT_EQ(names.exitCode, 0) << names.text;
  // The newlines on both sides pin the whole line, including the padding between the two columns.
  EXPECT_TRUE(Has(names, "\nCAPS            Caps Lock\n")) << names.text;
  EXPECT_TRUE(Has(names, "\nG9              G9\n")) << names.text;
  const Outcome json = Run("keys --names --json", false);
  EXPECT_TRUE(Has(json, "{\"name\": \"CAPS\", \"shown\": \"Caps Lock\"}")) << json.text;

  // The near misses are a longer word, a doubled letter and two swapped letters. QWERTYUIOP is
  // close to no name, so the message points to the full list instead. Two of the texts stop before
  // the question mark, which lets further suggestions follow the first.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"assign CAPSLOCK key:ESC", "unknown key 'CAPSLOCK'; did you mean CAPS?"},
      {"assign CAPS key:ESCC", "unknown key 'ESCC'; did you mean ESC"},
      {"macro add M LSHFIT-down 10", "unknown key 'LSHFIT'; did you mean LSHIFT"},
      {"assign QWERTYUIOP key:A", "unknown key 'QWERTYUIOP' (all names: keysmithctl keys --names)"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, 64) << c.args;
    EXPECT_TRUE(Has(o, c.says)) << c.args << "\n" << o.text;
  }
}

// Opening a FIFO to read normally waits for a writer, and there is none here. A command that
// simply opened it would hang until the timeout and fail on its exit code.
TEST_F(CommandLine, SpecialFilesAreRefusedByNameWithoutWaiting) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string f = "'" + fifo.string() + "'";
  for (const std::string& args : {"export-text " + f, "describe-descriptor " + f,
                                  "restore " + f}) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.exitCode, 1) << args;
    EXPECT_TRUE(Has(o, fifo.string() + " is not a regular file")) << args << "\n" << o.text;
  }
  // The state file is the FIFO this time, so Run must not add its own --simulate, which would be
  // refused as a second one.
  const Outcome state = Run("--simulate=" + f + " status", false);
  EXPECT_EQ(state.exitCode, 1);
  EXPECT_TRUE(Has(state, fifo.string() + " is not a regular file")) << state.text;

  // FIFOs where the preferences and a colour file belong are passed over, never waited on.
  ASSERT_EQ(Run("macro list").exitCode, 0);
  // The run just before has created the program's folders. Each regular file is removed first
  // because mkfifo fails on a path that exists.
  const fs::path preferences = dir / "config" / "NOVA ARC K7" / "preferences.ini";
  fs::remove(preferences);
  ASSERT_EQ(::mkfifo(preferences.c_str(), 0600), 0);
  fs::remove(Data("UserDengColor_0.userd"));
  ASSERT_EQ(::mkfifo(Data("UserDengColor_0.userd").c_str(), 0600), 0);
  EXPECT_EQ(Run("keys --names").exitCode, 0);
  EXPECT_EQ(Run("macro list").exitCode, 0);
  EXPECT_NE(Run("colours --profile 0 show").exitCode, -1);
  // Passing over a FIFO also means leaving it there: neither one may be replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_fifo(Data("UserDengColor_0.userd")));
  EXPECT_TRUE(fs::is_fifo(preferences));
}

TEST_F(CommandLine, PreferencesLinkedToAnotherUsersFileAreNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const fs::path folder = dir / "config" / "NOVA ARC K7";
  fs::create_directories(folder);
  const std::string theirs = "[Mine]\nvalue=1\n";
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
  ScratchDir::Write(dir / "theirs.ini", theirs);
  ASSERT_EQ(::chown((dir / "theirs.ini").c_str(), 54321, 54321), 0);
  ScratchDir::Write(dir / "passwd", passwd);  // ours, but no INI file
  // The two targets differ in what is wrong with them: the first is a proper INI file with another
  // owner, the second has the right owner but is no INI file. In both cases the run itself must
  // still succeed.
  for (const auto& [target, content] : {std::pair{dir / "theirs.ini", theirs},
                                        std::pair{dir / "passwd", passwd}}) {
    fs::remove(folder / "preferences.ini");
    fs::create_symlink(target, folder / "preferences.ini");
    EXPECT_EQ(Run("macro list").exitCode, 0);
    EXPECT_EQ(ScratchDir::Read(target), content);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The owner is checked besides the content, since a file written anew with the same text would
    // belong to the user running the test. As that is root here, passwd keeps 0 and the other file
    // 54321.
    EXPECT_EQ(st.st_uid, target == dir / "passwd" ? 0u : 54321u);
  }
}

// The marker of a pending edit goes through the safe file writer: a FIFO in its place is not
// waited on and a link to another user's file is not written through; the edit is then not
// reported as stored.
TEST_F(CommandLine, ThePendingMarkerIsNeverWrittenThroughASpecialFileOrForeignLink) {
  // An ordinary run first, so that the folder exists in which the marker is planted.
  ASSERT_EQ(Run("keys").exitCode, 0);
  const fs::path marker = Data("keysmithctl-pending");
  const fs::path theirs = dir / "theirs";
  ScratchDir::Write(theirs, "theirs\n");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(theirs.c_str(), 54321, 54321), 0);
  }
  for (const bool fifo : {true, false}) {
    if (!fifo && !root) continue;  // giving a file to another user needs root
    // The FIFO of the first pass has to go before the link can be made, as create_symlink fails on
    // an existing path.
    fs::remove(marker);
    if (fifo) {
      ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    } else {
      fs::create_symlink(theirs, marker);
    }
    // --no-apply leaves the edit pending, which is what makes the run write the marker.
    const Outcome o = Run("assign --no-apply A key:B");
    EXPECT_EQ(o.exitCode, 1) << o.text;
    EXPECT_TRUE(Has(o, "cannot store " + marker.string())) << o.text;
    EXPECT_FALSE(Has(o, "stored;")) << o.text;
  }
  EXPECT_EQ(ScratchDir::Read(theirs), "theirs\n");
}

// A run killed while it replaced a file leaves "<file>.tmp-PID-N" behind: the next run that
// writes the same file removes those of dead processes, and only those.
TEST_F(CommandLine, TemporaryFilesOfKilledRunsAreRemoved) {
  // Creates the folders and files that the cases below put their leftovers beside.
  ASSERT_EQ(Run("assign A key:B").exitCode, 0);
  // Provides the PID of a dead process: the child ends at once and waitpid collects it, so it does
  // not linger as a zombie that still holds the number.
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers copied from the test process, so the
  // child leaves no trace in its output.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  // The test's own PID stands for a run still at work, as this process outlives each command it
  // starts.
  const std::string alive = std::to_string(::getpid());
  const struct {
    fs::path file;
    const char* command;  // a run that writes it
  } cases[] = {
      {Data("$Profile0"), "assign A key:C"},
      {Data("UserDengColor_0.userd"), "colours set A 0,255,0"},
      {dir / "kb.state", "status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const fs::path folder = c.file.parent_path();
    const std::string name = c.file.filename().string();
    const fs::path stale = folder / (name + ".tmp-" + dead + "-0");
    const fs::path running = folder / (name + ".tmp-" + alive + "-0");
    // Carries the dead PID but belongs to another file name, so a clean-up that looked at the PID
    // alone would wrongly take it.
    const fs::path foreign = folder / ("notes.tmp-" + dead + "-0");
    for (const auto& f : {stale, running, foreign}) ScratchDir::Write(f, std::string(97, 'x'));
    ASSERT_EQ(Run(c.command).exitCode, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(foreign));
    // The first two files share a folder, so what was rightly kept is cleared away before the next
    // case.
    for (const auto& f : {running, foreign}) fs::remove(f);
  }
}

}  // namespace
