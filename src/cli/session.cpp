#include "cli/session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/active_profile.h"
#include "app/apply.h"
#include "app/connection_monitor.h"
#include "app/profile_flows.h"
#include "device/keyboard_finder.h"
#include "storage/profile_file.h"

namespace keysmith::cli {

Session::Session(const Context& ctx)
    : ctx_(ctx),
      state_(app::TheAppState()),
      user_(platform::CurrentUserPaths()),
      program_(platform::CurrentProgramPaths()),
      preferences_(std::make_unique<platform::Preferences>(user_.PreferencesFile())),
      texts_(std::make_unique<storage::LanguageFiles>(program_, *preferences_)),
      lock_(platform::DeviceSessionLock::Instance()),
      progress_(::isatty(STDERR_FILENO) == 1) {}

Session::~Session() {
  if (connected_) device::DisconnectKeyboardLink();
}

std::string Session::PendingMarker() const {
  return (user_.dataFolder / "keysmithctl-pending").string();
}

void Session::Show(std::string_view key) const {
  std::string text = texts_->Text(model::kTextSection, key);
  if (text == model::kMissingText) text = std::string(key);
  std::fprintf(stderr, "keysmithctl: %s\n", text.c_str());
}

int Session::Connect() {
  if (connected_) return kExitOk;
  state_.autoOpen = true;  // no window to open
  if (!app::ConnectionMonitor(state_).ConnectNow())
    return Fail(kExitNoKeyboard, "no keyboard found (use --simulate for the emulated keyboard)");
  connected_ = true;
  return kExitOk;
}

int Session::ConnectAndLoad() {
  if (int rc = Connect(); rc != kExitOk) return rc;
  std::error_code ec;
  const auto working = user_.WorkingProfileFile();
  if (std::filesystem::exists(PendingMarker(), ec) && std::filesystem::exists(working, ec)) {
    std::lock_guard edit(state_.configuration.EditLock());
    if (storage::LoadProfileFile(working, state_.configuration)) {
      state_.pendingChanges = true;
      return kExitOk;
    }
  }
  app::ProfileFlowEnv env{state_, user_, program_.ColourTemplateFile(), *texts_,
                          [this](std::string_view key, const std::string&) { Show(key); }, {},
                          [this](bool p) { state_.pendingChanges = p; }};
  if (!app::LoadWorkingProfile(env, false))
    return Fail(kExitNoAnswer, "the keyboard's configuration could not be read");
  return kExitOk;
}

int Session::Commit(bool noApply, bool allProfiles) {
  state_.pendingChanges = true;
  if (noApply) {
    storage::SaveWorkingProfile(user_, state_.configuration, true);
    std::ofstream(PendingMarker()).put('\n');
    std::printf("stored; not applied yet (run 'keysmithctl apply')\n");
    return kExitOk;
  }
  return Apply(allProfiles);
}

int Session::Apply(bool allProfiles) {
  if (!state_.pendingChanges) {
    std::printf("nothing to apply\n");
    return kExitOk;
  }
  app::ApplyResult result;
  bool saved = false;
  {
    std::lock_guard edit(state_.configuration.EditLock());
    saved = storage::SaveWorkingProfile(user_, state_.configuration, false);
    auto progress = [this](size_t done, size_t total) {
      if (!progress_) return;
      std::fprintf(stderr, "\rwriting to the keyboard: %zu/%zu frames", done, total);
      if (done == total) std::fputc('\n', stderr);
    };
    result = app::ApplyConfiguration(state_, allProfiles, [this](std::string_view key) { Show(key); },
                                     progress);
  }
  if (result.result == 1) {
    std::error_code ec;
    std::filesystem::remove(PendingMarker(), ec);
    if (saved) state_.pendingChanges = false;
    std::printf("applied (%zu frames)\n", result.frames);
    return kExitOk;
  }
  // Keep the edit for a later apply (of every profile, as the stored edit may be in any).
  storage::SaveWorkingProfile(user_, state_.configuration, true);
  std::ofstream(PendingMarker()).put('\n');
  switch (result.stop) {
    case app::ApplyStop::macrosTooLong: return kExitFailure;  // message already shown
    case app::ApplyStop::outOfMemory: return Fail(kExitFailure, "out of memory");
    case app::ApplyStop::profileUnknown:
    case app::ApplyStop::none: break;
  }
  return Fail(kExitNoAnswer, "the keyboard did not accept the key table; the change is kept "
                             "pending (run 'keysmithctl apply' again)");
}

}  // namespace keysmith::cli
