#include "app/frame/desktop.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/base/app_state.h"
#include "app/link/active_profile.h"
#include "app/link/apply.h"
#include "app/link/kept_edits.h"
#include "model/lighting.h"
#include "model/profiles.h"
#include "app/follow/session_lights.h"
#include "storage/focus_rules.h"
#include "storage/profile_file.h"

namespace keysmith::app {

namespace {

constexpr int kBrightnessMax = 5;
constexpr int kSpeedSliderMax = 4;
// How long the last busy frames stay after an apply, so even a very short one is seen.
constexpr std::chrono::milliseconds kBusyLinger{100};

}  // namespace

// What the other threads may ask of the window. Nothing here runs window code on the calling
// thread: every request is posted to the UI thread. The two requests whose sender waits for the
// answer (OPEN and KILL of a second start) are released at the latest when the shutdown
// sequence begins, so nothing ever waits for a window that is going away.
class Desktop::Bridge final : public MainWindowPort {
 public:
  Bridge(Desktop& desktop, PostToUi post, std::shared_ptr<std::atomic<bool>> alive)
      : desktop_(desktop), post_(std::move(post)), alive_(std::move(alive)),
        uiThread_(std::this_thread::get_id()) {}

  // UI thread, at the start of the shutdown sequence.
  void Close() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->closed = true;
    }
    gate_->changed.notify_all();
  }

  void SendProfileChanged() override { Post([](Desktop& d) { d.OnProfileChanged(); }); }
  void SendDeviceLost() override { Post([](Desktop& d) { d.OnDeviceLost(); }); }
  void PostOpen() override {
    // Counted before it is posted, so an offer that runs first knows the window is coming.
    ++desktop_.opensPosted_;
    Post([](Desktop& d) {
      --d.opensPosted_;
      d.Open();
    });
  }
  void SendOpen() override { PostAndWait([](Desktop& d) { d.Open(); }); }
  void SendKill() override { PostAndWait([](Desktop& d) { d.Shutdown(); }); }
  void HideWindow() override { Post([](Desktop& d) { d.view_.ShowWindow(false); }); }
  void StartTimer(int timerId, uint32_t elapseMs) override {
    Post([=](Desktop& d) { d.view_.StartTimer(timerId, static_cast<int>(elapseMs)); });
  }
  void StopTimer(int timerId) override {
    Post([=](Desktop& d) { d.view_.StopTimer(timerId); });
  }
  void ShowBusyIndicator(bool visible) override {
    Post([=](Desktop& d) {
      if (d.busy_) return;  // the desktop's own busy state owns the indicator
      if (visible) d.busyAnimation_.Start(); else d.busyAnimation_.Stop();
    });
  }
  void ShowTrayIcon(int icon) override { Post([=](Desktop& d) { d.tray_.ShowTrayIcon(icon); }); }
  void ShowIndicatorIcon() override { Post([](Desktop& d) { d.tray_.ShowIndicatorIcon(); }); }
  void RestoreTrayIcon() override { Post([](Desktop& d) { d.tray_.RestoreTrayIcon(); }); }
  void ShowMessageBox(std::string_view textKey) override {
    Post([key = std::string(textKey)](Desktop& d) { d.core_.ShowText(key); });
  }
  void PostApply() override { Post([](Desktop& d) { d.WhenIdle([&d] { d.Apply(); }); }); }
  void PostRedrawGKeys() override {
    Post([](Desktop& d) { d.WhenIdle([&d] { d.window().OnRedrawGKeys(); }); });
  }
  void PostActiveProfileChanged() override {
    Post([](Desktop& d) { d.WhenIdle([&d] { d.OnActiveProfileChangedElsewhere(); }); });
  }
  void PostCommand(int commandId) override {
    Post([=](Desktop& d) { d.WhenIdle([&d, commandId] { d.window().OnCommand(commandId); }); });
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
  };

  bool Closed() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->closed;
  }

  // The task runs on the UI thread unless the desktop is gone or shutting down by then.
  void Post(std::function<void(Desktop&)> task) {
    if (Closed()) return;
    post_([this, alive = alive_, task = std::move(task)] {
      if (!alive->load() || desktop_.shutDown_) return;
      task(desktop_);
    });
  }

  void PostAndWait(std::function<void(Desktop&)> task) {
    if (std::this_thread::get_id() == uiThread_) {  // never wait for ourselves
      if (alive_->load() && !desktop_.shutDown_) task(desktop_);
      return;
    }
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<Gate> gate = gate_;
    Post([task = std::move(task), done, gate](Desktop& d) {
      task(d);
      {
        std::lock_guard lock(gate->mutex);
        *done = true;
      }
      gate->changed.notify_all();
    });
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return *done || gate->closed; });
  }

  Desktop& desktop_;
  PostToUi post_;
  std::shared_ptr<std::atomic<bool>> alive_;
  std::thread::id uiThread_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

