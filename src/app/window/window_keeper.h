#pragma once
// WindowKeeper: the view the window's logic talks to, in front of the real window. The program
// lives hidden in the tray most of its life, and the window's widgets and skin pictures are most
// of its memory and of its start; so the window is built only when it is first needed (shown,
// minimised, the key editor opened on it) and given up again once it has been hidden for a while.
// What the logic asked each control to show is kept here meanwhile and handed to a new window
// when it is built, so a window built late shows the truth: the keyboard's notifications and
// every change made while there was no window.
//
// Controls are kept by their last state (a list's entries, its selection, a text, a frame...),
// not as a log. Requests that need no window (timers, the caption, opening a web address, the
// about box, message boxes, menus and file questions, which then have no window above which to
// stay) go to the window's view at once; it must take them also while no window exists.
// Everything runs on the UI thread.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/view.h"

namespace keysmith::app {

// The timer of the window's release: it fires while the window has been hidden that long.
inline constexpr int kTimerWindowRelease = 1061;

// How long a hidden window stays built: five minutes, so that a window closed and opened again
// soon comes back at once, while a program that lives in the tray for hours holds nothing of it.
// KEYSMITH_WINDOW_RELEASE_SECONDS sets it (tests and benchmarks shorten it).
inline constexpr std::chrono::milliseconds kDefaultWindowRelease = std::chrono::minutes(5);
inline constexpr const char* kWindowReleaseVariable = "KEYSMITH_WINDOW_RELEASE_SECONDS";
std::chrono::milliseconds WindowReleaseDelay();

// How the real window comes and goes (the Qt layer's part). Without `build` the window exists
// from the start and is never given up (tests over a recording view, keysmithctl).
struct WindowLife {
  // Builds the window's widgets, hidden; its view then takes every request.
  std::function<void()> build;
  // Destroys them; false when it may not now (the window or one of its dialogs is on screen).
  std::function<bool()> release;
  std::chrono::milliseconds releaseAfter = kDefaultWindowRelease;
};

class WindowKeeper final : public View {
 public:
  WindowKeeper(View& window, WindowLife life);

  bool built() const { return built_; }
  // Builds the window now if there is none, and hands it what its controls show.
  void Build();
  // Gives the window up, unless a request to it is under way (a message box or the key editor
  // waits in its own event loop) or the window's side refuses. True when the window is gone.
  bool Release();

  // What the user changed on a control, which the logic takes without setting it back: kept,
  // not sent to the window (which shows it already).
  void KeepUserSlider(ControlId id, int position);
  void KeepUserSelection(ControlId id, int index);
  void KeepUserText(ControlId id, std::string_view text);
  void KeepUserPickerColour(ControlId id, Colour colour);

  // ---- View ----
  void SetPicture(ControlId id, std::string_view image) override;
  void SetSkinPicture(ControlId id, std::string_view section, std::string_view key) override;
  void SetVisible(ControlId id, bool visible) override;
  void SetChecked(ControlId id, bool checked) override;
  void SetEnabled(ControlId id, bool enabled) override;
  void SetText(ControlId id, std::string_view text) override;
  void SetTooltip(ControlId id, std::string_view text) override;
  void SetColourFrame(ControlId id, std::optional<Colour> colour) override;
  void SetPickerColour(ControlId id, Colour colour) override;
  void SetSliderPosition(ControlId id, int position) override;
  void SetListItems(ControlId id, std::span<const std::string> items) override;
  void SetListItem(ControlId id, int index, std::string_view text) override;
  void SetListSelection(ControlId id, int index) override;
  void PlaceFromSkin(ControlId id, std::string_view skinKey) override;
  void SetPressedLook(ControlId id, bool pressed) override;
  void SetFocus(ControlId id) override;
  MessageAnswer ShowMessage(std::string_view textKey, std::string_view text,
                            MessageButtons buttons) override;
  int PopupMenu(std::span<const MenuItem> items) override;
  void OpenKeyEditor(const KeyEditorRequest& request) override;
  void CloseOpenDialogs() override;
  void StartTimer(int timerId, int periodMs) override;
  void StopTimer(int timerId) override;
  void ShowWindow(bool visible) override;
  void MinimiseWindow() override;
  void OpenExternal(std::string_view target) override;
  void SetSliderRange(ControlId id, int minimum, int maximum) override;
  void SetWindowCaption(std::string_view caption) override;
  MessageAnswer ShowMessageCaptioned(std::string_view caption, std::string_view textKey,
                                     std::string_view text, MessageButtons buttons) override;
  std::optional<std::string> ChooseFile(FileChoice choice) override;
  void ShowMessageList(std::string_view textKey, std::string_view text,
                       std::span<const std::string> lines) override;
  void SetBusy(bool busy) override;
  void OpenAboutBox() override;
  bool WindowShown() override { return built_ && window_.WindowShown(); }

 private:
  // The last state the logic gave one control; what was never set stays as the window builds it.
  struct Control {
    std::optional<std::string> placement, picture, text, tooltip;
    std::optional<std::pair<std::string, std::string>> skinPicture;
    std::optional<std::pair<int, int>> sliderRange;
    std::optional<std::vector<std::string>> items;
    std::optional<int> selection, slider;
    std::optional<Colour> picker;
    std::optional<std::optional<Colour>> frame;
    std::optional<bool> checked, enabled, pressed, visible;
  };
  // A request that may run the window's own event loop: the window must not go meanwhile.
  template <typename F>
  auto Waiting(F&& request) {
    ++waiting_;
    struct Done {
      int& count;
      ~Done() { --count; }
    } done{waiting_};
    return request();
  }
  void Replay();

  View& window_;
  WindowLife life_;
  bool built_;
  int waiting_ = 0;
  std::map<ControlId, Control> controls_;
  bool busy_ = false;
};

}  // namespace keysmith::app
