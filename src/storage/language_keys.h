#pragma once
// Every text key of section "TEXT" that the windows, dialogs, tray and message boxes read, grouped
// by window, and the labels of section "LIGHT". The shipped language files must hold all of them;
// a translator can take this list as the checklist of a new language file. Key names of keys and
// media keys come from the model's key table, effect names from section "MODE" (1 to 20).

#include <array>
#include <string_view>

namespace keysmith::storage {

inline constexpr std::array<std::string_view, 9> kLightTextKeys{
    "Usb", "Deng", "Light", "FX", "Speed", "Color", "JColor", "DC", "Tool",
};

inline constexpr int kNamedEffectCount = 20;

inline constexpr std::string_view kWindowTextKeys[] = {
    // main window
    "MAIN_CAPTION", "MAIN_HELP_PROMPT", "MAIN_CLOSE_PROMPT", "MAIN_MINIMIZE_PROMPT",
    "MAIN_MENU_PROMPT", "MAIN_PROMPT_DEFAULT", "MAIN_PROMPT_INPORT", "MAIN_DEFAULT_MATRIX_PROMPT",
    "PROFILE_1", "PROFILE_2", "PROFILE_3", "PROFILE_MACRO", "PROFILE_DEFAULT", "PROFILE_OK",
    "PROFILE_CANCLE", "PROFILE_APPLY", "PROFILE_SELECT_PROMPT", "PROFILE_SEELCT_PROMPT2", "MENU_1",
    "MENU_2",
    // tool tips of the main window's controls without a caption, backup and restore
    "MAIN_LINK_PROMPT", "MAIN_SITE_PROMPT", "MAIN_SOCIAL1_PROMPT", "MAIN_SOCIAL2_PROMPT",
    "MAIN_LAMP_PROMPT", "MAIN_PROFILE_PROMPT", "MAIN_MACRO_PROMPT", "MAIN_DEFAULT_PROMPT",
    "MAIN_REPORT_PROMPT1", "MAIN_REPORT_PROMPT2", "MAIN_REPORT_PROMPT3", "MAIN_REPORT_PROMPT4",
    "MAIN_DIRECTION1_PROMPT", "MAIN_DIRECTION2_PROMPT", "MAIN_CHOICE1_PROMPT",
    "MAIN_CHOICE2_PROMPT", "MAIN_CHOICE3_PROMPT", "MAIN_CHOICE4_PROMPT", "MAIN_TOOL1_PROMPT",
    "MAIN_TOOL2_PROMPT", "MAIN_RED_PROMPT", "MAIN_GREEN_PROMPT", "MAIN_BLUE_PROMPT",
    "MAIN_SLOT_PROMPT", "MAIN_FLIP_PROMPT", "MAIN_RESTORE_CONFIRM",
    "MAIN_RESTORE_DONE", "MAIN_BACKUP_DONE", "MAIN_BACKUP_FAILED",
    // tray icon and its menu
    "KEYBOARD_TRAY_DESC", "MAIN_NO_DEVICE_PROMPT", "MENU_11", "MENU_22", "MENU_33",
    // about box
    "LANG_ABOUT_TITLE", "GUANYU_JIESHAO", "GUANYU_BANQUAN", "LANG_ABOUT_OK",
    // profile manager and the profiles button
    "PROFILE_FORMAT_ERROR", "PROFILE_NEW", "DEFAULT_PROFILE_NAME", "PROFILE_TIP",
    // tool tips of the key buttons
    "KEY_PROMPT_SET", "KEY_PROMPT_SINGLE", "KEY_PROMPT_MACRO", "KEY_PROMPT_MEDIA",
    "KEY_PROMPT_FUNCTION",
    // apply
    "EXTRA_MACRO_TOO_LONG", "EXTRA_PROFILE_SPACE_TIGHT", "MAIN_APPLY_FAILED",
    // key edits pending at the end and kept for later; writes the keyboard did not take
    "MAIN_EXIT_PENDING_PROMPT", "MAIN_PENDING_KEPT", "MAIN_PENDING_KEPT_TRAY",
    "MAIN_LIGHTING_WRITE_FAILED",
    // key editor
    "MACRO_CYCLES", "RECORD_DELAY", "IDS_MACRO_KB_KEY", "IDS_MACRO_MOU_KEY", "SINGLE_STATIC",
    "MACRO_NAME_SETTING", "MEDIA_EDIT_TISHI", "FUNCTION_TISHI", "MACRO_EDIT_TISHI",
    "KEY_SETTING_TISHI", "SINGLE_KEY", "MULTI_MEDIA", "FUNCTION_KEY", "MACRO_SETTING", "A_RECORD",
    "MACRO_OK", "MACRO_CANCLE", "A_TOP", "A_UP", "A_DOWN", "A_BOTTOM", "A_DELETE", "A_CLEAR",
    "COMPOSITE_PROMPT_CLEAR", "COMPOSITE_PROMPT_OSK", "KEY_CAPTURE_PROMPT", "MACRO_KEYS_TISHI", "MACRO_ACTION_TISHI",
    "MACRO_DELAY_MS", "MACRO_NEW_PREFIX", "MACRO_ERR_MAX", "MACRO_ACTION_RECORD",
    "MACRO_ACTION_STOP_RECORD", "MACRO_ACTION_RECORD_DELAY", "MACRO_ACTION_ERR_DELAY_MAX",
    "MACRO_ACTION_ERR_MODIFY", "MACRO_ACTION_CLEAR_CONFIRM", "MACRO_DELETE_CONFIRM_OF_KEYS",
    "APPLY_PROMPT", "COMPOSITE_OSK_MISSING", "MACRO_MEMORY_USED", "MACRO_MEMORY_UNKNOWN",
    "MACRO_MEMORY_NEARLY_FULL", "MACRO_MEMORY_NO_NAMES", "MACRO_MEMORY_TOO_LONG",
    // update dialog
    "UPDATE_BOOT_CONFIRM",
    // key names
    "UNKNOWN_KEY",
};

}  // namespace keysmith::storage