Desktop::Desktop(AppState& state, View& view, TrayHost& tray, const model::TextLookup& texts,
                 PostToUi post, DesktopSetup setup, std::function<void()> quit)
    : state_(state),
      keeper_(view, std::move(setup.window)),
      view_(keeper_),
      texts_(texts),
      post_(std::move(post)),
      quit_(std::move(quit)),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      files_(setup.paths.user, setup.paths.colourTemplate),
      bridge_(std::make_unique<Bridge>(*this, post_, alive_)),
      application_(state, setup.paths),
      core_(state, view_, texts, files_,
            WindowCoreSetup{setup.paths.user, setup.paths.colourTemplate, setup.links,
                            [this](UiTask task) { PostSelf(std::move(task)); }},
            [&] {
              WindowShell shell = setup.dialogs;
              shell.shutdown = [this] { Shutdown(); };
              shell.applyThen = [this](std::function<void()> then) {
                ApplyThen([then = std::move(then)](bool) {
                  if (then) then();
                });
              };
              shell.tell = [this](std::string_view textKey) { SayLater(textKey); };
              shell.runDeviceJob = [this](std::function<void()> job, std::function<void()> then) {
                RunBusy(std::move(job), std::move(then));
              };
              shell.queueDeviceWrites = [this](std::vector<DeviceWrite> writes) {
                if (!shutDown_) worker_.Write(std::move(writes));
              };
              shell.runDeviceRead = [this](std::function<void()> job, std::function<void()> then) {
                RunRead(std::move(job), std::move(then));
              };
              if (!shell.runBackupCommand) {
                shell.runBackupCommand = [this, open = setup.dialogs.openUpdateDialog,
                                          rules = setup.dialogs.openRulesDialog](int command) {
                  if (command == kCommandUpdateDialog) {
                    if (open) open();
                    return;
                  }
                  if (command == cmd::kMenuFocusRules) {
                    if (rules) rules();
                    return;
                  }
                  RunBackupCommand(command);
                };
              }
              return shell;
            }()),
      tray_(tray, texts),
      busyAnimation_(view_),
      follower_(FocusFollowerHost{
          [this] { return FollowHoldReason(); },
          [this] { return static_cast<int>(state_.activeProfile.load()); },
          [this](int profile) {
            // The buttons, report rate, lighting panel and keys follow as after a click.
            window().profiles().FollowProfile(profile);
          },
          [this](std::chrono::milliseconds ms) {
            view_.StartTimer(kTimerFocusDebounce, static_cast<int>(ms.count()));
          },
          [this] { FollowerStatusChanged(); }}) {
  // The writes' results come from the worker; the window reacts to them on the UI thread.
  worker_.SetWriteReport([this](bool landed) {
    PostSelf([this, landed] { window().lighting().OnWritesSent(landed); });
  });
}

Desktop::~Desktop() {
  // The source's thread ends before the desktop it posts to goes away.
  focusSource_.reset();
  ShutdownSequence();
  application_.StopDeviceThreads();
  alive_->store(false);
}

MainWindowPort& Desktop::port() { return *bridge_; }

bool Desktop::Start(const std::vector<std::string>& args) { return application_.Start(args); }

void Desktop::Initialise() {
  // A start in the tray shows nothing but the icon, so the icon comes first; the window's state
  // and the device threads follow it.
  PostSelf([this] { tray_.Create(); });
  PostSelf([this] { InitialiseWindowAndDevices(); });
}

void Desktop::InitialiseWindowAndDevices() {
  view_.SetWindowCaption(texts_.Text(model::kTextSection, "MAIN_CAPTION"));
  view_.SetSliderRange(model::ctl::kBrightnessSlider, 0, kBrightnessMax);
  view_.SetSliderRange(model::ctl::kSpeedSlider, 0, kSpeedSliderMax);
  view_.SetTooltip(cmd::kHelp, texts_.Text(model::kTextSection, "MAIN_HELP_PROMPT"));
  view_.SetPicture(kControlBusyIndicator, BusyFrameImage(0));
  window().Initialise();
  core_.ShowKeyAssignments();
  // MSG_INIT's hiding goes ahead of anything the device threads post, so it never undoes the
  // opening on the first connection.
  core_.host().RefreshProfileCaption();
  view_.ShowWindow(false);
  application_.WindowInitialised(bridge_.get());
}

