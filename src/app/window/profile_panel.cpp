/*
 * Keeps the window's current profile and the keyboard's active profile in step. Button clicks,
 * followed windows, the lamp and a keyboard reset pass through SelectActiveProfile when they need
 * a switch; it settles pending key changes and then runs the switch as a device job. Work that
 * depends on a device exchange sits in its completion callback, so code after such a call may run
 * before the exchange has ended. MainWindowState is shared with the lighting and colour panels,
 * which is why currentProfile is set before they are called.
 */
#include "app/window/profile_panel.h"

#include <algorithm>
#include <memory>

#include "app/base/main_window_port.h"
#include "device/device_commands.h"
#include "model/key_button_table.h"
#include "model/profiles.h"

namespace keysmith::app {

ProfilePanel::ProfilePanel(MainWindowState& state, View& view, const model::TextLookup& texts,
                           WindowHost& host, LightingPanel& lighting, KeyColourPanel& colours)
    : state_(state), view_(view), texts_(texts), host_(host), lighting_(lighting),
      colours_(colours) {}

std::string ProfilePanel::Text(std::string_view key) const {
  return texts_.Text(model::kTextSection, key);
}

void ProfilePanel::SelectActiveProfile(int index, std::function<void(int)> then) {
  index = model::NormaliseProfileIndex(index);
  // Lets the paths below answer without testing for an empty callback, which would throw when
  // called.
  auto answer = [then = std::move(then)](int selected) {
    if (then) then(selected);
  };
  if (state_.keyEditorOpen) {
    view_.ShowMessage("PROFILE_SEELCT_PROMPT2", Text("PROFILE_SEELCT_PROMPT2"),
                      MessageButtons::ok);
    answer(0);
    return;
  }
  if (!host_.PendingChanges()) {
    // Only this path, with nothing pending, asks the profile manager to follow; both answers to
    // the question below pass false.
    SwitchActiveProfile(index, true, std::move(answer));
    return;
  }
  // A second selection while the question is still on screen would switch the profile before
  // the user has said where the pending changes go; it is refused instead.
  if (state_.profileQuestionOnScreen) {
    answer(0);
    return;
  }
  state_.profileQuestionOnScreen = true;
  const MessageAnswer reply = view_.ShowMessage(
      "PROFILE_SELECT_PROMPT", Text("PROFILE_SELECT_PROMPT"), MessageButtons::yesNo);
  // Has to be cleared as soon as the reply is in, or later selections with pending changes would
  // be refused.
  state_.profileQuestionOnScreen = false;
  if (reply == MessageAnswer::yes) {
    // The apply writes the table of the profile active until now; the switch follows it.
    host_.ApplyThen([this, index, answer = std::move(answer)]() mutable {
      SwitchActiveProfile(index, false, std::move(answer));
    });
    return;
  }
  // On "no" the edits are dropped and the editing copy reloaded before the switch starts, so they
  // cannot be carried over to the new profile.
  host_.SetPendingChanges(false);
  host_.ReloadEditingCopy();
  SwitchActiveProfile(index, false, std::move(answer));
}

void ProfilePanel::SwitchActiveProfile(int index, bool managerFollows,
                                       std::function<void(int)> then) {
  // The first function is the device exchange and the second its completion. The redraw and
  // caption wait for the completion, and the caller hears last, when the view is up to date.
  host_.RunDeviceJob([this, index] { host_.SetActiveProfile(index); },
                     [this, index, managerFollows, then = std::move(then)] {
                       if (managerFollows) host_.ProfileManagerFollows(index);
                       RedrawKeyButtons(view_, host_);
                       host_.RefreshProfileCaption();
                       then(1);
                     });
}

void ProfilePanel::CheckProfileButton(int profile) {
  for (int p = 0; p < model::kProfileCount; ++p) {
    view_.SetChecked(model::kProfileButtons[static_cast<std::size_t>(p)], p == profile);
  }
}

void ProfilePanel::SyncProfileButtons() {
  const int index = host_.GetActiveProfile();
  // An index that is no profile leaves both the checked button and the current profile untouched.
  if (!model::IsProfile(index)) return;
  CheckProfileButton(index);
  state_.currentProfile = index;
}

void ProfilePanel::ShowActiveProfile() {
  RedrawKeyButtons(view_, host_);
  host_.RefreshProfileCaption();
  const int active = host_.GetActiveProfile();
  // The profile button of the profile that is active already: read, show, no switch.
  if (model::IsProfile(active)) OnProfileButton(active);
}

void ProfilePanel::OnProfileButton(int profile) {
  if (!model::IsProfile(profile)) return;
  // Set ahead of the read, which is given no profile and works on the current one.
  state_.currentProfile = profile;
  // Two quick clicks get numbers 1 and 2. When the first read ends, 1 no longer equals
  // profileClicks_, so it only refreshes the controls and leaves the switch to the second.
  const int click = ++profileClicks_;
  lighting_.ReadLightingState(false, [this, profile, click](int) {
    // A later click on a profile button, made while this read was under way, takes over; the
    // controls show what was read meanwhile until its own read has ended.
    if (click != profileClicks_) {
      lighting_.RefreshLightingControls();
      return;
    }
    if (state_.EffectOffered(model::kUserColourEffect)) {
      colours_.FillSlotList(profile);
      colours_.LoadUserSlot(profile, true);
    }
    lighting_.RefreshLightingControls();
    if (state_.lighting.panelOn) lighting_.SwitchPanelOff();
    if (host_.GetActiveProfile() != profile) {
      // The button is checked only after the switch went through; a refusal leaves the checks as
      // they were.
      SelectActiveProfile(profile, [this, profile](int selected) {
        if (selected != 0) CheckProfileButton(profile);
      });
      return;
    }
    CheckProfileButton(profile);
  });
}

void ProfilePanel::FollowProfile(int profile) {
  if (!model::IsProfile(profile)) return;
  SelectActiveProfile(profile, [this, profile](int selected) {
    // The keyboard is already on this profile by now, so the button handler reads and shows it
    // without switching again.
    if (selected != 0) OnProfileButton(profile);
  });
}

void ProfilePanel::OnRestoreDefaults() {
  if (view_.ShowMessage("MAIN_PROMPT_DEFAULT", Text("MAIN_PROMPT_DEFAULT"),
                        MessageButtons::yesNo) != MessageAnswer::yes) {
    return;
  }
  host_.ClearProfileAssignments();
  for (const auto& row : model::kKeyButtonTable) view_.SetChecked(row.controlId, false);
  for (int id : model::kGKeyControlIds) view_.SetChecked(id, false);
  RedrawKeyButtons(view_, host_);
  // Lighting defaults are restored only while the panel is on. The apply comes last so that it
  // runs after the assignments have been cleared, and needs no follow-up.
  if (state_.lighting.panelOn) lighting_.RestoreLightingDefaults();
  host_.ApplyThen({});
}

void ProfilePanel::OnFlip() {
  // Swaps the two states: 0 becomes 1 and 1 becomes 0.
  const int flip = 1 - model::NormaliseFlip(host_.ReadFlip());
  host_.WriteFlip(flip);
  ApplyFlipEnabling(view_, flip);
}

void ProfilePanel::OnLampToggle() {
  if (state_.lighting.panelOn) {
    lighting_.SwitchPanelOff();
    return;
  }
  // Selecting the profile that is already active is deliberate: it settles pending key changes
  // first, and an open key editor keeps the panel off.
  SelectActiveProfile(host_.GetActiveProfile(), [this](int selected) {
    if (selected != 0) lighting_.SwitchPanelOn();
  });
}

void ProfilePanel::OnProfileChanged() {
  host_.LoadWorkingProfile();
  AfterWorkingProfileLoaded();
}

void ProfilePanel::AfterWorkingProfileLoaded() {
  SyncProfileButtons();
  // Passing true also loads the user slot, so the colour marks are recomputed only once the read
  // has ended.
  lighting_.ReadLightingState(true, [this](int) {
    lighting_.RefreshLightingControls();
    if (state_.EffectOffered(model::kUserColourEffect)) colours_.RecomputeMarks();
  });
}

void ProfilePanel::OnSettingsChanged() {
  view_.StopTimer(kTimerRereadLighting);
  lighting_.ReadLightingState(false, [this](int) { lighting_.RefreshLightingControls(); });
}

void ProfilePanel::OnKeyboardReset() {
  view_.StopTimer(kTimerRereadProfile);
  struct StateRead {
    device::DeviceStateBlock block;
    bool ok = false;
  };
  // Shared ownership keeps the block alive until both functions are done, after this method has
  // returned. The read works on a copy, so the window's state changes only in the completion.
  auto read = std::make_shared<StateRead>();
  std::copy(state_.deviceState.begin(), state_.deviceState.end(), read->block.bytes.begin());
  host_.RunDeviceRead(
      [read] { read->ok = device::ReadDeviceState(read->block) == device::DeviceResult::ok; },
      [this, read] {
        // A failed read keeps the old device bytes, and the reset flow continues with them.
        if (read->ok) {
          std::copy(read->block.bytes.begin(), read->block.bytes.end(), state_.deviceState.begin());
        }
        AfterKeyboardResetRead();
      });
}

void ProfilePanel::AfterKeyboardResetRead() {
  // A profile byte the window cannot show leaves the current profile as it was.
  const int reported = state_.deviceState[device::DeviceStateBlock::kActiveProfileByte];
  const int profile = model::IsProfile(reported) ? reported : state_.currentProfile;
  state_.currentProfile = profile;
  if (state_.lighting.panelOn) lighting_.SwitchPanelOff();

  SelectActiveProfile(profile, [this, profile](int selected) {
    if (selected != 0) {
      SyncProfileButtons();
      if (state_.EffectOffered(model::kUserColourEffect)) {
        // The current profile moves along with p, so that the colour panel works on the profile
        // being reset: its file first, then the slot list, then the slot.
        for (int p = 0; p < model::kProfileCount; ++p) {
          state_.currentProfile = p;
          colours_.ResetColourFile(p);
          colours_.FillSlotList(p);
          colours_.LoadUserSlot(p, false);
        }
      }
    }
    // Undoes the loop's changes before the lighting read, which would otherwise work on the last
    // profile.
    state_.currentProfile = profile;
    lighting_.ReadLightingState(false, [this](int) {
      lighting_.RefreshLightingControls();
      // The flow ends on profile 0 whatever was reported: with 2 reported, 2 is selected and read
      // first, then this acts as a click on button 0.
      OnProfileButton(0);
    });
  });
}

}  // namespace keysmith::app
