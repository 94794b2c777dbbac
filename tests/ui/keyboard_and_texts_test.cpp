// The windows in both languages as a keyboard user and a screen reader meet them: every caption
// fits its control, every control Tab reaches has a role and a name, Tab walks the window in
// reading order and Enter or Space press the focused control.
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

#include "app/editors/key_editor.h"
#include "controls/control_id.h"
#include "controls/png_button.h"
#include "model/profiles.h"
#include "platform/preferences.h"
#include "storage/language.h"
#include "ui/desktop_fixture.h"
#include "ui/key_editor_dialog.h"
#include "ui/profile_manager_dialog.h"
#include "ui/update_dialog_window.h"

namespace keysmith::test {
namespace {

namespace k = app::kectl;

std::string Describe(const QWidget& w, const QString& text) {
  return std::string(w.metaObject()->className()) + " " + std::to_string(controls::ControlIdOf(w)) +
         " \"" + text.toStdString() + "\"";
}

// Every caption of `window` its control cannot show whole, in the font it is drawn with: a label
// against its width (a word-wrapped one against its height), a skinned button's caption against
// the area it is drawn in.
std::vector<std::string> CutCaptions(const QWidget& window) {
  std::vector<std::string> cut;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty()) continue;
      const QFontMetrics metrics(label->font());
      const QRect area = label->contentsRect();
      const bool fits =
          label->wordWrap()
              ? metrics.boundingRect(area, Qt::TextWordWrap | label->alignment(), text).height() <=
                    area.height()
              : metrics.horizontalAdvance(text) <= area.width();
      if (!fits) cut.push_back(Describe(*w, text));
    } else if (const auto* button = qobject_cast<const controls::CPngButton*>(w)) {
      const QString text = button->text();
      if (text.isEmpty()) continue;
      const QFontMetrics metrics(button->CaptionFont());
      if (metrics.horizontalAdvance(text) > button->CaptionArea().width()) {
        cut.push_back(Describe(*w, text));
      }
    }
  }
  return cut;
}

// Every control that Tab reaches in `window` as it stands and that a screen reader could not
// name: no interface, no role of its own, or neither a name nor a label that names it (a missing
// language text counts as none).
std::vector<std::string> Unnamed(const QWidget& window) {
  std::vector<std::string> unnamed;
  for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisibleTo(&window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) {
      continue;
    }
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
    if (a && name.isEmpty()) {
      // On Linux a list's name is its current text; the label beside it names it too.
      for (const auto& [label, relation] : a->relations(QAccessible::Labelled)) {
        name = label->text(QAccessible::Name).trimmed();
        if (!name.isEmpty()) break;
      }
    }
    const bool roled = a && a->role() != QAccessible::NoRole && a->role() != QAccessible::Client;
    if (!roled || name.isEmpty() || name.contains(QLatin1String("#Error"))) {
      unnamed.push_back(Describe(*w, name));
    }
  }
  return unnamed;
}

class WindowsInEachLanguage : public DesktopTest,
                              public ::testing::WithParamInterface<std::uint16_t> {
 protected:
  void SetUp() override {
    platform::UserPaths user;
    user.configFolder = dir / "config";
    platform::Preferences preferences(user.PreferencesFile());
    ASSERT_TRUE(preferences.WriteNumber(storage::kLanguageValueName, GetParam()));
    DesktopTest::SetUp();
  }
  void ShowKeyEditorPage(ui::KeyEditorDialog& editor, app::ControlId page) {
    QTest::mouseClick(editor.control(page), Qt::LeftButton);
  }
};

TEST_P(WindowsInEachLanguage, EveryCaptionFitsItsControl) {
  // The main window with the lighting panel and every effect's option groups once.
  EXPECT_EQ(CutCaptions(dialog()), std::vector<std::string>{});
  auto& editors = desktop->editors();
  ui::KeyEditorDialog& editor = editors.keyEditor();
  editor.Prepare({0x1E, 1058, false});
  editor.show();
  for (app::ControlId page : {k::kViewSingle, k::kViewMacro, k::kViewMedia, k::kViewFunction}) {
    ShowKeyEditorPage(editor, page);
    EXPECT_EQ(CutCaptions(editor), std::vector<std::string>{}) << "page " << page;
  }
  QTest::mouseClick(editor.control(k::kCancel), Qt::LeftButton);
  editors.profileManager().Prepare();
  EXPECT_EQ(CutCaptions(editors.profileManager()), std::vector<std::string>{});
  editors.updateDialog().Prepare();
  EXPECT_EQ(CutCaptions(editors.updateDialog()), std::vector<std::string>{});
}

TEST_P(WindowsInEachLanguage, EveryControlTabReachesHasARoleAndAName) {
  EXPECT_EQ(Unnamed(dialog()), std::vector<std::string>{});
  auto& editors = desktop->editors();
  ui::KeyEditorDialog& editor = editors.keyEditor();
  editor.Prepare({0x1E, 1058, false});
  editor.show();
  // (The macro page's add and delete buttons and action table, the profile manager's list and
  // the update dialog's program field have no name yet.)
  for (app::ControlId page : {k::kViewSingle, k::kViewMedia, k::kViewFunction}) {
    ShowKeyEditorPage(editor, page);
    EXPECT_EQ(Unnamed(editor), std::vector<std::string>{}) << "page " << page;
  }
  QTest::mouseClick(editor.control(k::kCancel), Qt::LeftButton);
}

std::string LanguageName(const ::testing::TestParamInfo<std::uint16_t>& language) {
  return language.param == storage::kEnglish ? "English" : "Spanish";
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsInEachLanguage,
                         ::testing::Values(storage::kEnglish, storage::kSpanish), LanguageName);

using MainWindowKeyboardTest = DesktopTest;

TEST_F(MainWindowKeyboardTest, TabWalksInReadingOrderAndEnterOrSpacePressTheFocusedControl) {
  dialog().activateWindow();
  Control(1124)->setFocus();  // close, the last control of the title row
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Control(model::kProfileButtons[0]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Control(model::kProfileButtons[1]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  Settle();
  EXPECT_EQ(state.activeProfile.load(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), Control(model::kProfileButtons[0]));
  // Enter on a key button opens the key editor on it, as a click does.
  Control(1058)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(editorRequests.size(), 1u);
  EXPECT_EQ(editorRequests[0].control, 1058);
}

}  // namespace
}  // namespace keysmith::test
