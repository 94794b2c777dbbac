// The floor the desktop program is measured against (bench/desktop.sh --floor): a bare Qt 6
// program that only docks one tray icon and waits. Built by the script, not by CMake, so that
// it links nothing of ours (and is kept out of the folder whose programs CMake builds).
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap picture(16, 16);
  picture.fill(Qt::darkCyan);
  QSystemTrayIcon icon{QIcon(picture)};
  icon.setToolTip("floor");
  icon.show();
  return QApplication::exec();
}
