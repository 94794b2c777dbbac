// "Import text…" in the real window: the file dialog, then, for a file with errors, the list of
// every error in a dialog above the window; nothing is written to the keyboard.
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QTimer>

#include "app/window/main_window.h"
#include "desktop_fixture.h"
#include "storage/text_config.h"

namespace keysmith::test {
namespace {

TEST_F(DesktopTest, ImportTextListsEveryErrorOfAFileInADialogAboveTheWindow) {
  const std::filesystem::path file = dir / "broken.conf";
  const std::string text = "[lighting 1]\nbrightness = 9\n[profile 0]\n  CAPSLOCK = key:A\n";
  testing::ScratchDir::Write(file, text);
  Sent();

  // The file dialog and the list are modal: each is answered from a timer once it is up.
  QStringList shown;
  bool aboveWindow = false;
  bool listSeen = false;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      chooser->selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog*>(chooser)->accept();
    } else if (modal && modal->objectName() == "messageList") {
      auto* list = modal->findChild<QListWidget*>("messageListLines");
      for (int i = 0; list && i < list->count(); ++i) shown << list->item(i)->text();
      aboveWindow = modal->parentWidget() == &dialog();
      listSeen = true;
      static_cast<QDialog*>(modal)->accept();
    }
  });
  answer.start();
  desktop->desktop().core().host().RunBackupCommand(app::cmd::kMenuImportText);
  ASSERT_TRUE(WaitUntil([&] { return listSeen && QApplication::activeModalWidget() == nullptr; }));
  answer.stop();
  Settle();

  QStringList expected;
  for (const auto& e : storage::ParseKeyboardText(text).errors)
    expected << QString::fromStdString(storage::FormatTextError("broken.conf", e));
  EXPECT_EQ(expected.size(), 2);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(aboveWindow);
  for (const SentFrame& f : Sent()) {
    EXPECT_TRUE(f.command == 1 || f.command == 2 || f.command == 3 || f.command == 5 ||
                f.command == 7 || f.command == 9)
        << "write " << f.command;
  }
}

}  // namespace
}  // namespace keysmith::test
