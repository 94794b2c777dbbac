/*
 * Ties each button of the main window to a key and a place in the colour image, and fixes where
 * the G keys' records lie in a profile block. The rows are constants that other code walks
 * through: ClearProfileAssignments, for instance, resets just the keys listed here. The G-key
 * constants form a second, separate scheme, in which slots and codes are worked out from a first
 * value plus an offset, as GCodeOfSlot and ButtonKey::Slot do.
 */
#pragma once
// The main window's key buttons: which key each one shows and where its colour sits in the
// per-key colour image. Also the nine G-key buttons, which have no key record of their own.

#include <array>
#include <cstdint>
#include <string_view>

#include "model/key_id.h"

namespace keysmith::model {

// One row per button. The key leads to the assignment record through SlotOfKey, while the lighting
// position is an independent index; neither can be calculated from the other.
struct KeyButton {
  int controlId;
  // Keys that share a low byte are told apart by 0x100: left Ctrl is 0x01D and right Ctrl 0x11D,
  // keypad 7 is 0x047 and Home 0x147. Cutting the value to 8 bits would merge them.
  KeyId key;
  // No two rows share a position. The 105 rows leave 20 of the 125 positions unused, among them 13
  // and 55, so code that walks the image must not expect a button for each index.
  int lightingPosition;       // index into the per-key colour image, 0 to 124
  std::string_view nameKey;  // the language key of the key's name, as a cross-check
};

// Must match the number of rows. Too many rows do not compile, but with too few the array is
// silently filled up with zero rows, whose control id and key are 0.
inline constexpr std::size_t kKeyButtonCount = 105;

// The rows are not sorted by control id, key or lighting position, so finding one by any of these
// takes a search. A key added here is also cleared by ClearProfileAssignments, and a key left out
// keeps its assignment there.
inline constexpr std::array<KeyButton, kKeyButtonCount> kKeyButtonTable{{
    {1058, 0x01E, 64, "IDS_KEYBOARD_A"},
    {1075, 0x030, 90, "IDS_KEYBOARD_B"},
    {1073, 0x02E, 88, "IDS_KEYBOARD_C"},
    {1060, 0x020, 66, "IDS_KEYBOARD_D"},
    {1046, 0x012, 45, "IDS_KEYBOARD_E"},
    {1061, 0x021, 67, "IDS_KEYBOARD_F"},
    {1062, 0x022, 68, "IDS_KEYBOARD_G"},
    {1063, 0x023, 69, "IDS_KEYBOARD_H"},
    {1051, 0x017, 50, "IDS_KEYBOARD_I"},
    {1064, 0x024, 70, "IDS_KEYBOARD_J"},
    {1065, 0x025, 71, "IDS_KEYBOARD_K"},
    {1066, 0x026, 72, "IDS_KEYBOARD_L"},
    {1077, 0x032, 92, "IDS_KEYBOARD_M"},
    {1076, 0x031, 91, "IDS_KEYBOARD_N"},
    {1052, 0x018, 51, "IDS_KEYBOARD_O"},
    {1053, 0x019, 52, "IDS_KEYBOARD_P"},
    {1044, 0x010, 43, "IDS_KEYBOARD_Q"},
    {1047, 0x013, 46, "IDS_KEYBOARD_R"},
    {1059, 0x01F, 65, "IDS_KEYBOARD_S"},
    {1048, 0x014, 47, "IDS_KEYBOARD_T"},
    {1050, 0x016, 49, "IDS_KEYBOARD_U"},
    {1074, 0x02F, 89, "IDS_KEYBOARD_V"},
    {1045, 0x011, 44, "IDS_KEYBOARD_W"},
    {1072, 0x02D, 87, "IDS_KEYBOARD_X"},
    {1049, 0x015, 48, "IDS_KEYBOARD_Y"},
    {1071, 0x02C, 86, "IDS_KEYBOARD_Z"},
    {1030, 0x002, 22, "IDS_KEYBOARD_1"},
    {1031, 0x003, 23, "IDS_KEYBOARD_2"},
    {1032, 0x004, 24, "IDS_KEYBOARD_3"},
    {1033, 0x005, 25, "IDS_KEYBOARD_4"},
    {1034, 0x006, 26, "IDS_KEYBOARD_5"},
    {1035, 0x007, 27, "IDS_KEYBOARD_6"},
    {1036, 0x008, 28, "IDS_KEYBOARD_7"},
    {1037, 0x009, 29, "IDS_KEYBOARD_8"},
    {1038, 0x00A, 30, "IDS_KEYBOARD_9"},
    {1039, 0x00B, 31, "IDS_KEYBOARD_0"},
    {1070, 0x01C, 76, "IDS_KEYBOARD_ENTER"},
    {1022, 0x001, 0, "IDS_KEYBOARD_ESC"},
    {1043, 0x00E, 34, "IDS_KEYBOARD_BS"},
    {1056, 0x00F, 42, "IDS_KEYBOARD_TAB"},
    {1090, 0x039, 108, "IDS_KEYBOARD_SPACE"},
    {1040, 0x00C, 32, "IDS_KEYBOARD_MINUS"},
    {1041, 0x00D, 33, "IDS_KEYBOARD_EQU"},
    {1054, 0x01A, 53, "IDS_KEYBOARD_SB1"},
    {1055, 0x01B, 54, "IDS_KEYBOARD_SB2"},
    {1042, 0x02B, 75, "IDS_KEYBOARD_AV"},
    {1067, 0x027, 73, "IDS_KEYBOARD_SEM"},
    {1068, 0x028, 74, "IDS_KEYBOARD_QUOT"},
    {1029, 0x029, 21, "IDS_KEYBOARD_AID1"},
    {1078, 0x033, 93, "IDS_KEYBOARD_COMMA"},
    {1079, 0x034, 94, "IDS_KEYBOARD_PER"},
    {1080, 0x035, 95, "IDS_KEYBOARD_VIR"},
    {1010, 0x03B, 1, "IDS_KEYBOARD_F1"},
    {1011, 0x03C, 2, "IDS_KEYBOARD_F2"},
    {1012, 0x03D, 3, "IDS_KEYBOARD_F3"},
    {1013, 0x03E, 4, "IDS_KEYBOARD_F4"},
    {1014, 0x03F, 5, "IDS_KEYBOARD_F5"},
    {1015, 0x040, 6, "IDS_KEYBOARD_F6"},
    {1023, 0x041, 7, "IDS_KEYBOARD_F7"},
    {1024, 0x042, 8, "IDS_KEYBOARD_F8"},
    {1025, 0x043, 9, "IDS_KEYBOARD_F9"},
    {1026, 0x044, 10, "IDS_KEYBOARD_F10"},
    {1027, 0x057, 11, "IDS_KEYBOARD_F11"},
    {1028, 0x058, 12, "IDS_KEYBOARD_F12"},
    {1091, 0x137, 14, "IDS_KEYBOARD_PRINT"},
    {1093, 0x045, 16, "IDS_KEYBOARD_PAUSE"},
    {1094, 0x152, 35, "IDS_KEYBOARD_INSERT"},
    {1097, 0x153, 56, "IDS_KEYBOARD_DELETE"},
    {1095, 0x147, 36, "IDS_KEYBOARD_HOME"},
    {1098, 0x14F, 57, "IDS_KEYBOARD_END"},
    {1096, 0x149, 37, "IDS_KEYBOARD_PAGE_UP"},
    {1099, 0x151, 58, "IDS_KEYBOARD_PAGE_DOWN"},
    {1103, 0x148, 99, "IDS_KEYBOARD_UP"},
    {1101, 0x150, 120, "IDS_KEYBOARD_DOWN"},
    {1100, 0x14B, 119, "IDS_KEYBOARD_LEFT"},
    {1102, 0x14D, 121, "IDS_KEYBOARD_RIGHT"},
    {1092, 0x046, 15, "IDS_KEYBOARD_SCROLL"},
    {1069, 0x03A, 63, "IDS_KEYBOARD_CAPS"},
    {1088, 0x15D, 111, "IDS_KEYBOARD_APP"},
    {1083, 0x01D, 105, "IDS_KEYBOARD_LCTRL"},
    {1089, 0x11D, 113, "IDS_KEYBOARD_RCTRL"},
    {1082, 0x02A, 84, "IDS_KEYBOARD_LSHIFT"},
    {1081, 0x036, 97, "IDS_KEYBOARD_RSHIFT"},
    {1085, 0x038, 107, "IDS_KEYBOARD_LALT"},
    {1086, 0x138, 109, "IDS_KEYBOARD_RALT"},
    {1084, 0x15B, 106, "IDS_KEYBOARD_LWIN"},
    {1087, 0x15C, 112, "IDS_KEYBOARD_RWIN"},
    {1115, 0x04F, 101, "IDS_KEYBOARD_S_1"},
    {1116, 0x050, 102, "IDS_KEYBOARD_S_2"},
    {1117, 0x051, 103, "IDS_KEYBOARD_S_3"},
    {1112, 0x04B, 80, "IDS_KEYBOARD_S_4"},
    {1113, 0x04C, 81, "IDS_KEYBOARD_S_5"},
    {1114, 0x04D, 82, "IDS_KEYBOARD_S_6"},
    {1108, 0x047, 59, "IDS_KEYBOARD_S_7"},
    {1109, 0x048, 60, "IDS_KEYBOARD_S_8"},
    {1110, 0x049, 61, "IDS_KEYBOARD_S_9"},
    {1120, 0x052, 123, "IDS_KEYBOARD_S_0"},
    {1104, 0x145, 38, "IDS_KEYBOARD_NUM"},
    {1118, 0x11C, 104, "IDS_KEYBOARD_S_ENTER"},
    {1119, 0x053, 124, "IDS_KEYBOARD_S_DEL"},
    {1105, 0x135, 39, "IDS_KEYBOARD_S_VIR"},
    {1106, 0x037, 40, "IDS_KEYBOARD_S_AST"},
    {1107, 0x04A, 41, "IDS_KEYBOARD_S_MINUS"},
    {1111, 0x04E, 62, "IDS_KEYBOARD_S_PLUS"},
    {1222, 0x056, 85, "IDS_KEYBOARD_K45"},}};

// G keys: buttons G1 to G9 ("G%d") and their records in a profile block.
inline constexpr int kGKeyCount = 9;
// Index i belongs to G key i + 1. The ids come in two runs, 1000 to 1004 for G1 to G5 and 1140 to
// 1143 for G6 to G9, so the number has to come from the index and not from subtracting the first
// id.
inline constexpr std::array<int, kGKeyCount> kGKeyControlIds{1000, 1001, 1002, 1003, 1004,
                                                              1140, 1141, 1142, 1143};
// A single position for the G keys, one past the highest position in the button table, so it
// collides with no row there.
inline constexpr int kGKeyLightingPosition = 125;
// The first slot after the 256 KeySlots; G key n has its record at 256 + n - 1.
inline constexpr KeySlot kGKeyFirstSlot = 256;         // G1 to G9: slots 256 to 264
// Must stay at kGKeyFirstSlot + kGKeyCount, because it also serves as the end of the first set in
// GCodeOfSlot and in the loop of ClearProfileAssignments.
inline constexpr KeySlot kGKeySecondSetFirstSlot = 265;  // a second set: slots 265 to 273
// G1's code; the others follow in slot order, up to 0x309 for G9 in slot 264.
inline constexpr std::uint16_t kGKeyFirstCode = 0x301;
// The second set counts the same way, from slot 265 to 0x1309 in slot 273, so matching records of
// the two sets differ by 0x1000.
inline constexpr std::uint16_t kGKeySecondSetFirstCode = 0x1301;
// G9 can only hold a macro.
inline constexpr int kMacroOnlyGKeyControlId = 1143;

}  // namespace keysmith::model