void Desktop::PostSelf(std::function<void()> task) {
  post_([this, alive = alive_, task = std::move(task)] {
    if (!alive->load() || shutDown_) return;
    task();
  });
}

void Desktop::WhenIdle(std::function<void()> task) {
  if (shutDown_) return;
  if (busy_) {
    deferred_.push_back(std::move(task));
    return;
  }
  task();
}

// ---- window events ----

void Desktop::OnCommand(ControlId id) {
  if (shutDown_) return;
  // The close button ends the program also while the device work runs.
  if (id == cmd::kClose) {
    RequestExit();
    return;
  }
  if (busy_) return;
  switch (id) {
    case cmd::kApply: Apply(); return;
    case cmd::kOk:
      Apply();
      view_.ShowWindow(false);
      return;
    default: window().OnCommand(id); return;
  }
}

// What the user changed on the window's controls stays what a window built later shows, unless
// the logic sets something else in its handler (which the keeper then keeps instead).
void Desktop::OnSliderMoved(ControlId slider, int position) {
  if (!AcceptsInput()) return;
  keeper_.KeepUserSlider(slider, position);
  window().OnSliderMoved(slider, position);
}

void Desktop::OnListSelection(ControlId list, int index) {
  if (!AcceptsInput()) return;
  keeper_.KeepUserSelection(list, index);
  window().OnListSelection(list, index);
}

void Desktop::OnSlotListEdited(std::string_view text) {
  if (!AcceptsInput()) return;
  keeper_.KeepUserText(model::ctl::kSlotList, text);
  window().OnSlotListEdited(text);
}

void Desktop::OnColourPicked(ControlId picker, Colour colour) {
  if (!AcceptsInput()) return;
  keeper_.KeepUserPickerColour(picker, colour);
  window().OnColourPicked(picker, colour);
}

std::optional<std::string> Desktop::OnColourEditChanged(ControlId edit,
                                                        std::string_view text) {
  auto replaced = core_.window().OnColourEditChanged(edit, text);
  keeper_.KeepUserText(edit, replaced ? std::string_view(*replaced) : text);
  return replaced;
}

void Desktop::OnHover(ControlId id, bool entering) {
  if (!shutDown_) window().OnHover(id, entering);
}

void Desktop::OnTimer(int timerId) {
  if (shutDown_) return;
  switch (timerId) {
    case kTimerFocusDebounce:
      // One shot: the follower arms it again when it still waits.
      view_.StopTimer(timerId);
      follower_.OnTimer(std::chrono::steady_clock::now());
      return;
    case kTimerApplyBusy: busyAnimation_.Tick(); return;
    case kTimerWindowRelease:
      // Edits not applied yet, device work or a dialog of the window keep it for another round.
      if (busy_ || state_.pendingChanges || (dialogOpen_ && dialogOpen_())) return;
      if (keeper_.Release()) view_.StopTimer(timerId);
      return;
    case kTimerRereadLighting:
    case kTimerRereadProfile:
      if (busy_) {
        // One-shot timers: stopped now and handled once the device work is done.
        view_.StopTimer(timerId);
        WhenIdle([this, timerId] { window().OnTimer(timerId); });
        return;
      }
      window().OnTimer(timerId);
      return;
    default: window().OnTimer(timerId); return;
  }
}

void Desktop::OnWindowShown(bool shown) {
  if (!shutDown_) window().OnWindowShown(shown);
}

bool Desktop::OnNonClientPaint() { return window().OnNonClientPaint(); }

bool Desktop::SwallowKey(int virtualKey, ControlId focused) {
  return MainWindow::SwallowKey(virtualKey, focused);
}

// ---- tray ----

void Desktop::OnTrayClick(TrayClick click) {
  if (const int command = tray_.CommandOfClick(click)) OnTrayCommand(command);
}

void Desktop::OnTrayCommand(int command) {
  if (shutDown_) return;
  switch (command) {
    case kTrayOpen: Open(); return;
    case kTrayAbout: view_.OpenAboutBox(); return;
    case kTrayExit: RequestExit(); return;
    default: return;
  }
}

