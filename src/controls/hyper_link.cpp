/*
 * Makes a label act as a link. A left click released inside it runs Open, which passes the address
 * to a replaceable opener; success marks the link visited and emits the signal, failure sends a
 * text to a replaceable reporter. The look depends on hover_ and visited_, so the code that
 * changes either one calls Restyle afterwards.
 */
#include "controls/hyper_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>
#include <utility>

namespace keysmith::controls {

QString HyperlinkFailureText(int code) {
  QString reason;
  switch (code) {
    case 0: reason = QStringLiteral("The operating system is out\nof memory or resources."); break;
    case 2: reason = QStringLiteral("The specified file was not found."); break;
    case 3: reason = QStringLiteral("The specified path was not found."); break;
    case 5:
      reason = QStringLiteral("The operating system denied\naccess to the specified file.");
      break;
    case 8:
      reason = QStringLiteral("There was not enough memory to complete the operation.");
      break;
    case 11:
      reason = QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
      break;
    case 26: reason = QStringLiteral("A sharing violation occurred. "); break;
    case 27: reason = QStringLiteral("The filename association is\nincomplete or invalid."); break;
    case 28:
      reason = QStringLiteral(
          "The DDE transaction could not\nbe completed because the request timed out.");
      break;
    case 29: reason = QStringLiteral("The DDE transaction failed."); break;
    case 30:
      reason = QStringLiteral(
          "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
          "being processed.");
      break;
    case 31:
      reason = QStringLiteral(
          "There is no application associated\nwith the given filename extension.");
      break;
    case 32: reason = QStringLiteral("The specified dynamic-link library was not found."); break;
    // An unlisted code is shown by number: 7 gives "Unknown Error (7) occurred."
    default: reason = QStringLiteral("Unknown Error (%1) occurred.").arg(code); break;
  }
  return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  opener_ = [](const QString& address) {
    // fromUserInput also accepts an address written without a scheme and completes it.
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
  };
  reporter_ = [this](const QString& text) {
    QApplication::beep();
    // The box is modal, so with this default a failing Open returns only after the user has closed
    // it.
    QMessageBox::warning(window(), QString(), text);
  };
  // Needed here so that the link starts in the unvisited colour and not in the label's inherited
  // one.
  Restyle();
}

void CHyperLink::SetAddress(const QString& address) {
  address_ = address;
  setToolTip(address_);
}

void CHyperLink::SetVisited(bool visited) {
  visited_ = visited;
  Restyle();
}

// An empty function is allowed: Open then counts every attempt as a failure.
void CHyperLink::SetOpener(Opener opener) { opener_ = std::move(opener); }

// With an empty function failures go unreported, and only Open's result tells of them.
void CHyperLink::SetFailureReporter(FailureReporter reporter) { reporter_ = std::move(reporter); }

QColor CHyperLink::CurrentColour() const {
  // Hover outranks visited. fromRgb ignores the alpha byte, so the colour constants, written
  // without one, still come out opaque.
  if (hover_) return QColor::fromRgb(kHoverColour);
  return QColor::fromRgb(visited_ ? kVisitedColour : kUnvisitedColour);
}

void CHyperLink::Restyle() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, CurrentColour());
  setPalette(p);
  QFont f = font();
  // The underline setting is read only here, so a change to it shows at the next restyle, for
  // instance when the mouse enters.
  f.setUnderline(hover_ && underlineOnHover_);
  setFont(f);
  update();
}

bool CHyperLink::Open() {
  // The order matters: an empty address or an empty opener ends the test before the call, since
  // calling an empty std::function throws.
  const bool ok = !address_.isEmpty() && opener_ && opener_(address_);
  if (ok) {
    // Set before the signal, so that a slot which asks Visited() already gets true. A failed
    // attempt leaves the flag as it was.
    SetVisited(true);
    emit opened(address_);
  } else if (reporter_) {
    // The opener returns only true or false, so every failure, an empty address included, is
    // reported with this one code.
    reporter_(HyperlinkFailureText(kHyperlinkNoAssociation));
  }
  return ok;
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  // The press belongs to the link, not to the window behind it (which would start a drag).
  event->accept();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  // After a press Qt sends the release to this label even if the pointer has left it; the
  // rectangle test lets the user cancel by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Open();
  }
  event->accept();
}

void CHyperLink::enterEvent(QEnterEvent* event) {
  hover_ = true;
  Restyle();
  QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
  hover_ = false;
  Restyle();
  QLabel::leaveEvent(event);
}

}  // namespace keysmith::controls
