/*
 * Stands between the window's logic and the real view. Control setters such as SetText store the
 * value in controls_ and forward it only while built_ is true; Build creates the window and has
 * Replay hand it the stored values. Showing, minimising and opening the key editor build on
 * demand, and hiding starts the release timer. Release ends a built period, but refuses while
 * waiting_ shows that a request is still running.
 */
#include "app/window/window_keeper.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace keysmith::app {

std::chrono::milliseconds WindowReleaseDelay() {
  const char* text = std::getenv(kWindowReleaseVariable);
  if (text == nullptr) return kDefaultWindowRelease;
  const std::string_view value(text);
  int seconds = 0;
  // The whole value must be a non-negative whole number: "30" gives 30000 ms and "0" gives no
  // delay, while an empty text, "30s", "-1" or a number too large for int gives the default.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size() || seconds < 0) {
    return kDefaultWindowRelease;
  }
  return std::chrono::seconds(seconds);
}

WindowKeeper::WindowKeeper(View& window, WindowLife life)
    : window_(window), life_(std::move(life)), built_(!life_.build) {}

void WindowKeeper::Build() {
  if (built_) return;
  life_.build();
  // Set only after build has returned, so if it throws, the next request tries again.
  built_ = true;
  Replay();
}

bool WindowKeeper::Release() {
  if (!built_ || !life_.release || waiting_ > 0) return false;
  // On a refusal built_ stays true, so the setters go on reaching the window that still exists.
  if (!life_.release()) return false;
  built_ = false;
  return true;
}

void WindowKeeper::Replay() {
  // The order matters. List items go before the selection because new entries clear it: with three
  // items and selection 2, the other way round would lose the 2. The slider's range goes before
  // its position, so the position is set within the right range. Visibility comes last, so a
  // control is shown only after its other values are set.
  for (const auto& [id, c] : controls_) {
    if (c.placement) window_.PlaceFromSkin(id, *c.placement);
    if (c.sliderRange) window_.SetSliderRange(id, c.sliderRange->first, c.sliderRange->second);
    if (c.items) window_.SetListItems(id, *c.items);
    if (c.selection) window_.SetListSelection(id, *c.selection);
    if (c.text) window_.SetText(id, *c.text);
    if (c.tooltip) window_.SetTooltip(id, *c.tooltip);
    if (c.picture) window_.SetPicture(id, *c.picture);
    if (c.skinPicture) window_.SetSkinPicture(id, c.skinPicture->first, c.skinPicture->second);
    if (c.picker) window_.SetPickerColour(id, *c.picker);
    if (c.slider) window_.SetSliderPosition(id, *c.slider);
    if (c.checked) window_.SetChecked(id, *c.checked);
    if (c.enabled) window_.SetEnabled(id, *c.enabled);
    if (c.pressed) window_.SetPressedLook(id, *c.pressed);
    if (c.frame) window_.SetColourFrame(id, *c.frame);
    if (c.visible) window_.SetVisible(id, *c.visible);
  }
  // Only true is sent; a new window is taken to start out not busy.
  if (busy_) window_.SetBusy(true);
}

// Without this a rebuilt window would go back to the logic's last value: if the logic set 3 and
// the user moved the slider to 7, Replay must send 7.
void WindowKeeper::KeepUserSlider(ControlId id, int position) { controls_[id].slider = position; }

void WindowKeeper::KeepUserSelection(ControlId id, int index) {
  controls_[id].selection = index;
}

void WindowKeeper::KeepUserText(ControlId id, std::string_view text) {
  controls_[id].text = std::string(text);
}

void WindowKeeper::KeepUserPickerColour(ControlId id, Colour colour) {
  controls_[id].picker = colour;
}

// ---- controls: kept, and passed on while the window exists ----

void WindowKeeper::SetPicture(ControlId id, std::string_view image) {
  Control& c = controls_[id];
  c.picture = std::string(image);
  c.skinPicture.reset();  // the later picture is the one shown
  if (built_) window_.SetPicture(id, image);
}

void WindowKeeper::SetSkinPicture(ControlId id, std::string_view section, std::string_view key) {
  Control& c = controls_[id];
  c.skinPicture = std::pair(std::string(section), std::string(key));
  // At most one of the two pictures is kept. Replay sends skinPicture after picture, so a leftover
  // skin picture would cover a plain one set later.
  c.picture.reset();
  if (built_) window_.SetSkinPicture(id, section, key);
}

void WindowKeeper::SetVisible(ControlId id, bool visible) {
  controls_[id].visible = visible;
  if (built_) window_.SetVisible(id, visible);
}

void WindowKeeper::SetChecked(ControlId id, bool checked) {
  controls_[id].checked = checked;
  if (built_) window_.SetChecked(id, checked);
}

void WindowKeeper::SetEnabled(ControlId id, bool enabled) {
  controls_[id].enabled = enabled;
  if (built_) window_.SetEnabled(id, enabled);
}

void WindowKeeper::SetText(ControlId id, std::string_view text) {
  controls_[id].text = std::string(text);
  if (built_) window_.SetText(id, text);
}

void WindowKeeper::SetTooltip(ControlId id, std::string_view text) {
  controls_[id].tooltip = std::string(text);
  if (built_) window_.SetTooltip(id, text);
}

void WindowKeeper::SetColourFrame(ControlId id, std::optional<Colour> colour) {
  // frame is an optional inside an optional. An empty colour is stored as a set value, so Replay
  // repeats the request for no frame; only an empty outer optional means it was never set.
  controls_[id].frame = colour;
  if (built_) window_.SetColourFrame(id, colour);
}

