/*
 * Keeps the latest state of each control in maps and logs requests as text lines, so a test can
 * check both where the controls ended up and what was done in which order. Getters mostly go
 * through Find, which tells a control with no entry from one that was set. Message boxes and file
 * choices are answered without waiting, from queues a test fills beforehand, with a fallback once
 * those are empty. ControlsSnapshot folds the control maps into one string, and ForgetControls
 * empties them so that a later snapshot shows just what was set since.
 */
#include "support/recording_view.h"

#include <algorithm>
#include <cstdio>

namespace keysmith::test {

namespace {

// Gives a copy, or nullopt for a control with no entry, and unlike operator[] adds none, so
// reading state cannot change a snapshot.
template <typename Map>
auto Find(const Map& map, app::ControlId id) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string Id(app::ControlId id) { return std::to_string(id); }

}  // namespace

std::string ColourHex(app::Colour colour) {
  // Six hex digits and the terminator need seven of the eight bytes; red 255, green 128, blue 0
  // gives FF8000.
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", model::RedOf(colour), model::GreenOf(colour),
                model::BlueOf(colour));
  return text;
}

std::string RecordingView::ControlsSnapshot() const {
  // Ordered by id, so the snapshot does not depend on the order in which controls were set, and
  // two runs that leave the same state compare equal. Control 12 with picture a and visible set
  // gives the line "12 picture=a visible=1".
  std::map<app::ControlId, std::string> lines;
  const auto add = [&](const auto& map, const char* what, auto text) {
    // Appends to the control's line, so the sequence of the add calls below fixes the order of the
    // fields.
    for (const auto& [id, value] : map) lines[id] += std::string(" ") + what + "=" + text(value);
  };
  const auto same = [](const std::string& v) { return v; };
  const auto flag = [](bool v) { return std::string(v ? "1" : "0"); };
  const auto number = [](int v) { return std::to_string(v); };
  add(pictures_, "picture", same);
  add(texts_, "text", same);
  add(tooltips_, "tip", same);
  add(placements_, "place", same);
  add(visible_, "visible", flag);
  add(checked_, "checked", flag);
  add(enabled_, "enabled", flag);
  add(pressed_, "pressed", flag);
  add(frames_, "frame", [](const std::optional<app::Colour>& c) { return c ? ColourHex(*c) : "off"; });
  add(pickers_, "picker", [](app::Colour c) { return ColourHex(c); });
  add(sliders_, "slider", number);
  add(selections_, "selection", number);
  add(lists_, "list", [](const std::vector<std::string>& items) {
    std::string text;
    // Each item is closed by a bar, so a list of one empty item reads as a bar while an empty list
    // reads as nothing.
    for (const auto& item : items) text += item + "|";
    return text;
  });
  add(sliderRanges_, "range", [](const std::pair<int, int>& r) {
    return std::to_string(r.first) + "-" + std::to_string(r.second);
  });
  std::string snapshot;
  for (const auto& [id, line] : lines) snapshot += Id(id) + line + "\n";
  return snapshot + (busy_ ? "busy\n" : "");
}

// Clears what ControlsSnapshot reads, plus the window's visibility; the log, messages, timers and
// scripted answers stay. A new state map has to be cleared here as well, or old values carry over
// into the next snapshot.
void RecordingView::ForgetControls() {
  pictures_.clear();
  texts_.clear();
  tooltips_.clear();
  placements_.clear();
  visible_.clear();
  checked_.clear();
  enabled_.clear();
  pressed_.clear();
  frames_.clear();
  pickers_.clear();
  sliders_.clear();
  selections_.clear();
  lists_.clear();
  sliderRanges_.clear();
  busy_ = false;
  windowVisible_.reset();
}

