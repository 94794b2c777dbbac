#pragma once
// A view that records every call the logic makes, keeps the resulting state of each control, and
// answers message boxes and menus from a script. Log lines read like "picture 1167 dengdown.bmp",
// "frame 1022 00FF00" (red, green, blue in hex) or "frame 1022 off".

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/base/view.h"

namespace keysmith::test {

class RecordingView : public app::View {
 public:
  // ---- what was done ----
  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  bool Logged(const std::string& line) const;

  std::string Picture(app::ControlId id) const;          // "" when never set
  std::optional<bool> Visible(app::ControlId id) const;  // nullopt when never set
  std::optional<bool> Checked(app::ControlId id) const;
  std::optional<bool> Enabled(app::ControlId id) const;
  std::string Text(app::ControlId id) const;
  std::string Tooltip(app::ControlId id) const;
  // nullopt: never set; inner nullopt: frame switched off.
  std::optional<std::optional<app::Colour>> Frame(app::ControlId id) const;
  std::optional<app::Colour> PickerColour(app::ControlId id) const;
  std::optional<int> Slider(app::ControlId id) const;
  std::vector<std::string> ListItems(app::ControlId id) const;
  std::optional<int> ListSelection(app::ControlId id) const;
  std::string Placement(app::ControlId id) const;
  std::optional<bool> Pressed(app::ControlId id) const;
  bool TimerRunning(int timerId) const { return timers_.count(timerId) != 0; }
  std::optional<bool> WindowVisible() const { return windowVisible_; }

  const std::vector<std::string>& messagesShown() const { return messages_; }  // text keys
  const std::vector<app::KeyEditorRequest>& editorRequests() const { return editorRequests_; }
  const std::vector<std::string>& opened() const { return opened_; }
  std::optional<std::pair<int, int>> SliderRange(app::ControlId id) const;
  const std::string& caption() const { return caption_; }
  // The caption of each message box shown through ShowMessageCaptioned, in order.
  const std::vector<std::string>& messageCaptions() const { return messageCaptions_; }
  bool busy() const { return busy_; }
  // Every control's state (not the log, timers, caption or messages), one line a control, to
  // compare two views by.
  std::string ControlsSnapshot() const;
  // The window's widgets went away: what the controls showed is forgotten (timers, the caption
  // and the log stay, as they live apart from the widgets).
  void ForgetControls();

  // ---- script ----
  // The next message box with this text key gets this answer. An unscripted box gets its
  // default answer (app::DefaultAnswer: No, Cancel or OK).
  void ScriptAnswer(const std::string& textKey, app::MessageAnswer answer);
  int menuChoice = 0;
  // Runs while the key editor is "open" (e.g. to act as the editor would).
  std::function<void(const app::KeyEditorRequest&)> onKeyEditor;
  // Runs when a message box is shown, before it is answered.
  std::function<void(const std::string& textKey)> onMessage;
  // The answer of the next file questions (nullopt: the user cancels).
  std::deque<std::optional<std::string>> fileAnswers;

  // ---- View ----
  void SetPicture(app::ControlId id, std::string_view image) override;
  void SetSkinPicture(app::ControlId id, std::string_view section, std::string_view key) override;
  void SetVisible(app::ControlId id, bool visible) override;
  void SetChecked(app::ControlId id, bool checked) override;
  void SetEnabled(app::ControlId id, bool enabled) override;
  void SetText(app::ControlId id, std::string_view text) override;
  void SetTooltip(app::ControlId id, std::string_view text) override;
  void SetColourFrame(app::ControlId id, std::optional<app::Colour> colour) override;
  void SetPickerColour(app::ControlId id, app::Colour colour) override;
  void SetSliderPosition(app::ControlId id, int position) override;
  void SetListItems(app::ControlId id, std::span<const std::string> items) override;
  void SetListItem(app::ControlId id, int index, std::string_view text) override;
  void SetListSelection(app::ControlId id, int index) override;
  void PlaceFromSkin(app::ControlId id, std::string_view skinKey) override;
  void SetPressedLook(app::ControlId id, bool pressed) override;
  void SetFocus(app::ControlId id) override;
  app::MessageAnswer ShowMessage(std::string_view textKey, std::string_view text,
                                 app::MessageButtons buttons) override;
  int PopupMenu(std::span<const app::MenuItem> items) override;
  void OpenKeyEditor(const app::KeyEditorRequest& request) override;
  void CloseOpenDialogs() override;
  void StartTimer(int timerId, int periodMs) override;
  void StopTimer(int timerId) override;
  void ShowWindow(bool visible) override;
  void MinimiseWindow() override;
  void OpenExternal(std::string_view target) override;
  void SetSliderRange(app::ControlId id, int minimum, int maximum) override;
  void SetWindowCaption(std::string_view caption) override;
  app::MessageAnswer ShowMessageCaptioned(std::string_view caption, std::string_view textKey,
                                          std::string_view text,
                                          app::MessageButtons buttons) override;
  std::optional<std::string> ChooseFile(app::FileChoice choice) override;
  void ShowMessageList(std::string_view textKey, std::string_view text,
                       std::span<const std::string> lines) override;
  // The lists of each ShowMessageList, in order.
  const std::vector<std::vector<std::string>>& messageLists() const { return messageLists_; }
  void SetBusy(bool busy) override;
  void OpenAboutBox() override { Log("about"); }
  bool WindowShown() override { return windowVisible_.value_or(false); }

 private:
  void Log(std::string line) { log_.push_back(std::move(line)); }

  std::vector<std::string> log_;
  std::map<app::ControlId, std::string> pictures_, texts_, tooltips_, placements_;
  std::map<app::ControlId, bool> visible_, checked_, enabled_, pressed_;
  std::map<app::ControlId, std::optional<app::Colour>> frames_;
  std::map<app::ControlId, app::Colour> pickers_;
  std::map<app::ControlId, int> sliders_, selections_;
  std::map<app::ControlId, std::vector<std::string>> lists_;
  std::set<int> timers_;
  std::optional<bool> windowVisible_;
  std::map<std::string, std::deque<app::MessageAnswer>> answers_;
  std::vector<std::string> messages_;
  std::vector<app::KeyEditorRequest> editorRequests_;
  std::vector<std::string> opened_;
  std::map<app::ControlId, std::pair<int, int>> sliderRanges_;
  std::string caption_;
  std::vector<std::string> messageCaptions_;
  std::vector<std::vector<std::string>> messageLists_;
  bool busy_ = false;
};

// "RRGGBB" of a colour (red first), as the log writes it.
std::string ColourHex(app::Colour colour);

}  // namespace keysmith::test
