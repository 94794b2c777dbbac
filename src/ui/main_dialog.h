#pragma once
// The main window's widgets: the skinned dialog with one control per control id, laid out from
// Skins/Main.ini and cut from the main window's state images. It draws and forwards; every
// event goes to the desktop's window logic, which answers through the QtView.

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/base/view.h"
#include "controls/frame_canvas.h"
#include "controls/skin_images.h"
#include "controls/skinned_dialog.h"
#include "platform/paths.h"

namespace keysmith::controls {
class CPngButton;
}

namespace keysmith::ui {

// What the dialog forwards its events to (the desktop, or a test's recorder).
struct DialogEvents {
  std::function<void(int)> command;
  std::function<void(int, int)> sliderMoved;
  std::function<void(int, int)> listSelection;
  std::function<void(std::string_view)> slotListEdited;
  std::function<void(int, model::Colour)> colourPicked;
  std::function<std::optional<std::string>(int, std::string_view)> colourEditChanged;
  std::function<void(int, bool)> hover;
  // The window was shown or hidden (its timers' preview rests while it cannot be seen).
  std::function<void(bool)> shown;
  // Whether a key press must be swallowed: Windows virtual-key code and the focused control.
  std::function<bool(int, int)> swallowKey;
  // The window manager's close request (the frameless window has no close box of its own).
  std::function<void()> closeRequested;
};

class MainDialog final : public controls::SkinnedDialog {
  Q_OBJECT

 public:
  explicit MainDialog(const platform::ProgramPaths& program, QWidget* parent = nullptr);
  ~MainDialog() override;

  // What loading the skin came to: a background or mask that cannot be read leaves the window
  // unusable (the program then ends with controls::ExitForSkinFailure).
  const controls::SkinLoadResult& skinLoad() const { return skinLoad_; }
  bool skinLoaded() const { return skinLoad_.ok; }
  void SetEvents(DialogEvents events) { events_ = std::move(events); }

  QWidget* Control(int id) const;
  const platform::ProgramPaths& program() const { return program_; }

  // Places a control by a key of section BUTTONINFO of the main skin file, the way that key's
  // kind says (place, move only, arrow with its picture origin).
  void PlaceFromSkin(int id, std::string_view key);
  // The arrow buttons' picture: the origin key of section BUTTONINFO2, cut from Arrow.jpg.
  void SetArrowPicture(int id, std::string_view section, std::string_view key);
  // A single picture of the skin folder ("dengdown.bmp").
  QPixmap SkinPicture(std::string_view image);

  // Repaints this area of the window with the next paint, together with every other area asked
  // for until then, as one rectangle: the preview changes dozens of key frames at each tick, and
  // one rectangle paints much faster than a region of dozens of pieces.
  void RepaintSoon(const QRect& area);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The preview timer rests while the window cannot be seen, so a hidden program stays idle.
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Escape would end a dialog: the main window is only hidden or ended through its logic.
  void reject() override {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The background with the colour frames of the keys (the buttons leave them to the window).
  void PaintBackground(QPainter& painter, const QRect& area) override;

 private:
  void CreateControls();
  void LayOut();
  // The hover, pressed and disabled images are decoded when the window is first shown: the
  // program starts hidden in the tray, and three full-window pictures are most of its start.
  void CompleteStateImages();
  void Connect(QWidget& control, int id);
  template <typename T>
  T* Add(int id);

  platform::ProgramPaths program_;
  controls::SkinLoadResult skinLoad_;
  controls::StateImages states_;
  bool statesComplete_ = false;
  std::vector<controls::CPngButton*> skinnedButtons_;  // cut from states_
  controls::FrameCanvas frames_;                      // the background with their frames
  // Every control by id: the view and the preview look controls up many times a tick, and a
  // search through the window's object tree costs a walk over hundreds of children each time.
  std::unordered_map<int, QWidget*> controls_;
  DialogEvents events_;
  QRect pendingRepaint_;
};

// The Windows virtual-key code of a Qt key (Enter, Escape and the arrows; 0 for the rest).
int VirtualKeyOf(int qtKey);

}  // namespace keysmith::ui
