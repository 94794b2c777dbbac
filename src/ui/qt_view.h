#pragma once
// QtView: app::View over the main dialog's widgets, each found by its control id. It carries out
// what the window logic says and decides nothing itself. The dialog comes and goes (the desktop
// builds it only while it is needed, app::WindowKeeper); the timers, message boxes, menus, file
// questions and the about box work also without it, the boxes then with no window to stay above.

#include <QPointer>
#include <functional>
#include <string>

#include "app/base/view.h"

class QWidget;

namespace keysmith::ui {

class MainDialog;
class AboutBox;
class WindowTimers;

// Raises every shown window whose parent chain reaches `window` (its dialogs and message boxes)
// above it, the modal one last: a window brought forward must not cover the question it waits on.
void RaiseDialogsAbove(QWidget& window);

class QtView final : public app::View {
 public:
  explicit QtView(WindowTimers& timers);
  ~QtView() override;

  // The window's widgets now, or none (nullptr).
  void SetDialog(MainDialog* dialog);

  // The key editor and the other dialogs live elsewhere: until they are attached, a request to
  // open the key editor shows nothing.
  void SetKeyEditorOpener(std::function<void(const app::KeyEditorRequest&)> opener) {
    keyEditorOpener_ = std::move(opener);
  }
  void SetDialogCloser(std::function<void()> closer) { dialogCloser_ = std::move(closer); }
  // With no notification area the window is minimised instead of hidden, so it stays reachable.
  void SetTrayAvailable(std::function<bool()> available) { trayAvailable_ = std::move(available); }
  // The about box's texts come from the window's language.
  void SetAboutBoxFactory(std::function<QWidget*(QWidget* parent)> factory) {
    aboutFactory_ = std::move(factory);
  }
  QWidget* aboutBox() const { return about_; }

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
  bool WindowShown() override;
  void SetBusy(bool busy) override;
  void OpenAboutBox() override;

 private:
  QWidget* Control(app::ControlId id) const;
  // The window as the parent of a box or menu (none while there is no window).
  QWidget* Parent() const;

  WindowTimers& timers_;
  MainDialog* dialog_ = nullptr;
  std::function<void(const app::KeyEditorRequest&)> keyEditorOpener_;
  std::function<void()> dialogCloser_;
  std::function<bool()> trayAvailable_;
  std::function<QWidget*(QWidget*)> aboutFactory_;
  QPointer<QWidget> about_;
  std::string caption_;  // the window's, also for the boxes shown while there is no window
};

}  // namespace keysmith::ui
