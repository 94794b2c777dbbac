#include "cli/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/link/active_profile.h"
#include "app/link/apply.h"
#include "app/link/connection_monitor.h"
#include "app/link/profile_flows.h"
#include "cli/link_trouble.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "platform/file_io.h"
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
  if (owedMirror_) {
    const auto path = user_.WorkingProfileFile();
    platform::RemoveStaleTempFiles(path);
    errno = 0;
    if (!storage::WriteProfileFile(path, *owedMirror_)) StoreFailed(path.string());
  }
  if (connected_) device::DisconnectKeyboardLink();
}

std::string Session::PendingMarker() const {
  return user_.PendingEditsMarker().string();
}

void Session::Show(std::string_view key) const {
  std::string text = texts_->Text(model::kTextSection, key);
  if (text == model::kMissingText) text = std::string(key);
  std::fprintf(stderr, "keysmithctl: %s\n", text.c_str());
}

int Session::Connect() {
  if (connected_) return kExitOk;
  state_.autoOpen = true;  // no window to open
  // The reads made on connecting (default key table, capacity) are part of every configuration
  // built later: a keyboard that does not answer them cleanly is not used.
  const device::ExchangeWatch watch;
  if (!app::ConnectionMonitor(state_).ConnectNow())
    return Fail(kExitNoKeyboard, "no keyboard found (use --simulate for the emulated keyboard)");
  connected_ = true;
  if (!watch.Clean()) return LinkFailed(watch, "nothing was changed");
  return kExitOk;
}

int Session::ConnectAndLoad(bool forEdit) {
  if (int rc = Connect(); rc != kExitOk) return rc;
  std::error_code ec;
  const auto working = user_.WorkingProfileFile();
  if (std::filesystem::exists(PendingMarker(), ec) && std::filesystem::exists(working, ec)) {
    std::lock_guard edit(state_.configuration.EditLock());
    if (storage::LoadProfileFile(working, state_.configuration)) {
      state_.pendingChanges = true;
      loadedPending_ = true;
      return kExitOk;
    }
  }
  app::ProfileFlowEnv env{state_, user_, program_.ColourTemplateFile(), *texts_,
                          [this](std::string_view key, const std::string&) { Show(key); }, {},
                          [this](bool p) { state_.pendingChanges = p; }};
  app::WorkingProfileProblem problem = app::WorkingProfileProblem::none;
  const device::ExchangeWatch watch;
  errno = 0;
  const bool loaded = forEdit ? app::ReadEditingCopyFromKeyboard(env, &problem)
                              : app::LoadWorkingProfile(env, false, &problem);
  if (!loaded) {
    if (problem == app::WorkingProfileProblem::storage)
      return StoreFailed(user_.WorkingProfileFile().string());
    return LinkFailed(watch, "the keyboard's configuration could not be read");
  }
  if (forEdit) {
    std::lock_guard edit(state_.configuration.EditLock());
    owedMirror_ = state_.configuration.Editing();
  }
  return kExitOk;
}

bool Session::SaveEditingCopy() {
  if (fileHoldsEditingCopy_) return true;
  const auto path = user_.WorkingProfileFile();
  // A write cut off by a kill leaves its temporary file behind; this save clears them.
  platform::RemoveStaleTempFiles(path);
  fileHoldsEditingCopy_ = storage::WriteProfileFile(path, state_.configuration, true);
  // A file that cannot take the edit cannot take the mirror either: one message is enough.
  if (!fileHoldsEditingCopy_) owedMirror_.reset();
  return fileHoldsEditingCopy_;
}

int Session::StoreFailed(const std::string& what) const {
  return Fail(kExitFailure, "cannot store " + what + ": " + platform::DescribeWriteFailure(what, errno));
}

int Session::KeepPending() {
  errno = 0;
  if (!SaveEditingCopy()) return StoreFailed(user_.WorkingProfileFile().string());
  owedMirror_.reset();
  errno = 0;
  if (!platform::ReplaceFileContents(PendingMarker(), "\n")) return StoreFailed(PendingMarker());
  return kExitOk;
}

int Session::Commit(bool noApply, bool allProfiles) {
  state_.pendingChanges = true;
  if (noApply) {
    if (int rc = KeepPending(); rc != kExitOk) return rc;
    std::printf("stored; not applied yet (run 'keysmithctl apply')\n");
    return kExitOk;
  }
  if (owedMirror_) {
    // The edit goes to the file before the keyboard, so a file that cannot be stored stops it
    // before anything is sent; should nothing be sent after all, the mirror replaces it.
    errno = 0;
    if (!SaveEditingCopy()) return StoreFailed(user_.WorkingProfileFile().string());
  }
  return Apply(allProfiles || loadedPending_);
}

int Session::Apply(bool allProfiles) {
  if (!state_.pendingChanges) {
    std::printf("nothing to apply\n");
    return kExitOk;
  }
  app::ApplyResult result;
  const device::ExchangeWatch watch;
  {
    std::lock_guard edit(state_.configuration.EditLock());
    auto progress = [this](size_t done, size_t total) {
      if (!progress_) return;
      std::fprintf(stderr, "\rwriting to the keyboard: %zu/%zu frames", done, total);
      if (done == total) std::fputc('\n', stderr);
    };
    result = app::ApplyConfiguration(state_, allProfiles, [this](std::string_view key) { Show(key); },
                                     progress);
  }
  if (result.result == 1) {
    // The keyboard holds the edit now: the working profile file follows it and nothing is
    // pending. Should the file not follow, the marker must go, or a later run would take the
    // stale file for a pending edit; the configuration read before the edit is no mirror now.
    errno = 0;
    const bool saved = SaveEditingCopy();
    owedMirror_.reset();
    std::error_code ec;
    std::filesystem::remove(PendingMarker(), ec);
    state_.pendingChanges = false;
    std::printf("applied (%zu frames)\n", result.frames);
    if (!saved && std::filesystem::exists(PendingMarker(), ec))
      return StoreFailed(user_.WorkingProfileFile().string());
    return kExitOk;
  }
  switch (result.stop) {
    case app::ApplyStop::macrosTooLong: return kExitFailure;  // message already shown
    case app::ApplyStop::outOfMemory: return Fail(kExitFailure, "out of memory");
    case app::ApplyStop::profileUnknown:
    case app::ApplyStop::capacityUnknown:
      // Nothing was sent: the keyboard and the stored edit are as they were.
      return LinkFailed(watch, "nothing was written");
    case app::ApplyStop::none: break;
  }
  // Frames went out and not all of them landed: keep the edit for a later apply (of every
  // profile, as the stored edit may be in any).
  if (KeepPending() != kExitOk)
    return LinkFailed(watch, "the change did not land, and it could not be kept");
  return LinkFailed(watch, "the change did not land; it is kept pending (run 'keysmithctl "
                           "apply' again)");
}

}  // namespace keysmith::cli
