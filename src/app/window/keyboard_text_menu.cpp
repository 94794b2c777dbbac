#include "app/window/keyboard_text_menu.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/main_window_ports.h"
#include "app/link/apply.h"
#include "app/link/kept_edits.h"
#include "app/window/keyboard_text.h"
#include "model/text_format.h"
#include "platform/file_io.h"
#include "storage/profile_file.h"

namespace keysmith::app {

// What one export or import found and did; shared between its device job (on the device worker
// in the desktop) and its completion on the UI thread.
struct KeyboardTextMenu::Job {
  Job(AppState& state, const model::TextLookup& texts, storage::UserDataFiles& files)
      : link(state, texts, files) {}
  KeyboardTextLink link;
  bool read = false;
  bool written = false;  // export: the file
  CheckedKeyboardText checked;
  storage::KeyboardText to;
  std::vector<std::string> changes;
  TextWriteResult result;
  bool keysSent = false;   // the apply of the keys sent frames
  bool keysSaved = false;  // ... and the working profile file holds them
};

void KeyboardTextMenu::Say(std::string_view key, std::initializer_list<model::FormatArg> args) {
  env_.view.ShowMessage(key, model::FormatText(env_.texts.Text(model::kTextSection, key), args),
                        MessageButtons::ok);
}

void KeyboardTextMenu::Export() {
  const auto path = env_.view.ChooseFile(FileChoice::exportText);
  if (!path) return;
  auto job = std::make_shared<Job>(env_.state, env_.texts, env_.files);
  env_.host.RunDeviceJob(
      [job, file = *path] {
        job->read = job->link.Read();
        if (job->read)
          job->written = platform::ReplaceFileContents(file, storage::WriteKeyboardText(job->link.text()));
      },
      [this, job, file = *path] {
        if (!job->read) {
          Say("MAIN_TEXT_READ_FAILED", {});
        } else {
          Say(job->written ? "MAIN_TEXT_EXPORT_DONE" : "MAIN_TEXT_EXPORT_FAILED", {file});
        }
      });
}

void KeyboardTextMenu::Import() {
  const auto path = env_.view.ChooseFile(FileChoice::importText);
  if (!path) return;
  platform::FileError error = platform::FileError::kNone;
  auto bytes = platform::ReadWholeFile(*path, kMaxKeyboardTextBytes, &error);
  if (!bytes) {
    Say("MAIN_TEXT_UNREADABLE", {platform::DescribeFileError(*path, error)});
    return;
  }
  auto job = std::make_shared<Job>(env_.state, env_.texts, env_.files);
  env_.host.RunDeviceJob(
      [job, text = std::move(*bytes)] {
        job->read = job->link.Read();
        if (!job->read) return;
        job->checked = CheckKeyboardText(text, job->link.limits());
        if (!job->checked.errors.empty()) return;
        job->to = storage::Overlay(job->checked.file, job->link.text());
        job->changes = storage::DiffKeyboardText(job->link.text(), job->to);
      },
      [this, job, file = *path] { AfterCheck(job, file); });
}

void KeyboardTextMenu::AfterCheck(const std::shared_ptr<Job>& job, const std::string& file) {
  if (!job->read) {
    Say("MAIN_TEXT_READ_FAILED", {});
    return;
  }
  if (const auto& errors = job->checked.errors; !errors.empty()) {
    // The lines name the file without its folder: the heading above them has the whole path.
    const std::string name = std::filesystem::path(file).filename().string();
    std::vector<std::string> lines;
    lines.reserve(errors.size());
    for (const auto& e : errors) lines.push_back(storage::FormatTextError(name, e));
    constexpr std::string_view key = "MAIN_TEXT_IMPORT_ERRORS";
    env_.view.ShowMessageList(
        key, model::FormatText(env_.texts.Text(model::kTextSection, key), {file, errors.size()}),
        lines);
    return;
  }
  if (job->changes.empty()) {
    Say("MAIN_TEXT_IMPORT_SAME", {file});
    return;
  }
  std::string listed;
  // One change a line under the question (the language file's texts hold no line breaks).
  for (std::size_t i = 0; i < job->changes.size() && i < kImportChangesListed; ++i)
    listed += "\n" + job->changes[i];
  if (job->changes.size() > kImportChangesListed) {
    listed += "\n" + model::FormatText(env_.texts.Text(model::kTextSection, "MAIN_TEXT_IMPORT_MORE"),
                                       {job->changes.size() - kImportChangesListed});
  }
  constexpr std::string_view confirm = "MAIN_TEXT_IMPORT_CONFIRM";
  const MessageAnswer answer = env_.view.ShowMessage(
      confirm,
      model::FormatText(env_.texts.Text(model::kTextSection, confirm),
                        {file, job->changes.size(), listed}),
      MessageButtons::yesNo);
  if (answer != MessageAnswer::yes) return;
  AppState* state = &env_.state;
  env_.host.RunDeviceJob(
      [job, state, user = env_.user, tell = env_.tellLater] {
        job->result = job->link.Write(job->to, [&] {
          // The apply of a restore, as keysmithctl import makes it: the macros and all three
          // profiles' tables in one transfer.
          std::lock_guard edit(state->configuration.EditLock());
          job->keysSaved = storage::SaveWorkingProfile(user, state->configuration, false);
          const ApplyResult applied = ApplyConfiguration(*state, true, [tell](std::string_view key) {
            if (tell) tell(key);
          });
          job->keysSent = applied.stop == ApplyStop::none;
          if (applied.result == 1) return true;
          if (job->keysSent) {
            // Frames went out and not all of them landed: the edit is kept, as after an apply.
            KeepEdits(user, state->configuration);
          } else {
            // Nothing was sent: the program's copy goes back to what it was.
            state->configuration.Editing() = job->link.text().keys;
          }
          return false;
        });
      },
      [this, job, file] {
        if (job->to.keys != job->link.text().keys) {
          if (job->result.stop != TextWriteStop::keys) {
            if (job->keysSaved) {
              env_.host.SetPendingChanges(false);
              ForgetKeptEdits(env_.user);
            }
          } else if (job->keysSent) {
            env_.host.SetPendingChanges(true);
          }
        }
        // The window shows what the keyboard holds now: keys, profile, lighting, colours.
        env_.host.ShowActiveProfile();
        if (job->result.ok()) {
          Say("MAIN_TEXT_IMPORT_DONE", {file});
        } else if (job->result.stop == TextWriteStop::colourFile) {
          Say("MAIN_TEXT_COLOURS_NOT_STORED", {env_.files.ColourFile(job->result.profile).string()});
        } else {
          Say("MAIN_TEXT_IMPORT_FAILED", {file});
        }
      });
}

}  // namespace keysmith::app
