#pragma once
// What the three editor windows share in putting their controls on a skin: loading the window's
// skin file (a missing background or mask ends the program with a message), skinned buttons that
// register under their control id, labels and plain widgets in the skin's colours.

#include <QColor>
#include <filesystem>
#include <string_view>

#include "app/base/dialog_view.h"
#include "controls/png_button.h"
#include "controls/skinned_dialog.h"
#include "ui/qt_dialog_view.h"

namespace keysmith::controls {
class ColorStatic;
}

namespace keysmith::ui {

// The light grey of every label and check box on the dark skins.
inline constexpr QRgb kSkinText = 0xE4E4E4;

// Skins the window from `Skins/<skinFile>` under `programFolder` and gives its plain widgets the
// skin's colours. A background or mask that cannot be read ends the program.
void LoadEditorSkin(controls::SkinnedDialog& dialog, const std::filesystem::path& programFolder,
                    std::string_view skinFile);

// A skinned button placed from section BUTTONINFO, key `key`, cut from `images`, registered in
// `view` as `id`; its caption (setText) is drawn over the picture.
controls::CPngButton* AddSkinnedButton(controls::SkinnedDialog& dialog, QtDialogView& view,
                                       app::ControlId id, std::string_view key,
                                       const controls::StateImages& images);
// A label on the background, placed from `key` and registered as `id`.
controls::ColorStatic* AddSkinLabel(controls::SkinnedDialog& dialog, QtDialogView& view,
                                    app::ControlId id, std::string_view key);
// Places a widget the window made (edit, list, table, check box) from `key`, registers it as `id`.
void PlaceSkinControl(controls::SkinnedDialog& dialog, QtDialogView& view, app::ControlId id,
                      std::string_view key, QWidget* widget);

}  // namespace keysmith::ui
