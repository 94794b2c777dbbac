#pragma once
// AppState: the one process-wide record that the main window, the device threads, the dialogs and
// keysmithctl share. It holds only small facts; the configuration copies and their locks, the
// keyboard link and the window itself live elsewhere and are reached from here where needed.
//
// Threads: fields that other threads read or write are atomics or are reached through accessors
// that take their own lock. Fields marked "UI thread" belong to the user-interface thread.
//
// The program has one instance (TheAppState()); tests make their own and pass it explicitly.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "model/configuration.h"
#include "model/default_key_table.h"

namespace keysmith::app {

class MainWindowPort;
class SingleInstance;

inline constexpr int kProfileUnknown = -1;

class AppState {
 public:
  AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The main window, null before it has initialised and after it has closed. Device threads read
  // it at each use and do nothing when it is null.
  std::atomic<MainWindowPort*> mainWindow{nullptr};

  // The keyboard's active profile 0..2 as last read or set, kProfileUnknown (-1) when unknown.
  // The connection monitor resets it when the keyboard goes away; GetActiveProfile fills it.
  std::atomic<int32_t> activeProfile{kProfileUnknown};

  // The connection state last reported to the rest of the program (0 or 1). Written only by the
  // connection monitor; the tray's open command reads it.
  std::atomic<int> reportedConnection{0};

  // 0 until the monitor's first scan has decided whether to open the window; set by the /Start
  // switch or by the monitor. When it is still 0 at the first connection the window opens.
  std::atomic<bool> autoOpen{false};

  // The keyboard's space for the macro image in bytes (DeviceStateBlock byte 11 x 128); 0 until a
  // connection has read it, and kept when a later read fails.
  std::atomic<uint32_t> macroCapacity{0};

  // The editing copy and the active copy of the configuration, with EditLock and ActiveLock.
  // Created with the record, before any thread starts, and gone only with the process.
  model::Configuration configuration;

  // UI thread: the instance lock and socket of this process (null in a messenger and in
  // keysmithctl); the shutdown sequence closes it.
  SingleInstance* instance = nullptr;

  // UI thread: the pending-changes flag, always equal to the enabled state of the Apply button.
  // Change it only through the setter that also updates the button.
  bool pendingChanges = false;

  // The default key table: the keyboard's own (read at each connection) once one has been read,
  // until then the built-in one. Replaced on the monitor thread while the UI thread builds tables
  // from it, so it is copied out under its own lock rather than read in place.
  model::KeyTableBytes DefaultKeyTable() const;
  // Replaces the first bytes.size() bytes (at most the table's 512); the rest stays.
  void ReplaceDefaultKeyTable(std::span<const uint8_t> bytes);
  // True once a table read from a keyboard has replaced the built-in one.
  bool HasKeyboardDefaultKeyTable() const;

  // What the key table of each on-board profile in the keyboard is known to hold: the bytes last
  // read from it, or written to it by a transfer that landed. The keys of every profile name
  // macros by their position in the one macro image, so an apply for one profile must also write
  // every other profile whose table it would now build differently (a deleted macro moves the
  // macros after it). Nothing when nothing is known (no read since the keyboard came); an empty
  // table when a transfer that did not land may have left it half written (it then equals no
  // table, and is written again by the next apply).
  std::optional<std::vector<uint8_t>> KeyboardKeyTable(int profile) const;
  void SetKeyboardKeyTable(int profile, std::optional<std::vector<uint8_t>> table);
  // When the keyboard goes (the next one may be another keyboard).
  void ForgetKeyboardKeyTables();

 private:
  mutable std::mutex keyboardTablesMutex_;
  std::array<std::optional<std::vector<uint8_t>>, 3> keyboardTables_;
  mutable std::mutex defaultTableMutex_;
  model::KeyTableBytes defaultKeyTable_ = model::kBuiltInDefaultKeyTable;
  bool defaultFromKeyboard_ = false;
};

// The process's own record.
AppState& TheAppState();

}  // namespace keysmith::app
