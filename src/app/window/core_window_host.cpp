/*
 * Joins the window's requests to the application core. Device work goes to a WindowShell callback
 * when one is set and otherwise to the WindowHost base version. Profile loading goes through the
 * flows, whose two view callbacks lead back into this object, so a load started here also redraws
 * the keys and clears the pending flag. Code that reads the editing copy directly takes EditLock
 * first.
 */
#include "app/window/core_window_host.h"

#include <mutex>

#include "app/link/active_profile.h"
#include "app/link/kept_edits.h"
#include "app/base/app_state.h"
#include "model/assignment.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "storage/profile_file.h"

namespace keysmith::app {

CoreWindowHost::CoreWindowHost(AppState& state, ApplyHandler& apply, ProfileFlowEnv flows,
                               WindowShell shell)
    : state_(state), apply_(apply), flows_(std::move(flows)), shell_(std::move(shell)) {
  // Both callbacks replace whatever the caller put in `flows`. They capture this object, so a copy
  // of the flows must not call them after the host is gone.
  flows_.refreshKeyButtons = [this] { RedrawKeyAssignments(); };
  flows_.setPendingChanges = [this](bool pending) { SetPendingChanges(pending); };
}

int CoreWindowHost::GetActiveProfile() { return app::GetActiveProfile(state_); }

void CoreWindowHost::SetActiveProfile(int index) { app::SetActiveProfile(state_, index); }

void CoreWindowHost::ApplyThen(std::function<void()> then) {
  if (shell_.applyThen) {
    shell_.applyThen(std::move(then));
    return;
  }
  // The qualified name calls the base version directly; an unqualified call would dispatch back
  // here and recurse without end. The three methods below follow the same pattern.
  WindowHost::ApplyThen(std::move(then));
}

void CoreWindowHost::RunDeviceJob(std::function<void()> job, std::function<void()> then) {
  if (shell_.runDeviceJob) {
    shell_.runDeviceJob(std::move(job), std::move(then));
    return;
  }
  WindowHost::RunDeviceJob(std::move(job), std::move(then));
}

void CoreWindowHost::QueueDeviceWrites(std::vector<DeviceWrite> writes) {
  if (shell_.queueDeviceWrites) {
    shell_.queueDeviceWrites(std::move(writes));
    return;
  }
  WindowHost::QueueDeviceWrites(std::move(writes));
}

void CoreWindowHost::RunDeviceRead(std::function<void()> job, std::function<void()> then) {
  if (shell_.runDeviceRead) {
    shell_.runDeviceRead(std::move(job), std::move(then));
    return;
  }
  WindowHost::RunDeviceRead(std::move(job), std::move(then));
}

void CoreWindowHost::ReloadEditingCopy() {
  if (HasKeptEdits(flows_.user)) {
    // The working profile file holds the kept edit itself, not what the keyboard holds: the
    // discarded edit is forgotten and the editing copy read from the keyboard again.
    ForgetKeptEdits(flows_.user);
    LoadWorkingProfile();
    return;
  }
  model::Configuration& config = state_.configuration;
  {
    // The lock covers the redraw as well as the load, so the buttons are drawn from the copy just
    // loaded or emptied.
    std::lock_guard edit(config.EditLock());
    if (!storage::LoadProfileFile(flows_.user.WorkingProfileFile(), config))
      storage::MakeEmptyEditingCopy(config);
    RedrawKeyAssignments();
  }
  SetPendingChanges(false);
}

void CoreWindowHost::LoadWorkingProfile() { app::LoadWorkingProfile(flows_, false); }

void CoreWindowHost::ClearProfileAssignments() {
  const int profile = GetActiveProfile();
  if (profile < 0) return;
  // The flag is raised only when the model call returns true; a false result leaves it as it was.
  if (model::ClearProfileAssignments(state_.configuration, profile)) SetPendingChanges(true);
}

bool CoreWindowHost::GKeyAssigned(int j) {
  const int profile = GetActiveProfile();
  // An unknown profile or an index outside 0 to kGKeyCount - 1 reads as unassigned, which also
  // keeps the slot lookup below within the G-key range.
  if (profile < 0 || j < 0 || j >= model::kGKeyCount) return false;
  model::Configuration& config = state_.configuration;
  std::lock_guard edit(config.EditLock());
  const auto block = model::BlockOf(config.Editing().assignments, static_cast<size_t>(profile));
  return block[model::kGKeyFirstSlot + static_cast<size_t>(j)].type !=
         model::AssignmentType::DefaultFunction;
}

}  // namespace keysmith::app
