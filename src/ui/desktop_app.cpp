#include "ui/desktop_app.h"

#include <QFileSystemWatcher>
#include <QApplication>
#include <QMetaObject>
#include <QPixmapCache>
#include <malloc.h>

#include "app/window/main_window.h"
#include "controls/control_id.h"
#include "platform/instance_socket.h"
#include "storage/focus_rules.h"
#include "ui/focus_bus_service.h"
#include "storage/skin.h"
#include "ui/about_box.h"

namespace keysmith::ui {

namespace {

// The addresses behind the link buttons are settings of the preferences file (section "LINKS",
// entries "Brand", "Social1", "Social2"). None is built in: a button whose address is not set
// does nothing.
constexpr std::string_view kLinksSection = "LINKS";

app::MainWindowLinks ReadLinks(const platform::ProgramPaths& program,
                               const platform::Preferences& preferences) {
  app::MainWindowLinks links;
  links.link = storage::ReadDialogSkin(program.MainSkinFile()).link;
  links.brand = preferences.GetProfileString(kLinksSection, "Brand", "");
  links.social1 = preferences.GetProfileString(kLinksSection, "Social1", "");
  links.social2 = preferences.GetProfileString(kLinksSection, "Social2", "");
  links.helpFile = program.HelpFile().string();
  return links;
}

// KWin and GNOME Shell report to our bus service; the source only owns it.
class BusFocusSource final : public platform::FocusSource {
 public:
  BusFocusSource(std::unique_ptr<FocusBusService> service, std::string name)
      : service_(std::move(service)), name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::unique_ptr<FocusBusService> service_;
  std::string name_;
};

std::unique_ptr<platform::FocusSource> OpenBusFocusSource(bool kwin,
                                                          platform::FocusCallback report,
                                                          std::string* reason) {
  auto service = std::make_unique<FocusBusService>(std::move(report));
  QString error;
  if (!service->Register(&error)) {
    *reason = "the session bus service cannot be registered: " + error.toStdString();
    return nullptr;
  }
  if (kwin) {
    const auto script =
        platform::CurrentProgramPaths().folder / "integration" / "kwin" / "keysmith-focus.js";
    if (!LoadKWinScript(QString::fromStdString(script.string()), &error)) {
      *reason = error.toStdString();
      return nullptr;
    }
    return std::make_unique<BusFocusSource>(std::move(service), "KWin");
  }
  // The extension is the user's to enable; until it calls, the status says no window is known.
  return std::make_unique<BusFocusSource>(
      std::move(service), "GNOME Shell (extension keysmith-focus@keysmith; enable it with "
                          "gnome-extensions enable keysmith-focus@keysmith)");
}

}  // namespace

DesktopPaths CurrentDesktopPaths() {
  return DesktopPaths{platform::CurrentProgramPaths(), platform::CurrentUserPaths(),
                      platform::UserRuntimeDirectory()};
}

DesktopApp::DesktopApp(app::AppState& state, DesktopPaths paths)
    : state_(state),
      paths_(std::move(paths)),
      preferences_(paths_.user.PreferencesFile()),
      texts_(std::make_unique<storage::LanguageFiles>(paths_.program, preferences_)),
      timers_(std::make_unique<WindowTimers>([this](int timerId) {
        if (desktop_) desktop_->OnTimer(timerId);
      })),
      view_(std::make_unique<QtView>(*timers_)),
      tray_(std::make_unique<QtTray>(paths_.program.SkinFolder())) {
  app::DesktopSetup setup;
  setup.paths.runtimeDirectory = paths_.runtimeDirectory;
  setup.paths.daemon = paths_.program.DaemonFile();
  setup.paths.user = paths_.user;
  setup.paths.colourTemplate = paths_.program.ColourTemplateFile();
  setup.links = ReadLinks(paths_.program, preferences_);
  // The editors come once the desktop's window host exists; nothing calls these before.
  setup.dialogs.openProfileManager = [this] {
    if (editors_) editors_->OpenProfileManager();
  };
  setup.dialogs.profileManagerFollows = [this](int profile) {
    if (editors_) editors_->ProfileManagerFollows(profile);
  };
  setup.dialogs.openUpdateDialog = [this] {
    if (editors_) editors_->OpenUpdateDialog();
  };
  setup.dialogs.openRulesDialog = [this] {
    if (editors_) editors_->OpenRulesDialog();
  };
  setup.dialogs.refreshProfileCaption = [this] {
    if (editors_) editors_->RefreshProfileCaption(desktop_->keeper());
  };
  setup.window = app::WindowLife{[this] { BuildWindow(); }, [this] { return ReleaseWindow(); },
                                 app::WindowReleaseDelay()};
  const std::string site = setup.links.brand;
  desktop_ = std::make_unique<app::Desktop>(
      state_, *view_, *tray_, *texts_, [this](app::UiTask task) { Post(std::move(task)); },
      std::move(setup), [this] { emit finished(); });

  editors_ = std::make_unique<EditorDialogs>(
      EditorDialogsEnv{state_, desktop_->core().host(), *texts_, preferences_, paths_.user,
                       paths_.program, [this] { return desktop_->OpenWindows(); },
                       [this] { return desktop_->follower().status(); }},
      [this]() -> QWidget* { return &dialog(); });
  desktop_->SetFollowStatusListener([this] {
    if (editors_) editors_->RefreshRulesStatus();
  });
  view_->SetKeyEditorOpener([this](const app::KeyEditorRequest& request) { OpenKeyEditor(request); });
  view_->SetDialogCloser([this] {
    if (editors_) editors_->CloseAll();
  });
  view_->SetTrayAvailable([this] { return tray_->Available(); });
  view_->SetAboutBoxFactory([this, site](QWidget* parent) -> QWidget* {
    return new AboutBox(*texts_, site, parent);
  });
  tray_->SetCallbacks(TrayCallbacks{
      [this] { return desktop_->TrayMenu(); },
      [this](int command) { desktop_->OnTrayCommand(command); },
      [this](app::TrayClick click) { desktop_->OnTrayClick(click); },
  });
}

DesktopApp::~DesktopApp() {
  // The window's events reach the desktop, which goes first: a window hidden afterwards tells
  // nobody.
  if (dialog_) dialog_->SetEvents({});
  rulesWatcher_.reset();
  lockWatch_.reset();
  // The desktop first: its shutdown and thread stop may still talk to the view and the tray.
  desktop_.reset();
  editors_.reset();
  if (view_) view_->SetDialog(nullptr);
  dialog_.reset();
  view_.reset();
}

void DesktopApp::BuildWindow() {
  dialog_ = std::make_unique<MainDialog>(paths_.program);
  if (!dialog_->skinLoaded()) controls::ExitForSkinFailure(dialog_->skinLoad());
  dialog_->setWindowIcon(TrayIconPicture(app::kIconNoKeyboard, paths_.program.SkinFolder()));
  app::Desktop& d = *desktop_;
  dialog_->SetEvents(DialogEvents{
      [&d](int id) { d.OnCommand(id); },
      [&d](int id, int position) { d.OnSliderMoved(id, position); },
      [&d](int id, int index) { d.OnListSelection(id, index); },
      [&d](std::string_view text) { d.OnSlotListEdited(text); },
      [&d](int id, model::Colour colour) { d.OnColourPicked(id, colour); },
      [&d](int id, std::string_view text) { return d.OnColourEditChanged(id, text); },
      [&d](int id, bool entering) { d.OnHover(id, entering); },
      [&d](bool shown) { d.OnWindowShown(shown); },
      [](int vk, int focused) { return app::Desktop::SwallowKey(vk, focused); },
      [&d] { d.OnCommand(app::cmd::kCancel); },
  });
  view_->SetDialog(dialog_.get());
}

bool DesktopApp::ReleaseWindow() {
  if (!dialog_) return true;
  if (dialog_->isVisible() || QApplication::activeModalWidget() != nullptr) return false;
  // A dialog above the window (the about box, an editor left open) goes with it: not while shown.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == dialog_.get() || !top->isVisible()) continue;
    for (QWidget* up = top->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (up == dialog_.get()) return false;
    }
  }
  editors_->Release();
  view_->SetDialog(nullptr);
  dialog_.reset();
  // The pictures' memory goes back to the system, not only to the allocator's free lists (where
  // a program idle in the tray would keep it for good); the pixmaps Qt cached for the window's
  // widgets are of no use without them.
  QPixmapCache::clear();
  malloc_trim(0);
  return true;
}