bool RecordingView::Logged(const std::string& line) const {
  // Matches the whole line, not a part of it: a logged "visible 12 1" is not found by "visible
  // 12".
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

std::string RecordingView::Picture(app::ControlId id) const {
  return Find(pictures_, id).value_or("");
}
std::optional<bool> RecordingView::Visible(app::ControlId id) const { return Find(visible_, id); }
std::optional<bool> RecordingView::Checked(app::ControlId id) const { return Find(checked_, id); }
std::optional<bool> RecordingView::Enabled(app::ControlId id) const { return Find(enabled_, id); }
std::string RecordingView::Text(app::ControlId id) const { return Find(texts_, id).value_or(""); }
std::string RecordingView::Tooltip(app::ControlId id) const {
  return Find(tooltips_, id).value_or("");
}
// The outer optional is empty when the control has no entry, the inner one when its frame was last
// switched off.
std::optional<std::optional<app::Colour>> RecordingView::Frame(app::ControlId id) const {
  return Find(frames_, id);
}
std::optional<app::Colour> RecordingView::PickerColour(app::ControlId id) const {
  return Find(pickers_, id);
}
std::optional<int> RecordingView::Slider(app::ControlId id) const { return Find(sliders_, id); }
std::vector<std::string> RecordingView::ListItems(app::ControlId id) const {
  return Find(lists_, id).value_or(std::vector<std::string>{});
}
std::optional<int> RecordingView::ListSelection(app::ControlId id) const {
  return Find(selections_, id);
}
std::string RecordingView::Placement(app::ControlId id) const {
  return Find(placements_, id).value_or("");
}
std::optional<bool> RecordingView::Pressed(app::ControlId id) const { return Find(pressed_, id); }

void RecordingView::ScriptAnswer(const std::string& textKey, app::MessageAnswer answer) {
  // Answers queue up per key and each is used once, in the order scripted.
  answers_[textKey].push_back(answer);
}

void RecordingView::SetPicture(app::ControlId id, std::string_view image) {
  pictures_[id] = std::string(image);
  Log("picture " + Id(id) + " " + std::string(image));
}
void RecordingView::SetSkinPicture(app::ControlId id, std::string_view section,
                                   std::string_view key) {
  // Shares the map with SetPicture, so the later of the two calls wins; section Main and key Bg
  // are stored as Main/Bg.
  pictures_[id] = std::string(section) + "/" + std::string(key);
  Log("picture " + Id(id) + " " + pictures_[id]);
}
void RecordingView::SetVisible(app::ControlId id, bool visible) {
  visible_[id] = visible;
  Log("visible " + Id(id) + (visible ? " 1" : " 0"));
}
void RecordingView::SetChecked(app::ControlId id, bool checked) {
  checked_[id] = checked;
  Log("checked " + Id(id) + (checked ? " 1" : " 0"));
}
void RecordingView::SetEnabled(app::ControlId id, bool enabled) {
  enabled_[id] = enabled;
  Log("enabled " + Id(id) + (enabled ? " 1" : " 0"));
}
void RecordingView::SetText(app::ControlId id, std::string_view text) {
  texts_[id] = std::string(text);
  Log("text " + Id(id) + " " + std::string(text));
}
void RecordingView::SetTooltip(app::ControlId id, std::string_view text) {
  tooltips_[id] = std::string(text);
  Log("tooltip " + Id(id) + " " + std::string(text));
}
void RecordingView::SetColourFrame(app::ControlId id, std::optional<app::Colour> colour) {
  frames_[id] = colour;
  Log("frame " + Id(id) + " " + (colour ? ColourHex(*colour) : std::string("off")));
}
void RecordingView::SetPickerColour(app::ControlId id, app::Colour colour) {
  pickers_[id] = colour;
  Log("picker " + Id(id) + " " + ColourHex(colour));
}
void RecordingView::SetSliderPosition(app::ControlId id, int position) {
  sliders_[id] = position;
  Log("slider " + Id(id) + " " + std::to_string(position));
}
void RecordingView::SetListItems(app::ControlId id, std::span<const std::string> items) {
  lists_[id].assign(items.begin(), items.end());
  // Filling a list clears its selection with no select line in the log, so a test must read this
  // change through ListSelection.
  selections_[id] = -1;
  std::string line = "list " + Id(id) + " [";
  for (std::size_t i = 0; i < items.size(); ++i) line += (i ? "|" : "") + items[i];
  Log(line + "]");
}
void RecordingView::SetListItem(app::ControlId id, int index, std::string_view text) {
  auto& list = lists_[id];
  // A bad index changes no item, yet the call is still logged with that index.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
    list[static_cast<std::size_t>(index)] = std::string(text);
  }
  Log("listitem " + Id(id) + " " + std::to_string(index) + " " + std::string(text));
}
void RecordingView::SetListSelection(app::ControlId id, int index) {
  selections_[id] = index;
  Log("select " + Id(id) + " " + std::to_string(index));
}
void RecordingView::PlaceFromSkin(app::ControlId id, std::string_view skinKey) {
  placements_[id] = std::string(skinKey);
  Log("place " + Id(id) + " " + std::string(skinKey));
}
void RecordingView::SetPressedLook(app::ControlId id, bool pressed) {
  pressed_[id] = pressed;
  Log("pressed " + Id(id) + (pressed ? " 1" : " 0"));
}
void RecordingView::SetFocus(app::ControlId id) { Log("focus " + Id(id)); }

