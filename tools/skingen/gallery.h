#pragma once
// Pictures of the skin for the documentation: every window's state pictures, the key editor's
// pages, the single pictures, and a preview of the main window with the texts and pictures the
// program puts on it.

#include <QString>

namespace skingen {

// Writes the gallery into `dir`; the preview's texts come from `languageFile`. False when a
// picture could not be written.
bool WriteGallery(const QString& dir, const QString& languageFile);

}  // namespace skingen
