#pragma once
// The user-colour effect's part of the lighting panel: the per-key colour image and its upload,
// the painting of key buttons, the user slots kept in the profile's user colour file, and the
// colour, base colour, tool and slot controls.

#include <span>
#include <string_view>

#include "app/base/main_window_ports.h"
#include "app/base/main_window_state.h"
#include "app/base/view.h"
#include "app/window/preview_clock.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

inline constexpr ControlId kFnButton = 1174;

// Every button that can carry a colour frame: the 105 keys, D1-D6, the nine G keys and Fn.
std::span<const ControlId> FramedKeyButtons();

class KeyColourPanel {
 public:
  // The preview's clock is told of every frame this panel writes: a still effect's frames are
  // drawn again over them.
  KeyColourPanel(MainWindowState& state, View& view, storage::UserDataFiles& files,
                 WindowHost& host, PreviewClock& previewClock);

  // Sends the current profile's image to the keyboard (eight chunks, queued as the host's device
  // writes; they go out in one transfer unless the worker is already sending).
  void UploadKeyColours();
  // Every key button's colour frame takes its entry's colour from the current profile's image.
  void PaintKeysFromImage();
  // Loads the current slot of `profile`'s user colour file into that profile's image and marks and
  // into the slot state; uploads when asked (the upload sends the current profile's image).
  void LoadUserSlot(int profile, bool upload);
  // Refills the slot list with the names of the profile's ten slots.
  void FillSlotList(int profile);
  // A click on a key button while the lighting panel is on.
  void PaintKey(ControlId id);
  // Mark of every key in every profile = its entry's colour equals the base colour.
  void RecomputeMarks();
  // Frames off and buttons unchecked on every key button.
  void ClearKeyColours();
  // Pickers, tool images and slot selection from the slot state.
  void ShowUserControls();
  // Copies the template over the profile's user colour file.
  void ResetColourFile(int profile) { files_.ResetColourFile(profile); }

  // Control handlers.
  void OnColourPicked(Colour colour);      // 1160
  void OnBaseColourPicked(Colour colour);  // 1162
  void OnToolChosen(int tool);             // 1164 (0), 1165 (1)
  void OnSlotSelected(int index);          // 1198 selection change
  void OnSlotEdited(std::string_view text);  // 1198 edit change

 private:
  void ShowToolImages();
  void WriteSlotColours();

  MainWindowState& state_;
  View& view_;
  storage::UserDataFiles& files_;
  WindowHost& host_;
  PreviewClock& previewClock_;
};

}  // namespace keysmith::app
