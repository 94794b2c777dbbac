#pragma once
// The session-bus service through which the desktops that do not tell other programs which window
// is in front (KDE Plasma's KWin and GNOME Shell under Wayland) tell us: a KWin script we load
// and a GNOME Shell extension we ship call WindowFocused on every activation. Only callers of the
// same user are heard: the bus names the sender's connection, and its Unix user is asked of the
// bus itself, so another user's program (on a bus that lets it in) cannot switch our profiles.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/focus_source.h"

namespace keysmith::ui {

inline constexpr char kFocusBusName[] = "org.keysmith.Keysmith";
inline constexpr char kFocusBusPath[] = "/org/keysmith/FocusFollower";
inline constexpr char kFocusBusInterface[] = "org.keysmith.FocusFollower";

class FocusBusService final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.keysmith.FocusFollower")

 public:
  explicit FocusBusService(platform::FocusCallback callback, QObject* parent = nullptr);
  ~FocusBusService() override;
  // Registers the object and the name on the session bus; false (with `error`) when it cannot.
  bool Register(QString* error);

 public slots:
  Q_SCRIPTABLE void WindowFocused(const QString& appId, const QString& title, uint pid);

 private:
  platform::FocusCallback callback_;
  bool registered_ = false;
};

// Tells when the session is locked or unlocked: logind's Lock and Unlock signals of our session
// (system bus), and the screen saver's ActiveChanged (session bus: org.freedesktop.ScreenSaver,
// which GNOME, KDE and others offer). Either one locks; both must have ended to unlock.
class SessionLockWatch final : public QObject {
  Q_OBJECT

 public:
  explicit SessionLockWatch(std::function<void(bool locked)> changed, QObject* parent = nullptr);

 private slots:
  void OnScreenSaverActive(bool active);
  void OnLogindLock();
  void OnLogindUnlock();

 private:
  void Update();

  std::function<void(bool)> changed_;
  bool screenSaver_ = false;
  bool logind_ = false;
  bool reported_ = false;
};

// Loads our KWin script (`scriptPath`, its main.js) into the running KWin through its D-Bus
// scripting interface and starts it. False (with `error`) when KWin does not answer.
bool LoadKWinScript(const QString& scriptPath, QString* error);

}  // namespace keysmith::ui
