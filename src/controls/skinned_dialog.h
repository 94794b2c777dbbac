#pragma once
// SkinnedDialog: the base of every skinned window. It takes its size from the background image,
// its shape from the mask image (exactly white is outside), paints nothing but the background,
// can be dragged by its background, and stays hidden until it is shown. It owns the window's
// SkinImageCache, from which its controls cut their pictures.

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <filesystem>
#include <optional>

#include "controls/skin_images.h"
#include "storage/skin.h"

namespace keysmith::controls {

// What loading a window's skin came to. A background or mask image that is named but cannot be
// read makes the window unusable: the caller shows the message and ends the program
// (ExitForSkinFailure) instead of running a window without its picture.
struct SkinLoadResult {
  bool ok = true;
  std::filesystem::path failedFile;
  QString Message() const;
};

// What LoadDialogSkin would come to, told without decoding the pictures: the skin file is there
// and its background and mask are image files Qt can read (by their headers). For a window built
// only later, so that a broken installation still ends at the start.
SkinLoadResult CheckDialogSkin(const std::filesystem::path& skinFile,
                               const std::filesystem::path& skinFolder);

// Says which file is missing (on standard error and, on a real screen, in a message box) and
// ends the program with a non-zero status.
[[noreturn]] void ExitForSkinFailure(const SkinLoadResult& result);

class SkinnedDialog : public QDialog {
  Q_OBJECT

 public:
  // Relative image names of the state images resolve against `programFolder`.
  explicit SkinnedDialog(std::filesystem::path programFolder, QWidget* parent = nullptr,
                         Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint);

  // Reads section SCREEN of `skinFile`, loads the background and mask from `skinFolder`, sizes
  // the window to the background, shapes it from the mask and hides it. The window keeps its
  // position. An empty name counts as no image.
  SkinLoadResult LoadDialogSkin(const std::filesystem::path& skinFile,
                                const std::filesystem::path& skinFolder);

  SkinImageCache& Images() { return images_; }
  // The skin file and folder of the last LoadDialogSkin (for placing the window's controls).
  const std::filesystem::path& SkinFile() const { return skinFile_; }
  const std::filesystem::path& SkinFolder() const { return skinFolder_; }
  const storage::DialogSkin& Skin() const { return skin_; }
  const QPixmap& Background() const { return background_; }
  // The shape the mask gives (empty when every mask pixel is white). Without a mask image the
  // window has no shape of its own (nullopt) and is its whole rectangle.
  const std::optional<QRegion>& WindowShape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Every showing keeps the window inside the available area of its screen.
  void showEvent(QShowEvent* event) override;
  // Paints the background picture (a window may paint its own version of it); `area` is the
  // part being painted, the painter is already clipped to it.
  virtual void PaintBackground(QPainter& painter, const QRect& area);
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ApplyShape(const QImage& mask);

  SkinImageCache images_;
  storage::DialogSkin skin_;
  std::filesystem::path skinFile_;
  std::filesystem::path skinFolder_;
  QPixmap background_;
  std::optional<QRegion> shape_;
  std::optional<QPoint> dragOffset_;
};

// Whether this session's windowing system lets a window choose its position
// (app::WindowsPlaceThemselves). Where it does not (Wayland), dialogs are placed by the compositor
// over their transient parent and the program moves no window.
bool WindowsPlaceThemselves();

// Moves a top-level window inside the available area of the screen it is on (the screen less its
// panels), the least distance that does it (app::FitInside). Nothing where the compositor places
// windows: it keeps them on screen itself.
void KeepOnScreen(QWidget& window);

// Sets the Tab order of the window's own controls (its direct children that take focus by Tab) to
// their reading order on the window (app::ReadingOrder). Hidden controls keep their place and
// are passed over while hidden.
void OrderTabsByPosition(QWidget& window);

// The window region of a mask image: every pixel that is not exactly white.
QRegion MaskShape(const QImage& mask);

}  // namespace keysmith::controls
