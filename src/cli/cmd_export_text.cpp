// keysmithctl export-text: a profile file as readable, diffable text.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "model/configuration.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"
#include "storage/text_config.h"

namespace keysmith::cli {
namespace {

// Turns a profile file into text on standard output without a session or a keyboard. The file is
// read up to a size limit, its header is checked, the contents are decoded into a
// ConfigurationCopy, and the text is written from that copy. Each stage has its own message, so a
// file of another kind is told apart from a damaged profile.
int Run(Context& ctx) {
  if (ctx.args.size() != 1) return Fail(kExitUsage, "export-text: FILE expected");
  platform::FileError error = platform::FileError::kNone;
  const auto bytes = platform::ReadWholeFile(ctx.args[0], storage::kMaxProfileFileSize, &error);
  if (!bytes) return Fail(kExitFailure, platform::DescribeFileError(ctx.args[0], error));
  // The size test must come first: the span has a fixed length and would reach past the end of a
  // shorter file.
  if (bytes->size() < storage::kProfileHeaderSize ||
      storage::CheckProfileHeader(std::span<const uint8_t, storage::kProfileHeaderSize>(
          reinterpret_cast<const uint8_t*>(bytes->data()), storage::kProfileHeaderSize)) !=
          storage::ProfileHeaderCheck::kValid)
    return Fail(kExitFailure, ctx.args[0] + " is not a profile file");
  model::ConfigurationCopy copy;
  if (!storage::DecodeProfileFile(*bytes, copy))
    return Fail(kExitFailure, ctx.args[0] + " is damaged");
  // The key configuration part of the text form that 'import' reads (docs/text-config.md).
  const std::string out = "# keysmith profile file: " + std::to_string(copy.macros.size()) +
                          " macros\n" + storage::WriteKeyConfigurationText(copy);
  // fputs writes the text as it is; passed to printf as a format, a '%' in it would be taken as a
  // conversion.
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

Registration reg{Command{
    "export-text", "FILE", "print a .kbx profile file as readable, diffable text",
    "Prints the changed keys of each profile (in the form 'assign' takes) and every macro with\n"
    "its actions, one per line, so two backups can be compared with diff. The text is the key\n"
    "and macro part of what 'export' writes, and 'import' reads it back.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
