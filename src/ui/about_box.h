#pragma once
// The about box: modeless, one per run; its texts come from the language file (title, the
// program's description, the copyright line and its OK button) and a link to the brand's site.

#include <QDialog>
#include <string>

#include "model/text_lookup.h"

namespace keysmith::ui {

class AboutBox final : public QDialog {
  Q_OBJECT

 public:
  AboutBox(const model::TextLookup& texts, const std::string& siteAddress, QWidget* parent);
  // Reads every text again (the language in force).
  void ApplyLanguage();

 private:
  const model::TextLookup& texts_;
};

}  // namespace keysmith::ui
