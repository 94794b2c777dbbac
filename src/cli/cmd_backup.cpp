// keysmithctl backup / restore: the key configuration to and from a profile file (.kbx).
#include <cstdio>
#include <filesystem>

#include "app/link/profile_flows.h"
#include "cli/command.h"
#include "cli/session.h"
#include "platform/file_io.h"

namespace keysmith::cli {
namespace {

// Saves the key configuration to a file and loads one back. Backup loads the configuration through
// a session and hands the session's state to ExportProfile. Restore opens the file as a check,
// connects, and gives ImportProfile a set of references and callbacks into the session; the
// outcome it returns picks the message and the exit code. A marker file, keysmithctl-pending in
// the data folder, links Restore to later commands: it is removed after a full restore and written
// when the keyboard did not accept every profile.
int Backup(Context& ctx) {
  if (ctx.args.size() != 1) return Fail(kExitUsage, "backup: FILE expected");
  Session session(ctx);
  if (int rc = session.ConnectAndLoad(); rc != kExitOk) return rc;
  if (!app::ExportProfile(session.state(), ctx.args[0]))
    return Fail(kExitFailure, "cannot write " + ctx.args[0]);
  std::printf("backed up to %s\n", ctx.args[0].c_str());
  return kExitOk;
}

int Restore(Context& ctx) {
  if (ctx.args.size() != 1) return Fail(kExitUsage, "restore: FILE expected");
  // Refused before the keyboard is touched: a FIFO or device would otherwise be waited on.
  if (const auto file = platform::RegularFile::Open(ctx.args[0]); !file)
    return Fail(kExitFailure, platform::DescribeFileError(ctx.args[0], file.error()));
  Session session(ctx);
  // Connect is enough here, where Backup needs ConnectAndLoad: the configuration to be written
  // comes from the file.
  if (int rc = session.Connect(); rc != kExitOk) return rc;
  // The callbacks capture the session by reference, so env must not outlive it. Both are locals
  // here, and env is declared later, so it is destroyed first.
  app::ProfileFlowEnv env{session.state(), session.user(), {}, session.texts(),
                          [&](std::string_view key, const std::string& text) {
                            // The format error is printed with its full text, because the refused
                            // case below adds no message of its own.
                            if (key == "PROFILE_FORMAT_ERROR")
                              std::fprintf(stderr, "keysmithctl: %s\n", text.c_str());
                            else if (key != app::kWorkingProfileNotStoredKey)  // said below
                              session.Show(key);
                          },
                          {}, [&](bool p) { session.state().pendingChanges = p; }};
  switch (app::ImportProfile(env, ctx.args[0])) {
    case app::ImportOutcome::applied: {
      std::error_code ec;
      // The restored file replaces any change that was waiting, so the marker goes. The error_code
      // overload does not throw, and a marker that does not exist is no error.
      std::filesystem::remove(session.user().dataFolder / "keysmithctl-pending", ec);
      std::printf("restored all three profiles from %s\n", ctx.args[0].c_str());
      return kExitOk;
    }
    case app::ImportOutcome::applyFailed: {
      // The keyboard may hold part of the file. What was stored before the restore (put back in
      // the working profile file) becomes pending, so that `apply` writes it back whole rather
      // than the next command taking the half-restored keyboard for the configuration.
      std::error_code ec;
      // The order matters: the marker is written only if the working profile file exists, since
      // that file is what `apply` would send. If either half fails, the message below does not
      // offer `apply`.
      const bool kept =
          std::filesystem::is_regular_file(session.user().WorkingProfileFile(), ec) &&
          platform::ReplaceFileContents(session.user().dataFolder / "keysmithctl-pending", "\n");
      if (!kept)
        return Fail(kExitNoAnswer, "the keyboard did not accept every profile (it may hold part "
                                   "of the file); the stored configuration is as it was");
      return Fail(kExitNoAnswer, "the keyboard did not accept every profile (it may hold part of "
                                 "the file); the configuration from before the restore is kept "
                                 "pending (run 'keysmithctl apply' to write it back)");
    }
    case app::ImportOutcome::tooLarge:
      return Fail(kExitFailure, "the file's macros do not fit the keyboard; nothing was changed");
    case app::ImportOutcome::notStored:
      return Fail(kExitFailure, "cannot store " + session.user().WorkingProfileFile().string() +
                                    " (is the data folder writable, the disk full?); nothing "
                                    "was changed");
    // Prints nothing here; what ImportProfile had to say has gone through the text callback above.
    // The exit code is still kExitFailure.
    case app::ImportOutcome::refused:
      break;
  }
  return kExitFailure;
}

Registration backup{Command{
    "backup", "FILE", "save the key configuration (all profiles, macros) to a .kbx file",
    "Writes the keyboard's key assignments of all three profiles and its macros, as the working\n"
    "profile file holds them (including changes stored with --no-apply), to FILE.",
    Backup}};

// The exit codes in this help text restate what Restore returns: kExitFailure for refused,
// tooLarge and notStored, kExitNoAnswer for applyFailed. Change them together.
Registration restore{Command{
    "restore", "FILE", "load a .kbx file and write all three profiles to the keyboard",
    "Checks FILE, makes it the configuration and writes the macros and the key tables of\n"
    "profiles 0, 1 and 2 to the keyboard. A file that fails the checks, whose macros do not\n"
    "fit, or that the working profile file in the data folder cannot store changes nothing;\n"
    "when the keyboard does not take it (it may then hold part of the file), the stored\n"
    "configuration and any pending change stay as they were and are kept pending: 'apply'\n"
    "writes them back.\n"
    "Exit codes: 0 restored, 1 refused file or not stored, 2 no keyboard, 3 the keyboard did\n"
    "not accept it.",
    Restore}};

}  // namespace
}  // namespace keysmith::cli
