#include "ui/qt_program_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace keysmith::ui {

std::optional<std::filesystem::path> QtProgramLauncher::FindProgram(std::string_view name) {
  const QString found = QStandardPaths::findExecutable(
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (found.isEmpty()) return std::nullopt;
  return std::filesystem::path(found.toStdString());
}

bool QtProgramLauncher::Start(const std::filesystem::path& program,
                              const std::filesystem::path& workingFolder) {
  return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                 QString::fromStdString(workingFolder.string()));
}

}  // namespace keysmith::ui
