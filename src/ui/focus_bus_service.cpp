/*
 * Links the program to D-Bus: FocusBusService exports a slot that passes a reported window to a
 * callback, LoadKWinScript has KWin load and start a script, and SessionLockWatch merges screen
 * saver and logind signals into one locked state. OpenBusFocusSource registers the service before
 * loading the script, so the bus name exists by the time the script runs. The lock watch works
 * independently of the other two.
 */
#include "ui/focus_bus_service.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace keysmith::ui {

FocusBusService::FocusBusService(platform::FocusCallback callback, QObject* parent)
    : QObject(parent), callback_(std::move(callback)) {}

FocusBusService::~FocusBusService() {
  // The session bus connection is shared by the whole process, so an instance that never
  // registered must not remove the path and name another one holds.
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kFocusBusPath));
  bus.unregisterService(QString::fromLatin1(kFocusBusName));
}

bool FocusBusService::Register(QString* error) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    if (error) *error = QStringLiteral("no session bus");
    return false;
  }
  // The object goes up before the name, so a caller that sees the name appear can reach the slot
  // at once. Only slots marked scriptable are exported.
  if (!bus.registerObject(QString::fromLatin1(kFocusBusPath), this,
                          QDBusConnection::ExportScriptableSlots)) {
    if (error) *error = QStringLiteral("the bus object cannot be registered");
    return false;
  }
  if (!bus.registerService(QString::fromLatin1(kFocusBusName))) {
    // The name is refused when another process owns it. Taking the object down again frees the
    // path for a later Register, and registered_ stays unset so the destructor has nothing to
    // undo.
    bus.unregisterObject(QString::fromLatin1(kFocusBusPath));
    if (error) *error = bus.lastError().message();
    return false;
  }
  registered_ = true;
  return true;
}

void FocusBusService::WindowFocused(const QString& appId, const QString& title, uint pid) {
  // A direct C++ call carries no bus message, so there would be no sender to look up below.
  if (!calledFromDBus()) return;
  // The sender's user as the bus daemon knows it, not as the caller says.
  const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
  // A failed lookup, for instance because the sender has already left the bus, is refused just
  // like a different user.
  if (!uid.isValid() || uid.value() != static_cast<uint>(::getuid())) {
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("only the session's own user may report the window in front"));
    return;
  }
  platform::FocusedWindow window;
  window.appId = appId.toStdString();
  window.title = title.toStdString();
  // The window's process, when it is one of ours to look at (/proc shows another user's exe to
  // nobody but root).
  window.exe = platform::ExecutableOfProcess(static_cast<long>(pid));
  // Runs inside the bus call, so the reply to the sender waits until the callback returns.
  callback_(window);
}

SessionLockWatch::SessionLockWatch(std::function<void(bool)> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
  QDBusConnection session = QDBusConnection::sessionBus();
  // Both paths are subscribed; if a screen saver signals on both, Update drops the repeat.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    session.connect(QString(), QString::fromLatin1(path),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                    this, SLOT(OnScreenSaverActive(bool)));
  }
  // Our logind session: the one of XDG_SESSION_ID, else the one this process belongs to.
  QDBusConnection system = QDBusConnection::systemBus();
  // From here on, an early return leaves the screen saver subscriptions above working and only the
  // logind signals unheard.
  if (!system.isConnected()) return;
  QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                         QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), system);
  const QByteArray id = qgetenv("XDG_SESSION_ID");
  QDBusReply<QDBusObjectPath> session_path =
      id.isEmpty() ? manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(::getpid()))
                   : manager.call(QStringLiteral("GetSession"), QString::fromUtf8(id));
  if (!session_path.isValid()) return;
  const QString path = session_path.value().path();
  // Bound to this one session's object path, so locking another session does not arrive here.
  system.connect(QStringLiteral("org.freedesktop.login1"), path,
                 QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                 SLOT(OnLogindLock()));
  system.connect(QStringLiteral("org.freedesktop.login1"), path,
                 QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"), this,
                 SLOT(OnLogindUnlock()));
}

void SessionLockWatch::OnScreenSaverActive(bool active) {
  screenSaver_ = active;
  Update();
}

void SessionLockWatch::OnLogindLock() {
  logind_ = true;
  Update();
}

void SessionLockWatch::OnLogindUnlock() {
  logind_ = false;
  Update();
}

void SessionLockWatch::Update() {
  // Either source alone keeps the session locked. Starting unlocked, screen saver on reports true,
  // a logind Lock then changes nothing, screen saver off still leaves it locked, and only the
  // logind Unlock reports false.
  const bool locked = screenSaver_ || logind_;
  if (locked == reported_) return;
  // Stored before the callback, so an update arriving while it runs is compared with the new
  // state.
  reported_ = locked;
  changed_(locked);
}

bool LoadKWinScript(const QString& scriptPath, QString* error) {
  QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                           QStringLiteral("org.kde.kwin.Scripting"),
                           QDBusConnection::sessionBus());
  if (!scripting.isValid()) {
    if (error) *error = QStringLiteral("KWin's scripting interface does not answer");
    return false;
  }
  // KWin knows the script by this name, so unloading and loading must use the same one.
  const QString plugin = QStringLiteral("keysmith-focus");
  // A script of ours left loaded by an earlier run is replaced, so a changed script takes over.
  scripting.call(QStringLiteral("unloadScript"), plugin);
  const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), scriptPath, plugin);
  // KWin answers with the script's number, or a negative one such as -1 when a script of that name
  // is still loaded.
  if (!id.isValid() || id.value() < 0) {
    if (error) *error = QStringLiteral("KWin did not load the script ") + scriptPath;
    return false;
  }
  // Loading alone does not run the script; this call does.
  scripting.call(QStringLiteral("start"));
  return true;
}

}  // namespace keysmith::ui
