#include "app/link/apply.h"

#include <array>
#include <chrono>
#include <new>
#include <optional>
#include <vector>

#include "app/link/active_profile.h"
#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "app/base/view.h"
#include "device/command_frame.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "model/key_function_table.h"
#include "model/macro_image.h"
#include "platform/device_session_lock.h"

namespace keysmith::app {
namespace {

size_t Chunks(size_t bytes) { return (bytes + device::kPayloadSize - 1) / device::kPayloadSize; }

model::KeyTableGeometry ModelGeometry(const device::KeyTableGeometry& g) {
  return model::KeyTableGeometry{g.keyCount, g.tableSize, g.stride};
}

// The macro capacity, read from the keyboard when it was not read when the keyboard was found:
// taken as 0 bytes, every macro would seem not to fit. Nothing when it cannot be read cleanly.
std::optional<uint32_t> MacroCapacity(AppState& state) {
  if (const uint32_t known = state.macroCapacity.load()) return known;
  const device::ExchangeWatch watch;
  device::DeviceStateBlock block;
  if (device::ReadDeviceState(block) != device::DeviceResult::ok || !watch.Clean())
    return std::nullopt;
  state.macroCapacity = block.macroCapacityBytes();
  return block.macroCapacityBytes();
}

}  // namespace

size_t ApplyFrameCount(size_t imageSize, size_t tableSize, size_t tableCount) {
  return 2 + Chunks(imageSize) + tableCount * Chunks(tableSize);
}

ApplyResult ApplyConfiguration(AppState& state, bool allProfiles, const ShowTextFn& show,
                               const ApplyProgressFn& progress) {
  ApplyResult out;
  model::Configuration& config = state.configuration;
  std::lock_guard activeLock(config.ActiveLock());

  std::vector<uint8_t> image;
  bool names = false;
  try {
    config.CopyEditingToActive();
    const auto& macros = config.Active().macros;
    const model::MacroImageSize sizes = model::MacroImageSizes(macros);
    const std::optional<uint32_t> known = MacroCapacity(state);
    if (!known) {
      out.stop = ApplyStop::capacityUnknown;
      return out;
    }
    const uint32_t capacity = *known;
    if (capacity < sizes.minimal) {
      if (show) show("EXTRA_MACRO_TOO_LONG");
      out.stop = ApplyStop::macrosTooLong;
      return out;
    }
    // With names when they fit; otherwise without, and the user hears about it afterwards.
    names = capacity >= sizes.full;
    auto built = model::BuildMacroImage(macros, names ? sizes.full : sizes.minimal, names);
    if (!built) {  // larger than the image's 16-bit size field can say
      if (show) show("EXTRA_MACRO_TOO_LONG");
      out.stop = ApplyStop::macrosTooLong;
      return out;
    }
    image = std::move(*built);
  } catch (const std::bad_alloc&) {
    out.stop = ApplyStop::outOfMemory;
    return out;
  }
  out.imageSize = image.size();
  out.namesDropped = !names;

  int active = -1;
  if (!allProfiles) {
    active = GetActiveProfile(state);
    if (active < 0) {
      out.stop = ApplyStop::profileUnknown;
      return out;
    }
  }
  const auto geometry = device::CurrentKeyTableGeometry();
  const auto defaultTable = state.DefaultKeyTable();
  // The profile the apply is for, and every other one whose table on the keyboard would no
  // longer say what its keys play (see AppState::KeyboardKeyTable).
  std::vector<int> profiles;
  std::vector<std::vector<uint8_t>> tables;
  for (int p = 0; p < model::kOnBoardProfileCount; ++p) {
    std::vector<uint8_t> table(geometry.tableSize);
    model::BuildKeyFunctionTable(config, p, defaultTable, ModelGeometry(geometry), table);
    const auto known = allProfiles || p == active ? std::nullopt : state.KeyboardKeyTable(p);
    if (allProfiles || p == active || (known && *known != table)) {
      profiles.push_back(p);
      tables.push_back(std::move(table));
    }
  }

  out.frames = ApplyFrameCount(image.size(), geometry.tableSize, tables.size());
  size_t done = 0;
  auto step = [&](size_t frames) {
    done += frames;
    if (progress) progress(done, out.frames);
  };
  {
    // One bracketed transfer that no other process's frames can enter.
    // Every step is sent even after one failed, as the keyboard expects the bracket closed; the
    // result counts only when all of them landed.
    std::lock_guard session(platform::DeviceSessionLock::Instance());
    const device::ExchangeWatch watch;
    bool landed = device::BeginTransfer() == device::DeviceResult::ok;
    step(1);
    landed = device::WriteMacroImage(image) == device::DeviceResult::ok && landed;
    step(Chunks(image.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
      landed = device::WriteKeyTable(profiles[i], tables[i]) == device::DeviceResult::ok && landed;
      step(Chunks(tables[i].size()));
    }
    landed = device::EndTransfer() == device::DeviceResult::ok && landed;
    step(1);
    out.result = landed && watch.Clean() ? 1 : 0;
  }
  for (size_t i = 0; i < tables.size(); ++i)
    state.SetKeyboardKeyTable(profiles[i], out.result == 1 ? std::move(tables[i])
                                                           : std::vector<uint8_t>{});
  if (!names && show) show("EXTRA_PROFILE_SPACE_TIGHT");
  return out;
}

ApplyProgressThread::ApplyProgressThread(AppState& state)
    : state_(state), thread_([this] { Run(); }) {}

ApplyProgressThread::~ApplyProgressThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ApplyProgressThread::PostShow() {
  {
    std::lock_guard lock(mutex_);
    ++pendingShow_;
  }
  changed_.notify_all();
}

void ApplyProgressThread::PostHide() {
  {
    std::lock_guard lock(mutex_);
    ++pendingHide_;
  }
  changed_.notify_all();
}

void ApplyProgressThread::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pendingShow_ == 0 && pendingHide_ == 0 && !busy_; });
}

void ApplyProgressThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || pendingShow_ > 0 || pendingHide_ > 0; });
    // Messages are handled in the order they were posted: a show always comes before its hide.
    if (pendingShow_ > 0) {
      --pendingShow_;
      busy_ = true;
      lock.unlock();
      if (MainWindowPort* window = state_.mainWindow.load()) {
        window->ShowBusyIndicator(true);
        window->StartTimer(kTimerApplyBusy, kApplyBusyPeriodMs);
      }
      lock.lock();
    } else if (pendingHide_ > 0) {
      --pendingHide_;
      busy_ = true;
      lock.unlock();
      // Lets the last animation frames be seen even after a very short apply.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (MainWindowPort* window = state_.mainWindow.load()) {
        window->StopTimer(kTimerApplyBusy);
        window->ShowBusyIndicator(false);
      }
      lock.lock();
    } else if (stopping_) {
      return;
    }
    busy_ = false;
    changed_.notify_all();
  }
}

ApplyHandler::ApplyHandler(AppState& state, View& view, ShowTextFn show,
                           std::function<bool()> saveWorkingProfile)
    : state_(state),
      view_(view),
      show_(std::move(show)),
      saveWorkingProfile_(std::move(saveWorkingProfile)),
      progress_(state) {}

void ApplyHandler::SetPendingChanges(bool pending) {
  state_.pendingChanges = pending;
  view_.SetEnabled(kControlApplyButton, pending);
}

bool ApplyHandler::PendingChanges() const { return state_.pendingChanges; }

void ApplyHandler::Apply() {
  // The indicator's thread exists for the whole life of the handler, so there is no need to
  // wait for its queue before posting.
  progress_.PostShow();
  if (state_.pendingChanges) {
    std::lock_guard editLock(state_.configuration.EditLock());
    const bool saved = saveWorkingProfile_ ? saveWorkingProfile_() : false;
    last_ = ApplyConfiguration(state_, false, show_);
    if (saved && last_.result == 1) SetPendingChanges(false);
  } else {
    last_ = ApplyResult{};
  }
  progress_.PostHide();
}

}  // namespace keysmith::app