app::MessageAnswer RecordingView::ShowMessage(std::string_view textKey, std::string_view text,
                                              app::MessageButtons buttons) {
  const std::string key(textKey);
  messages_.push_back(key);
  Log("message " + key + " " + std::string(text));
  // Runs after the box is recorded and before the answer is looked up, so the hook can call
  // ScriptAnswer for this very box.
  if (onMessage) onMessage(key);
  auto it = answers_.find(key);
  // A drained queue counts as unscripted: with one answer for a key, the second box with that key
  // gets the default for its buttons.
  if (it != answers_.end() && !it->second.empty()) {
    const app::MessageAnswer answer = it->second.front();
    it->second.pop_front();
    return answer;
  }
  return app::DefaultAnswer(buttons);
}

int RecordingView::PopupMenu(std::span<const app::MenuItem> items) {
  std::string line = "menu";
  for (const auto& item : items) line += " " + std::to_string(item.command) + "=" + item.text;
  Log(line);
  // Returned as it stands, without a check that the menu offered it, and kept for the next menu.
  return menuChoice;
}

void RecordingView::OpenKeyEditor(const app::KeyEditorRequest& request) {
  editorRequests_.push_back(request);
  Log("editor " + std::to_string(request.slot) + " " + Id(request.control) +
      (request.isG9 ? " G9" : ""));
  if (onKeyEditor) onKeyEditor(request);
}

void RecordingView::CloseOpenDialogs() { Log("close-dialogs"); }

void RecordingView::StartTimer(int timerId, int periodMs) {
  // Just the id is kept as state; the period appears in the log alone, and nothing here ticks.
  timers_.insert(timerId);
  Log("timer-start " + std::to_string(timerId) + " " + std::to_string(periodMs));
}
void RecordingView::StopTimer(int timerId) {
  timers_.erase(timerId);
  Log("timer-stop " + std::to_string(timerId));
}
void RecordingView::ShowWindow(bool visible) {
  windowVisible_ = visible;
  Log(visible ? "window show" : "window hide");
}
void RecordingView::MinimiseWindow() { Log("window minimise"); }
void RecordingView::OpenExternal(std::string_view target) {
  opened_.emplace_back(target);
  Log("open " + std::string(target));
}

std::optional<std::pair<int, int>> RecordingView::SliderRange(app::ControlId id) const {
  const auto it = sliderRanges_.find(id);
  if (it == sliderRanges_.end()) return std::nullopt;
  return it->second;
}
void RecordingView::SetSliderRange(app::ControlId id, int minimum, int maximum) {
  sliderRanges_[id] = {minimum, maximum};
  Log("range " + std::to_string(id) + " " + std::to_string(minimum) + "-" +
      std::to_string(maximum));
}
void RecordingView::SetWindowCaption(std::string_view caption) {
  caption_ = caption;
  Log("caption " + caption_);
}
app::MessageAnswer RecordingView::ShowMessageCaptioned(std::string_view caption,
                                                       std::string_view textKey,
                                                       std::string_view text,
                                                       app::MessageButtons buttons) {
  // The caption is kept apart and not logged; the rest takes the ShowMessage path, so its hook and
  // scripted answers apply here too.
  messageCaptions_.emplace_back(caption);
  return ShowMessage(textKey, text, buttons);
}
std::optional<std::string> RecordingView::ChooseFile(app::FileChoice choice) {
  switch (choice) {
    case app::FileChoice::restoreBackup: Log("choose restore"); break;
    case app::FileChoice::writeBackup: Log("choose backup"); break;
    case app::FileChoice::exportText: Log("choose export-text"); break;
    case app::FileChoice::importText: Log("choose import-text"); break;
  }
  // The choice is logged before this check, so a cancelled one appears in the log too. One queue
  // serves all four kinds of choice, so answers must be scripted in the order the dialogs will
  // open.
  if (fileAnswers.empty()) return std::nullopt;
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}
void RecordingView::ShowMessageList(std::string_view textKey, std::string_view text,
                                    std::span<const std::string> lines) {
  messageLists_.emplace_back(lines.begin(), lines.end());
  // The answer is dropped, but a scripted one under this key is still used up. The lines
  // themselves stay out of the log.
  ShowMessage(textKey, text, app::MessageButtons::ok);
}
void RecordingView::SetBusy(bool busy) {
  busy_ = busy;
  Log(busy ? "busy on" : "busy off");
}

}  // namespace keysmith::test
