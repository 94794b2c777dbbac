#pragma once
// The desktop program put together: the main dialog and its QtView, the tray, and the desktop
// (the window logic's composition root and shutdown sequence) over them. main.cpp makes one; the
// ui tests make one against the emulated keyboard in a scratch folder.
//
// The main dialog is built only when the window is first needed and destroyed again when it has
// been hidden for a while (app::WindowKeeper decides, docs/desktop-window.md): the tray icon
// comes up without waiting for the skin, and a program hidden in the tray holds none of it.
//
// Threads: everything here lives on the user-interface thread. The device threads and the
// desktop's device worker reach it only through the PostToUi function given to the desktop,
// which queues the task on this object's thread (Qt::QueuedConnection); a task still queued when
// this object is destroyed is dropped with it.

#include <QFileSystemWatcher>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/frame/desktop.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "storage/language.h"
#include "ui/editor_dialogs.h"
#include "ui/focus_bus_service.h"
#include "ui/main_dialog.h"
#include "ui/qt_view.h"
#include "ui/tray_icon.h"
#include "ui/window_timers.h"

namespace keysmith::ui {

struct DesktopPaths {
  platform::ProgramPaths program;
  platform::UserPaths user;
  std::string runtimeDirectory;
};

// Where the program's files are for this process (program folder, XDG folders, runtime folder).
DesktopPaths CurrentDesktopPaths();

class DesktopApp final : public QObject {
  Q_OBJECT

 public:
  DesktopApp(app::AppState& state, DesktopPaths paths);
  ~DesktopApp() override;

  // The instance decision; false: this process only handed a request over and ends now.
  bool Start(const std::vector<std::string>& args);
  // The start, posted in this order: the tray icon; the window's state (hidden) and the device
  // threads; following the window in front.
  void Initialise();

  // The main window, built now if there is none.
  MainDialog& dialog();
  const WindowTimers& timers() const { return *timers_; }
  // Whether the main window's widgets exist now.
  bool windowBuilt() const { return dialog_ != nullptr; }
  // Whether the main window's skin can be read, checked without decoding its pictures.
  controls::SkinLoadResult CheckSkin() const;
  QtView& view() { return *view_; }
  QtTray& tray() { return *tray_; }
  app::Desktop& desktop() { return *desktop_; }
  const model::TextLookup& texts() const { return *texts_; }
  // What the window's View::OpenKeyEditor does: the key editor, modal, beside the key's button.
  void OpenKeyEditor(const app::KeyEditorRequest& request);
  // The key editor, profile manager and update dialog the window opens.
  EditorDialogs& editors() { return *editors_; }

 signals:
  // The shutdown sequence has run; the event loop may end.
  void finished();

 private:
  void Post(app::UiTask task);
  void BuildWindow();
  // False while the window or a dialog above it is on screen.
  bool ReleaseWindow();
  // Profiles that follow the window in front: the focus source this session offers and the
  // watch on the rules file.
  void StartFocusFollowing();

  app::AppState& state_;
  DesktopPaths paths_;
  platform::Preferences preferences_;
  std::unique_ptr<storage::LanguageFiles> texts_;
  std::unique_ptr<WindowTimers> timers_;
  std::unique_ptr<MainDialog> dialog_;
  std::unique_ptr<QtView> view_;
  std::unique_ptr<QtTray> tray_;
  std::unique_ptr<app::Desktop> desktop_;
  // Made after the desktop, whose window host they use; gone before the main dialog, their parent.
  std::unique_ptr<EditorDialogs> editors_;
  std::unique_ptr<QFileSystemWatcher> rulesWatcher_;
  std::unique_ptr<SessionLockWatch> lockWatch_;
};

}  // namespace keysmith::ui
