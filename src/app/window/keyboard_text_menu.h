#pragma once
// The backup menu's "Export as text…" and "Import text…": the whole keyboard as a text file
// (docs/text-config.md), written and read by the same code as keysmithctl's export and import.
// Export writes what the keyboard holds (with the key edits not applied yet, as the next apply
// would write them). Import checks the file against the keyboard and lists every error; a file
// with any error changes nothing. Otherwise it says what would change and asks before it writes;
// the window then shows what the keyboard holds. The device work runs through the window host's
// device jobs (the desktop's worker, behind the busy animation).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/base/view.h"
#include "model/text_format.h"
#include "model/text_lookup.h"
#include "platform/paths.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

class AppState;
class WindowHost;

// How many of the changes the question before an import names one by one.
inline constexpr std::size_t kImportChangesListed = 12;

struct KeyboardTextMenuEnv {
  AppState& state;
  View& view;
  const model::TextLookup& texts;
  storage::UserDataFiles& files;
  WindowHost& host;
  platform::UserPaths user;
  // A message box with an OK button, shown once no lock is held (a job's apply may ask for one).
  std::function<void(std::string_view textKey)> tellLater;
};

class KeyboardTextMenu {
 public:
  explicit KeyboardTextMenu(KeyboardTextMenuEnv env) : env_(std::move(env)) {}

  void Export();
  void Import();

 private:
  struct Job;
  // The file was read and checked: lists its errors, or asks before it writes what differs.
  void AfterCheck(const std::shared_ptr<Job>& job, const std::string& file);
  void Say(std::string_view key, std::initializer_list<model::FormatArg> args);

  KeyboardTextMenuEnv env_;
};

}  // namespace keysmith::app