MainDialog& DesktopApp::dialog() {
  desktop_->keeper().Build();
  return *dialog_;
}

controls::SkinLoadResult DesktopApp::CheckSkin() const {
  return controls::CheckDialogSkin(paths_.program.MainSkinFile(), paths_.program.SkinFolder());
}

bool DesktopApp::Start(const std::vector<std::string>& args) { return desktop_->Start(args); }

void DesktopApp::Initialise() {
  desktop_->Initialise();
  // After the tray icon and the desktop's initialisation, which go first in the queue: the focus
  // source (its own connection to the X server or the session bus), the session lock's bus calls
  // and the rules file's watch are of no use to the icon.
  Post([this] { StartFocusFollowing(); });
}

void DesktopApp::StartFocusFollowing() {
  desktop_->SetDialogOpenQuery([] { return QApplication::activeModalWidget() != nullptr; });
  // The source reports from its own thread; the desktop takes it on the UI thread.
  auto report = [this](const platform::FocusedWindow& window) {
    Post([this, window] { desktop_->OnWindowFocused(window); });
  };
  const app::FocusSourceChoice choice =
      app::ChooseFocusSource(app::CurrentSessionEnvironment());
  std::unique_ptr<platform::FocusSource> source;
  std::string reason = choice.reason;
  if (choice.kind == app::FocusSourceKind::x11) {
    source = platform::OpenX11FocusSource(report);
    if (!source) reason = "the X server cannot be reached";
  } else if (choice.kind == app::FocusSourceKind::sway) {
    source = platform::OpenSwayFocusSource(report);
    if (!source) reason = "the compositor's IPC socket does not answer";
  } else if (choice.kind == app::FocusSourceKind::kwin ||
             choice.kind == app::FocusSourceKind::gnome) {
    source = OpenBusFocusSource(choice.kind == app::FocusSourceKind::kwin, report, &reason);
  }
  desktop_->StartFocusFollowing(std::move(source), reason);
  lockWatch_ = std::make_unique<SessionLockWatch>(
      [this](bool locked) { desktop_->OnSessionLocked(locked); });
  // Rules changed by keysmithctl (or an editor) are taken at once. The folder is watched as
  // well, since a file replaced by a rename is a new file the old watch does not see.
  rulesWatcher_ = std::make_unique<QFileSystemWatcher>();
  const auto folder = paths_.user.configFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  rulesWatcher_->addPath(QString::fromStdString(folder.string()));
  const auto file = storage::FocusRulesFile(folder);
  if (std::filesystem::exists(file, ec)) rulesWatcher_->addPath(QString::fromStdString(file.string()));
  auto reload = [this, file] {
    std::error_code e;
    const QString path = QString::fromStdString(file.string());
    if (std::filesystem::exists(file, e) && !rulesWatcher_->files().contains(path)) {
      rulesWatcher_->addPath(path);
    }
    desktop_->ReloadFocusRules();
  };
  connect(rulesWatcher_.get(), &QFileSystemWatcher::directoryChanged, this, reload);
  connect(rulesWatcher_.get(), &QFileSystemWatcher::fileChanged, this, reload);
}

void DesktopApp::OpenKeyEditor(const app::KeyEditorRequest& request) {
  // The editor opens beside the key button that asked for it.
  QRect button;
  if (const QWidget* key = controls::FindControl<QWidget>(*dialog_, request.control)) {
    button = QRect(key->mapToGlobal(QPoint(0, 0)), key->size());
  }
  editors_->OpenKeyEditor(request, button);
}

void DesktopApp::Post(app::UiTask task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace keysmith::ui
