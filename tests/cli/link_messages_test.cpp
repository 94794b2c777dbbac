// What keysmithctl says when something goes wrong names what happened: a refusal, an unplug and a
// keyboard that does not answer in time each in their own words, a read never as a change that
// was not accepted, a file that cannot be stored by what stands in its way; and a read that did
// not go cleanly shows no values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class LinkMessages : public ::testing::Test {
 protected:
  // The folder is also the runs' XDG_RUNTIME_DIR (the device session lock), which only counts
  // when private to its owner.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  // One run in `home` (data, preferences and the emulated keyboard's state live there), with
  // `faults` for the emulated keyboard and `wrapper` (a shell prefix such as a ulimit) around it.
  // With `stateFile` false the emulated keyboard's memory stays in the process.
  Outcome Run(const fs::path& home, const std::string& args, const std::string& faults = {},
              const std::string& wrapper = {}, bool stateFile = true) {
    const fs::path err = dir / "stderr";
    const std::string line =
        "{ " + wrapper + " env KEYSMITH_NO_HIDRAW=1 XDG_DATA_HOME='" + (home / "data").string() +
        "' XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_RUNTIME_DIR='" +
        dir.string() + "' KEYSMITH_EMU_FAULTS='" + faults + "' '" KEYSMITH_BINARY_DIR
        "/keysmithctl' --simulate" + (stateFile ? "='" + (home / "kb.state").string() + "'" : "") +
        " " + args + " 2>'" +
        err.string() + "'; }";
    const auto run = keysmith::test::RunCommand(line);
    std::ifstream in(err);
    return {run.exitCode, run.out, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  }
  fs::path DataFile(const fs::path& home, const std::string& name) const {
    return home / "data" / "NOVA ARC K7" / name;
  }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
};

// Reads and writes against a keyboard that refuses, is unplugged or answers late, and files that
// cannot be stored: the exit code, what is said, what is never said, and no values on stdout.
TEST_F(LinkMessages, EachFailureIsNamedForWhatHappened) {
  using SetUp = std::function<void(const fs::path&)>;
  const SetUp fresh = [](const fs::path&) {};
  // Something other than a file where the working profile belongs.
  const auto inTheWay = [this](bool folder) {
    return SetUp([this, folder](const fs::path& home) {
      ASSERT_EQ(Run(home, "keys").exitCode, 0);
      const fs::path working = DataFile(home, "$Profile0");
      fs::remove(working);
      if (folder) fs::create_directory(working);
      else ASSERT_EQ(::mkfifo(working.c_str(), 0600), 0);
    });
  };
  const SetUp coloursShown = [this](const fs::path& home) {
    ASSERT_EQ(Run(home, "colours show").exitCode, 0);
  };
  const SetUp stateIsAFolder = [](const fs::path& home) {
    fs::create_directories(home / "kb.state");
  };
  struct Case {
    std::string args, faults;
    SetUp setUp;
    int exitCode;
    std::string says, neverSays;
    std::string wrapper = {};
    bool stateFile = true;
  };
  const std::string lateMessage = "the keyboard did not answer in time";
  const Case cases[] = {
      // The late reply to the state read must not be read as the macro image's header.
      {"status", "latency=320", fresh, 3, lateMessage, "bytes in use"},
      {"status --json", "latency=320", fresh, 3, lateMessage, "connected"},
      {"status --json", "unplug-at=2", fresh, 3, "the keyboard was unplugged", "connected"},
      {"status --json", "refuse=2:ff", fresh, 3, "the keyboard refused a request", "connected"},
      {"status", "refuse=1:fe", fresh, 3, "the keyboard refused a request", "Active profile"},
      {"status", "drop-reply=1", fresh, 3, lateMessage, "Active profile"},
      {"lighting --json", "latency=320", fresh, 3, "the lighting could not be read", "change"},
      {"lighting --json", "refuse=1:ff", fresh, 3, "the keyboard refused a request", "change"},
      {"lighting --effect 4", "unplug-at=3", fresh, 3, "the keyboard was unplugged", "did not answer"},
      {"keys", "unplug-at=3", fresh, 3, "the keyboard was unplugged", "did not answer"},
      {"keys", "refuse=3:ff", fresh, 3, "the keyboard refused a request", "did not answer"},
      {"keys", "", inTheWay(false), 1, "$Profile0: it is not a regular file", "temporarily"},
      {"keys", "", inTheWay(true), 1, "$Profile0: it is a folder", "temporarily"},
      // A full disk, as a file size limit of 2 KiB (a colour file is 16 KiB) makes it; the
      // emulated keyboard's memory is kept out of a file, which the limit would meet first.
      {"colours base 1,2,3", "", coloursShown, 1, "larger than the system allows", "writable",
       "trap '' XFSZ; ulimit -f 2;", false},
      {"status", "", stateIsAFolder, 1, "kb.state is a folder", "remove the file"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " [" + c.faults + "]");
    const fs::path home = dir / ("k" + std::to_string(n++));
    fs::create_directories(home);
    c.setUp(home);
    const Outcome r = Run(home, c.args, c.faults, c.wrapper, c.stateFile);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_FALSE(Has(r.err, c.neverSays)) << r.err;
    EXPECT_FALSE(Has(r.out, c.neverSays)) << r.out;
    if (c.exitCode == 3) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// Names that would not be stored as typed, or that would mislead when shown, are refused with
// the reason, and nothing is stored.
TEST_F(LinkMessages, NamesAreRefusedWithTheReason) {
  const fs::path home = dir / "k";
  ASSERT_EQ(Run(home, "macro add one A-down 1 A-up 1").exitCode, 0);
  const struct {
    std::string name, reason;
  } names[] = {
      {"bad\xff\xfe", "not valid UTF-8"},
      {"ab\xc3", "not valid UTF-8"},
      {"evil\xe2\x80\xaetxt.exe", "bidirectional controls"},      // U+202E
      {"x\xe2\x81\xa6y", "bidirectional controls"},               // U+2066
      {"   ", "only spaces"},
      {" \xc2\xa0\xe3\x80\x80", "only spaces"},                    // space, U+00A0, U+3000
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.reason);
    for (const std::string& args : {"macro add '" + n.name + "' A-down 1 A-up 1",
                                   "macro rename 1 '" + n.name + "'",
                                   "colours rename '" + n.name + "'"}) {
      const Outcome r = Run(home, args);
      EXPECT_EQ(r.exitCode, 64) << args;
      EXPECT_TRUE(Has(r.err, n.reason)) << args << ": " << r.err;
    }
  }
  const Outcome list = Run(home, "--json macro list");
  EXPECT_EQ(list.out, "[{\"id\": 1, \"name\": \"one\", \"repeat\": 1, \"actions\": 2}]\n");
  // A name with spaces and other text, and right-to-left letters without controls, are fine.
  EXPECT_EQ(Run(home, "macro rename 1 ' two words '").exitCode, 0);
  EXPECT_EQ(Run(home, "macro add '\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d' A-down 1 A-up 1").exitCode, 0);
}

}  // namespace
