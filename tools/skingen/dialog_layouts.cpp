// The three skinned dialogs: profile manager, update and backup, key editor.

#include "skin_layout.h"

namespace skingen {
namespace {

void Add(Window& w, const char* key, Kind kind, QRect r, Look look = Look::none,
         const QString& legend = {}) {
  w.controls.push_back({key, kind, r, look, legend, {}});
}

// The key editor's controls of one page.
void AddOnPage(Window& w, const char* page, const char* key, Kind kind, QRect r,
               Look look = Look::none, const QString& legend = {}) {
  w.controls.push_back({key, kind, r, look, legend, page});
}

// Close-type buttons of every dialog sit at the bottom right, OK first.
constexpr int kButtonW = 104;
constexpr int kButtonH = 34;

}  // namespace

Window ProfileWindow() {
  Window w;
  w.skinFile = "Profile.ini";
  w.background = "Profile_normal.jpg";
  w.mask = "Profile_mask.png";
  w.size = QSize(600, 360);
  w.title = "layers";
  // The disabled and checked looks of this dialog are the pressed and normal pictures.
  w.imageSets = {
      {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg", "Profile_down.jpg", ""}};
  w.panels.push_back({{20, 58, 440, 236}, true, {}});
  Add(w, "PROGRAM_LIST", Kind::P, {24, 62, 432, 228});
  Add(w, "FUNC_ADD", Kind::B, {474, 62, 106, 34}, Look::textButton, "add");
  Add(w, "FUNC_LOAD", Kind::B, {474, 104, 106, 34}, Look::textButton, "open");
  Add(w, "FUNC_DELETE", Kind::B, {474, 146, 106, 34}, Look::textButton, "delete");
  const int y = 310;
  Add(w, "CONTROL_OK", Kind::B, {600 - 20 - 3 * kButtonW - 16, y, kButtonW, kButtonH},
      Look::textButton, "ok");
  Add(w, "CONTROL_CANCEL", Kind::B, {600 - 20 - 2 * kButtonW - 8, y, kButtonW, kButtonH},
      Look::textButton, "cancel");
  Add(w, "CONTROL2_APPLY", Kind::B, {600 - 20 - kButtonW, y, kButtonW, kButtonH}, Look::textButton,
      "apply");
  return w;
}

Window UpdateWindow() {
  Window w;
  w.skinFile = "UpdateDlg.ini";
  w.background = "update_normal.jpg";
  w.mask = "update_mask.png";
  w.size = QSize(480, 260);
  w.title = "chip";
  // One picture for the normal state, the other for every other state.
  w.imageSets = {
      {"update_normal.jpg", "update_over.jpg", "update_over.jpg", "update_over.jpg", ""}};
  w.panels.push_back({{20, 58, 440, 118}, true, {}});
  Add(w, "CONTROL_UPStatic", Kind::P, {32, 68, 416, 54});
  Add(w, "CONTROL_UPCombox", Kind::P, {32, 132, 416, 30});
  Add(w, "CONTROL_OPENButton", Kind::B, {20, 202, 100, kButtonH}, Look::textButton, "open");
  Add(w, "CONTROL_UPButton", Kind::B, {128, 202, 100, kButtonH}, Look::textButton, "update");
  Add(w, "CONTROL_CUPButton", Kind::B, {236, 202, 100, kButtonH}, Look::textButton, "cancel");
  Add(w, "CONTROL_BACKUPButton", Kind::B, {360, 202, 100, kButtonH}, Look::textButton, "backup");
  return w;
}

Window CompositeWindow() {
  Window w;
  w.skinFile = "Composite.ini";
  w.background = "composite_bg.jpg";
  w.mask = "composite_mask.png";
  w.size = QSize(680, 480);
  w.title = "";
  w.imageSets = {
      {"key_normal.jpg", "key_over.jpg", "key_down.jpg", "key_normal.jpg", "key"},
      {"macro_normal.jpg", "macro_over.jpg", "macro_down.jpg", "macro_disable.jpg", "macro"},
      {"macro2_normal.jpg", "macro2_over.jpg", "macro2_down.jpg", "macro2_disable.jpg", "macro2"},
      {"media_normal.jpg", "media_over.jpg", "media_down.jpg", "media_normal.jpg", "media"},
      {"function_normal.jpg", "function_over.jpg", "function_down.jpg", "function_normal.jpg",
       "function"},
  };
  Add(w, "CONTROL_TITLE", Kind::B, {20, 10, 340, 34}, Look::brand);
  // View buttons and the marker under them that each page's pictures draw under its own view.
  const char* views[][2] = {{"CONTROL_KEY", "key"},
                            {"CONTROL_MACRO", "macro"},
                            {"CONTROL_MEDIA", "media"},
                            {"CONTROL_FUNCTION", "function"}};
  for (int i = 0; i < 4; ++i) {
    Add(w, views[i][0], Kind::B, {20 + i * 162, 56, 154, 36}, Look::tab, views[i][1]);
  }
  Add(w, "CONTROL_MASK", Kind::B, {20, 94, 640, 6}, Look::pageBar);
  w.panels.push_back({{20, 108, 640, 314}, false, {}});
  // Wells behind the captured key's name and the macro's actions.
  w.panels.push_back({{226, 180, 258, 38}, true, "key"});
  w.panels.push_back({{32, 178, 530, 200}, true, "macro"});
  Add(w, "KEY_SETTING", Kind::P, {36, 116, 608, 22});

  // Single key (or pointer function).
  AddOnPage(w, "key", "TISHI_SINGLE_STATIC", Kind::P, {36, 146, 608, 22});
  AddOnPage(w, "key", "FUNC_KEY_RADIO_KB", Kind::P, {44, 188, 22, 22});
  AddOnPage(w, "key", "FUNC_KEY_RADIO_KB_STATIC", Kind::P, {72, 189, 150, 22});
  AddOnPage(w, "key", "FUNC_KEY_INPUT", Kind::P, {230, 184, 250, 30});
  AddOnPage(w, "key", "CONTROL_CLEAR", Kind::B, {490, 182, 34, 34}, Look::iconButton, "clear");
  AddOnPage(w, "key", "CONTROL_OSK", Kind::B, {532, 182, 34, 34}, Look::iconButton, "keyboard");
  AddOnPage(w, "key", "FUNC_KEY_RADIO_MOU", Kind::P, {44, 240, 22, 22});
  AddOnPage(w, "key", "FUNC_KEY_RADIO_MOU_STATIC", Kind::P, {72, 241, 150, 22});
  AddOnPage(w, "key", "FUNC_KEY_COMBO_MOU", Kind::P, {230, 236, 250, 30});

  // Macro: name and list, the actions, recording and the repeat count.
  AddOnPage(w, "macro", "MARCO_NAME_SETTING", Kind::P, {36, 146, 150, 22});
  AddOnPage(w, "macro", "FUNC_MACRO_LIST", Kind::P, {190, 142, 270, 30});
  AddOnPage(w, "macro", "FUNC_MACRO_ADD", Kind::B, {470, 140, 34, 34}, Look::iconButton, "add");
  AddOnPage(w, "macro", "FUNC_MACRO_DELETE", Kind::B, {510, 140, 34, 34}, Look::iconButton,
            "delete");
  AddOnPage(w, "macro", "FUNC_MACRO_LIST2", Kind::P, {36, 182, 522, 192});
  AddOnPage(w, "macro", "FUNC_MACRO_RECORD", Kind::B, {568, 182, 80, 34}, Look::textButton,
            "record");
  AddOnPage(w, "macro", "FUNC_MACRO_UP_TOP", Kind::B, {568, 224, 36, 32}, Look::iconButton, "top");
  AddOnPage(w, "macro", "FUNC_MACRO_UP", Kind::B, {612, 224, 36, 32}, Look::iconButton, "up");
  AddOnPage(w, "macro", "FUNC_MACRO_DOWN", Kind::B, {568, 262, 36, 32}, Look::iconButton, "down");
  AddOnPage(w, "macro", "FUNC_MACRO_DOWN_BOTTOM", Kind::B, {612, 262, 36, 32}, Look::iconButton,
            "bottom");
  AddOnPage(w, "macro", "FUNC_MACRO_DELETE2", Kind::B, {568, 300, 36, 32}, Look::iconButton,
            "delete");
  AddOnPage(w, "macro", "FUNC_MACRO_CLEAR", Kind::B, {612, 300, 36, 32}, Look::iconButton, "clear");
  AddOnPage(w, "macro", "FUNC_MACRO_RECORD_DELAY", Kind::P, {36, 386, 22, 22});
  AddOnPage(w, "macro", "FUNC_MACRO_RECORD_DELAY2", Kind::P, {64, 387, 220, 22});
  AddOnPage(w, "macro", "FUNC_MACRO_CYCLES_PROMPT", Kind::P, {330, 387, 160, 22});
  AddOnPage(w, "macro", "FUNC_MACRO_CYCLES", Kind::P, {496, 382, 62, 30});
  // The macro memory gauge (this program's own) and its label, left of OK.
  AddOnPage(w, "macro", "CONTROL_MEMORY_STATIC", Kind::P, {36, 428, 284, 18});
  AddOnPage(w, "macro", "CONTROL_MEMORY_GAUGE", Kind::P, {36, 450, 284, 8});

  // Media key and keyboard function.
  AddOnPage(w, "media", "MEDIA_SETTING_TISHI", Kind::P, {36, 146, 608, 22});
  AddOnPage(w, "media", "FUNC_MEDIA_SELECT", Kind::P, {36, 184, 320, 30});
  AddOnPage(w, "function", "FUNCTION_KEY_SETTING_TISHI", Kind::P, {36, 146, 608, 22});
  AddOnPage(w, "function", "FUNC_FUNCTION_SELECT", Kind::P, {36, 184, 320, 30});

  Add(w, "CONTROL_OK", Kind::B, {680 - 20 - 3 * kButtonW - 16, 434, kButtonW, kButtonH},
      Look::textButton, "ok");
  Add(w, "CONTROL_CANCEL", Kind::B, {680 - 20 - 2 * kButtonW - 8, 434, kButtonW, kButtonH},
      Look::textButton, "cancel");
  // The editor's Apply button has no key among the ones the skin readers know; it gets the key
  // the other windows use for theirs.
  Add(w, "CONTROL2_APPLY", Kind::B, {680 - 20 - kButtonW, 434, kButtonW, kButtonH},
      Look::textButton, "apply");
  return w;
}

}  // namespace skingen
