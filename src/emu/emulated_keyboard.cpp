/*
 * Steers an emulated keyboard from outside: it registers the backend, sets the faults that command
 * writes consult, plugs and unplugs, sends notifications and ties the firmware's memory to files.
 * Settings change under the core's mutex, so they never alter a frame halfway through its
 * handling. Calls that use the shared state file take the exchange mutex first, as command writes
 * do.
 */
#include "emu/emulated_keyboard.h"

#include "platform/file_io.h"

#include "emu/descriptors.h"
#include "emu/emu_core.h"
#include "emu/state_file.h"

namespace keysmith::emu {

// backend_ is built from core_, so core_ must be declared before it in the class.
EmulatedKeyboard::EmulatedKeyboard(device::KeyboardVariant variant)
    : core_(std::make_shared<EmuCore>(variant)), backend_(std::make_shared<EmuBackend>(core_)) {}

// Channels still open keep the core alive through their own pointers; the unplug makes their reads
// and writes fail from here on.
EmulatedKeyboard::~EmulatedKeyboard() {
  Unregister();
  std::lock_guard lock(core_->mutex);
  core_->UnplugLocked();
}

void EmulatedKeyboard::Register() {
  if (registered_) return;
  platform::RegisterHidBackend(backend_);
  registered_ = true;
}

void EmulatedKeyboard::Unregister() {
  if (!registered_) return;
  platform::UnregisterHidBackend(backend_.get());
  registered_ = false;
}

std::shared_ptr<platform::HidBackend> EmulatedKeyboard::backend() const { return backend_; }

std::string EmulatedKeyboard::path(EmuInterface which) const {
  std::lock_guard lock(core_->mutex);
  return core_->PathOf(which);
}

// The callback runs with the mutex held, and the mutex is not recursive: calling a method of this
// object that locks it, or using a channel, would deadlock.
void EmulatedKeyboard::WithFirmware(const std::function<void(Firmware&)>& f) {
  std::lock_guard lock(core_->mutex);
  f(core_->firmware);
}

// Faults, frame count and open channels stay as they are; only the firmware is replaced.
void EmulatedKeyboard::Reset(device::KeyboardVariant variant) {
  std::lock_guard lock(core_->mutex);
  core_->firmware = Firmware(variant);
}

void EmulatedKeyboard::DropNextReplies(int count) {
  std::lock_guard lock(core_->mutex);
  core_->dropNext = count;
}

void EmulatedKeyboard::DropReplies(device::CommandCode code, bool drop) {
  std::lock_guard lock(core_->mutex);
  core_->dropCommand[static_cast<uint8_t>(code)] = drop;
}

void EmulatedKeyboard::RefuseNext(int count, uint8_t status) {
  std::lock_guard lock(core_->mutex);
  core_->refuseNext = count;
  core_->refuseNextStatus = status;
}

void EmulatedKeyboard::RefuseCommand(device::CommandCode code, std::optional<uint8_t> status) {
  std::lock_guard lock(core_->mutex);
  // The wider signed type holds every status from 0 to 255 and still leaves -1 for "no refusal".
  core_->refuseCommand[static_cast<uint8_t>(code)] = status ? int16_t{*status} : int16_t{-1};
}

void EmulatedKeyboard::SetWriteDelay(std::chrono::microseconds delay) {
  std::lock_guard lock(core_->mutex);
  core_->writeDelay = delay;
}

void EmulatedKeyboard::SetFailWrites(bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->failWrites = fail;
}

void EmulatedKeyboard::SetLatency(std::chrono::microseconds latency) {
  std::lock_guard lock(core_->mutex);
  core_->latency = latency;
}

// Counts from the core's creation, unlike a fault plan's numbers. 0 turns it off, and a number
// already passed never triggers.
void EmulatedKeyboard::UnplugAtFrame(uint64_t frame) {
  std::lock_guard lock(core_->mutex);
  core_->unplugAt = frame;
}

void EmulatedKeyboard::UseFaultPlan(const FaultPlan& plan) {
  std::lock_guard lock(core_->mutex);
  // Plan numbers count from now: after 10 frames, a plan's 3 means frame 13. Drops and refusals
  // add to those already set, latency is replaced, and an unplugAt of 0 keeps the earlier setting.
  const uint64_t base = core_->frames;
  core_->latency = plan.latency;
  if (plan.unplugAt != 0) core_->unplugAt = base + plan.unplugAt;
  for (uint64_t n : plan.dropReplies) core_->dropAt.push_back(base + n);
  for (const auto& [n, status] : plan.refusals) core_->refuseAt.emplace_back(base + n, status);
}

void EmulatedKeyboard::ClearFaults() {
  std::lock_guard lock(core_->mutex);
  core_->ClearFaultsLocked();
}

void EmulatedKeyboard::Unplug() {
  std::lock_guard lock(core_->mutex);
  // A second unplug would raise the generation and the event again for no change.
  if (core_->present) core_->UnplugLocked();
}

void EmulatedKeyboard::Replug() {
  std::lock_guard lock(core_->mutex);
  // The generation is not turned back, so channels from before the unplug stay dead and callers
  // must open new ones.
  core_->present = true;
  core_->firmware.LeaveBootMode();
  core_->plugged.Raise();
}

bool EmulatedKeyboard::present() const {
  std::lock_guard lock(core_->mutex);
  return core_->present;
}

void EmulatedKeyboard::Notify(uint16_t usage) {
  // The usage goes low byte first: 0x00E9 is sent as 03 E9 00.
  const uint8_t report[3] = {kConsumerReportId, static_cast<uint8_t>(usage & 0xFF),
                             static_cast<uint8_t>(usage >> 8)};
  std::lock_guard lock(core_->mutex);
  if (core_->present) core_->PushInput(EmuInterface::consumer, report);
}

void EmulatedKeyboard::SetRecording(bool on) {
  std::lock_guard lock(core_->mutex);
  core_->recording = on;
}

std::vector<RecordedReport> EmulatedKeyboard::recorded() const {
  std::lock_guard lock(core_->mutex);
  return core_->records;
}

void EmulatedKeyboard::ClearRecorded() {
  std::lock_guard lock(core_->mutex);
  core_->records.clear();
}

uint64_t EmulatedKeyboard::framesReceived() const {
  std::lock_guard lock(core_->mutex);
  return core_->frames;
}

bool EmulatedKeyboard::LoadState(const std::string& path, std::string* error) {
  // The file is loaded before the lock is taken, and a failed load leaves the firmware untouched.
  auto loaded = LoadStateFile(path, error);
  if (!loaded) return false;
  std::lock_guard lock(core_->mutex);
  core_->firmware = std::move(*loaded);
  return true;
}

bool EmulatedKeyboard::SaveState(const std::string& path, std::string* error) const {
  std::lock_guard lock(core_->mutex);
  return SaveStateFile(core_->firmware, path, error);
}

bool EmulatedKeyboard::ShareState(const std::string& path, std::string* error) {
  std::lock_guard exchange(core_->exchangeMutex);
  // A save cut off by a kill leaves its temporary file behind. Cleared once here, when a
  // process takes the file, not at every save: a shared file is saved at every write exchange.
  platform::RemoveStaleTempFiles(path);
  // Working on a copy lets the file be opened without holding the core's mutex, while the exchange
  // mutex keeps command frames out until the memory is taken over. If opening fails, the firmware
  // and any earlier shared state remain.
  Firmware memory = [this] {
    std::lock_guard lock(core_->mutex);
    return core_->firmware;
  }();
  auto shared = SharedState::Open(path, memory, error);
  if (!shared) return false;
  std::lock_guard lock(core_->mutex);
  core_->firmware.TakeMemory(std::move(memory));
  core_->shared = std::move(shared);
  return true;
}

bool EmulatedKeyboard::WriteStateIfMissing(std::string* error) {
  std::lock_guard exchange(core_->exchangeMutex);
  // Without a shared state there is nothing to write, which counts as success.
  if (!core_->shared) return true;
  const SharedState::Turn turn(core_->shared.get());
  std::lock_guard lock(core_->mutex);
  return core_->shared->SaveIfMissing(core_->firmware, error);
}

void EmulatedKeyboard::HoldState() {
  // The core's mutex is not taken, so reads of queued reports are not held up meanwhile.
  std::lock_guard exchange(core_->exchangeMutex);
  if (core_->shared) core_->shared->Hold();
}

void EmulatedKeyboard::ReleaseState() {
  std::lock_guard exchange(core_->exchangeMutex);
  if (core_->shared) core_->shared->Release();
}

// Set when a command write fails to refresh or save the shared state; a later successful write
// does not clear it.
std::string EmulatedKeyboard::stateError() const {
  std::lock_guard lock(core_->mutex);
  return core_->sharedError;
}

}  // namespace keysmith::emu
