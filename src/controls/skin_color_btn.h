#pragma once
// CSkinColorBtn: a colour-choice button with the skin's own face (a swatch of the colour on the
// left, a grey panel with a down arrow on the right). A click opens a pop-up of colour swatches
// in rows of a set number of columns, and an optional "other" entry that opens a colour dialog.

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QFrame;

namespace keysmith::controls {

class CSkinColorBtn : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CSkinColorBtn(QWidget* parent = nullptr);

  // Sets the colour shown; emits nothing (the window is telling, not the user choosing).
  void SetColor(const QColor& colour);
  QColor GetColor() const { return colour_; }
  void SetColumnsNumber(int columns);
  int ColumnsNumber() const { return columns_; }
  // Adds the "other" entry with this label at the bottom of the pop-up; empty removes it.
  void EnableOtherButton(const QString& label);
  void SetSwatchColours(std::vector<QColor> colours);
  const std::vector<QColor>& SwatchColours() const { return swatches_; }

  // What the "other" entry asks: the chosen colour, or nothing when the user cancelled.
  using ColourChooser = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;
  // Replaces the colour dialog (the default is QColorDialog).
  void SetOtherColourChooser(ColourChooser chooser);

  // Opens the pop-up below the button, as a click does. Its swatches are tool buttons named
  // "swatch_<index>", the other entry "other".
  void OpenPopup();
  // The open pop-up, or nullptr.
  QFrame* Popup() const { return popup_; }

  static constexpr QRgb kPanelColour = 0x94928B;  // COLORREF 0x8B9294

 signals:
  // The user chose a colour (from a swatch or the other entry).
  void colorChanged(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Choose(const QColor& colour);
  void ChooseOther();

  QColor colour_{Qt::black};
  int columns_ = 10;
  QString otherLabel_;
  std::vector<QColor> swatches_;
  ColourChooser chooser_;
  QPointer<QFrame> popup_;
};

// The default swatches: ten hues at full, light and dark strength and a row of greys.
std::vector<QColor> DefaultSwatchColours();

}  // namespace keysmith::controls
