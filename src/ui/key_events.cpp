/*
 * Translates a Qt key event into the editor's form, first by the native scan code and, when that
 * is not known, by the Qt key.
 */
#include "ui/key_events.h"

#include <array>
#include <utility>

#include "platform/key_codes.h"

namespace keysmith::ui {

namespace {

// Keys outside the ranges VirtualKeyOfQtKey computes. Qt keys may share a code: Backtab, which
// Shift+Tab gives, is Tab's 0x09. Shift, Control and Alt get the left key's code, as the Qt key
// does not tell the side.
constexpr std::array<std::pair<int, std::uint32_t>, 44> kQtKeys{{
    {Qt::Key_Escape, 0x1B},     {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Backspace, 0x08},  {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Insert, 0x2D},     {Qt::Key_Delete, 0x2E},      {Qt::Key_Pause, 0x13},
    {Qt::Key_Print, 0x2C},      {Qt::Key_Home, 0x24},        {Qt::Key_End, 0x23},
    {Qt::Key_Left, 0x25},       {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},       {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_Shift, 0xA0},      {Qt::Key_Control, 0xA2},     {Qt::Key_Alt, 0xA4},
    {Qt::Key_AltGr, 0xA5},      {Qt::Key_Meta, 0x5B},        {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},    {Qt::Key_Menu, 0x5D},        {Qt::Key_CapsLock, 0x14},
    {Qt::Key_NumLock, 0x90},    {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Space, 0x20},
    {Qt::Key_Minus, 0xBD},      {Qt::Key_Equal, 0xBB},       {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteLeft, 0xC0},   {Qt::Key_Comma, 0xBC},
    {Qt::Key_Period, 0xBE},     {Qt::Key_Slash, 0xBF},       {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeDown, 0xAE}, {Qt::Key_VolumeUp, 0xAF},
}};

}  // namespace

std::uint32_t VirtualKeyOfQtKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<std::uint32_t>(key);  // the same codes as the virtual keys
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    // Both ranges are consecutive, so F5 gives 0x70 + 4 = 0x74.
    return 0x70u + static_cast<std::uint32_t>(key - Qt::Key_F1);
  }
  for (const auto& [qt, vk] : kQtKeys) {
    if (qt == key) return vk;
  }
  return 0;
}

// Release and repeat are set first, so both ways out carry them.
std::optional<app::EditorKeyEvent> EditorKeyEventOf(const QKeyEvent& event) {
  app::EditorKeyEvent out;
  out.release = event.type() == QEvent::KeyRelease;
  out.repeat = event.isAutoRepeat();
  if (const auto hook = platform::HookKeyOfXKeycode(event.nativeScanCode())) {
    out.virtualKey = hook->virtualKey;
    out.scanCode = hook->scanCode;
    out.extended = hook->extended;
    return out;
  }
  // The scan code and extended flag keep their defaults here. A key without a virtual key gives
  // nullopt, and the dialog's event filter then lets the event pass.
  out.virtualKey = VirtualKeyOfQtKey(event.key());
  if (out.virtualKey == 0) return std::nullopt;
  return out;
}

}  // namespace keysmith::ui
