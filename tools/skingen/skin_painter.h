#pragma once
// Drawing of the full-window pictures and of the single pictures of the skin.

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

#include "skin_layout.h"

namespace skingen {

// The look a full-window picture gives every skinned button. The two Flip looks are the normal
// picture with the Flip indicator showing which row is active (main_color0/1.jpg).
enum class State { normal, over, down, disabled, flipF, flipD };

// The whole window with every skinned button in `state`; `page` picks the key editor's page
// decorations ("" for none).
QImage RenderWindow(const Window& window, State state, const QString& page = {});
// The window's shape: white outside, black inside.
QImage RenderMask(const Window& window);

// Arrow.jpg: the arrow pictures at the cells of ArrowCells().
QImage RenderArrows();

// The single pictures of the lighting panel, by file name.
std::vector<std::pair<QString, QImage>> SinglePictures();
// The tray icons, by file name (kTrayIcons).
std::vector<std::pair<QString, QImage>> TrayIcons();

}  // namespace skingen
