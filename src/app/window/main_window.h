#pragma once
// The main window's behaviour: which handler each command, message and timer reaches, the key
// assignment clicks, the language texts of its controls, and the window's own small rules
// (swallowed keys, the colour edits, the start-up hiding). The Qt window forwards its events
// here and carries out what the logic asks of the view.

#include <optional>
#include <string>
#include <string_view>

#include "app/window/key_colour_panel.h"
#include "app/window/lighting_panel.h"
#include "app/window/preview_clock.h"
#include "app/base/main_window_ports.h"
#include "app/base/main_window_state.h"
#include "app/window/profile_panel.h"
#include "app/base/view.h"
#include "storage/user_data_files.h"
#include "model/preview.h"
#include "model/preview_random.h"
#include "model/text_lookup.h"

namespace keysmith::app {

namespace cmd {
inline constexpr ControlId kOk = 1;
inline constexpr ControlId kCancel = 2;
inline constexpr ControlId kProfileManager = 1005;
inline constexpr ControlId kApply = 1006;
inline constexpr ControlId kMacroEditor = 1007;
inline constexpr ControlId kLink = 1121;
inline constexpr ControlId kHelp = 1122;
inline constexpr ControlId kMinimise = 1123;
inline constexpr ControlId kClose = 1124;
inline constexpr ControlId kLeftArrow = 1132;
inline constexpr ControlId kRightArrow = 1133;
inline constexpr ControlId kVersionLabel = 1134;
inline constexpr ControlId kBackupMenu = 1139;
inline constexpr ControlId kBusyIndicator = 1177;
inline constexpr ControlId kRgbLabel = 1207;
inline constexpr ControlId kEditRed = 1208;
inline constexpr ControlId kEditGreen = 1209;
inline constexpr ControlId kEditBlue = 1210;
inline constexpr ControlId kBrandSite = 1219;
inline constexpr ControlId kSocial1 = 1220;
inline constexpr ControlId kSocial2 = 1221;
inline constexpr int kMenuRestoreBackup = 32776;
inline constexpr int kMenuWriteBackup = 32777;
inline constexpr int kMenuExportText = 32778;
inline constexpr int kMenuImportText = 32779;
inline constexpr int kMenuFocusRules = 32781;
}  // namespace cmd

// Addresses the window opens. Empty ones make their buttons do nothing.
struct MainWindowLinks {
  std::string link;      // button 1121: the skin's "SCREEN" / "Link"
  std::string brand;     // 1219
  std::string social1;   // 1220
  std::string social2;   // 1221
  std::string helpFile;  // "Help/index.html" of the program folder
};

class MainWindow {
 public:
  MainWindow(View& view, const model::TextLookup& texts, storage::UserDataFiles& files,
             WindowHost& host,
             MainWindowLinks links = {});

  // The behaviour of window initialisation that is not drawing: Flip enabling from the stored
  // setting, the version label, the hidden busy indicator and lighting panel, the language texts
  // and the preview (its timer starts once the window is shown with the lighting panel on).
  // Nothing is read from the keyboard here.
  void Initialise();

  // WM_COMMAND of a control (button click).
  void OnCommand(ControlId id);
  // Message 0x28D1 from a slider.
  void OnSliderMoved(ControlId slider, int position) { lighting_.OnSliderMoved(slider, position); }
  // Selection change of the effect list (1146) or the slot list (1198).
  void OnListSelection(ControlId list, int index);
  // The user typed into the slot list's edit field.
  void OnSlotListEdited(std::string_view text) { colours_.OnSlotEdited(text); }
  // A colour picker (1152, 1155, 1160, 1162) after the user picked a colour.
  void OnColourPicked(ControlId picker, Colour colour);
  // Text change of an RGB edit (1208-1210): the text the edit must show instead, if any.
  std::optional<std::string> OnColourEditChanged(ControlId edit, std::string_view text) const;
  void OnTimer(int timerId);
  // The window came into sight (shown, restored) or left it (hidden, minimised): the preview
  // rests while nobody can see it.
  void OnWindowShown(bool shown) { previewClock_.SetWindowShown(shown); }
  // MSG_PROF, MSG_LOST, the "DEL" redraw of the G keys, MSG_LANG.
  void OnProfileChanged() { profiles_.OnProfileChanged(); }
  // The second half of OnProfileChanged, for a caller that rebuilt the editing copy itself.
  void OnWorkingProfileLoaded() { profiles_.AfterWorkingProfileLoaded(); }
  void OnDeviceLost();
  void OnRedrawGKeys();
  void ApplyLanguage();
  // WM_NCPAINT: true while the window must hide itself again (the first two paints of its life).
  bool OnNonClientPaint();
  // The mouse entered or left a control. Over Flip1 / Flip2 an arrow shows which way Flip goes.
  void OnHover(ControlId id, bool entering);
  // Message pre-translation: true when a key message must be swallowed.
  static bool SwallowKey(int virtualKey, ControlId focused);

  MainWindowState& state() { return state_; }
  const MainWindowState& state() const { return state_; }
  LightingPanel& lighting() { return lighting_; }
  KeyColourPanel& colours() { return colours_; }
  ProfilePanel& profiles() { return profiles_; }
  const PreviewClock& previewClock() const { return previewClock_; }

 private:
  void OnKeyButton(ControlId id);
  void OpenKeyEditor(ControlId id);
  void ShowBackupMenu();
  void Open(const std::string& target);

  // The preview's frames go to the key buttons of the view.
  class PreviewFrames final : public model::FrameSink {
   public:
    explicit PreviewFrames(View& view) : view_(view) {}
    void SetFrame(int control, model::Colour colour) override;
    void ClearFrames() override;

   private:
    View& view_;
  };

  MainWindowState state_;
  View& view_;
  const model::TextLookup& texts_;
  WindowHost& host_;
  MainWindowLinks links_;
  model::ClockSeededRandom random_;
  model::LightingPreview preview_{random_};
  PreviewFrames previewFrames_{view_};
  PreviewClock previewClock_{view_, state_.lighting};
  KeyColourPanel colours_;
  LightingPanel lighting_;
  ProfilePanel profiles_;
  int nonClientPaints_ = 0;
};

}  // namespace keysmith::app
