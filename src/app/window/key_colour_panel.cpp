/*
 * Keeps the frames on the key buttons, the per-profile colour image, the marks and the stored slot
 * values in step when a user colour changes. A load goes from the user files into the image, marks
 * and slot state; painting and uploading then take their colours from the image. Both of those
 * work on state_.currentProfile, while a load is told its profile, so the two must agree when a
 * load is asked to upload. Handlers change the slot state first, because the calls that store or
 * show it read it from there.
 */
#include "app/window/key_colour_panel.h"

#include <vector>

#include "device/keyboard_link.h"
#include "model/key_button_table.h"
#include "model/keys.h"
#include "model/profiles.h"

namespace keysmith::app {

namespace {

using model::kColourProfileCount;

std::vector<ControlId> MakeFramedButtons() {
  std::vector<ControlId> ids;
  for (const auto& row : model::kKeyButtonTable) ids.push_back(row.controlId);
  for (ControlId id = 1016; id <= 1021; ++id) ids.push_back(id);  // D1-D6
  for (int id : model::kGKeyControlIds) ids.push_back(id);
  ids.push_back(kFnButton);
  return ids;
}

// The image entry a button's colour lives in.
int EntryOfButton(ControlId id) {
  // Fn has an entry constant of its own, so it is settled before the lookup by control id.
  if (id == kFnButton) return model::kFnColourEntry;
  return model::LightingPositionOfControl(id);
}

// Buttons that keep marks: the 105 keys, the nine G keys and Fn.
template <typename F>
void ForEachMarkedButton(F&& f) {
  for (const auto& row : model::kKeyButtonTable) f(row.controlId, row.lightingPosition);
  // The nine G keys share one entry: f runs once for each button with a different id but the same
  // entry, so marks are kept per button while the colour is common to them.
  for (int id : model::kGKeyControlIds) f(id, model::kGKeyColourEntry);
  f(kFnButton, model::kFnColourEntry);
}

}  // namespace

std::span<const ControlId> FramedKeyButtons() {
  // Built on the first call and kept until the program ends, so the returned span stays valid for
  // its callers.
  static const std::vector<ControlId> ids = MakeFramedButtons();
  return ids;
}

KeyColourPanel::KeyColourPanel(MainWindowState& state, View& view, storage::UserDataFiles& files,
                               WindowHost& host, PreviewClock& previewClock)
    : state_(state), view_(view), files_(files), host_(host), previewClock_(previewClock) {}

void KeyColourPanel::UploadKeyColours() {
  const int profile = state_.currentProfile;
  // The number of chunks follows the key count of the current keyboard's table, so a different
  // geometry changes the loop below without further edits.
  const int chunks =
      model::UploadChunkCount(static_cast<int>(device::CurrentKeyTableGeometry().keyCount));
  std::vector<DeviceWrite> writes;
  for (int k = 0; k < chunks; ++k) {
    // Chunk k starts at entry k * kEntriesPerChunk: chunk 0 at entry 0, chunk 2 at twice
    // kEntriesPerChunk. The offset and the data must come from the same k and profile, or colours
    // land on other keys.
    writes.push_back(KeyColourWrite(model::KeyColourOffset(profile, k * model::kEntriesPerChunk),
                                    state_.image.Chunk(profile, k)));
  }
  host_.QueueDeviceWrites(std::move(writes));
}

void KeyColourPanel::PaintKeysFromImage() {
  const int profile = state_.currentProfile;
  for (const auto& row : model::kKeyButtonTable) {
    view_.SetColourFrame(row.controlId, state_.image.At(profile, row.lightingPosition));
  }
  for (int id : model::kGKeyControlIds) {
    view_.SetColourFrame(id, state_.image.At(profile, model::kGKeyColourEntry));
  }
  view_.SetColourFrame(kFnButton, state_.image.At(profile, model::kFnColourEntry));
  previewClock_.FramesChanged();
}

void KeyColourPanel::LoadUserSlot(int profile, bool upload) {
  if (!model::IsProfile(profile)) return;
  // The slot is normalised before anything else uses it, since it selects the stored colours read
  // below and later indexes slotNames.
  state_.slot.slot = model::NormaliseSlot(files_.ReadCurrentSlot(profile));
  const storage::SlotColours colours = files_.ReadSlotColours(profile, state_.slot.slot);
  state_.slot.tool = colours.tool;
  state_.slot.baseColour = colours.baseColour;
  state_.slot.colour = colours.colour;
  auto load = [&](ControlId id, int entry) {
    const storage::KeyColour stored = files_.ReadKeyColour(profile, state_.slot.slot, entry);
    state_.image.Set(profile, entry, stored.colour);
    state_.marks.Set(id, profile, stored.marked);
  };
  for (const auto& row : model::kKeyButtonTable) load(row.controlId, row.lightingPosition);
  load(kFnButton, model::kFnColourEntry);
  // Comes last, so that the image already holds the loaded colours when the chunks are taken from
  // it.
  if (upload) UploadKeyColours();
}

void KeyColourPanel::FillSlotList(int profile) {
  if (!model::IsProfile(profile)) return;
  std::vector<std::string> names;
  // The names go both into the state and to the view; slotNames has no profile index, so it holds
  // the names of the profile filled last.
  for (int slot = 0; slot < model::kUserSlotCount; ++slot) {
    state_.slotNames[static_cast<std::size_t>(slot)] = files_.ReadSlotName(profile, slot);
    names.push_back(state_.slotNames[static_cast<std::size_t>(slot)]);
  }
  view_.SetListItems(model::ctl::kSlotList, names);
}

void KeyColourPanel::PaintKey(ControlId id) {
  // Clicks paint only while the user-colour effect is selected; under another effect nothing is
  // drawn, sent or stored.
  if (state_.SelectedEffect() != model::kUserColourEffect) return;
  const auto stroke = model::StrokeForTool(state_.slot);
  // The tool and the slot's colours decide both the colour and the mark of the stroke. Without a
  // stroke the key stays as it was.
  if (!stroke) return;
  const int profile = state_.currentProfile;
  const int entry = EntryOfButton(id);
  view_.SetColourFrame(id, stroke->colour);
  previewClock_.FramesChanged();
  state_.marks.Set(id, profile, stroke->mark);
  const std::uint8_t rgb[3] = {model::RedOf(stroke->colour), model::GreenOf(stroke->colour),
                               model::BlueOf(stroke->colour)};
  // Only this key's entry is sent, not the whole image. The image and the slot's file get the same
  // colour below, so a later full upload or reload gives the key the same look.
  host_.QueueDeviceWrites({KeyColourWrite(model::KeyColourOffset(profile, entry), rgb)});
  state_.image.Set(profile, entry, stroke->colour);
  files_.WriteKeyColour(profile, state_.slot.slot, entry, stroke->colour, stroke->mark ? 1 : 0);
}

void KeyColourPanel::RecomputeMarks() {
  for (int profile = 0; profile < kColourProfileCount; ++profile) {
    ForEachMarkedButton([&](ControlId id, int entry) {
      // Each profile is compared with the one base colour in the slot state. With a red base
      // colour, a red entry is marked and a blue one is not, however the key was painted.
      state_.marks.Set(id, profile, state_.image.At(profile, entry) == state_.slot.baseColour);
    });
  }
}

void KeyColourPanel::ClearKeyColours() {
  // Only the view changes here. The image and marks stay, so PaintKeysFromImage can bring the
  // frames back.
  for (ControlId id : FramedKeyButtons()) {
    view_.SetColourFrame(id, std::nullopt);
    view_.SetChecked(id, false);
  }
  previewClock_.FramesChanged();
}

void KeyColourPanel::ShowToolImages() {
  const model::ToolImages images = model::ToolImagesFor(state_.slot.tool);
  view_.SetPicture(model::ctl::kTool0, images.tool0);
  view_.SetPicture(model::ctl::kTool1, images.tool1);
}

void KeyColourPanel::ShowUserControls() {
  view_.SetPickerColour(model::ctl::kUserColourPicker, state_.slot.colour);
  view_.SetPickerColour(model::ctl::kBaseColourPicker, state_.slot.baseColour);
  ShowToolImages();
  view_.SetListSelection(model::ctl::kSlotList, state_.slot.slot);
}

void KeyColourPanel::WriteSlotColours() {
  files_.WriteSlotColours(state_.currentProfile, state_.slot.slot,
                          storage::SlotColours{state_.slot.tool, state_.slot.baseColour,
                                               state_.slot.colour});
}

void KeyColourPanel::OnColourPicked(Colour colour) {
  state_.slot.colour = colour;
  WriteSlotColours();
}

void KeyColourPanel::OnBaseColourPicked(Colour colour) {
  // Picking the same colour again would rewrite each marked key and upload the image for no
  // change.
  if (colour == state_.slot.baseColour) return;
  state_.slot.baseColour = colour;
  WriteSlotColours();
  const int profile = state_.currentProfile;
  ForEachMarkedButton([&](ControlId id, int entry) {
    // A mark means that the key follows the base colour, so unmarked keys keep their own colour.
    // Marked keys stay marked (the 1 written below), which lets them follow the next change too.
    if (!state_.marks.Get(id, profile)) return;
    view_.SetColourFrame(id, colour);
    state_.image.Set(profile, entry, colour);
    files_.WriteKeyColour(profile, state_.slot.slot, entry, colour, 1);
  });
  previewClock_.FramesChanged();
  // One upload after the loop sends the finished image, instead of one device write for each
  // marked key.
  UploadKeyColours();
}

void KeyColourPanel::OnToolChosen(int tool) {
  state_.slot.tool = tool;
  ShowToolImages();
  WriteSlotColours();
}

void KeyColourPanel::OnSlotSelected(int index) {
  if (index < 0 || index >= model::kUserSlotCount) return;
  state_.slot.slot = index;
  // Must precede LoadUserSlot, which reads the current slot back from the file; otherwise it would
  // load the former slot and undo the assignment above.
  files_.WriteCurrentSlot(state_.currentProfile, index);
  LoadUserSlot(state_.currentProfile, true);
  ShowUserControls();
  PaintKeysFromImage();
}

void KeyColourPanel::OnSlotEdited(std::string_view text) {
  const int slot = state_.slot.slot;
  state_.slotNames[static_cast<std::size_t>(slot)] = std::string(text);
  view_.SetListItem(model::ctl::kSlotList, slot, text);
  files_.WriteSlotName(state_.currentProfile, slot, text);
}

}  // namespace keysmith::app