void Desktop::OnTrayHostRestarted() {
  if (shutDown_ || !tray_.added()) return;
  tray_.Readd();
}

// ---- requests ----

void Desktop::Open() {
  if (shutDown_) return;
  if (state_.reportedConnection.load() == 1) {
    view_.ShowWindow(true);
    if (offerWhenShown_) {
      offerWhenShown_ = false;
      WhenIdle([this] { OfferKeptEdits(); });
    }
    return;
  }
  view_.ShowMessageCaptioned("", "MAIN_NO_DEVICE_PROMPT",
                             texts_.Text(model::kTextSection, "MAIN_NO_DEVICE_PROMPT"),
                             MessageButtons::ok);
}

void Desktop::BeginBusy() {
  busy_ = true;
  view_.SetBusy(true);
  busyAnimation_.Start();
}

void Desktop::EndBusy() {
  busyAnimation_.Stop();
  view_.SetBusy(false);
  busy_ = false;
  while (!busy_ && !shutDown_ && !deferred_.empty()) {
    auto task = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    task();
  }
  if (!busy_ && !shutDown_) follower_.OnHoldReleased(std::chrono::steady_clock::now());
}

// ---- profiles that follow the window in front ----

void Desktop::StartFocusFollowing(std::unique_ptr<platform::FocusSource> source,
                                  std::string noSourceReason) {
  ReloadFocusRules();
  if (!source) {
    follower_.SetSource("none: " + noSourceReason);
    return;
  }
  follower_.SetSource(source->name());
  focusSource_ = std::move(source);
}

void Desktop::OnWindowFocused(platform::FocusedWindow window) {
  if (!shutDown_) follower_.OnFocus(std::move(window), std::chrono::steady_clock::now());
}

void Desktop::ReloadFocusRules() {
  const auto file = storage::FocusRulesFile(core_.setup().user.configFolder);
  const storage::LoadedFocusRules loaded = storage::LoadFocusRules(file);
  if (!loaded.readError.empty()) {
    rulesProblem_ = loaded.readError + "; the rules in force are kept";
  } else if (!loaded.parsed.errors.empty()) {
    const auto& e = loaded.parsed.errors.front();
    rulesProblem_ = file.string() + ":" + std::to_string(e.line) + ": " + e.message +
                    "; the rules in force are kept";
  } else {
    rulesProblem_.clear();
    // The folder's other files change too; the same rules again must not undo a profile the
    // user chose by hand since.
    if (!(loaded.parsed.rules == follower_.rules())) {
      follower_.SetRules(loaded.parsed.rules, std::chrono::steady_clock::now());
      if (dark_ && !loaded.parsed.rules.darkWhenLocked) RestoreSavedLighting();
      if (locked_ && !dark_ && loaded.parsed.rules.darkWhenLocked) DarkenLighting();
    }
  }
  FollowerStatusChanged();
}

void Desktop::OnSessionLocked(bool locked) {
  if (shutDown_ || locked == locked_) return;
  locked_ = locked;
  if (locked) {
    if (follower_.rules().darkWhenLocked) DarkenLighting();
  } else {
    RestoreSavedLighting();
  }
  FollowerStatusChanged();
}

void Desktop::DarkenLighting() {
  const int profile = state_.activeProfile.load();
  if (!model::IsProfile(profile) || state_.reportedConnection.load() != 1 || dark_) return;
  auto brightness = std::make_shared<std::optional<std::uint8_t>>();
  RunRead([profile, brightness] { *brightness = ReadBrightness(profile); },
          [this, profile, brightness] {
            // Unlocked while the read was under way, or already dark: nothing to do.
            if (!locked_ || dark_ || !*brightness || **brightness == 0) return;
            const auto preferences = core_.setup().user.PreferencesFile();
            // What is not kept cannot come back: no dark without it.
            if (!StoreSavedBrightness(preferences, SavedBrightness{profile, **brightness})) return;
            dark_ = true;
            const std::array<std::uint8_t, 1> off{0};
            worker_.Write({ParameterWrite(
                model::ParameterOffset(profile, model::field::kBrightness), off)});
            FollowerStatusChanged();
          });
}

