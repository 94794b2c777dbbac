#include "ui/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/control_id.h"
#include "controls/hyper_link.h"
#include "platform/version.h"

namespace keysmith::ui {

namespace {
constexpr int kDescription = 1206;
constexpr int kCopyright = 1205;
constexpr int kSiteLink = 1124;
constexpr int kOk = 1;
// The program's version under its description (this program's own addition to the box).
constexpr int kVersion = 1207;
}  // namespace

AboutBox::AboutBox(const model::TextLookup& texts, const std::string& siteAddress,
                   QWidget* parent)
    : QDialog(parent), texts_(texts) {
  // Closing deletes the box, so it has to be created with new, and a pointer kept by its creator
  // dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("aboutBox");
  auto* layout = new QVBoxLayout(this);
  auto* description = new QLabel(this);
  controls::SetControlId(*description, kDescription);
  description->setWordWrap(true);
  auto* version = new QLabel(this);
  controls::SetControlId(*version, kVersion);
  version->setText(QString::fromStdString(platform::VersionLine("Keysmith")));
  auto* copyright = new QLabel(this);
  controls::SetControlId(*copyright, kCopyright);
  auto* link = new controls::CHyperLink(this);
  controls::SetControlId(*link, kSiteLink);
  link->SetAddress(QString::fromStdString(siteAddress));
  link->setText(QString::fromStdString(siteAddress));
  auto* ok = new QPushButton(this);
  controls::SetControlId(*ok, kOk);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  // The order of this list is the order on screen, from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{description, version, copyright, link, ok}) {
    layout->addWidget(w);
  }
  ApplyLanguage();
}

void AboutBox::ApplyLanguage() {
  // The lookup is asked afresh on every call through the stored reference, so it must outlive the
  // box.
  auto text = [this](const char* key) {
    return QString::fromStdString(texts_.Text(model::kTextSection, key));
  };
  setWindowTitle(text("LANG_ABOUT_TITLE"));
  controls::FindControl<QLabel>(*this, kDescription)->setText(text("GUANYU_JIESHAO"));
  controls::FindControl<QLabel>(*this, kCopyright)->setText(text("GUANYU_BANQUAN"));
  controls::FindControl<QPushButton>(*this, kOk)->setText(text("LANG_ABOUT_OK"));
}

}  // namespace keysmith::ui
