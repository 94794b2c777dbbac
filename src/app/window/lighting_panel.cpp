/*
 * Keeps three things in step: the lighting state in memory, the controls that show it and the
 * parameter blocks in the keyboard. A device read fills a shared result away from the state,
 * TakeRead moves that result into the state, and RefreshLightingControls then draws the controls
 * from it. A user action goes the other way: its handler changes the state, tells the preview
 * clock, redraws the control and hands the new bytes to QueueWrites. QueueWrites and TakeRead
 * share a numbered log of writes, through which a read that ends late keeps the changes made while
 * it ran.
 */
#include "app/window/lighting_panel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/window/main_window_keys.h"
#include "app/base/main_window_transfer.h"
#include "device/device_commands.h"
#include "model/profiles.h"

namespace keysmith::app {

namespace ctl = model::ctl;
namespace field = model::field;

namespace {

// Keeps the low eight bits, so a caller must check the range first: 256 would become 0.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

// Stores references only, so everything passed in must outlive the panel and the reads it has
// started.
LightingPanel::LightingPanel(MainWindowState& state, View& view, const model::TextLookup& texts,
                             storage::UserDataFiles& files, WindowHost& host, KeyColourPanel& colours,
                             model::LightingPreview& preview, PreviewClock& previewClock)
    : state_(state),
      view_(view),
      texts_(texts),
      files_(files),
      host_(host),
      colours_(colours),
      preview_(preview),
      previewClock_(previewClock) {}

// What one read brings back. The worker fills it and the UI thread takes it later; the closures
// share ownership, so it lives until the last of them is gone. An empty entry in blocks means that
// this profile's block was not read.
struct LightingPanel::Read {
  device::DeviceStateBlock state;
  bool stateRead = false;
  std::array<std::optional<model::LightingBlock>, model::kLightingProfileCount> blocks;
};

// Starts the read and returns before its result is in the state; work that needs the result
// belongs in then. The plain form is one device job. The loadUserSlot form is two jobs with a step
// on the panels between them, and both forms end in the same take closure.
void LightingPanel::ReadLightingState(bool loadUserSlot, std::function<void(int)> then) {
  auto read = std::make_shared<Read>();
  std::copy(state_.deviceState.begin(), state_.deviceState.end(), read->state.bytes.begin());
  // The copy starts from the bytes held now, but the offered effects are blanked so that ids from
  // an earlier read are not carried along with it.
  std::fill(read->state.bytes.begin() + model::kOfferedEffectsOffset, read->state.bytes.end(),
            std::uint8_t{0});
  // The number the next recorded write will get. If it is 5 here, writes 5 and 6 queued during the
  // read are laid over its result; a second read started between those two would begin at 6 and
  // skip write 5.
  const std::uint64_t firstLaterWrite = writesQueued_;
  // Raised before any job is handed over, because QueueWrites records writes only while this count
  // is above zero. It stays raised across both jobs of the longer form, so writes queued between
  // them are recorded too.
  ++readsUnderWay_;
  // The state must be filled before the clock is told and before the callback runs, since
  // callbacks such as the one in OnWritesSent draw the controls from it.
  auto take = [this, read, firstLaterWrite, then = std::move(then)] {
    const int result = TakeRead(*read, firstLaterWrite);
    previewClock_.FramesChanged();
    if (then) then(result);
  };
  if (!loadUserSlot) {
    host_.RunDeviceRead(
        [read] {
          // Without the device state the blocks are not asked for, as TakeRead would return before
          // using them.
          if (ReadStateFromKeyboard(*read)) ReadBlocksFromKeyboard(*read);
        },
        std::move(take));
    return;
  }
  // The profile-changed form loads the current user slot, and uploads it, between the device
  // state and the lighting blocks.
  host_.RunDeviceRead([read] { ReadStateFromKeyboard(*read); },
                      [this, read, take = std::move(take)]() mutable {
                        // The first job failed: take still has to run, to lower the count of reads
                        // and give the caller its -1.
                        if (!read->stateRead) {
                          take();
                          return;
                        }
                        // Asks the bytes just read, because state_.deviceState receives them only
                        // later, in TakeRead.
                        if (model::EffectOffered(model::OfferedEffectIds(read->state.bytes),
                                                 model::kUserColourEffect)) {
                          colours_.FillSlotList(state_.currentProfile);
                          colours_.LoadUserSlot(state_.currentProfile, true);
                        }
                        host_.RunDeviceRead([read] { ReadBlocksFromKeyboard(*read); },
                                            std::move(take));
                      });
}

// On the device worker: these two touch nothing but `read`.
bool LightingPanel::ReadStateFromKeyboard(Read& read) {
  read.stateRead = device::ReadDeviceState(read.state) == device::DeviceResult::ok;
  return read.stateRead;
}

// Reads the block of each profile, not just the current one. A failed read leaves that profile's
// entry empty and the loop goes on, so one failure does not cost the other profiles their result.
void LightingPanel::ReadBlocksFromKeyboard(Read& read) {
  std::array<std::uint8_t, model::kParameterReadLength> buffer{};
  // Lives until the function ends, so a single bracket spans all the reads of the loop.
  TransferBracket bracket;
  for (int profile = 0; profile < model::kLightingProfileCount; ++profile) {
    const auto result = device::ReadParameters(static_cast<std::uint8_t>(buffer.size()),
                                               model::ParameterOffset(profile, 0), buffer);
    if (result != device::DeviceResult::ok) continue;
    model::LightingBlock block{};
    // Only the leading bytes of the buffer are the block, so kParameterReadLength must not be
    // smaller than a LightingBlock.
    std::copy_n(buffer.begin(), block.size(), block.begin());
    read.blocks[static_cast<std::size_t>(profile)] = block;
  }
}

// Returns 0 when the state was filled and -1 when the device state could not be read. It must run
// exactly once for each ReadLightingState, since it undoes that call's increment of
// readsUnderWay_.
int LightingPanel::TakeRead(Read& read, std::uint64_t firstLaterWrite) {
  --readsUnderWay_;
  // Once no read is under way, no read needs the writes made during one.
  struct Forget {
    LightingPanel& panel;
    ~Forget() {
      // In a destructor so that it happens on the failure return too, and on success only after
      // the loop below has used the log. With another read still running the log stays, because
      // that read may need the same writes.
      if (panel.readsUnderWay_ == 0) panel.writesDuringReads_.clear();
    }
  } forget{*this};

  // Emptied before the result is looked at: after a failed read the list, the modes and the
  // offered effects are blank, while the lighting blocks and the lighting values keep what they
  // had.
  view_.SetListItems(ctl::kEffectList, {});
  state_.modes.Clear();
  state_.selectedEffectIndex = -1;
  std::fill(state_.deviceState.begin() + model::kOfferedEffectsOffset, state_.deviceState.end(),
            std::uint8_t{0});
  if (!read.stateRead) return -1;
  std::copy(read.state.bytes.begin(), read.state.bytes.end(), state_.deviceState.begin());

  // A block whose read failed keeps what was read before rather than taking the bytes left in
  // the buffer by the previous profile's read. Writes queued after the read began reach the
  // keyboard after it: they are laid over what it read, as the keyboard will hold them.
  for (int profile = 0; profile < model::kLightingProfileCount; ++profile) {
    model::LightingBlock& block = state_.area.Block(profile);
    if (const auto& fresh = read.blocks[static_cast<std::size_t>(profile)]) block = *fresh;
    for (const NumberedWrite& later : writesDuringReads_) {
      if (later.number >= firstLaterWrite) {
        // Each later write is tried against each profile's block, together with the offset at
        // which that block starts, since the current profile may have changed while the read ran.
        OverlayParameterWrite(later.write, model::ParameterOffset(profile, 0), block);
      }
    }
  }

  // Must follow the overlay above, or the controls would fall back to values from before the
  // latest changes.
  model::FillLightingState(state_.area.Block(state_.currentProfile), state_.lighting);
  // The lamp switch comes from the user's files and not from the keyboard; any stored value other
  // than 1 counts as off.
  state_.lighting.panelOn = files_.ReadPanelSwitch() == 1;
  return 0;
}

// The way out for the parameter writes made in this class. Sending one through the host directly
// would leave it out of the log, and a read already under way could then put the old value back on
// the controls.
void LightingPanel::QueueWrites(std::vector<DeviceWrite> writes) {
  if (readsUnderWay_ > 0) {
    for (const DeviceWrite& write : writes) writesDuringReads_.push_back({writesQueued_++, write});
  } else {
    // With no read running nothing is stored, but the numbers still advance, so numbering goes on
    // in the order queued.
    writesQueued_ += writes.size();
  }
  host_.QueueDeviceWrites(std::move(writes));
}

// Suppose three slider steps fail in a row. The first starts a read, the next two return while it
// runs, and its end shows one message. A later failure reads back again but stays silent until a
// write has landed.
void LightingPanel::OnWritesSent(bool landed) {
  if (landed) {
    failureTold_ = false;
    return;
  }
  if (readBackUnderWay_) return;  // the read under way comes after this write: it shows it
  readBackUnderWay_ = true;
  ReadLightingState(false, [this](int result) {
    readBackUnderWay_ = false;
    // Only a successful read is drawn; the message below is given either way.
    if (result == 0) RefreshLightingControls();
    if (failureTold_) return;
    failureTold_ = true;
    host_.Tell("MAIN_LIGHTING_WRITE_FAILED");
  });
}

// Redraws everything from the state. It expects a finished read, since the offered effects come
// from the device state.
void LightingPanel::RefreshLightingControls() {
  state_.modes.Build(state_.OfferedEffects());
  std::vector<std::string> names;
  // Names are added in the order of the modes' ids, so a row in the list is also an index into
  // modes; OnEffectSelected relies on this.
  for (int id : state_.modes.ids()) {
    names.push_back(texts_.Text(model::kModeSection, model::EffectNameKey(id)));
  }
  view_.SetListItems(ctl::kEffectList, names);

  ShowReportRate();
  ShowBrightness();
  ShowSpeed();
  ShowColour();
  // Done before drawing, because a choice outside the four buttons would leave none of them
  // marked.
  state_.lighting.colourChoice = model::NormaliseColourChoice(state_.lighting.colourChoice);
  ShowColourChoice();
  ShowDirection(state_.lighting.effect);
  colours_.ShowUserControls();

  state_.selectedEffectIndex = state_.modes.IndexOf(state_.lighting.effect);
  view_.SetListSelection(ctl::kEffectList, state_.selectedEffectIndex);

  view_.SetVisible(ctl::kEffectListLabel, true);
  view_.SetPicture(ctl::kLamp, model::LampImage(state_.lighting.panelOn));
  if (state_.lighting.panelOn) {
    ShowPanelForEffect();
  } else {
    // With the lamp off the option groups are hidden, whatever the effect offers.
    ShowGroups(0);
  }
  LayOutDirection(state_.lighting.effect);
}

void LightingPanel::ShowPanelForEffect() {
  ShowGroups(model::VisibleGroups(state_.lighting.effect));
  if (state_.lighting.effect == model::kUserColourEffect) colours_.PaintKeysFromImage();
}

// Each group is one bit of the mask, and 0 hides them all. A control listed in two groups would
// end up as the later group says.
void LightingPanel::ShowGroups(unsigned groups) {
  for (model::OptionGroup group : model::kOptionGroups) {
    const bool visible = (groups & group) != 0;
    for (int id : model::ControlsOfGroup(group)) view_.SetVisible(id, visible);
  }
}

// The offset counts from the start of a profile's block; the current profile is added here, at the
// moment of queuing.
void LightingPanel::WriteField(std::size_t fieldOffset, std::span<const std::uint8_t> bytes) {
  QueueWrites({ParameterWrite(model::ParameterOffset(state_.currentProfile, fieldOffset), bytes)});
}

void LightingPanel::ShowBrightness() {
  view_.SetSliderPosition(ctl::kBrightnessSlider, state_.lighting.brightness);
  view_.SetPicture(ctl::kBrightnessSlider, model::BrightnessImage(state_.lighting.brightness));
}

// The slider position is not the speed itself: it is converted here, and OnSliderMoved converts it
// back.
void LightingPanel::ShowSpeed() {
  view_.SetSliderPosition(ctl::kSpeedSlider, model::SpeedSliderPosition(state_.lighting.speed));
  view_.SetPicture(ctl::kSpeedSlider, model::SpeedImage(state_.lighting.speed));
}

void LightingPanel::ShowColour() {
  view_.SetPickerColour(ctl::kSecondColourPicker, state_.lighting.colour);
  view_.SetPickerColour(ctl::kMainColourPicker, state_.lighting.colour);
  const auto image = model::ColourfulImage(state_.lighting.colourful);
  view_.SetPicture(ctl::kMainColourful, image);
  view_.SetPicture(ctl::kSecondColourful, image);
}

void LightingPanel::ShowColourChoice() {
  for (int choice = 0; choice < 4; ++choice) {
    view_.SetPicture(model::ColourChoiceControl(choice),
                     model::ColourChoiceImage(choice, choice == state_.lighting.colourChoice));
  }
}

void LightingPanel::ShowDirection(int effect) {
  const model::DirectionImages images =
      model::DirectionImagesFor(effect, state_.lighting.direction);
  view_.SetPicture(ctl::kDirectionLeft, images.leftButton);
  view_.SetPicture(ctl::kDirectionRight, images.rightButton);
}

void LightingPanel::ShowReportRate() {
  for (int code = 0; code < static_cast<int>(model::kReportRateButtons.size()); ++code) {
    view_.SetChecked(model::kReportRateButtons[static_cast<std::size_t>(code)],
                     code == state_.lighting.reportRate);
  }
}

void LightingPanel::LayOutDirection(int effect) {
  const model::DirectionLayout layout = model::DirectionLayoutFor(effect);
  view_.PlaceFromSkin(ctl::kDirectionLabel, layout.label);
  view_.PlaceFromSkin(ctl::kDirectionLeft, layout.leftButton);
  view_.PlaceFromSkin(ctl::kDirectionRight, layout.rightButton);
}

// An index without an effect changes nothing. Otherwise the effect is queued for the keyboard,
// stored in the state, and the preview starts afresh before the matching options are shown.
void LightingPanel::OnEffectSelected(int listIndex) {
  const std::optional<int> id = state_.modes.IdAt(listIndex);
  if (!id) return;
  state_.selectedEffectIndex = listIndex;
  colours_.ClearKeyColours();
  LayOutDirection(*id);
  ShowDirection(*id);

  // An id missing from the effect table is not sent to the keyboard, yet the state below still
  // takes it.
  if (const model::EffectInfo* info = model::FindEffect(*id)) {
    const std::uint8_t effect[] = {Byte(*id)};
    std::vector<DeviceWrite> writes = {
        ParameterWrite(model::ParameterOffset(state_.currentProfile, field::kEffect), effect)};
    // Some effects also need the colourful flag; it goes in the same batch, after the effect.
    if (info->writesColourful) {
      const std::uint8_t flag[] = {Byte(state_.lighting.colourful ? 1 : 0)};
      writes.push_back(
          ParameterWrite(model::ParameterOffset(state_.currentProfile, field::kColourful), flag));
    }
    QueueWrites(std::move(writes));
    if (*id == model::kUserColourEffect) colours_.PaintKeysFromImage();
  }

  state_.lighting.effect = *id;
  preview_.ResetPreview();
  previewClock_.FramesChanged();
  ShowGroups(model::VisibleGroups(*id));
}

void LightingPanel::OnSliderMoved(ControlId slider, int position) {
  if (slider == ctl::kBrightnessSlider) {
    if (position < 0 || position > model::kMaxBrightness) return;
    // A slider that reports the same position again causes no second write.
    if (position == state_.lighting.brightness) return;
    state_.lighting.brightness = position;
    previewClock_.FramesChanged();
    view_.SetPicture(ctl::kBrightnessSlider, model::BrightnessImage(position));
    const std::uint8_t value[] = {Byte(position)};
    WriteField(field::kBrightness, value);
  } else if (slider == ctl::kSpeedSlider) {
    if (position < 0 || position > model::kMaxSpeed) return;
    // Converted before the comparison, because the state holds the speed and not the position.
    const int speed = model::SpeedFromSliderPosition(position);
    if (speed == state_.lighting.speed) return;
    state_.lighting.speed = speed;
    previewClock_.FramesChanged();
    view_.SetPicture(ctl::kSpeedSlider, model::SpeedImage(speed));
    const std::uint8_t value[] = {Byte(speed)};
    WriteField(field::kSpeed, value);
  }
}

void LightingPanel::OnDirection(ControlId button) {
  int direction;
  if (button == ctl::kDirectionLeft) {
    direction = model::kDirectionLeft;
  } else if (button == ctl::kDirectionRight) {
    direction = model::kDirectionRight;
  } else {
    return;
  }
  state_.lighting.direction = direction;
  previewClock_.FramesChanged();
  ShowDirection(state_.lighting.effect);
  const std::uint8_t value[] = {Byte(direction)};
  WriteField(field::kDirection, value);
}

// Picking a colour also ends colourful mode. The flag and the three colour bytes go out as one
// batch, and both pickers are set because either may have been used.
void LightingPanel::OnEffectColourPicked(Colour colour) {
  state_.lighting.colourful = false;
  view_.SetPicture(ctl::kMainColourful, model::ColourfulImage(false));
  view_.SetPicture(ctl::kSecondColourful, model::ColourfulImage(false));
  const std::uint8_t flag[] = {0};
  const std::uint8_t rgb[] = {model::RedOf(colour), model::GreenOf(colour),
                              model::BlueOf(colour)};
  QueueWrites({ParameterWrite(model::ParameterOffset(state_.currentProfile, field::kColourful), flag),
               ParameterWrite(model::ParameterOffset(state_.currentProfile, field::kColour), rgb)});
  state_.lighting.colour = colour;
  previewClock_.FramesChanged();
  view_.SetPickerColour(ctl::kMainColourPicker, colour);
  view_.SetPickerColour(ctl::kSecondColourPicker, colour);
}

void LightingPanel::OnColourfulToggled() {
  state_.lighting.colourful = !state_.lighting.colourful;
  previewClock_.FramesChanged();
  const auto image = model::ColourfulImage(state_.lighting.colourful);
  view_.SetPicture(ctl::kMainColourful, image);
  view_.SetPicture(ctl::kSecondColourful, image);
  const std::uint8_t value[] = {Byte(state_.lighting.colourful ? 1 : 0)};
  WriteField(field::kColourful, value);
}

void LightingPanel::OnColourChoice(ControlId button) {
  // The four buttons must have consecutive ids: kChoiceRed + 2 gives choice 2, while kChoiceRed +
  // 4 gives 4 and is ignored.
  const int choice = button - ctl::kChoiceRed;
  if (choice < 0 || choice > 3) return;
  state_.lighting.colourChoice = choice;
  previewClock_.FramesChanged();
  ShowColourChoice();
  const std::uint8_t value[] = {Byte(choice)};
  WriteField(field::kColourChoice, value);
}

void LightingPanel::OnReportRate(int code) {
  if (code < 0 || code > model::kMaxReportRate) return;
  state_.lighting.reportRate = code;
  previewClock_.FramesChanged();
  ShowReportRate();
  const std::uint8_t value[] = {Byte(code)};
  WriteField(field::kReportRate, value);
}

// Switching the lamp writes the user's file and queues no lighting parameter. The file matters
// because TakeRead sets panelOn from it again after each successful read.
void LightingPanel::SwitchPanelOn() {
  state_.lighting.panelOn = true;
  previewClock_.FramesChanged();
  files_.WritePanelSwitch(true);
  view_.SetPicture(ctl::kLamp, model::LampImage(true));
  // Clearing comes before ShowPanelForEffect, which may paint the keys; the other way round the
  // fresh colours would be wiped.
  colours_.ClearKeyColours();
  ShowPanelForEffect();
  view_.SetPickerColour(ctl::kBaseColourPicker, state_.slot.baseColour);
}

void LightingPanel::SwitchPanelOff() {
  state_.lighting.panelOn = false;
  previewClock_.FramesChanged();
  files_.WritePanelSwitch(false);
  view_.SetPicture(ctl::kLamp, model::LampImage(false));
  colours_.ClearKeyColours();
  RedrawKeyButtons(view_, host_);
  ShowGroups(0);
}

// Puts back effect 1 and the default values. The effect goes through OnEffectSelected as if the
// user had chosen it, so its layout, options and preview follow.
void LightingPanel::RestoreLightingDefaults() {
  const int index = state_.modes.IndexOf(1);
  view_.SetListSelection(ctl::kEffectList, index);
  OnEffectSelected(index);

  model::LightingState defaults;
  model::ApplyDefaultLightingState(defaults);
  state_.lighting.brightness = defaults.brightness;
  ShowBrightness();
  state_.lighting.direction = defaults.direction;
  // Relies on OnEffectSelected above having already stored the new effect.
  ShowDirection(state_.lighting.effect);
  state_.lighting.speed = defaults.speed;
  ShowSpeed();
  state_.lighting.colour = defaults.colour;
  state_.lighting.colourful = defaults.colourful;
  ShowColour();
  state_.lighting.reportRate = defaults.reportRate;
  previewClock_.FramesChanged();
  ShowReportRate();

  if (state_.EffectOffered(model::kUserColourEffect)) {
    files_.ResetColourFile(state_.currentProfile);
    colours_.FillSlotList(state_.currentProfile);
    colours_.LoadUserSlot(state_.currentProfile, true);
    colours_.ShowUserControls();
  }

  // One write from offset 0 covers the whole block. It is queued after the single effect write
  // made above, so the complete defaults have the last word.
  QueueWrites({ParameterWrite(model::ParameterOffset(state_.currentProfile, 0),
                              model::kDefaultLightingBlock)});
}

}  // namespace keysmith::app
