/*
 * Carries placements from a skin file to widgets. Each function reads its key, has the storage
 * layer resolve it for one kind of placement, and leaves geometry and state to ApplyPlacement. The
 * two button functions then hand over pictures, whose cutting origin comes from the values as
 * read, not from the resolved placement.
 */
#include "controls/placement.h"

#include <QWidget>

#include "controls/png_button.h"

namespace keysmith::controls {

void ApplyPlacement(QWidget& control, const storage::ControlPlacement& placement) {
  // A placement without a size only moves the control, which keeps the size it has.
  if (placement.size) {
    control.setGeometry(placement.position.x, placement.position.y, placement.size->width,
                        placement.size->height);
  } else {
    control.move(placement.position.x, placement.position.y);
  }
  // This works one way: a later placement that does not ask for disabling leaves a disabled
  // control disabled.
  if (placement.disable) control.setEnabled(false);
  if (placement.repaint) control.update();
}

void PlaceSkinnedButton(CPngButton& button, const std::filesystem::path& skinFile,
                        std::string_view section, std::string_view key,
                        const StateImages& images) {
  const storage::Placement value = storage::ReadPlacement(skinFile, section, key);
  ApplyPlacement(button, storage::ResolvePlacement(storage::PlacementKind::kSkinnedButton, value));
  // The button cuts its pictures when it first needs them, at the size it has then. Values of 101
  // and 51 start the cut at (100, 50), or at (200, 100) in a picture with a pixel ratio of 2.
  button.SetImages(value.x, value.y, images, /*redraw=*/false);
}

void PlaceControl(QWidget& control, const std::filesystem::path& skinFile,
                  std::string_view section, std::string_view key) {
  ApplyPlacement(control, storage::ResolvePlacement(storage::PlacementKind::kPlaceOnly,
                                                    storage::ReadPlacement(skinFile, section, key)));
}

void MoveControl(QWidget& control, const std::filesystem::path& skinFile,
                 std::string_view section, std::string_view key) {
  ApplyPlacement(control, storage::ResolvePlacement(storage::PlacementKind::kMoveOnly,
                                                    storage::ReadPlacement(skinFile, section, key)));
}

void PlaceArrowButton(CPngButton& button, const std::filesystem::path& skinFile,
                      std::string_view section, std::string_view key,
                      std::string_view originSection, std::string_view originKey,
                      const QImage& image) {
  const storage::Placement value = storage::ReadPlacement(skinFile, section, key);
  // The second key serves twice: it takes part in resolving the placement and gives the point
  // where the image is cut.
  const storage::Placement origin = storage::ReadPlacement(skinFile, originSection, originKey);
  ApplyPlacement(button,
                 storage::ResolvePlacement(storage::PlacementKind::kArrowButton, value, origin));
  // The same image in all five slots makes the arrow look alike in each of these states; QImage
  // shares its pixels, so the copies cost little.
  button.SetImages(origin.x, origin.y, StateImages{image, image, image, image, image},
                   /*redraw=*/true);
}

}  // namespace keysmith::controls
