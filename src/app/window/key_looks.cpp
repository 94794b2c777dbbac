/*
 * Turns the assignment records of one profile into the checked state and tool tip of each key and
 * G-key button. ShowKeyAssignments holds the edit lock over both loops, so all buttons show the
 * same state of the configuration, and ShowOne does the work for a single button.
 */
#include "app/window/key_looks.h"

#include <mutex>

#include "model/assignment_description.h"
#include "model/key_button_table.h"

namespace keysmith::app {
namespace {

void ShowOne(View& view, const model::TextLookup& texts, const model::Configuration& config,
             int profile, ControlId id, model::ButtonKey key) {
  auto description = model::DescribeAssignment(texts, config, profile, key);
  // Without a description for this profile, an empty assignment is described instead, so the
  // dereferences below have a value.
  if (!description) {
    description = model::DescribeAssignment(texts, key, model::KeyAssignment{}, {});
  }
  view.SetChecked(id, description->assigned);
  view.SetTooltip(id, description->text);
}

}  // namespace

void ShowKeyAssignments(View& view, const model::TextLookup& texts,
                        const model::Configuration& config, int profile) {
  std::lock_guard edit(config.EditLock());
  for (const auto& row : model::kKeyButtonTable) {
    ShowOne(view, texts, config, profile, row.controlId, model::ButtonKey::Key(row.key));
  }
  for (int j = 0; j < model::kGKeyCount; ++j) {
    ShowOne(view, texts, config, profile, model::kGKeyControlIds[static_cast<std::size_t>(j)],
            model::ButtonKey::G(j + 1));
  }
}

}  // namespace keysmith::app
