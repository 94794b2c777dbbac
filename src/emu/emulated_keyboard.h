#pragma once
// The emulated keyboard: Firmware behind a HID backend with three interfaces (standard keyboard,
// consumer control with the notifications, vendor command interface), plus the misbehaviour the
// tests need. Thread-safe: the transport and a notification reader use it at the same time.
//
// Paths: "emu:N/vid_VVVV&pid_PPPP&mi_00" (keyboard), "...&mi_01&col01" (consumer control),
// "...&mi_01&col02" (command), N numbering the emulated keyboards of the process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/command_frame.h"
#include "device/keyboard_ids.h"
#include "emu/fault_plan.h"
#include "emu/firmware.h"
#include "platform/hid_backend.h"

namespace keysmith::emu {

enum class EmuInterface { keyboard, consumer, command };

struct RecordedReport {
  bool out = false;  // true: sent by the program to the keyboard
  EmuInterface where = EmuInterface::command;
  std::vector<uint8_t> bytes;
};

struct EmuCore;

class EmulatedKeyboard {
 public:
  explicit EmulatedKeyboard(device::KeyboardVariant variant = device::KeyboardVariant::first);
  // Unregisters the backend and unplugs: channels still open fail from then on.
  ~EmulatedKeyboard();
  EmulatedKeyboard(const EmulatedKeyboard&) = delete;
  EmulatedKeyboard& operator=(const EmulatedKeyboard&) = delete;

  // Makes its interfaces show up in HidDevice's enumeration (and takes them out again).
  void Register();
  void Unregister();
  std::shared_ptr<platform::HidBackend> backend() const;
  std::string path(EmuInterface which) const;

  // Runs `f` on the keyboard's memory under the emulator's lock.
  void WithFirmware(const std::function<void(Firmware&)>& f);
  // Replaces the whole memory by a fresh keyboard of `variant`.
  void Reset(device::KeyboardVariant variant);

  // Faults. Frame numbers count the output reports received on the command interface, from 1.
  void DropNextReplies(int count);                       // not received at all, no reply
  void DropReplies(device::CommandCode code, bool drop);  // every frame of that command
  void RefuseNext(int count, uint8_t status);             // 0xFF or 0xFE, not carried out
  void RefuseCommand(device::CommandCode code, std::optional<uint8_t> status);
  void SetWriteDelay(std::chrono::microseconds delay);  // each output report takes this long
  void SetFailWrites(bool fail);                        // each output report fails
  void SetLatency(std::chrono::microseconds latency);   // each input report arrives this late
  void UnplugAtFrame(uint64_t frame);                   // 0: never
  // The faults of `plan` on top of the others; its frame numbers count from this call on.
  void UseFaultPlan(const FaultPlan& plan);
  void ClearFaults();

  // Unplugging makes the interfaces vanish and every open channel fail; replugging brings them
  // back (channels opened before stay dead, as a re-enumerated device's old nodes do) and leaves
  // boot mode.
  void Unplug();
  void Replug();
  bool present() const;

  // Sends a notification: one consumer-control report naming `usage` (0: no usage).
  void Notify(uint16_t usage);

  void SetRecording(bool on);
  std::vector<RecordedReport> recorded() const;
  void ClearRecorded();
  uint64_t framesReceived() const;

  // The keyboard's memory in a state file (see docs/emulator.md). Loading validates the whole
  // file first and changes nothing when it is refused. These copy the memory once; ShareState
  // keeps it in the file.
  bool LoadState(const std::string& path, std::string* error);
  bool SaveState(const std::string& path, std::string* error) const;

  // From now on the keyboard's memory is the state file at `path`, shared with every process
  // (and every EmulatedKeyboard) that uses the same file: loaded now (a missing file is a fresh
  // keyboard, written by the first write), taken again at an exchange when another process
  // changed it, and written before the reply of each frame that changed it. Faults, presence,
  // boot mode and the transfer bracket stay this keyboard's own. False (nothing changed) when the
  // file is refused. WithFirmware, LoadState and Reset change only this process's copy, which the
  // next exchange replaces when the file changed.
  bool ShareState(const std::string& path, std::string* error);
  // Writes the memory to the shared state file when that does not exist (nothing was written
  // yet), so that the file is there after a run. False when it cannot be written.
  bool WriteStateIfMissing(std::string* error);
  // Keeps the state file's lock from now until ReleaseState: the exchanges of other processes
  // wait, this process's own go on (keysmithctl holds it for its whole run).
  void HoldState();
  void ReleaseState();
  // Why the last exchange that failed on the shared state file failed ("" when none did): a file
  // that another process replaced by one that is refused, or a change that could not be written.
  std::string stateError() const;

 private:
  std::shared_ptr<EmuCore> core_;
  std::shared_ptr<platform::HidBackend> backend_;
  bool registered_ = false;
};

}  // namespace keysmith::emu