void WindowKeeper::SetPickerColour(ControlId id, Colour colour) {
  controls_[id].picker = colour;
  if (built_) window_.SetPickerColour(id, colour);
}

void WindowKeeper::SetSliderPosition(ControlId id, int position) {
  controls_[id].slider = position;
  if (built_) window_.SetSliderPosition(id, position);
}

void WindowKeeper::SetSliderRange(ControlId id, int minimum, int maximum) {
  controls_[id].sliderRange = std::pair(minimum, maximum);
  if (built_) window_.SetSliderRange(id, minimum, maximum);
}

void WindowKeeper::SetListItems(ControlId id, std::span<const std::string> items) {
  Control& c = controls_[id];
  // Copies the strings, as the span's owner may be gone by the time of a Replay.
  c.items.emplace(items.begin(), items.end());
  c.selection.reset();  // new entries clear the selection
  if (built_) window_.SetListItems(id, items);
}

void WindowKeeper::SetListItem(ControlId id, int index, std::string_view text) {
  Control& c = controls_[id];
  // Without kept items, or with an index outside them, the record stays as it is; with three
  // items, index 3 is not stored. The selection is left alone, unlike in SetListItems.
  if (c.items && index >= 0 && index < static_cast<int>(c.items->size())) {
    (*c.items)[static_cast<std::size_t>(index)] = std::string(text);
  }
  if (built_) window_.SetListItem(id, index, text);
}

void WindowKeeper::SetListSelection(ControlId id, int index) {
  controls_[id].selection = index;
  if (built_) window_.SetListSelection(id, index);
}

void WindowKeeper::PlaceFromSkin(ControlId id, std::string_view skinKey) {
  controls_[id].placement = std::string(skinKey);
  if (built_) window_.PlaceFromSkin(id, skinKey);
}

void WindowKeeper::SetPressedLook(ControlId id, bool pressed) {
  controls_[id].pressed = pressed;
  if (built_) window_.SetPressedLook(id, pressed);
}

// Focus is a moment's state: a window built later starts with its own.
void WindowKeeper::SetFocus(ControlId id) {
  if (built_) window_.SetFocus(id);
}

void WindowKeeper::SetWindowCaption(std::string_view caption) {
  // The caption is not part of Replay, so the view itself has to carry it over to a window built
  // later.
  window_.SetWindowCaption(caption);  // also the caption of boxes shown without a window
}

void WindowKeeper::SetBusy(bool busy) {
  busy_ = busy;
  if (built_) window_.SetBusy(busy);
}

// ---- the window ----

void WindowKeeper::ShowWindow(bool visible) {
  if (visible) {
    Build();
    // Cancels the countdown of an earlier hide, which would otherwise run on while the window is
    // visible.
    if (life_.release) window_.StopTimer(kTimerWindowRelease);
    window_.ShowWindow(true);
    return;
  }
  // With no window there is nothing to hide or to release later, so no timer starts.
  if (!built_) return;
  window_.ShowWindow(false);
  if (life_.release) {
    // The timer takes milliseconds: the default of five minutes is passed as 300000.
    window_.StartTimer(kTimerWindowRelease, static_cast<int>(life_.releaseAfter.count()));
  }
}

void WindowKeeper::MinimiseWindow() {
  Build();
  // A minimised window counts as in use, so a running countdown is stopped as in ShowWindow.
  if (life_.release) window_.StopTimer(kTimerWindowRelease);
  window_.MinimiseWindow();
}

void WindowKeeper::OpenKeyEditor(const KeyEditorRequest& request) {
  Build();
  // The release timer is not stopped here, so it can fire while the editor is open; the raised
  // waiting_ is what makes Release return false until the editor closes.
  Waiting([&] { window_.OpenKeyEditor(request); });
}

void WindowKeeper::CloseOpenDialogs() { window_.CloseOpenDialogs(); }

void WindowKeeper::OpenAboutBox() { window_.OpenAboutBox(); }

// ---- needing no window ----

MessageAnswer WindowKeeper::ShowMessage(std::string_view textKey, std::string_view text,
                                        MessageButtons buttons) {
  // No Build here: the box works without a window. Counts add up, so a box over the key editor
  // makes waiting_ 2 and closing it leaves 1; the count also drops if the request throws.
  return Waiting([&] { return window_.ShowMessage(textKey, text, buttons); });
}

MessageAnswer WindowKeeper::ShowMessageCaptioned(std::string_view caption,
                                                 std::string_view textKey, std::string_view text,
                                                 MessageButtons buttons) {
  return Waiting([&] { return window_.ShowMessageCaptioned(caption, textKey, text, buttons); });
}

int WindowKeeper::PopupMenu(std::span<const MenuItem> items) {
  return Waiting([&] { return window_.PopupMenu(items); });
}

std::optional<std::string> WindowKeeper::ChooseFile(FileChoice choice) {
  return Waiting([&] { return window_.ChooseFile(choice); });
}

void WindowKeeper::ShowMessageList(std::string_view textKey, std::string_view text,
                                   std::span<const std::string> lines) {
  Waiting([&] { window_.ShowMessageList(textKey, text, lines); });
}

void WindowKeeper::StartTimer(int timerId, int periodMs) { window_.StartTimer(timerId, periodMs); }

void WindowKeeper::StopTimer(int timerId) { window_.StopTimer(timerId); }

void WindowKeeper::OpenExternal(std::string_view target) { window_.OpenExternal(target); }

}  // namespace keysmith::app
