#pragma once
// The lighting panel of the main window: reading the current profile's lighting block, showing it
// on the controls, and writing each change to the keyboard the moment it is made. The controls
// and the state take the new value at once; the write goes through the host's device writes (on
// the desktop's device worker, coalesced while waiting). A write the keyboard did not take is
// followed by a read, so the controls come back to what the keyboard holds (OnWritesSent). Reads
// go through the host's device reads and are taken on the UI thread when they have ended.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/window/key_colour_panel.h"
#include "app/window/preview_clock.h"
#include "app/base/main_window_ports.h"
#include "app/base/main_window_state.h"
#include "app/base/view.h"
#include "storage/user_data_files.h"
#include "model/preview.h"
#include "model/text_lookup.h"

namespace keysmith::app {

// The private message the skinned sliders send when moved (wParam control id, lParam position).
inline constexpr int kMessageSliderMoved = 0x28D1;

class LightingPanel {
 public:
  LightingPanel(MainWindowState& state, View& view, const model::TextLookup& texts,
                storage::UserDataFiles& files, WindowHost& host, KeyColourPanel& colours,
                model::LightingPreview& preview, PreviewClock& previewClock);

  // Reads the device-state block and the three lighting blocks and fills the lighting state from
  // the current profile's block. With `loadUserSlot` (the profile-changed form) the slot list is
  // refilled and the current user slot loaded and uploaded when effect 20 is offered. `then`
  // gets 0, or -1 when the device state could not be read. The read runs as a host device read:
  // until it has ended the controls keep what they show and take input; the parameter writes
  // queued meanwhile are laid over what it read, so its result never undoes a newer change.
  void ReadLightingState(bool loadUserSlot = false, std::function<void(int)> then = {});
  void RefreshLightingControls();

  void OnEffectSelected(int listIndex);
  void OnSliderMoved(ControlId slider, int position);
  void OnDirection(ControlId button);
  void OnEffectColourPicked(Colour colour);
  void OnColourfulToggled();
  void OnColourChoice(ControlId button);
  void OnReportRate(int code);
  // The lamp toggle once the active profile was re-selected (switching on) or at once (off).
  void SwitchPanelOn();
  void SwitchPanelOff();
  void RestoreLightingDefaults();

  // Shows the option groups in `groups` and hides every other one.
  void ShowGroups(unsigned groups);

  // The result of a transfer of the panels' writes (the desktop's worker reports each). After one
  // the keyboard did not take, the lighting is read back, so the controls show what the keyboard
  // holds, and the user is told once: not again until a write has landed, however many slider
  // steps fail meanwhile.
  void OnWritesSent(bool landed);

 private:
  struct Read;
  static bool ReadStateFromKeyboard(Read& read);
  static void ReadBlocksFromKeyboard(Read& read);
  // The read's result into the state, once it has ended (UI thread).
  int TakeRead(Read& read, std::uint64_t firstLaterWrite);
  void QueueWrites(std::vector<DeviceWrite> writes);
  void WriteField(std::size_t field, std::span<const std::uint8_t> bytes);
  void ShowBrightness();
  void ShowSpeed();
  void ShowColour();
  void ShowColourChoice();
  void ShowDirection(int effect);
  void ShowReportRate();
  void LayOutDirection(int effect);
  void ShowPanelForEffect();

  MainWindowState& state_;
  View& view_;
  const model::TextLookup& texts_;
  storage::UserDataFiles& files_;
  WindowHost& host_;
  KeyColourPanel& colours_;
  model::LightingPreview& preview_;
  // Told of every change of the lighting state: the preview may have to draw again.
  PreviewClock& previewClock_;
  // The parameter writes queued while a read is under way, numbered in the order queued.
  struct NumberedWrite {
    std::uint64_t number;
    DeviceWrite write;
  };
  std::vector<NumberedWrite> writesDuringReads_;
  std::uint64_t writesQueued_ = 0;
  int readsUnderWay_ = 0;
  bool readBackUnderWay_ = false;  // after a write that did not land
  bool failureTold_ = false;       // since the last write that landed
};

}  // namespace keysmith::app
