#pragma once
// CHyperLink: a text that opens an address when clicked. Blue until visited, purple afterwards,
// red and (optionally) underlined while the mouse is over it, with the hand cursor and the address
// as its tool tip. When the address cannot be opened, a warning says why.

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

namespace keysmith::controls {

class CHyperLink : public QLabel {
  Q_OBJECT

 public:
  explicit CHyperLink(QWidget* parent = nullptr);

  void SetAddress(const QString& address);
  QString Address() const { return address_; }
  void SetUnderlineOnHover(bool on) { underlineOnHover_ = on; }
  void SetVisited(bool visited);
  bool Visited() const { return visited_; }
  bool Hovered() const { return hover_; }
  // The colour the text shows now.
  QColor CurrentColour() const;

  // Opens the address (the default is the desktop's handler); true on success.
  using Opener = std::function<bool(const QString& address)>;
  void SetOpener(Opener opener);
  // Shows the failure text (the default is a warning message box after a beep).
  using FailureReporter = std::function<void(const QString& text)>;
  void SetFailureReporter(FailureReporter reporter);

  // What a click does: open the address; visited on success, the warning otherwise.
  bool Open();

  static constexpr QRgb kUnvisitedColour = 0x0000EE;
  static constexpr QRgb kVisitedColour = 0x551A8B;
  static constexpr QRgb kHoverColour = 0xFF0000;

 signals:
  void opened(const QString& address);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Restyle();

  QString address_;
  bool underlineOnHover_ = true;
  bool visited_ = false;
  bool hover_ = false;
  Opener opener_;
  FailureReporter reporter_;
};

// The warning shown when a link cannot be opened: "Unable to open hyperlink:\n\n" and the text of
// the failure code (the shell's codes; 31 for "no program for this kind of address").
QString HyperlinkFailureText(int code);
inline constexpr int kHyperlinkNoAssociation = 31;

}  // namespace keysmith::controls
