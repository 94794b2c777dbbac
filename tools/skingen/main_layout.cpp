// The main window: title strip, profile and report-rate bar, keyboard plate, lighting panel and
// the command bar at the bottom.

#include "skin_layout.h"
#include "skin_layout_internal.h"

namespace skingen {
namespace {

void Add(Window& w, const char* key, Kind kind, QRect r, Look look = Look::none,
         const QString& legend = {}) {
  w.controls.push_back({key, kind, r, look, legend, {}});
}

// Moves the controls and panels added since the counts given down by dy (up when negative).
void MoveAddedSince(Window& w, std::size_t controls, std::size_t panels, int dy) {
  for (std::size_t i = controls; i < w.controls.size(); ++i) w.controls[i].rect.translate(0, dy);
  for (std::size_t i = panels; i < w.panels.size(); ++i) w.panels[i].rect.translate(0, dy);
}

// The lighting panel and the command bar were drawn for a taller window; they sit this much
// higher now that the window fits a 1366 x 768 screen with a panel.
constexpr int kLightingRaise = 26;
constexpr int kCommandBarRaise = 30;

void AddTitleAndBars(Window& w) {
  Add(w, "TALVIR_LINK", Kind::B, {24, 11, 190, 32}, Look::logo);
  Add(w, "TALVIR_VER", Kind::B, {222, 22, 96, 16}, Look::version);
  Add(w, "FUNC_SWITCH", Kind::B, {330, 18, 16, 16});  // kept hidden by the window
  Add(w, "CONTROL_MENU", Kind::B, {1054, 12, 34, 28}, Look::iconButton, "menu");
  Add(w, "CONTROL_HELP", Kind::B, {1092, 12, 34, 28}, Look::iconButton, "help");
  Add(w, "CONTROL_MINIMIZE", Kind::B, {1130, 12, 34, 28}, Look::iconButton, "minimise");
  Add(w, "CONTROL_CLOSE", Kind::B, {1168, 12, 34, 28}, Look::iconButton, "close");

  // Profiles on the left, report rate on the right.
  for (int i = 0; i < 3; ++i) {
    const std::string key = "FUNC_PROFILE" + std::to_string(i + 1);
    w.controls.push_back({key, Kind::B, QRect(40 + i * 118, 58, 110, 36), Look::textButton, ""});
  }
  Add(w, "FUNC_PROFILES", Kind::B, {402, 58, 214, 36}, Look::textButton, "profiles");
  Add(w, "FUNC_MACRO", Kind::B, {626, 58, 104, 36}, Look::textButton, "macro");
  Add(w, "FUNC_DEFAULT", Kind::B, {738, 58, 128, 36}, Look::textButton, "default");
  // Two lines where the language's name of the report rate needs them.
  Add(w, "CONTROL_UsbStatic", Kind::P, {874, 58, 108, 36});
  // The rates that the codes 0-3 stand for are the keyboard's own and not known here, so the
  // buttons show the code's place; a rate in Hz written here (e.g. "1000") gets "Hz" under it.
  const char* rates[] = {"1", "2", "3", "4"};
  for (int i = 0; i < 4; ++i) {
    const std::string key = "FUNC_REPORT" + std::to_string(i + 1);
    w.controls.push_back(
        {key, Kind::B, QRect(986 + i * 52, 58, 48, 36), Look::rateButton, rates[i]});
  }
  w.panels.push_back({{kMargin, 50, kMainW - 2 * kMargin, 52}, false, {}});
}

void AddLightingPanel(Window& w) {
  const std::size_t controls = w.controls.size();
  const std::size_t panels = w.panels.size();
  const int top = 504;
  w.panels.push_back({{kMargin, top, 282, 184}, false, {}, "bulb"});
  w.panels.push_back({{318, top, 314, 184}, false, {}, "sun"});
  w.panels.push_back({{640, top, 200, 184}, false, {}, "spread"});
  w.panels.push_back({{848, top, kMainW - kMargin - 848, 184}, false, {}, "palette"});

  // Lamp (the panel's switch), its label and the effect list.
  Add(w, "CONTROL_DengStatic", Kind::P, {112, 539, 184, 22});
  Add(w, "CONTROL_DengStaPic", Kind::P, {46, 522, 56, 56});
  Add(w, "CONTROL_XGcombox", Kind::P, {46, 600, 246, 28});

  // Brightness and speed; the sliders take the size of their pictures (0.bmp .. 25.bmp).
  Add(w, "CONTROL_LightStatic", Kind::P, {334, 522, 150, 20});
  Add(w, "CONTROL_LightSlider", Kind::P, {334, 546, 282, 26});
  Add(w, "CONTROL_SpeedStatic", Kind::P, {334, 584, 150, 20});
  Add(w, "CONTROL_SpeedSlider", Kind::P, {334, 608, 282, 26});
  Add(w, "CONTROL_RGBStatic", Kind::P, {334, 650, 44, 22});
  Add(w, "COLOR_R", Kind::P, {382, 648, 72, 26});
  Add(w, "COLOR_G", Kind::P, {460, 648, 72, 26});
  Add(w, "COLOR_B", Kind::P, {538, 648, 72, 26});

  // Direction: one place per kind of effect (left/right, up/down stacked, spread/converge).
  Add(w, "CONTROL_BLFXStatic", Kind::P, {656, 522, 170, 20});
  Add(w, "CONTROL_BLFXLStaPic", Kind::P, {668, 556, 48, 48});
  Add(w, "CONTROL_BLFXRStaPic", Kind::P, {732, 556, 48, 48});
  Add(w, "CONTROL_BLFXStatic2", Kind::M, {656, 522, 170, 20});
  Add(w, "CONTROL_BLFXLStaPic2", Kind::M, {668, 556, 48, 48});
  Add(w, "CONTROL_BLFXRStaPic2", Kind::M, {732, 556, 48, 48});
  Add(w, "CONTROL_BLFXStatic3", Kind::M, {656, 522, 170, 20});
  Add(w, "CONTROL_BLFXLStaPic3", Kind::M, {700, 548, 48, 48});
  Add(w, "CONTROL_BLFXRStaPic3", Kind::M, {700, 604, 48, 48});

  // The colour area: the effect colour, the second colour, the colour choice and the user
  // colours never show together, so they share one place.
  const int cx = 864, cx2 = 1010;
  Add(w, "CONTROL_HXysStatic", Kind::P, {cx, 522, 136, 20});
  Add(w, "CONTROL_HXysButton", Kind::P, {cx, 546, 128, 30});
  Add(w, "CONTROL_HXsjsStatic", Kind::P, {cx2, 522, 160, 20});
  Add(w, "CONTROL_HXsjsStaPic", Kind::P, {cx2, 546, 64, 30});
  Add(w, "CONTROL_FYYSStatic", Kind::P, {cx, 522, 136, 20});
  Add(w, "CONTROL_FYYSButton", Kind::P, {cx, 546, 128, 30});
  Add(w, "CONTROL_FYSJSStatic", Kind::P, {cx2, 522, 160, 20});
  Add(w, "CONTROL_FYSJSStaPic", Kind::P, {cx2, 546, 64, 30});
  Add(w, "CONTROL_HONGPIC", Kind::P, {cx, 546, 48, 48});
  Add(w, "CONTROL_HUANGPIC", Kind::P, {cx + 58, 546, 48, 48});
  Add(w, "CONTROL_LVPIC", Kind::P, {cx + 116, 546, 48, 48});
  Add(w, "CONTROL_LANPIC", Kind::P, {cx + 174, 546, 48, 48});
  Add(w, "CONTROL_USERysStatic", Kind::P, {cx, 522, 136, 20});
  Add(w, "CONTROL_USERysButton", Kind::P, {cx, 546, 128, 30});
  Add(w, "CONTROL_USERjsStatic", Kind::P, {cx2, 522, 160, 20});
  Add(w, "CONTROL_USERjsButton", Kind::P, {cx2, 546, 128, 30});
  Add(w, "CONTROL_USERgjStatic", Kind::P, {cx, 592, 136, 20});
  Add(w, "CONTROL_USERgjStaPic1", Kind::P, {cx, 616, 48, 48});
  Add(w, "CONTROL_USERgjStaPic2", Kind::P, {cx + 58, 616, 48, 48});
  Add(w, "CONTROL_umCombo", Kind::P, {cx2, 628, 166, 28});

  // Controls that no effect shows; they get places in the colour area and stay hidden.
  Add(w, "CONTROL_JTysStatic", Kind::P, {cx, 592, 136, 20});
  Add(w, "CONTROL_JTysButton", Kind::P, {cx, 616, 128, 30});
  Add(w, "CONTROL_FYCFStatic", Kind::P, {cx2, 592, 160, 20});
  Add(w, "CONTROL_FYdjcfStatic", Kind::P, {cx2 + 30, 616, 60, 20});
  Add(w, "CONTROL_FYggcfStatc", Kind::P, {cx2 + 30, 644, 60, 20});
  Add(w, "CONTROL_FYdjcfStaPic", Kind::P, {cx2, 616, 24, 24});
  Add(w, "CONTROL_FYggcfStaPic", Kind::P, {cx2, 644, 24, 24});
  Add(w, "CONTROL_TSysStatic", Kind::P, {cx, 592, 136, 20});
  Add(w, "CONTROL_TSysButton", Kind::P, {cx, 616, 128, 30});
  Add(w, "CONTROL_TSsjsStatic", Kind::P, {cx2, 592, 160, 20});
  Add(w, "CONTROL_TSsjsStaPic", Kind::P, {cx2, 616, 64, 30});
  Add(w, "CONTROL_CDysStatic", Kind::P, {cx, 592, 136, 20});
  Add(w, "CONTROL_CDysButton", Kind::P, {cx, 616, 128, 30});
  Add(w, "CONTROL_CDsjsStatic", Kind::P, {cx2, 592, 160, 20});
  Add(w, "CONTROL_CDsjsStaPic", Kind::P, {cx2, 616, 64, 30});
  for (int i = 0; i < 8; ++i) {
    const std::string key = "CONTROL_Color" + std::to_string(i + 1);
    w.controls.push_back({key, Kind::P, QRect(cx + i * 32, 660, 26, 26), Look::none, ""});
  }
  MoveAddedSince(w, controls, panels, -kLightingRaise);
}

void AddCommandBar(Window& w) {
  const std::size_t controls = w.controls.size();
  const std::size_t panels = w.panels.size();
  Add(w, "CONTROL_JDTStatic", Kind::P, {820, 707, 26, 26});
  Add(w, "CONTROL_OK", Kind::B, {856, 700, 108, 38}, Look::textButton, "ok");
  Add(w, "CONTROL_CANCEL", Kind::B, {970, 700, 108, 38}, Look::textButton, "cancel");
  Add(w, "CONTROL2_APPLY", Kind::B, {1084, 700, 108, 38}, Look::textButton, "apply");
  MoveAddedSince(w, controls, panels, -kCommandBarRaise);
  // Web links: drawn on the background, the window puts flat buttons over them.
  Add(w, "CONTROL_Network", Kind::P, WebLinkRect(0));
  Add(w, "CONTROL_Facebook", Kind::P, WebLinkRect(1));
  Add(w, "CONTROL_twitter", Kind::P, WebLinkRect(2));
}

}  // namespace

QRect WebLinkRect(int i) { return QRect(kMargin + 6 + i * 42, 702 - kCommandBarRaise, 34, 34); }

Window MainWindow() {
  Window w;
  w.skinFile = "Main.ini";
  w.background = "main_normal.jpg";
  w.mask = "main_mask.png";
  w.size = QSize(kMainW, kMainH);
  w.imageSets = {{"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg", ""}};
  w.panels.push_back({KeyboardPlate(), true, {}});
  AddTitleAndBars(w);
  AddKeyboard(w);
  AddLightingPanel(w);
  AddCommandBar(w);
  return w;
}

std::vector<ArrowCell> ArrowCells() {
  const QSize s = ArrowRect(false).size();
  std::vector<ArrowCell> cells;
  const char* keys[] = {"UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1", "UP_ARROW_RIGHT1",
                        "DOWN_ARROW_RIGHT1"};
  for (int i = 0; i < 4; ++i) {
    cells.push_back({keys[i], QRect(QPoint(2 + i * (s.width() + 4), 2), s), i % 2 == 0});
  }
  return cells;
}

QSize ArrowImageSize() {
  const QSize s = ArrowRect(false).size();
  return QSize(4 + 4 * (s.width() + 4), s.height() + 4);
}

std::vector<Window> AllWindows() {
  return {MainWindow(), ProfileWindow(), UpdateWindow(), CompositeWindow()};
}

}  // namespace skingen
