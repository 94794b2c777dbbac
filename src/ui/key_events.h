#pragma once
// Qt key events in the form the key editor takes them (virtual key, scan code, extended flag). The
// key's native scan code (the X key code) gives all three through the platform's tables; an event
// without one (synthetic, or a platform that does not say) goes by its Qt key alone, as a Windows
// hook event without a scan code goes by its virtual key.

#include <QKeyEvent>
#include <optional>

#include "app/editors/key_editor.h"

namespace keysmith::ui {

std::optional<app::EditorKeyEvent> EditorKeyEventOf(const QKeyEvent& event);

// The Windows virtual key of a Qt key; 0 for keys without one here.
std::uint32_t VirtualKeyOfQtKey(int key);

}  // namespace keysmith::ui
