#pragma once
// Applying a skin file's placement values to real widgets: the four kinds of placement (skinned
// button, place only, move only, arrow button). Reading and resolving the values is the storage
// layer's; here they move and image the controls.

#include <QImage>
#include <filesystem>
#include <string_view>

#include "controls/skin_images.h"
#include "storage/skin.h"

class QWidget;

namespace keysmith::controls {

class CPngButton;

// Moves, sizes and (when unused) disables a control as a resolved placement says; the pictures
// are the caller's (the functions below hand them over).
void ApplyPlacement(QWidget& control, const storage::ControlPlacement& placement);

// B: place the button from `key`, hand it the five state images with its origin (cut one pixel
// up and to the left), and disable it when the key puts it at (1, 1) (a missing key does).
void PlaceSkinnedButton(CPngButton& button, const std::filesystem::path& skinFile,
                        std::string_view section, std::string_view key,
                        const StateImages& images);
// P: place and size the control; nothing else.
void PlaceControl(QWidget& control, const std::filesystem::path& skinFile,
                  std::string_view section, std::string_view key);
// M: move the control, keeping its size, and repaint it.
void MoveControl(QWidget& control, const std::filesystem::path& skinFile,
                 std::string_view section, std::string_view key);
// A: place and size the button from `key`; its one image (used for every state) is cut at the
// origin that `originKey` of `originSection` gives.
void PlaceArrowButton(CPngButton& button, const std::filesystem::path& skinFile,
                      std::string_view section, std::string_view key,
                      std::string_view originSection, std::string_view originKey,
                      const QImage& image);

}  // namespace keysmith::controls
