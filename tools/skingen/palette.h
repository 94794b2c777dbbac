#pragma once
// The skin's colours and fonts: one dark palette with an orange accent (the hover colour of the
// windows' button texts) for everything the generator draws.

#include <QColor>
#include <QFont>
#include <QString>

namespace skingen::palette {

inline const QColor kWindow{0x16, 0x18, 0x1d};
inline const QColor kWindowEdge{0x30, 0x34, 0x3e};
inline const QColor kTitle{0x1e, 0x21, 0x28};
inline const QColor kPanel{0x1c, 0x1f, 0x26};
inline const QColor kPanelEdge{0x2b, 0x2f, 0x39};
inline const QColor kWell{0x0e, 0x10, 0x13};
inline const QColor kWellEdge{0x26, 0x2a, 0x33};

inline const QColor kAccent{0xff, 0x82, 0x00};
inline const QColor kAccentLight{0xff, 0xa8, 0x4a};
inline const QColor kAccentDark{0xc2, 0x5e, 0x00};
inline const QColor kText{0xe8, 0xea, 0xf0};
inline const QColor kTextDim{0x9a, 0xa0, 0xad};
inline const QColor kTextOff{0x4c, 0x51, 0x5c};
inline const QColor kInk{0x14, 0x15, 0x18};  // text on the accent

// Key caps.
inline const QColor kCapTop{0x33, 0x37, 0x41};
inline const QColor kCapBottom{0x28, 0x2b, 0x33};
inline const QColor kCapSkirt{0x17, 0x19, 0x1e};
inline const QColor kCapEdge{0x42, 0x47, 0x53};
inline const QColor kCapOffTop{0x20, 0x22, 0x28};
inline const QColor kCapOffSkirt{0x13, 0x14, 0x18};

inline QFont Font(double pixelSize, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(static_cast<int>(pixelSize));
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

}  // namespace skingen::palette
