/*
 * Looks programs up on the search path and starts them without arguments, not waiting for them to
 * end.
 */
#include "ui/qt_program_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "controls/skin_images.h"

namespace keysmith::ui {

std::optional<std::filesystem::path> QtProgramLauncher::FindProgram(std::string_view name) {
  const QString found = QStandardPaths::findExecutable(controls::ToQString(name));
  // Qt reports a program it cannot find as an empty string.
  if (found.isEmpty()) return std::nullopt;
  return std::filesystem::path(found.toStdString());
}

bool QtProgramLauncher::Start(const std::filesystem::path& program,
                              const std::filesystem::path& workingFolder) {
  // The result tells only whether the process could be started.
  return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                 QString::fromStdString(workingFolder.string()));
}

}  // namespace keysmith::ui
