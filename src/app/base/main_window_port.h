#pragma once
// MainWindowPort: what the threads that are not the user-interface thread (the connection monitor,
// the notification reader, the short-lived tray threads, the instance socket's listener) may ask of
// the main window. The Qt window implements it by queueing the work onto its own thread; tests
// implement it with a recording fake that runs the work at once or on a thread of their own.
//
// Every method may be called from any thread. Methods documented as "waits" may return only after
// the main window has finished handling the request; their handlers must never wait for the thread
// that called them (that thread may be holding nothing, but it is blocked until the handler ends).
// The desktop's implementation (Desktop, docs/desktop-threads.md) waits only for MSG_OPEN and
// MSG_KILL of a second start, and releases those at the start of the shutdown sequence.

#include <cstdint>
#include <string_view>

namespace keysmith::app {

// Main-window timers started from other threads.
inline constexpr int kTimerApplyBusy = 1050;          // busy animation during an apply
inline constexpr int kTimerRereadLighting = 1051;     // keyboard says its settings changed
inline constexpr int kTimerEffectPreview = 1052;      // lighting preview
inline constexpr int kTimerRereadProfile = 1053;      // keyboard says it was reset / profile switched
// The one-shot timer of the focus debounce: the one timer whose time is part of what it does (a
// focus shorter than the debounce must not switch, a longer one switches at once), so it alone is
// run as a precise timer.
inline constexpr int kTimerFocusDebounce = 1060;

// Tray icon numbers.
inline constexpr int kIconNoKeyboard = 128;
inline constexpr int kIconConnected = 141;
inline constexpr int kIconIndicator = 142;

// The main window's command that opens the update and backup dialog; other processes may send it.
inline constexpr int kCommandUpdateDialog = 32780;

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  // MSG_PROF (waits): the keyboard was connected; rebuild the working profile from it, load it as
  // the editing copy and refresh every view.
  virtual void SendProfileChanged() = 0;
  // MSG_LOST (waits): the keyboard went away; close the about box and every open editor/dialog.
  virtual void SendDeviceLost() = 0;
  // MSG_OPEN (does not wait): as the tray's open command.
  virtual void PostOpen() = 0;
  // MSG_OPEN (waits): the same, for a second start of the program that waits for the answer.
  virtual void SendOpen() = 0;
  // MSG_KILL (waits): as the tray's exit command, including the whole shutdown sequence.
  virtual void SendKill() = 0;
  // Hides the main window (does not wait).
  virtual void HideWindow() = 0;

  // Starts (or restarts) a main-window timer; elapse 0 means "at the earliest tick". Restarting a
  // timer that has not ticked yet replaces it, so a burst of starts gives one tick.
  virtual void StartTimer(int timerId, uint32_t elapseMs) = 0;

  virtual void StopTimer(int timerId) = 0;
  // Shows or hides the busy indicator (control 1177) of an apply.
  virtual void ShowBusyIndicator(bool visible) = 0;

  // Tray icon: ShowTrayIcon remembers `icon` as the normal icon; ShowIndicatorIcon shows 142;
  // RestoreTrayIcon shows the remembered normal icon again.
  virtual void ShowTrayIcon(int icon) = 0;
  virtual void ShowIndicatorIcon() = 0;
  virtual void RestoreTrayIcon() = 0;

  // A message box with the language text `textKey` and an OK button (may wait for the user).
  virtual void ShowMessageBox(std::string_view textKey) = 0;

  // Requests other processes may send (none of them waits):
  virtual void PostApply() = 0;                 // the pending configuration is applied
  virtual void PostRedrawGKeys() = 0;           // the G-key buttons are redrawn ("DEL")
  virtual void PostCommand(int commandId) = 0;  // a menu command, e.g. kCommandUpdateDialog
  // Another program (keysmithctl profile) changed the keyboard's active profile: the window reads
  // it and shows that profile.
  virtual void PostActiveProfileChanged() = 0;
};

}  // namespace keysmith::app
