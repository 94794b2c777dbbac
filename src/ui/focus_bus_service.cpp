#include "ui/focus_bus_service.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace keysmith::ui {

FocusBusService::FocusBusService(platform::FocusCallback callback, QObject* parent)
    : QObject(parent), callback_(std::move(callback)) {}

FocusBusService::~FocusBusService() {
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
  if (!bus.registerObject(QString::fromLatin1(kFocusBusPath), this,
                          QDBusConnection::ExportScriptableSlots)) {
    if (error) *error = QStringLiteral("the bus object cannot be registered");
    return false;
  }
  if (!bus.registerService(QString::fromLatin1(kFocusBusName))) {
    bus.unregisterObject(QString::fromLatin1(kFocusBusPath));
    if (error) *error = bus.lastError().message();
    return false;
  }
  registered_ = true;
  return true;
}

void FocusBusService::WindowFocused(const QString& appId, const QString& title, uint pid) {
  if (!calledFromDBus()) return;
  // The sender's user as the bus daemon knows it, not as the caller says.
  const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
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
  callback_(window);
}

bool LoadKWinScript(const QString& scriptPath, QString* error) {
  QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                           QStringLiteral("org.kde.kwin.Scripting"),
                           QDBusConnection::sessionBus());
  if (!scripting.isValid()) {
    if (error) *error = QStringLiteral("KWin's scripting interface does not answer");
    return false;
  }
  const QString plugin = QStringLiteral("keysmith-focus");
  // A script of ours left loaded by an earlier run is replaced, so a changed script takes over.
  scripting.call(QStringLiteral("unloadScript"), plugin);
  const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), scriptPath, plugin);
  if (!id.isValid() || id.value() < 0) {
    if (error) *error = QStringLiteral("KWin did not load the script ") + scriptPath;
    return false;
  }
  scripting.call(QStringLiteral("start"));
  return true;
}

}  // namespace keysmith::ui
