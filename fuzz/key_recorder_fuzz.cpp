// The key editor's recorder takes whatever key events the desktop delivers: X key codes (any of
// 256, also those no table knows), the virtual keys of the fallback, presses, releases and
// auto-repeats in any order, at any pace, mixed with the action list's own buttons. Whatever the
// sequence, every macro keeps its limits and the dialog's action list shows exactly its actions.
//
// Input: one byte of options (bit 0: record delays, bits 1-2: actions of the first macro in
// hundreds, bit 3: open on G9), then four bytes per event: X key code, virtual key, what (bit 0
// release, bit 1 auto-repeat, bit 2 the virtual key without translation, bits 3-5: 0-3 a key
// event, 4 record on/off, 5 select the row named by the virtual-key byte, 6 delete the selected
// action, 7 move it up), and the time since the previous event in tens of milliseconds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/dialog_view.h"
#include "app/base/main_window_ports.h"
#include "app/editors/key_editor.h"
#include "model/configuration.h"
#include "model/macro.h"
#include "model/text_lookup.h"
#include "platform/key_codes.h"
#include "platform/preferences.h"

using namespace keysmith;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A dialog that keeps only the rows of the action list, and checks every row it is told about.
class ActionListView final : public app::DialogView {
 public:
  std::size_t rows = 0;
  void SetVisible(app::ControlId, bool) override {}
  void SetEnabled(app::ControlId, bool) override {}
  void SetChecked(app::ControlId, bool) override {}
  void SetText(app::ControlId, std::string_view) override {}
  void SetTooltip(app::ControlId, std::string_view) override {}
  void SetPressedLook(app::ControlId, bool) override {}
  void SetListItems(app::ControlId, std::span<const std::string>) override {}
  void SetListItem(app::ControlId, int, std::string_view) override {}
  void SetListSelection(app::ControlId, int) override {}
  void SetTableRows(app::ControlId id, std::span<const app::TableRow> all) override {
    if (id == app::kectl::kActionList) rows = all.size();
  }
  void SetTableRow(app::ControlId id, int row, const app::TableRow&) override {
    if (id == app::kectl::kActionList) Check(row >= 0 && static_cast<std::size_t>(row) < rows);
  }
  void InsertTableRow(app::ControlId id, int row, const app::TableRow&) override {
    if (id != app::kectl::kActionList) return;
    Check(row >= 0 && static_cast<std::size_t>(row) <= rows);
    ++rows;
  }
  void SetTableSelection(app::ControlId id, int row) override {
    if (id == app::kectl::kActionList) Check(row >= -1 && row < static_cast<int>(rows));
  }
  void SetRowChecked(app::ControlId, int, bool) override {}
  void SetProgress(app::ControlId, int, int) override {}
  void SetFocus(app::ControlId) override {}
  app::MessageAnswer ShowMessage(std::string_view, std::string_view, app::MessageButtons) override {
    return app::MessageAnswer::ok;
  }
  std::optional<std::filesystem::path> AskFile(const app::FileDialogRequest&) override { return {}; }
  void Close() override {}
};

// A main window with profile 0 active that does nothing it is asked.
class QuietHost final : public app::WindowHost {
 public:
  int GetActiveProfile() override { return 0; }
  void SetActiveProfile(int) override {}
  bool PendingChanges() override { return false; }
  void SetPendingChanges(bool) override {}
  void Apply() override {}
  void ReloadEditingCopy() override {}
  void LoadWorkingProfile() override {}
  void ClearProfileAssignments() override {}
  void ProfileManagerFollows(int) override {}
  void RefreshProfileCaption() override {}
  void RedrawKeyAssignments() override {}
  bool GKeyAssigned(int) override { return false; }
  int ReadFlip() override { return 0; }
  void WriteFlip(int) override {}
  void Shutdown() override {}
  void OpenProfileManager() override {}
  void RunBackupCommand(int) override {}
};

