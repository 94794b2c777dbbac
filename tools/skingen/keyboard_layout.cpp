// The keyboard view: a full-size ISO keyboard with the macro keys G1-G9 on the left, the
// second-function row D1-D6 with its Flip switches above the function keys, the lamps above the
// number pad and the two volume keys of the 128-key keyboard. Positions are in key units (one
// unit = the pitch of a letter key) and turned into pixels in one place, KeyRect.

#include <cmath>

#include "skin_layout.h"
#include "skin_layout_internal.h"

namespace skingen {
namespace {

// A key in units: left, top, width, height; the skin key; the legend ("\n" splits the shifted
// symbol above from the plain one below).
struct UnitKey {
  double x, y, w, h;
  const char* key;
  const char* legend;
};

// Rows: 0 the strip above the function keys, 1 the function keys, 2.5 .. 6.5 the five main rows.
constexpr double kF = 1.0;
constexpr double kR1 = 2.5, kR2 = 3.5, kR3 = 4.5, kR4 = 5.5, kR5 = 6.5;
constexpr double kMain = 1.75;          // the main block starts right of the G keys
constexpr double kNav = kMain + 15.25;  // Insert/Delete block
constexpr double kPad = kMain + 18.5;   // number pad

// clang-format off
constexpr UnitKey kKeys[] = {
    // Function row.
    {kMain + 0, kF, 1, 1, "KEY_001", "Esc"},
    {kMain + 2, kF, 1, 1, "KEY_03B", "F1"}, {kMain + 3, kF, 1, 1, "KEY_03C", "F2"},
    {kMain + 4, kF, 1, 1, "KEY_03D", "F3"}, {kMain + 5, kF, 1, 1, "KEY_03E", "F4"},
    {kMain + 6.5, kF, 1, 1, "KEY_03F", "F5"}, {kMain + 7.5, kF, 1, 1, "KEY_040", "F6"},
    {kMain + 8.5, kF, 1, 1, "KEY_041", "F7"}, {kMain + 9.5, kF, 1, 1, "KEY_042", "F8"},
    {kMain + 11, kF, 1, 1, "KEY_043", "F9"}, {kMain + 12, kF, 1, 1, "KEY_044", "F10"},
    {kMain + 13, kF, 1, 1, "KEY_057", "F11"}, {kMain + 14, kF, 1, 1, "KEY_058", "F12"},
    {kNav + 0, kF, 1, 1, "KEY_137", "PrtSc"}, {kNav + 1, kF, 1, 1, "KEY_046", "ScrLk"},
    {kNav + 2, kF, 1, 1, "KEY_045", "Pause"},
    // Number row.
    {kMain + 0, kR1, 1, 1, "KEY_029", "¬\n`"},
    {kMain + 1, kR1, 1, 1, "KEY_002", "!\n1"}, {kMain + 2, kR1, 1, 1, "KEY_003", "\"\n2"},
    {kMain + 3, kR1, 1, 1, "KEY_004", "£\n3"}, {kMain + 4, kR1, 1, 1, "KEY_005", "$\n4"},
    {kMain + 5, kR1, 1, 1, "KEY_006", "%\n5"}, {kMain + 6, kR1, 1, 1, "KEY_007", "^\n6"},
    {kMain + 7, kR1, 1, 1, "KEY_008", "&\n7"}, {kMain + 8, kR1, 1, 1, "KEY_009", "*\n8"},
    {kMain + 9, kR1, 1, 1, "KEY_00A", "(\n9"}, {kMain + 10, kR1, 1, 1, "KEY_00B", ")\n0"},
    {kMain + 11, kR1, 1, 1, "KEY_00C", "_\n-"}, {kMain + 12, kR1, 1, 1, "KEY_00D", "+\n="},
    {kMain + 13, kR1, 2, 1, "KEY_00E", "Backspace"},
    {kNav + 0, kR1, 1, 1, "KEY_152", "Ins"}, {kNav + 1, kR1, 1, 1, "KEY_147", "Home"},
    {kNav + 2, kR1, 1, 1, "KEY_149", "PgUp"},
    {kPad + 0, kR1, 1, 1, "KEY_145", "Num"}, {kPad + 1, kR1, 1, 1, "KEY_135", "/"},
    {kPad + 2, kR1, 1, 1, "KEY_037", "*"}, {kPad + 3, kR1, 1, 1, "KEY_04A", "−"},
    // Top letter row; the ISO Enter spans this row and the next.
    {kMain + 0, kR2, 1.75, 1, "KEY_00F", "Tab"},
    {kMain + 1.75, kR2, 1, 1, "KEY_010", "Q"}, {kMain + 2.75, kR2, 1, 1, "KEY_011", "W"},
    {kMain + 3.75, kR2, 1, 1, "KEY_012", "E"}, {kMain + 4.75, kR2, 1, 1, "KEY_013", "R"},
    {kMain + 5.75, kR2, 1, 1, "KEY_014", "T"}, {kMain + 6.75, kR2, 1, 1, "KEY_015", "Y"},
    {kMain + 7.75, kR2, 1, 1, "KEY_016", "U"}, {kMain + 8.75, kR2, 1, 1, "KEY_017", "I"},
    {kMain + 9.75, kR2, 1, 1, "KEY_018", "O"}, {kMain + 10.75, kR2, 1, 1, "KEY_019", "P"},
    {kMain + 11.75, kR2, 1, 1, "KEY_01A", "{\n["}, {kMain + 12.75, kR2, 1, 1, "KEY_01B", "}\n]"},
    {kMain + 13.75, kR2, 1.25, 2, "KEY_01C", "Enter"},
    {kNav + 0, kR2, 1, 1, "KEY_153", "Del"}, {kNav + 1, kR2, 1, 1, "KEY_14F", "End"},
    {kNav + 2, kR2, 1, 1, "KEY_151", "PgDn"},
    {kPad + 0, kR2, 1, 1, "KEY_047", "7"}, {kPad + 1, kR2, 1, 1, "KEY_048", "8"},
    {kPad + 2, kR2, 1, 1, "KEY_049", "9"}, {kPad + 3, kR2, 1, 2, "KEY_04E", "+"},
    // Home row.
    {kMain + 0, kR3, 1.75, 1, "KEY_03A", "Caps Lock"},
    {kMain + 1.75, kR3, 1, 1, "KEY_01E", "A"}, {kMain + 2.75, kR3, 1, 1, "KEY_01F", "S"},
    {kMain + 3.75, kR3, 1, 1, "KEY_020", "D"}, {kMain + 4.75, kR3, 1, 1, "KEY_021", "F"},
    {kMain + 5.75, kR3, 1, 1, "KEY_022", "G"}, {kMain + 6.75, kR3, 1, 1, "KEY_023", "H"},
    {kMain + 7.75, kR3, 1, 1, "KEY_024", "J"}, {kMain + 8.75, kR3, 1, 1, "KEY_025", "K"},
    {kMain + 9.75, kR3, 1, 1, "KEY_026", "L"}, {kMain + 10.75, kR3, 1, 1, "KEY_027", ":\n;"},
    {kMain + 11.75, kR3, 1, 1, "KEY_028", "@\n'"}, {kMain + 12.75, kR3, 1, 1, "KEY_02B", "~\n#"},
    {kPad + 0, kR3, 1, 1, "KEY_04B", "4"}, {kPad + 1, kR3, 1, 1, "KEY_04C", "5"},
    {kPad + 2, kR3, 1, 1, "KEY_04D", "6"},
    // Bottom letter row with the extra ISO key beside the left Shift.
    {kMain + 0, kR4, 1.25, 1, "KEY_02A", "Shift"}, {kMain + 1.25, kR4, 1, 1, "KEY_056", "|\n\\"},
    {kMain + 2.25, kR4, 1, 1, "KEY_02C", "Z"}, {kMain + 3.25, kR4, 1, 1, "KEY_02D", "X"},
    {kMain + 4.25, kR4, 1, 1, "KEY_02E", "C"}, {kMain + 5.25, kR4, 1, 1, "KEY_02F", "V"},
    {kMain + 6.25, kR4, 1, 1, "KEY_030", "B"}, {kMain + 7.25, kR4, 1, 1, "KEY_031", "N"},
    {kMain + 8.25, kR4, 1, 1, "KEY_032", "M"}, {kMain + 9.25, kR4, 1, 1, "KEY_033", "<\n,"},
    {kMain + 10.25, kR4, 1, 1, "KEY_034", ">\n."}, {kMain + 11.25, kR4, 1, 1, "KEY_035", "?\n/"},
    {kMain + 12.25, kR4, 2.75, 1, "KEY_036", "Shift"},
    {kNav + 1, kR4, 1, 1, "KEY_148", "↑"},
    {kPad + 0, kR4, 1, 1, "KEY_04F", "1"}, {kPad + 1, kR4, 1, 1, "KEY_050", "2"},
    {kPad + 2, kR4, 1, 1, "KEY_051", "3"}, {kPad + 3, kR4, 1, 2, "KEY_11C", "Enter"},
    // Space row; Fn sits between the right Alt and the menu key.
    {kMain + 0, kR5, 1.25, 1, "KEY_01D", "Ctrl"}, {kMain + 1.25, kR5, 1.25, 1, "KEY_15B", "Win"},
    {kMain + 2.5, kR5, 1.25, 1, "KEY_038", "Alt"}, {kMain + 3.75, kR5, 5.75, 1, "KEY_039", ""},
    {kMain + 9.5, kR5, 1.25, 1, "KEY_138", "Alt Gr"}, {kMain + 10.75, kR5, 1, 1, "KEY_FN", "Fn"},
    {kMain + 11.75, kR5, 1, 1, "KEY_15D", "Menu"}, {kMain + 12.75, kR5, 1, 1, "KEY_15C", "Win"},
    {kMain + 13.75, kR5, 1.25, 1, "KEY_11D", "Ctrl"},
    {kNav + 0, kR5, 1, 1, "KEY_14B", "←"}, {kNav + 1, kR5, 1, 1, "KEY_150", "↓"},
    {kNav + 2, kR5, 1, 1, "KEY_14D", "→"},
    {kPad + 0, kR5, 2, 1, "KEY_052", "0"}, {kPad + 2, kR5, 1, 1, "KEY_053", "."},
    // The strip above the function keys: the second-function keys that Flip swaps with F1-F4.
    {kMain + 1.3, 0, 0.8, 0.75, "KEY_D1", "D1"}, {kMain + 2.1, 0, 0.8, 0.75, "KEY_D2", "D2"},
    {kMain + 2.9, 0, 0.8, 0.75, "KEY_D3", "D3"}, {kMain + 3.7, 0, 0.8, 0.75, "KEY_D4", "D4"},
    {kMain + 4.5, 0, 0.8, 0.75, "KEY_D5", "D5"}, {kMain + 5.3, 0, 0.8, 0.75, "KEY_D6", "D6"},
    // The 128-key keyboard's volume keys, above the number pad.
    {kPad + 2, 0, 1, 0.75, "KEY_12E", "Vol −"}, {kPad + 3, 0, 1, 0.75, "KEY_130", "Vol +"},
};
// clang-format on

constexpr double kGTop = kF;
constexpr double kGHeight = kR5 + 1 - kF;

}  // namespace

QRect KeyboardPlate() { return QRect(kPlateX, kPlateY, kPlateW, kPlateH); }

QRect KeyRect(double x, double y, double w, double h) {
  const QPoint o = ContentOrigin();
  auto px = [](double u) { return static_cast<int>(std::lround(u * kUnit)); };
  const int left = o.x() + px(x) + kKeyGap / 2;
  const int top = o.y() + px(y) + kKeyGap / 2;
  return QRect(left, top, o.x() + px(x + w) - kKeyGap / 2 - left,
               o.y() + px(y + h) - kKeyGap / 2 - top);
}

QPoint ContentOrigin() {
  const int contentW = static_cast<int>(std::lround(kKeyboardUnitsWide * kUnit));
  const int contentH = static_cast<int>(std::lround(kKeyboardUnitsHigh * kUnit));
  return QPoint(kPlateX + (kPlateW - contentW) / 2, kPlateY + (kPlateH - contentH) / 2);
}

void AddKeyboard(Window& w) {
  for (const UnitKey& k : kKeys) {
    Control c{k.key, Kind::B, KeyRect(k.x, k.y, k.w, k.h), Look::key, QString::fromUtf8(k.legend)};
    w.controls.push_back(c);
  }
  const double pitch = kGHeight / 9.0;
  for (int j = 0; j < 9; ++j) {
    w.controls.push_back({"FUNC_G" + std::to_string(j + 1), Kind::B,
                          KeyRect(0, kGTop + j * pitch, 1.25, pitch), Look::gKey,
                          QString("G%1").arg(j + 1)});
  }
  // Flip: the indicator above the G keys, the two switches at the ends of the D row and the two
  // arrows that show, while the mouse rests on a switch, which row Flip leads to.
  w.controls.push_back({"FLIP_0", Kind::B, KeyRect(0, 0, 1.25, 0.75), Look::flipState, ""});
  w.controls.push_back(
      {"FLIP_1", Kind::B, KeyRect(kMain + 0.5, 0, 0.8, 0.75), Look::flipButton, "left"});
  w.controls.push_back(
      {"FLIP_2", Kind::B, KeyRect(kMain + 6.1, 0, 0.8, 0.75), Look::flipButton, "right"});
  w.controls.push_back({"LEFT_ARROW", Kind::A, ArrowRect(false), Look::none, ""});
  w.controls.push_back({"RIGHT_ARROW", Kind::A, ArrowRect(true), Look::none, ""});
  // Lamps above the number pad, where a keyboard has them.
  const char* lamps[][2] = {
      {"LOCK_CAPS", "Caps"}, {"LOCK_NUM", "Num"}, {"LOCK_SCROLL", "Scroll"}, {"LOCK_AB", "A/B"}};
  for (int i = 0; i < 4; ++i) {
    w.controls.push_back({lamps[i][0], Kind::B, KeyRect(kPad + i, kF, 1, 1), Look::lamp,
                          QString::fromUtf8(lamps[i][1])});
  }
}

QRect ArrowRect(bool right) {
  return right ? KeyRect(kMain + 6.9, 0, 0.45, 0.75) : KeyRect(kMain + 0.05, 0, 0.45, 0.75);
}

QRect BrandRect() { return KeyRect(kMain + 8.0, 0, 6.5, 0.75); }

}  // namespace skingen
