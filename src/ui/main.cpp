// keysmith: the desktop program. It starts hidden behind its tray icon, opens its window when the
// keyboard is found (unless started with /Start or --start), and lives until its Close button,
// the tray's Exit or `keysmith --kill` (/Kill) ends it. A second start opens the running one's
// window instead.
//
//   keysmith [--simulate[=STATE_FILE]] [--variant=126|128] [/Start|--start] [/Kill|--kill]
//
// --simulate runs against an emulated keyboard (with STATE_FILE its memory is that file, read and
// written at each exchange, so keysmithctl --simulate=STATE_FILE talks to the same keyboard);
// --variant chooses the emulated keyboard's model when it starts fresh.
// With --simulate, KEYSMITH_EMU_FAULTS gives the emulated keyboard faults, as for keysmithctl
// (docs/emulator.md), and the signals SIGUSR1 and SIGUSR2 unplug it and plug it back in.
#include <QApplication>
#include <QSocketNotifier>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_state.h"
#include "app/frame/single_instance.h"
#include "controls/skinned_dialog.h"
#include "emu/emulated_keyboard.h"
#include "emu/fault_plan.h"
#include "ui/desktop_app.h"
#include "ui/wayland_frames.h"

namespace {

using keysmith::device::KeyboardVariant;

struct Options {
  bool simulate = false;
  std::optional<std::string> stateFile;
  KeyboardVariant variant = KeyboardVariant::first;
  std::vector<std::string> instanceArgs;  // everything else, for the instance decision
};

constexpr std::string_view kUsage =
    "usage: keysmith [--simulate[=STATE_FILE]] [--variant=126|128] [/Start|--start] "
    "[/Kill|--kill]\n";

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return std::nullopt;
    if (arg == "--simulate") {
      options.simulate = true;
    } else if (arg.starts_with("--simulate=")) {
      options.simulate = true;
      options.stateFile = std::string(arg.substr(11));
    } else if (arg == "--variant=126") {
      options.variant = KeyboardVariant::first;
    } else if (arg == "--variant=128") {
      options.variant = KeyboardVariant::second;
    } else {
      options.instanceArgs.emplace_back(arg);
    }
  }
  return options;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The emulated keyboard of --simulate, registered only once this process is the instance.
class Simulation {
 public:
  explicit Simulation(const Options& options) : stateFile_(options.stateFile) {
    keyboard_ = std::make_unique<keysmith::emu::EmulatedKeyboard>(options.variant);
  }
  bool Load() {
    std::string error;
    if (const char* text = std::getenv(keysmith::emu::kFaultsVariable)) {
      const auto faults = keysmith::emu::ParseFaultPlan(text, &error);
      if (!faults) {
        std::fprintf(stderr, "keysmith: %s: %s\n", keysmith::emu::kFaultsVariable, error.c_str());
        return false;
      }
      faults_ = *faults;
    }
    if (!stateFile_ || keyboard_->ShareState(*stateFile_, &error)) return true;
    // Only a file whose content was refused is worth removing; a folder is a wrong path.
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(*stateFile_, ec);
    std::fprintf(stderr, "keysmith: cannot use the emulated keyboard's state file: %s (%s)\n",
                 error.c_str(),
                 file ? "remove the file to start with a fresh keyboard"
                      : "give the path of a file; it is made when missing");
    return false;
  }
  void Register() {
    keyboard_->UseFaultPlan(faults_);
    keyboard_->Register();
  }
  // The cable, for tests from outside the process (SIGUSR1 and SIGUSR2).
  void Plug(bool in) {
    if (in) {
      keyboard_->Replug();
    } else {
      keyboard_->Unplug();
    }
  }
  // Every change is in the state file when its exchange returns (other processes using the file
  // see it at once); what is left at the end is a file that does not exist yet, and to say when
  // an exchange failed on the file.
  void Finish() {
    std::string error = keyboard_->stateError();
    if (error.empty() && stateFile_) keyboard_->WriteStateIfMissing(&error);
    if (!error.empty())
      std::fprintf(stderr, "keysmith: cannot use the emulated keyboard's state file: %s\n",
                   error.c_str());
  }

