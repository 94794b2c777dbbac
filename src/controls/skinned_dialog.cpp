#include "controls/skinned_dialog.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "app/base/screen_placement.h"
#include "controls/focus_and_access.h"

namespace keysmith::controls {

QString SkinLoadResult::Message() const {
  if (ok) return {};
  return QStringLiteral("The skin file \"%1\" is missing or cannot be read. The program cannot "
                        "show its window without it.")
      .arg(QString::fromStdString(failedFile.string()));
}

void ExitForSkinFailure(const SkinLoadResult& result) {
  const QString message = result.Message();
  std::fprintf(stderr, "keysmith: %s\n", message.toLocal8Bit().constData());
  if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
      QGuiApplication::platformName() != QLatin1String("minimal")) {
    QMessageBox::critical(nullptr, QStringLiteral("Keysmith"), message);
  }
  std::exit(EXIT_FAILURE);
}

QRegion MaskShape(const QImage& mask) {
  // Only red, green and blue decide; a see-through mask pixel keeps its colour (not
  // premultiplied), so transparent white is still white.
  const QImage rgb = mask.convertToFormat(mask.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
  // 32-bit rows hold exactly width pixels, so the image is one run of words.
  const std::span<const std::uint32_t> pixels(
      reinterpret_cast<const std::uint32_t*>(rgb.constBits()),
      static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()));
  QRegion region;
  for (const storage::RegionRect& r : storage::MaskRegion(rgb.width(), rgb.height(), pixels)) {
    region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  return region;
}

SkinnedDialog::SkinnedDialog(std::filesystem::path programFolder, QWidget* parent,
                             Qt::WindowFlags flags)
    : QDialog(parent, flags), images_(std::move(programFolder)) {
  InstallAccessibility();
  // Only the background picture is painted; nothing is erased under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

SkinLoadResult CheckDialogSkin(const std::filesystem::path& skinFile,
                               const std::filesystem::path& skinFolder) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(skinFile, error)) return SkinLoadResult{false, skinFile};
  const storage::DialogSkin skin = storage::ReadDialogSkin(skinFile);
  for (const std::string& image : {skin.background, skin.mask}) {
    if (image.empty()) continue;
    const std::filesystem::path file = skinFolder / image;
    if (!QImageReader(QString::fromStdString(file.string())).canRead()) {
      return SkinLoadResult{false, file};
    }
  }
  return {};
}

SkinLoadResult SkinnedDialog::LoadDialogSkin(const std::filesystem::path& skinFile,
                                             const std::filesystem::path& skinFolder) {
  skinFile_ = skinFile;
  skinFolder_ = skinFolder;
  // Without its description the window would be a blank speck on the screen: an installation
  // that lost it ends with the message, like one that lost a picture.
  std::error_code error;
  if (!std::filesystem::is_regular_file(skinFile, error)) return SkinLoadResult{false, skinFile};
  skin_ = storage::ReadDialogSkin(skinFile);
  QImage background;
  QImage mask;
  if (!skin_.background.empty()) {
    const std::filesystem::path file = skinFolder / skin_.background;
    background = images_.Image(file.string());
    if (background.isNull()) return SkinLoadResult{false, file};
  }
  if (!skin_.mask.empty()) {
    // The mask is read here once and not kept: it is never painted, and the window cache's
    // painting layout would lose the colour of see-through pixels.
    const std::filesystem::path file = skinFolder / skin_.mask;
    mask = QImageReader(QString::fromStdString(file.string())).read();
    if (mask.isNull()) return SkinLoadResult{false, file};
  }
  background_ = QPixmap::fromImage(background);
  if (!background.isNull()) setFixedSize(background.deviceIndependentSize().toSize());
  hide();
  if (!mask.isNull()) ApplyShape(mask);
  update();
  return {};
}

void SkinnedDialog::ApplyShape(const QImage& mask) {
  shape_ = MaskShape(mask);
  // Qt reads an empty mask as "no mask"; a region outside the window hides all of it instead.
  setMask(shape_->isEmpty() ? QRegion(-1, -1, 1, 1) : *shape_);
}

bool WindowsPlaceThemselves() {
  return app::WindowsPlaceThemselves(QGuiApplication::platformName().toStdString());
}

void KeepOnScreen(QWidget& window) {
  if (!WindowsPlaceThemselves()) return;
  const QRect frame = window.frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = window.screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const app::ScreenRect placed =
      app::FitInside({frame.x(), frame.y(), frame.width(), frame.height()},
                     {area.x(), area.y(), area.width(), area.height()});
  if (placed.x != frame.x() || placed.y != frame.y()) {
    window.move(window.pos() + QPoint(placed.x - frame.x(), placed.y - frame.y()));
  }
}

void OrderTabsByPosition(QWidget& window) {
  std::vector<QWidget*> controls;
  std::vector<app::ScreenRect> places;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || !(child->focusPolicy() & Qt::TabFocus)) continue;
    const QRect r = child->geometry();
    controls.push_back(child);
    places.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  QWidget* previous = nullptr;
  for (std::size_t i : app::ReadingOrder(places)) {
    if (previous != nullptr) QWidget::setTabOrder(previous, controls[i]);
    previous = controls[i];
  }
}

void SkinnedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  KeepOnScreen(*this);
}

void SkinnedDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintBackground(painter, event->rect());
}

void SkinnedDialog::PaintBackground(QPainter& painter, const QRect& area) {
  if (background_.isNull()) {
    // A skin without a background picture: the window is opaque, so something must be drawn.
    painter.fillRect(area, palette().window());
    return;
  }
  painter.drawPixmap(0, 0, background_);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
  // A press on the background (controls take their own) moves the window like its caption.
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  event->accept();
  // The window system moves the window (it follows the pointer until the button is let go);
  // where it cannot, as on an X server without a window manager, the window moves itself.
  if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
  if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragOffset_.reset();
  QDialog::mouseReleaseEvent(event);
}

}  // namespace keysmith::controls
