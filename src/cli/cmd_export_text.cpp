// keysmithctl export-text: a profile file as readable, diffable text.
#include <cstdio>
#include <string>

#include "app/base/key_spec.h"
#include "cli/command.h"
#include "cli/json_text.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/utf16.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"

namespace keysmith::cli {
namespace {

// Quotes, backslashes and control characters escaped, so a name or text never reaches the
// terminal raw and every entry stays on one line.
std::string Quoted(const std::u16string& text) { return JsonString(model::Utf16ToUtf8(text)); }

int Run(Context& ctx) {
  if (ctx.args.size() != 1) return Fail(kExitUsage, "export-text: FILE expected");
  platform::FileError error = platform::FileError::kNone;
  const auto bytes = platform::ReadWholeFile(ctx.args[0], storage::kMaxProfileFileSize, &error);
  if (!bytes) return Fail(kExitFailure, platform::DescribeFileError(ctx.args[0], error));
  if (bytes->size() < storage::kProfileHeaderSize ||
      storage::CheckProfileHeader(std::span<const uint8_t, storage::kProfileHeaderSize>(
          reinterpret_cast<const uint8_t*>(bytes->data()), storage::kProfileHeaderSize)) !=
          storage::ProfileHeaderCheck::kValid)
    return Fail(kExitFailure, ctx.args[0] + " is not a profile file");
  model::ConfigurationCopy copy;
  if (!storage::DecodeProfileFile(*bytes, copy))
    return Fail(kExitFailure, ctx.args[0] + " is damaged");
  std::string out = "# keysmith profile file: " + std::to_string(copy.macros.size()) + " macros\n";
  for (size_t p = 0; p < model::kProfileBlockCount; ++p) {
    const auto block = model::BlockOf(copy.assignments, p);
    std::string lines;
    for (size_t slot = 0; slot < model::kProfileBlockSlots; ++slot) {
      const auto& r = block[slot];
      if (r.type == model::AssignmentType::DefaultFunction) continue;
      std::string what = app::FunctionSpecName(r);
      if (r.type == model::AssignmentType::LaunchProgram || r.type == model::AssignmentType::TextBlock)
        what = std::string(r.type == model::AssignmentType::LaunchProgram ? "launch:" : "text:") +
               Quoted(copy.strings.Text(p * model::kProfileBlockSlots + slot));
      lines += "  " + app::KeyTargetName(static_cast<model::KeySlot>(slot)) + " = " + what + "\n";
    }
    if (!lines.empty()) out += "[profile " + std::to_string(p) + "]\n" + lines;
  }
  for (const auto& m : copy.macros) {
    out += "[macro " + std::to_string(m.id) + "] name=" + Quoted(m.name) +
           " repeat=" + std::to_string(m.repeatCount) + "\n";
    for (const auto& a : m.actions)
      out += "  " + app::KeyNameOf(a.key) + (a.direction ? "-up " : "-down ") +
             std::to_string(a.delay) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

Registration reg{Command{
    "export-text", "FILE", "print a .kbx profile file as readable, diffable text",
    "Prints the changed keys of each profile (in the form 'assign' takes) and every macro with\n"
    "its actions, one per line, so two backups can be compared with diff.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
