#pragma once
// The view interface: what the application logic asks of a window. The logic knows the window
// only as a set of controls named by their control ids and says what each one shows; the Qt
// window (or, in tests, a recording fake) carries it out. Every call is made on the user-interface
// thread; a device thread never calls a view.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/colour.h"

namespace keysmith::app {

using ControlId = int;
using model::Colour;

enum class MessageButtons {
  ok,           // one OK button
  yesNo,        // Yes and No, No the default
  yesNoCancel,  // Yes, No and Cancel, Cancel the default (and the answer of Esc)
};

enum class MessageAnswer { ok, yes, no, cancel };

struct MenuItem {
  int command = 0;   // the command id the choice sends
  std::string text;  // already looked up in the language file
};

// The two file questions of the backup menu.
enum class FileChoice {
  restoreBackup,  // an existing backup file to read
  writeBackup,    // a file name to write a backup to
};

// What the main window needs to open the key editor on one key.
struct KeyEditorRequest {
  int slot = 0;          // KeySlot of a keyboard key, or 256 + j for G key j
  ControlId control = 0; // the key button that was clicked
  bool isG9 = false;     // G9 can only hold a macro
};

class View {
 public:
  virtual ~View() = default;

  // ---- controls ----
  // Shows a skin image (a file name inside the skin folder, e.g. "dengdown.bmp").
  virtual void SetPicture(ControlId id, std::string_view image) = 0;
  // Shows the image that the window's skin file names under `section` / `key`.
  virtual void SetSkinPicture(ControlId id, std::string_view section, std::string_view key) = 0;
  virtual void SetVisible(ControlId id, bool visible) = 0;
  virtual void SetChecked(ControlId id, bool checked) = 0;
  virtual void SetEnabled(ControlId id, bool enabled) = 0;
  virtual void SetText(ControlId id, std::string_view text) = 0;
  virtual void SetTooltip(ControlId id, std::string_view text) = 0;
  // A key button's colour frame: a 2-pixel outline in the colour instead of its picture;
  // nullopt switches the frame off.
  virtual void SetColourFrame(ControlId id, std::optional<Colour> colour) = 0;
  // The colour a colour picker shows.
  virtual void SetPickerColour(ControlId id, Colour colour) = 0;
  virtual void SetSliderPosition(ControlId id, int position) = 0;
  // Replaces the entries of a list or combobox (selection is cleared).
  virtual void SetListItems(ControlId id, std::span<const std::string> items) = 0;
  // Replaces one entry in place (the selection stays where it is).
  virtual void SetListItem(ControlId id, int index, std::string_view text) = 0;
  // -1 selects nothing.
  virtual void SetListSelection(ControlId id, int index) = 0;
  // Places a control where the skin's layout key (section "BUTTONINFO") says.
  virtual void PlaceFromSkin(ControlId id, std::string_view skinKey) = 0;
  // The pressed (selected) look of an image button, independent of its checked state.
  virtual void SetPressedLook(ControlId id, bool pressed) = 0;
  virtual void SetFocus(ControlId id) = 0;

  // ---- dialogs ----
  // Shows a message box with the language text `text` (looked up under `textKey`) and waits.
  virtual MessageAnswer ShowMessage(std::string_view textKey, std::string_view text,
                                    MessageButtons buttons) = 0;
  // Pops a menu up at the cursor; the chosen command, or 0 when the menu was dismissed.
  virtual int PopupMenu(std::span<const MenuItem> items) = 0;
  // Runs the key editor modally on one key; returns when it is closed.
  virtual void OpenKeyEditor(const KeyEditorRequest& request) = 0;
  // Closes the about box, the profile manager and the key editor when they are open.
  virtual void CloseOpenDialogs() = 0;

  // ---- timers: the view calls the logic's timer handler with the id on each tick ----
  virtual void StartTimer(int timerId, int periodMs) = 0;
  virtual void StopTimer(int timerId) = 0;

  // ---- the window ----
  virtual void ShowWindow(bool visible) = 0;
  virtual void MinimiseWindow() = 0;
  // Opens a web address or a local file with the desktop's default program.
  virtual void OpenExternal(std::string_view target) = 0;

  // ---- desktop window additions ----
  // Added for the desktop program's window. Each has a default that does nothing (or forwards to
  // the older call), so a view written before them keeps compiling and behaving as it did.

  // The value range of a slider (brightness 0-5, speed 0-4).
  virtual void SetSliderRange(ControlId /*id*/, int /*minimum*/, int /*maximum*/) {}
  // The window's title bar text.
  virtual void SetWindowCaption(std::string_view /*caption*/) {}
  // A message box with its own caption (an empty caption is allowed); ShowMessage leaves the
  // caption to the view.
  virtual MessageAnswer ShowMessageCaptioned(std::string_view /*caption*/, std::string_view textKey,
                                             std::string_view text, MessageButtons buttons) {
    return ShowMessage(textKey, text, buttons);
  }
  // Asks the user for a backup file: one to read (restore) or one to write (backup). The
  // chosen path, or nullopt when the user cancelled.
  virtual std::optional<std::string> ChooseFile(FileChoice /*choice*/) { return std::nullopt; }
  // While busy the window shows the busy animation and takes no other input.
  virtual void SetBusy(bool /*busy*/) {}
  // Opens the about box (modeless; nothing when it is open already).
  virtual void OpenAboutBox() {}
  // Whether the window is on screen (shown and not minimised); what the program has to say
  // goes to the tray instead when it is not.
  virtual bool WindowShown() { return false; }
};

// The default answer of a message box: what Esc or closing it gives.
inline MessageAnswer DefaultAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::yesNo: return MessageAnswer::no;
    case MessageButtons::yesNoCancel: return MessageAnswer::cancel;
    case MessageButtons::ok: break;
  }
  return MessageAnswer::ok;
}

}  // namespace keysmith::app

namespace keysmith::app {

// A view that shows nothing: for running the window's logic without a window (keysmithctl).
// Message boxes get their default answer (OK, No for Yes/No, Cancel for Yes/No/Cancel), menus are dismissed and the key
// editor does not open.
class NullView : public View {
 public:
  void SetPicture(ControlId, std::string_view) override {}
  void SetSkinPicture(ControlId, std::string_view, std::string_view) override {}
  void SetVisible(ControlId, bool) override {}
  void SetChecked(ControlId, bool) override {}
  void SetEnabled(ControlId, bool) override {}
  void SetText(ControlId, std::string_view) override {}
  void SetTooltip(ControlId, std::string_view) override {}
  void SetColourFrame(ControlId, std::optional<Colour>) override {}
  void SetPickerColour(ControlId, Colour) override {}
  void SetSliderPosition(ControlId, int) override {}
  void SetListItems(ControlId, std::span<const std::string>) override {}
  void SetListItem(ControlId, int, std::string_view) override {}
  void SetListSelection(ControlId, int) override {}
  void PlaceFromSkin(ControlId, std::string_view) override {}
  void SetPressedLook(ControlId, bool) override {}
  void SetFocus(ControlId) override {}
  MessageAnswer ShowMessage(std::string_view, std::string_view, MessageButtons buttons) override {
    return DefaultAnswer(buttons);
  }
  int PopupMenu(std::span<const MenuItem>) override { return 0; }
  void OpenKeyEditor(const KeyEditorRequest&) override {}
  void CloseOpenDialogs() override {}
  void StartTimer(int, int) override {}
  void StopTimer(int) override {}
  void ShowWindow(bool) override {}
  void MinimiseWindow() override {}
  void OpenExternal(std::string_view) override {}
};

}  // namespace keysmith::app