void Desktop::RestoreSavedLighting() {
  const auto preferences = core_.setup().user.PreferencesFile();
  const auto saved = LoadSavedBrightness(preferences);
  if (!saved) {
    dark_ = false;
    return;
  }
  if (state_.reportedConnection.load() != 1) return;  // again when the keyboard is found
  auto written = std::make_shared<bool>(false);
  RunRead([saved, written] { *written = WriteBrightness(saved->profile, saved->brightness); },
          [this, preferences, written] {
            if (!*written) return;  // kept in the settings: tried again at the next start
            StoreSavedBrightness(preferences, std::nullopt);
            dark_ = false;
            FollowerStatusChanged();
          });
}

std::string Desktop::FollowHoldReason() const {
  if (shutDown_) return "the program is ending";
  if (dark_) return "the session is locked";
  if (state_.reportedConnection.load() != 1) return "no keyboard";
  if (state_.pendingChanges) return "key edits are not applied yet";
  if (busy_ || readsUnderWay_ > 0) return "the keyboard is busy";
  if (core_.window().state().keyEditorOpen || (dialogOpen_ && dialogOpen_())) {
    return "an editor is open";
  }
  return {};
}

void Desktop::FollowerStatusChanged() {
  const FocusFollowerStatus& s = follower_.status();
  std::string line = s.why;
  if (!rulesProblem_.empty()) line = rulesProblem_ + (line.empty() ? "" : "; " + line);
  tray_.SetFollowText(follower_.rules().rules.empty() && rulesProblem_.empty() ? "" : line);
  WriteFollowStatus(application_.runtimeDirectory(), s, rulesProblem_,
                    SessionLightsStatus{locked_, dark_});
  // A switch held back while a hold lasts is tried again a second later, as well as at once
  // when device work ends.
  if (s.why.rfind("waiting", 0) == 0) view_.StartTimer(kTimerFocusDebounce, 1000);
  if (followStatusListener_) followStatusListener_();
}

std::vector<platform::FocusedWindow> Desktop::OpenWindows() const {
  return focusSource_ ? focusSource_->OpenWindows() : std::vector<platform::FocusedWindow>{};
}

bool Desktop::RunOnWorker(std::function<void()> job, std::function<void()> done) {
  const bool started = worker_.Run([this, job = std::move(job), done = std::move(done)] {
    job();
    PostSelf(done);
  });
  if (!started) EndBusy();
  return started;
}

void Desktop::RunBusy(std::function<void()> job, std::function<void()> done) {
  if (shutDown_) return;
  if (busy_ && !completing_) {
    // Another job's work is under way (a flow asked from a nested event loop): this one
    // follows it.
    deferred_.push_back([this, job = std::move(job), done = std::move(done)]() mutable {
      RunBusy(std::move(job), std::move(done));
    });
    return;
  }
  if (!busy_) BeginBusy();
  chained_ = true;
  RunOnWorker(std::move(job), [this, done = std::move(done)] {
    completing_ = true;
    chained_ = false;
    if (done) done();
    completing_ = false;
    if (!chained_) EndBusy();
  });
}

void Desktop::RunRead(std::function<void()> job, std::function<void()> done) {
  if (shutDown_) return;
  ++readsUnderWay_;
  const bool queued = worker_.Queue([this, job = std::move(job), done = std::move(done)]() mutable {
    job();
    PostSelf([this, done = std::move(done)]() mutable {
      --readsUnderWay_;
      // A flow that goes on from the read (a profile switch, its question) waits for busy work.
      WhenIdle(std::move(done));
    });
  });
  if (!queued) --readsUnderWay_;
}

void Desktop::Apply() {
  if (!AcceptsInput()) return;
  ApplyThen({});
}

void Desktop::RequestExit() {
  if (shutDown_) return;
  // With nothing pending there is nothing to ask; while device work runs (an apply among it)
  // the program ends at once, as it always did, and what is still pending is kept.
  if (!state_.pendingChanges || busy_) {
    view_.ShowWindow(false);
    Shutdown();
    return;
  }
  if (exitQuestionOnScreen_) return;
  exitQuestionOnScreen_ = true;
  const MessageAnswer answer =
      view_.ShowMessage("MAIN_EXIT_PENDING_PROMPT",
                        texts_.Text(model::kTextSection, "MAIN_EXIT_PENDING_PROMPT"),
                        MessageButtons::yesNoCancel);
  exitQuestionOnScreen_ = false;
  // A KILL may have come while the question waited; so may the keyboard's going.
  if (shutDown_) return;
  switch (answer) {
    case MessageAnswer::yes:
      if (!AcceptsInput()) return;
      ApplyThen([this](bool landed) {
        if (!landed) return;  // said; the program stays with the edits pending
        view_.ShowWindow(false);
        Shutdown();
      });
      return;
    case MessageAnswer::no:
      DiscardPendingEdits();
      view_.ShowWindow(false);
      Shutdown();
      return;
    default: return;  // stay
  }
}