 private:
  std::optional<std::string> stateFile_;
  keysmith::emu::FaultPlan faults_;
  std::unique_ptr<keysmith::emu::EmulatedKeyboard> keyboard_;
};

// The end of the desktop session (SIGTERM, SIGHUP) or a terminal's Ctrl+C ends the program as a
// KILL request does: without a question, and key edits still pending are kept for the next
// start. With --simulate, SIGUSR1 and SIGUSR2 pull the emulated keyboard's cable and put it back
// (the tests from outside unplug it so). The handler only writes the signal's number; the
// program acts on it from its event loop.
int signalSockets[2] = {-1, -1};

void OnSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
}

void HandleSignals(keysmith::ui::DesktopApp& desktop, Simulation* simulation) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) return;
  auto* notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, &desktop);
  QObject::connect(notifier, &QSocketNotifier::activated, &desktop, [&desktop, simulation] {
    char byte = 0;
    if (::read(signalSockets[0], &byte, 1) != 1) return;
    if (simulation && (byte == SIGUSR1 || byte == SIGUSR2)) {
      simulation->Plug(byte == SIGUSR2);
      return;
    }
    desktop.desktop().Shutdown();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
  if (simulation) {
    for (int signal : {SIGUSR1, SIGUSR2}) ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  bool kill = false;
  for (const auto& arg : options->instanceArgs) kill = kill || keysmith::app::IsKillSwitch(arg);
  if (!HasDisplay()) {
    if (!kill) {
      std::fputs("keysmith: no display to show the window on (DISPLAY is not set); "
                 "keysmithctl works without one\n", stderr);
      return 1;
    }
    // Ending the running instance needs no window.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  keysmith::app::AppState& state = keysmith::app::TheAppState();
  keysmith::ui::DesktopPaths paths = keysmith::ui::CurrentDesktopPaths();
  {
    // A second start (and --kill) only hands its request to the running program: it ends here,
    // before Qt, the window and the skin are loaded.
    keysmith::app::SingleInstance messenger(state, paths.runtimeDirectory);
    if (messenger.HandOff(options->instanceArgs)) return 0;
  }

  // Before Qt reads the environment: where the compositor draws window frames, Qt need not
  // ready its own (and the GL driver with them) for the first window.
  keysmith::ui::SkipClientFramesWhereTheCompositorDrawsThem("keysmith");
  QApplication application(argc, argv);
  application.setApplicationName("keysmith");
  // Hiding the window must not end the program: it lives on in the tray.
  application.setQuitOnLastWindowClosed(false);

  std::optional<Simulation> simulation;
  if (options->simulate) {
    simulation.emplace(*options);
    if (!simulation->Load()) return 1;
  }

  int result = 0;
  {
    keysmith::ui::DesktopApp desktop(state, std::move(paths));
    if (!desktop.Start(options->instanceArgs)) return 0;
    // The window is built when first needed; a skin it could not be built from ends the
    // program now, not at the first opening.
    if (const auto skin = desktop.CheckSkin(); !skin.ok) {
      keysmith::controls::ExitForSkinFailure(skin);
    }
    if (simulation) simulation->Register();
    // exit(), not quit(): quit() first asks every window to close, and the main window refuses
    // a close (it only hides).
    QObject::connect(
        &desktop, &keysmith::ui::DesktopApp::finished, &application,
        [] { QApplication::exit(0); }, Qt::QueuedConnection);
    HandleSignals(desktop, simulation ? &*simulation : nullptr);
#ifndef QT_NO_SESSIONMANAGER
    // The session manager may end the session without a signal: what is pending is kept when
    // it asks the programs to save their data.
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, &desktop,
        [&desktop](QSessionManager&) { desktop.desktop().KeepPendingEdits(); },
        Qt::DirectConnection);
#endif
    desktop.Initialise();
    result = application.exec();
  }
  if (simulation) simulation->Finish();
  return result;
}
