#pragma once
// Applying: the one step that writes key functions and macros to the keyboard. The editing copy
// is saved to the working profile file, copied into the active copy, and the macro image and the
// key-function table(s) built from the active copy go to the keyboard in one bracketed transfer.
//
// Locks, in this order whenever several are held: EditLock, ActiveLock, the device session lock
// (held across the whole bracketed transfer, so no other process's frames come in between),
// DeviceLock (per exchange, inside the link).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace keysmith::app {

class AppState;
class MainWindowPort;
class View;

inline constexpr int kControlApplyButton = 1006;
inline constexpr int kControlBusyIndicator = 1177;
inline constexpr int kApplyBusyPeriodMs = 50;

// Shows a language text (by key) to the user: a message box in the window, a line on stderr in
// keysmithctl.
using ShowTextFn = std::function<void(std::string_view textKey)>;
// Called after each transfer step with the frames sent so far and the frames of the whole apply.
using ApplyProgressFn = std::function<void(size_t framesDone, size_t framesTotal)>;

enum class ApplyStop {
  none,             // the transfers ran (the result says whether the last table was accepted)
  outOfMemory,      // the active copy could not be rebuilt
  macrosTooLong,    // the image does not fit even without names: "EXTRA_MACRO_TOO_LONG"
  profileUnknown,   // the active profile could not be read
  capacityUnknown,  // the macro capacity could not be read: nothing sent
};

struct ApplyResult {
  // 1 when every frame of the transfer was accepted at once; 0 when any was refused, lost or
  // answered late (the keyboard may then hold part of it).
  int result = 0;
  ApplyStop stop = ApplyStop::none;
  bool namesDropped = false;  // written without names: "EXTRA_PROFILE_SPACE_TIGHT"
  size_t imageSize = 0;
  size_t frames = 0;          // frames the transfers were to send
};

// Writes the active copy (rebuilt from the editing copy) to the keyboard: all three profiles'
// tables, or the keyboard's active profile's and every other one whose table in the keyboard is
// known to differ from what it builds now (AppState::KeyboardKeyTable: a deleted macro moves the
// keys of every profile). A macro capacity of 0 in the state means it was never read, and it is
// read first. The caller holds EditLock.
ApplyResult ApplyConfiguration(AppState& state, bool allProfiles, const ShowTextFn& show,
                               const ApplyProgressFn& progress = {});

// Frames of one apply: the macro image in 56-byte chunks, each table likewise, and the two
// bracketing frames.
size_t ApplyFrameCount(size_t imageSize, size_t tableSize, size_t tableCount);

// The busy indicator's thread: shows the indicator and runs timer 1050 while an apply is busy.
// One thread for the life of the owner; it only ever talks to the window through the
// thread-safe MainWindowPort.
class ApplyProgressThread {
 public:
  explicit ApplyProgressThread(AppState& state);
  ~ApplyProgressThread();
  ApplyProgressThread(const ApplyProgressThread&) = delete;
  ApplyProgressThread& operator=(const ApplyProgressThread&) = delete;

  void PostShow();  // WM_USER + 1: show the indicator, start timer 1050
  void PostHide();  // WM_USER + 2: after 100 ms stop timer 1050 and hide the indicator
  // Waits until every posted message has been handled (for tests).
  void Drain();

 private:
  void Run();
  AppState& state_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int pendingShow_ = 0;
  int pendingHide_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The Apply handler and the pending-changes flag of the main window. UI thread only.
class ApplyHandler {
 public:
  // `saveWorkingProfile` writes the editing copy to the working profile file when that file
  // exists (the caller holds EditLock) and says whether it did.
  ApplyHandler(AppState& state, View& view, ShowTextFn show,
               std::function<bool()> saveWorkingProfile);

  // The one setter of the pending-changes flag: also enables or disables the Apply button.
  void SetPendingChanges(bool pending);
  bool PendingChanges() const;

  // The Apply button, message 0x1E from another process, and restore-defaults all end here.
  void Apply();

  ApplyProgressThread& progress() { return progress_; }
  const ApplyResult& lastResult() const { return last_; }

 private:
  AppState& state_;
  View& view_;
  ShowTextFn show_;
  std::function<bool()> saveWorkingProfile_;
  ApplyProgressThread progress_;
  ApplyResult last_;
};

}  // namespace keysmith::app