class NoPrograms final : public app::ProgramLauncher {
 public:
  std::optional<std::filesystem::path> FindProgram(std::string_view) override { return {}; }
  bool Start(const std::filesystem::path&, const std::filesystem::path&) override { return false; }
};

struct World {
  World() {
    texts.Set(model::kTextSection, "MACRO_ACTION_RECORD_DELAY", "Record delays");
    texts.Set(model::kTextSection, "MACRO_NEW_PREFIX", "Macro ");
    // The record-delays choice is read from the preferences at every opening: one file says on,
    // a file that is not there says off.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "on.ini") << "[PROFILES]\nRecord delays=1\n";
    delaysOn = std::make_unique<platform::Preferences>(folder / "on.ini");
    delaysOff = std::make_unique<platform::Preferences>(folder / "missing" / "off.ini");
    state.macroCapacity = 4096;
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("keysmith-recorder-fuzz-" + std::to_string(::getpid()));
  app::AppState state;
  QuietHost host;
  NoPrograms launcher;
  model::MapTextLookup texts;
  std::unique_ptr<platform::Preferences> delaysOn;
  std::unique_ptr<platform::Preferences> delaysOff;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  {
    model::MacroRecord first;
    first.id = 1;
    first.name = u"m";
    for (std::size_t i = 0; i < 100u * ((options >> 1) & 3); ++i) {
      first.actions.push_back({10, 0x01E, static_cast<std::uint16_t>(i % 2)});
    }
    std::lock_guard edit(world.state.configuration.EditLock());
    world.state.configuration.Editing().macros = {first};
  }
  std::uint64_t now = 0;
  ActionListView view;
  app::KeyEditor editor(view, app::KeyEditorEnv{world.state, world.host, world.texts,
                                                (options & 1) ? *world.delaysOn : *world.delaysOff,
                                                world.launcher, [&now] { return now; }});
  editor.Open({(options & 8) ? 256 + 8 : 0x1E, 1058, (options & 8) != 0});
  editor.OnCommand(app::kectl::kViewMacro);
  editor.OnMacroSelected(0);
  editor.OnCommand(app::kectl::kRecord);

  for (std::size_t at = 1; at + 4 <= size; at += 4) {
    const std::uint8_t xKey = data[at];
    const std::uint8_t virtualKey = data[at + 1];
    const std::uint8_t what = data[at + 2];
    now += 10u * data[at + 3];
    switch (what >> 3 & 7) {
      case 4: editor.OnCommand(app::kectl::kRecord); continue;
      case 5: editor.OnActionSelected(virtualKey); continue;
      case 6: editor.OnCommand(app::kectl::kDeleteAction); continue;
      case 7: editor.OnCommand(app::kectl::kMoveUp); continue;
      default: break;
    }
    // As the desktop's key events arrive: translated from the X key code when the tables know
    // it, else the virtual key alone.
    app::EditorKeyEvent event;
    event.release = what & 1;
    event.repeat = (what & 2) != 0;
    const auto hook = (what & 4) ? std::nullopt : platform::HookKeyOfXKeycode(xKey);
    if (hook) {
      event.virtualKey = hook->virtualKey;
      event.scanCode = hook->scanCode;
      event.extended = hook->extended;
    } else {
      event.virtualKey = virtualKey;
    }
    (void)editor.OnKeyEvent(event);
  }

  Check(!editor.macros().empty());
  const auto& actions = editor.macros()[0].actions;
  Check(actions.size() <= model::kMaxMacroActions);
  Check(view.rows == actions.size());
  Check(editor.selectedAction() >= -1 && editor.selectedAction() < static_cast<int>(actions.size()));
  for (const model::MacroAction& a : actions) {
    Check(a.direction <= 1);
    Check(a.delay <= model::kMaxMacroDelayMs);
    Check(a.key != model::kNoKey);
  }
  editor.OnCommand(app::kectl::kCancel);
  return 0;
}
