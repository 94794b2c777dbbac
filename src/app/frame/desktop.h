#pragma once
// Desktop: the desktop program's composition root and its frame. It builds the start-up frame
// (Application), the window logic (WindowCore), the tray state and the bridge through which the
// other threads reach the window, and it owns the one shutdown sequence (Close, the tray's Exit,
// a KILL request). The Qt program creates one Desktop over its window (View), its tray (TrayHost)
// and a PostToUi function, forwards every window event here and carries out what it is told.
//
// Threads (docs/desktop-threads.md): every method is for the UI thread, except port(), whose
// methods any thread may call; they only post to the UI thread. Long device work (apply, the
// rebuild of the working profile when the keyboard is found) runs on the device worker while the
// window shows the busy animation and refuses input. So do the apply and the profile change of a
// profile switch and the apply of restore-defaults, through the window host's device jobs. The
// lighting panel's writes and reads run on the same worker, in order, without the busy state.

#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/follow/focus_follower.h"
#include "app/window/busy_animation.h"
#include "app/link/device_worker.h"
#include "app/base/main_window_port.h"
#include "app/frame/startup.h"
#include "app/window/tray_state.h"
#include "app/base/ui_thread.h"
#include "app/base/view.h"
#include "app/window/window_core.h"
#include "app/window/window_keeper.h"
#include "model/text_lookup.h"
#include "platform/focus_source.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

class AppState;

struct DesktopSetup {
  StartupPaths paths;
  MainWindowLinks links;
  // The dialogs' share of the window's host (profile manager, its caption); the rest of the
  // shell is filled by the desktop.
  WindowShell dialogs;
  // How the window is built when first needed and given up when hidden long enough; empty: the
  // view's window exists all along.
  WindowLife window;
};

class Desktop {
 public:
  // `quit` ends the event loop; it is called once, at the end of the shutdown sequence.
  Desktop(AppState& state, View& view, TrayHost& tray, const model::TextLookup& texts,
          PostToUi post, DesktopSetup setup, std::function<void()> quit);
  ~Desktop();  // runs the shutdown sequence if it has not run, then stops the device threads
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // ---- start-up ----
  // The instance decision and the daemon. False: this process only handed a request over (or
  // found an instance starting) and ends now with exit code 0.
  bool Start(const std::vector<std::string>& args);
  // Posts the start's two steps, in this order: the tray icon, then window initialisation (the
  // caption, slider ranges, tool tips, language texts, the profiles caption, hidden) and the
  // device threads, the empty editing copy and the data folder.
  void Initialise();

  // ---- events from the window (UI thread); ignored after shutdown and, except the close
  // button, while busy ----
  void OnCommand(ControlId id);
  void OnSliderMoved(ControlId slider, int position);
  void OnListSelection(ControlId list, int index);
  void OnSlotListEdited(std::string_view text);
  void OnColourPicked(ControlId picker, Colour colour);
  // The text an RGB edit must show instead of what was typed, if any.
  std::optional<std::string> OnColourEditChanged(ControlId edit, std::string_view text);
  void OnHover(ControlId id, bool entering);
  // Window timers (1050 busy frames, 1051, 1052 preview, 1053).
  void OnTimer(int timerId);
  // The window came into sight (shown, restored) or left it (hidden, minimised).
  void OnWindowShown(bool shown);
  // True while the window must hide itself again (its first two paints).
  bool OnNonClientPaint();
  // Whether a key press must be swallowed (Enter, Escape; arrows on the effect list).
  static bool SwallowKey(int virtualKey, ControlId focused);

  // ---- tray ----
  void OnTrayClick(TrayClick click);
  std::vector<MenuItem> TrayMenu() const { return tray_.MenuItems(); }
  void OnTrayCommand(int command);
  // The notification area came back (its host restarted): the icon is added again.
  void OnTrayHostRestarted();

  // ---- requests ----
  // The open command: shows the window when the keyboard is present, else the
  // "MAIN_NO_DEVICE_PROMPT" box with an empty caption.
  void Open();
  // The Apply command: the device exchanges run on the worker with the busy animation.
  void Apply();
  // The close button and the tray's Exit: with key edits pending, asks whether to apply them
  // (the program ends once they landed), discard them (it ends) or stay; otherwise, and while
  // device work runs, it ends at once. A KILL request and the end of the desktop session end it
  // without asking (Shutdown), and edits still pending are kept for the next start.
  void RequestExit();
  // The session is about to end (its manager asks the programs to save): key edits pending now
  // are kept for the next start, without a question; the program goes on until it is ended.
  void KeepPendingEdits();
  // The shutdown sequence, the same for Close, the tray's Exit and KILL: the window is hidden
  // and cleared from AppState, dialogs closed, the instance released, the tray icon removed,
  // Apply disabled, device work ended, key edits still pending kept (working profile file and
  // its pending marker, offered at the next start), both copies freed; then `quit`. Never waits
  // for a thread that waits for the window. Runs once.
  void Shutdown();

  // ---- profiles that follow the window in front ----
  // The focus source chosen at start, or nothing with the reason there is none (the status
  // says so; nothing is guessed). Its events reach OnWindowFocused on the UI thread. The rules
  // are read from the settings folder.
  void StartFocusFollowing(std::unique_ptr<platform::FocusSource> source,
                           std::string noSourceReason);
  void OnWindowFocused(platform::FocusedWindow window);
  // The rules file changed: new rules take over; a damaged file keeps the rules in force.
  void ReloadFocusRules();
  // Asked before a switch: whether an editor dialog of the Qt layer is open.
  void SetDialogOpenQuery(std::function<bool()> query) { dialogOpen_ = std::move(query); }
  const FocusFollower& follower() const { return follower_; }
  // The windows open now, as the focus source in use lists them (none when it cannot).
  std::vector<platform::FocusedWindow> OpenWindows() const;
  // Told after every change of the follower's status (the rules dialog's status line).
  void SetFollowStatusListener(std::function<void()> listener) {
    followStatusListener_ = std::move(listener);
  }
  // The session was locked (or its screen saver started) or unlocked: with "locked dark" in
  // the rules file the lighting goes dark and comes back as it was.
  void OnSessionLocked(bool locked);