void Desktop::KeepPendingEdits() {
  if (shutDown_ || !state_.pendingChanges || busy_) return;  // a busy apply keeps its own
  std::lock_guard edit(state_.configuration.EditLock());
  if (KeepEdits(core_.setup().user, state_.configuration)) applyAllProfiles_ = true;
}

void Desktop::DiscardPendingEdits() {
  core_.apply().SetPendingChanges(false);
  ForgetKeptEdits(core_.setup().user);
  applyAllProfiles_ = false;
}

void Desktop::SayLater(std::string_view textKey) {
  PostSelf([this, key = std::string(textKey)] {
    if (view_.WindowShown()) {
      core_.ShowText(key);
    } else {
      tray_.ShowMessage(key);
    }
  });
}

void Desktop::OfferKeptEdits() {
  if (shutDown_ || !state_.pendingChanges) return;
  if (!view_.WindowShown() && (opensPosted_.load() > 0 || !state_.autoOpen.load())) {
    // The first connection's window is on its way (its open is posted, or the monitor has not
    // reported the connection yet): the question waits for the window.
    offerWhenShown_ = true;
    return;
  }
  if (!view_.WindowShown()) {
    // Not a question out of nowhere: the tray says it, the Apply button waits in the window.
    tray_.ShowMessage("MAIN_PENDING_KEPT_TRAY");
    return;
  }
  const MessageAnswer answer = view_.ShowMessage(
      "MAIN_PENDING_KEPT", texts_.Text(model::kTextSection, "MAIN_PENDING_KEPT"),
      MessageButtons::yesNoCancel);
  if (!AcceptsInput() || !state_.pendingChanges) return;
  switch (answer) {
    case MessageAnswer::yes: ApplyThen({}); return;
    case MessageAnswer::no:
      // The window goes back to what the keyboard holds.
      DiscardPendingEdits();
      OnProfileChanged();
      return;
    default: return;  // later: Apply stays lit, the edit stays kept
  }
}

void Desktop::ApplyThen(std::function<void(bool landed)> then) {
  if (!state_.pendingChanges) {
    RunBusy([this] { worker_.Pause(kBusyLinger); }, [then = std::move(then)] {
      if (then) then(true);
    });
    return;
  }
  struct Outcome {
    bool saved = false;
    ApplyResult result;
  };
  auto outcome = std::make_shared<Outcome>();
  const platform::UserPaths user = core_.setup().user;
  const bool allProfiles = applyAllProfiles_;
  RunBusy(
      [this, outcome, user, allProfiles] {
        {
          std::lock_guard edit(state_.configuration.EditLock());
          outcome->saved = storage::SaveWorkingProfile(user, state_.configuration, false);
          outcome->result = ApplyConfiguration(state_, allProfiles, [this](std::string_view key) {
            core_.ShowMessageLater(key, texts_.Text(model::kTextSection, key));
          });
          // Frames that did not land (or a keyboard that did not answer at all): the edit is
          // kept, so the rebuild when the keyboard is found again does not take its place.
          // An edit too large for the keyboard was refused before anything was sent, and said.
          if (outcome->result.result != 1 && outcome->result.stop != ApplyStop::macrosTooLong) {
            KeepEdits(user, state_.configuration);
          }
        }
        worker_.Pause(kBusyLinger);
      },
      [this, outcome, user, then = std::move(then)] {
        const bool landed = outcome->result.result == 1;
        if (landed && outcome->saved) {
          core_.apply().SetPendingChanges(false);
          ForgetKeptEdits(user);
          applyAllProfiles_ = false;
        } else if (!landed && outcome->result.stop != ApplyStop::macrosTooLong) {
          applyAllProfiles_ = true;
          SayLater("MAIN_APPLY_FAILED");
        }
        if (then) then(landed);
      });
}

