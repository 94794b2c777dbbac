// The rules dialog in the real window, from the backup menu's "Focus rules…": a rule typed in
// and added lands in rules.conf at once and shows in the list; Close ends the dialog.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include "app/editors/rules_dialog.h"
#include "app/window/main_window.h"
#include "desktop_fixture.h"
#include "storage/focus_rules.h"
#include "ui/rules_dialog_window.h"

namespace keysmith::test {
namespace {

namespace rc = app::rulesctl;

TEST_F(DesktopTest, TheRulesDialogAddsATypedRuleToTheRulesFile) {
  const auto file = storage::FocusRulesFile(dir / "config");
  bool shown = false;
  bool aboveWindow = false;
  int rows = -1;
  QString firstApp;
  QTimer::singleShot(0, [&] {
    auto* rules = qobject_cast<ui::RulesDialogWindow*>(QApplication::activeModalWidget());
    if (!rules) return;
    shown = true;
    aboveWindow = rules->parentWidget() == &dialog();
    auto* app = qobject_cast<QLineEdit*>(rules->control(rc::kApp));
    auto* title = qobject_cast<QLineEdit*>(rules->control(rc::kTitle));
    ASSERT_TRUE(app && title);
    QTest::keyClicks(app, "steam_app_*");
    QTest::keyClicks(title, "*Elden Ring*");
    QTest::mouseClick(rules->control(rc::kAdd), Qt::LeftButton);
    auto* table = qobject_cast<QTableWidget*>(rules->control(rc::kRules));
    rows = table ? table->rowCount() : -1;
    if (table && rows > 0) firstApp = table->item(0, 0)->text();
    QTest::mouseClick(rules->control(rc::kClose), Qt::LeftButton);
    if (rules->isVisible()) rules->done(0);  // never leave the test inside the modal loop
  });
  desktop->desktop().core().host().RunBackupCommand(app::cmd::kMenuFocusRules);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(aboveWindow);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(firstApp, "steam_app_*");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const auto loaded = storage::LoadFocusRules(file);
  ASSERT_TRUE(loaded.parsed.errors.empty());
  const std::vector<storage::FocusRule> expected{{"steam_app_*", "*Elden Ring*", "", 0}};
  EXPECT_EQ(loaded.parsed.rules.rules, expected);
}

}  // namespace
}  // namespace keysmith::test
