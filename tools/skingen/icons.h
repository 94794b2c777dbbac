#pragma once
// Small line icons drawn with the painter (no font glyphs, so they look the same everywhere).

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace skingen {

// Draws the icon `name` centred in `r` in colour `c`. Unknown names draw nothing.
// Names: menu help minimise close clear keyboard add delete top up down bottom left right
// spread converge globe social1 social2 brush bucket layers chip bulb sun palette flip.
void DrawIcon(QPainter& p, const QString& name, const QRectF& r, const QColor& c);

// A plain keyboard shape (tray icons, the brand emblem).
void DrawKeyboardGlyph(QPainter& p, const QRectF& r, const QColor& body, const QColor& keys);

}  // namespace skingen
