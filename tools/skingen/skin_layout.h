#pragma once
// The one description of the skin: every window, where each of its controls sits and how each is
// drawn. The INI files and the pictures are both written from it, so a control's place in its
// skin file and its place on the pictures cannot disagree.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

namespace skingen {

// How a window applies the key (the same letters as the skin files' readers use).
enum class Kind { B, P, M, A };

// How a control is drawn on the full-window state images (Look::none: not drawn, the window puts
// a widget of its own there; the panel behind it is part of the background).
enum class Look {
  none,
  key,         // a key cap with its legend
  gKey,        // a macro key cap
  lamp,        // an indicator lamp with its label
  flipState,   // the Flip indicator
  flipButton,  // the two Flip switches
  textButton,  // a command button; its caption comes from the language file
  iconButton,  // a small square button with an icon
  tab,         // a view button of the key editor
  pageBar,     // the key editor's page marker
  logo,        // the brand mark that opens the web site
  brand,       // the brand mark as a title, without a hover look
  version,     // the version label (text set by the program)
  rateButton,  // a report-rate button with its rate drawn on it
};

struct Control {
  std::string key;  // skin key in section BUTTONINFO
  Kind kind = Kind::B;
  QRect rect;
  Look look = Look::none;
  QString legend;     // key legend, icon name or rate
  QString page = {};  // key editor: the page the control belongs to ("" on every page)
};

// A decorative panel of the background: a framed area, or a darker well.
struct Panel {
  QRect rect;
  bool inset = false;  // a darker well (the keyboard plate, lists)
  QString page = {};   // key editor: the page it belongs to ("" on every page)
  QString icon = {};   // a faint icon in the top right corner naming the panel's subject
};

// One set of full-window state images: normal, hover, pressed, disabled (file names).
struct ImageSet {
  QString normal, over, down, disable;
  QString page;  // key editor: which page's decorations the set shows ("" elsewhere)
};

// A picture cut from a single image by an arrow button: key of section BUTTONINFO2 and the
// arrow it shows.
struct ArrowCell {
  std::string originKey;
  QRect rect;  // where the picture lies in Arrow.jpg; the origin key holds (x + 1, y + 1)
  bool up = false;
};

struct Window {
  QString skinFile;    // e.g. "Main.ini"
  QString background;  // section SCREEN, Main
  QString mask;        // section SCREEN, Mask
  QSize size;
  std::vector<Control> controls;
  std::vector<Panel> panels;
  std::vector<ImageSet> imageSets;
  QString title;  // a dialog's title icon, drawn beside the brand
};

// The windows of the skin.
Window MainWindow();
Window ProfileWindow();
Window UpdateWindow();
Window RulesWindow();
Window CompositeWindow();
std::vector<Window> AllWindows();

// The arrow pictures of the main window (Arrow.jpg) and the size of that image.
std::vector<ArrowCell> ArrowCells();
QSize ArrowImageSize();

// The keyboard view of the main window, exposed for the drawing of the plate.
QRect KeyboardPlate();

// Tray icons written beside the skin: no keyboard, keyboard connected, indicator.
inline constexpr const char* kTrayIcons[] = {"tray_disconnected.png", "tray_connected.png",
                                             "tray_indicator.png"};

}  // namespace skingen