void Desktop::RunBackupCommand(int command) {
  // Writing a backup file reads only the editing copy: it stays on the UI thread.
  if (command != cmd::kMenuRestoreBackup) {
    core_.RunBackupCommand(command);
    return;
  }
  const auto path = view_.ChooseFile(FileChoice::restoreBackup);
  if (!path || !AcceptsInput() || !core_.ConfirmRestore(*path) || !AcceptsInput()) return;
  // The restore writes all three profiles: on the worker, with its messages posted back and the
  // key buttons and the Apply button brought up to date afterwards on the UI thread.
  ProfileFlowEnv env = core_.flows();
  // Its messages are posted (the flows' own show posts them already).
  env.refreshKeyButtons = {};
  env.setPendingChanges = {};
  auto outcome = std::make_shared<ImportOutcome>(ImportOutcome::refused);
  RunBusy([env, file = *path, outcome] { *outcome = ImportProfile(env, file); },
          [this, outcome, file = *path] {
            // A restore that did not land put the previous editing copy back; only one that
            // did clears the pending changes.
            if (*outcome != ImportOutcome::refused) core_.ShowKeyAssignments();
            if (*outcome == ImportOutcome::applied) core_.apply().SetPendingChanges(false);
            core_.ReportRestore(*outcome, file);
          });
}

void Desktop::OnProfileChanged() {
  if (busy_) {
    if (!profileChangeWaiting_) {
      profileChangeWaiting_ = true;
      deferred_.push_back([this] {
        profileChangeWaiting_ = false;
        OnProfileChanged();
      });
    }
    return;
  }
  // Key edits that are pending (the keyboard went before they were applied) or kept from a
  // failed apply, an earlier run or keysmithctl --no-apply stay the editing copy: the rebuild
  // from the keyboard would put the keyboard's configuration in their place without a word.
  const bool pending = state_.pendingChanges;
  auto kept = std::make_shared<bool>(false);
  RunBusy(
      [this, pending, kept] {
        const platform::UserPaths& user = core_.setup().user;
        {
          std::lock_guard edit(state_.configuration.EditLock());
          *kept = pending ? KeepEdits(user, state_.configuration)
                          : LoadKeptEdits(user, state_.configuration);
        }
        if (!*kept) RebuildEditingCopyFromKeyboard(core_.flows());
      },
      [this, kept] {
        core_.ShowKeyAssignments();
        core_.apply().SetPendingChanges(*kept);
        if (*kept) applyAllProfiles_ = true;
        window().OnWorkingProfileLoaded();
        if (*kept) PostSelf([this] { WhenIdle([this] { OfferKeptEdits(); }); });
        // Dark when the program ended while the session was locked: put back now.
        if (!locked_) RestoreSavedLighting();
      });
}

void Desktop::OnDeviceLost() { window().OnDeviceLost(); }

void Desktop::OnActiveProfileChangedElsewhere() {
  if (shutDown_) return;
  // The cached profile is stale: it is read again, on the worker, before the window shows it.
  state_.activeProfile = kProfileUnknown;
  RunRead([this] { GetActiveProfile(state_); }, [this] { window().profiles().ShowActiveProfile(); });
}

void Desktop::Shutdown() {
  if (shutDown_) return;
  ShutdownSequence();
  if (quit_) quit_();
}

void Desktop::ShutdownSequence() {
  if (shutDown_) return;
  shutDown_ = true;
  // Edits still pending here were neither applied nor discarded by the user (a KILL, the end of
  // the session, a Close while an apply ran): they are kept for the next start.
  const bool keepPending = state_.pendingChanges;
  // The other threads lose the window first: whatever they ask from now on is dropped, and a
  // second start waiting for its answer is let go.
  state_.mainWindow = nullptr;
  bridge_->Close();
  deferred_.clear();
  view_.ShowWindow(false);
  view_.CloseOpenDialogs();
  application_.ReleaseInstance();
  RemoveFollowStatus(application_.runtimeDirectory());
  tray_.Remove();
  core_.apply().SetPendingChanges(false);
  // A running apply or rebuild ends after the exchange under way (the link's gate is closed);
  // the worker waits for no one, so joining it is bounded by one exchange.
  application_.HaltDeviceWork();
  worker_.Join();
  if (busy_) {
    busyAnimation_.Stop();
    view_.SetBusy(false);
    busy_ = false;
  }
  if (keepPending) {
    std::lock_guard edit(state_.configuration.EditLock());
    KeepEdits(core_.setup().user, state_.configuration);
  }
  application_.FreeCopies();
}

}  // namespace keysmith::app
