#pragma once
// Drawing of the full-window pictures and of the single pictures of the skin.

#include <QImage>
#include <QString>
#include <utility>
#include <vector>

#include "skin_layout.h"

namespace skingen {

// The look a full-window picture gives every skinned button. The two colour looks are the main
// window's second pair of image sets (main_color0/1.jpg): colour0 is the normal look with the Flip
// indicator lighting F1-F4; colour1 shows every key button as assigned (an accent bar and legend)
// and the Flip indicator lighting D1-D6.
// Every picture is drawn at the scale set here (1, or 2 for the `name@2x` pictures of
// high-density screens): its pixels are the layout's size times the scale, its device pixel ratio
// the scale, and all drawing stays in the layout's coordinates.
void SetPictureScale(int scale);
int PictureScale();
// An empty picture of `logical` layout size at the current scale.
QImage Canvas(QSize logical, QImage::Format format);

enum class State { normal, over, down, disabled, colour0, colour1 };

// The whole window with every skinned button in `state`; `page` picks the key editor's page
// decorations ("" for none).
QImage RenderWindow(const Window& window, State state, const QString& page = {});
// One file of a window's state images and the look it is drawn in.
struct StateImage {
  QString name;
  State state;
  QString page;
  const char* look;
};
// Each distinct file of a window's image sets, drawn in the first state that names it.
std::vector<StateImage> StateImages(const Window& window);

// The window's shape: white outside, black inside.
QImage RenderMask(const Window& window);

// Arrow.jpg: the arrow pictures at the cells of ArrowCells().
QImage RenderArrows();

// The single pictures of the lighting panel, by file name.
std::vector<std::pair<QString, QImage>> SinglePictures();
// The tray icons, by file name (kTrayIcons).
std::vector<std::pair<QString, QImage>> TrayIcons();

}  // namespace skingen