  // ---- state ----
  bool busy() const { return busy_; }
  // Not busy, nothing queued on the device worker and no read's result waiting to be taken.
  bool settled() const { return !busy_ && readsUnderWay_ == 0 && worker_.idle(); }
  bool shutDown() const { return shutDown_; }
  MainWindowPort& port();
  // The view the window's logic talks to: it keeps what the window shows while there is none.
  WindowKeeper& keeper() { return keeper_; }
  WindowCore& core() { return core_; }
  MainWindow& window() { return core_.window(); }
  TrayState& tray() { return tray_; }
  Application& application() { return application_; }
  DeviceWorker& worker() { return worker_; }

 private:
  class Bridge;
  friend class Bridge;

  bool AcceptsInput() const { return !busy_ && !shutDown_; }
  void InitialiseWindowAndDevices();
  void OnProfileChanged();
  void OnDeviceLost();
  // keysmithctl profile (the PROFILE request): the keyboard's active profile is read again and
  // the window shows it.
  void OnActiveProfileChangedElsewhere();
  // The backup menu: the restore runs on the worker, the backup on the UI thread.
  void RunBackupCommand(int command);
  void BeginBusy();
  void EndBusy();
  // A device job of the window's flows: `job` on the worker while the window is busy, then
  // `done` on the UI thread, still busy, so a flow can go on with its next job without the
  // window taking input in between; the busy state ends when a completion started no job.
  // Asked for while another job's work is under way, it waits for that work to end.
  void RunBusy(std::function<void()> job, std::function<void()> done);
  // The apply of the Apply button and of the window's flows; `then` runs afterwards (busy),
  // told whether the keyboard took it. One that did not is said, and the edits are kept
  // pending, also for the keyboard's return and the next start.
  void ApplyThen(std::function<void(bool landed)> then);
  // What the program has to say: a message box while the window is on screen, else a message
  // from the tray icon. Posted, so no completion or lock is under way while a box waits.
  void SayLater(std::string_view textKey);
  // Key edits that were kept (a failed apply, an earlier run, keysmithctl --no-apply) are the
  // editing copy once the keyboard is found: the window offers them (apply, discard or later).
  void OfferKeptEdits();
  // The pending key edits are given up: the flag cleared, the kept edit forgotten.
  void DiscardPendingEdits();
  // A lighting read: `job` on the worker after what was queued before it, without the busy
  // state; `done` on the UI thread afterwards, once no busy work runs (not after shutdown).
  void RunRead(std::function<void()> job, std::function<void()> done);
  // Runs `task` now, or once the device work under way has ended.
  void WhenIdle(std::function<void()> task);
  // The shutdown sequence without ending the event loop (also run by the destructor).
  void ShutdownSequence();
  // Runs `job` on the worker; `done` runs on the UI thread afterwards (not after shutdown).
  bool RunOnWorker(std::function<void()> job, std::function<void()> done);
  // Posts `task` to the UI thread; it does not run once the desktop is gone.
  void PostSelf(std::function<void()> task);

  // Why the follower may not switch profiles now; empty when it may.
  std::string FollowHoldReason() const;
  void FollowerStatusChanged();
  void DarkenLighting();
  // Puts back the brightness kept in the settings when the lighting went dark, if any.
  void RestoreSavedLighting();

  AppState& state_;
  WindowKeeper keeper_;
  View& view_;  // the keeper
  const model::TextLookup& texts_;
  PostToUi post_;
  std::function<void()> quit_;
  std::shared_ptr<std::atomic<bool>> alive_;
  storage::UserDataFiles files_;
  // Declared before the parts that own threads, so it outlives them: a thread that read
  // AppState::mainWindow just before the shutdown cleared it still meets a live bridge.
  std::unique_ptr<Bridge> bridge_;
  Application application_;
  WindowCore core_;
  TrayState tray_;
  BusyAnimation busyAnimation_;
  DeviceWorker worker_;
  std::vector<std::function<void()>> deferred_;
  bool busy_ = false;
  bool shutDown_ = false;
  int readsUnderWay_ = 0;  // queued reads whose completion has not run yet
  bool profileChangeWaiting_ = false;  // the keyboard was found while busy
  // The pending edits were kept (or came from a kept edit): they may be in any profile, so the
  // next apply writes all three.
  bool applyAllProfiles_ = false;
  bool exitQuestionOnScreen_ = false;
  bool completing_ = false;  // a job's completion runs
  bool chained_ = false;     // ... and started the next job
  // Opens posted by the connection monitor that have not run yet (any thread increments).
  std::atomic<int> opensPosted_{0};
  bool offerWhenShown_ = false;  // kept edits are offered once the window opens
  FocusFollower follower_;
  std::function<bool()> dialogOpen_;
  std::function<void()> followStatusListener_;
  std::string rulesProblem_;  // the rules file is damaged: what the status says
  bool locked_ = false;       // the session is locked
  bool dark_ = false;         // the lighting is dark for it (the brightness kept in the settings)
  // Last so it stops (its thread joined) before anything its events reach goes away.
  std::unique_ptr<platform::FocusSource> focusSource_;
};

}  // namespace keysmith::app
