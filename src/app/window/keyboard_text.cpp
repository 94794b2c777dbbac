/*
 * Moves a whole keyboard configuration between the device, the user files and its text form. Read
 * takes a snapshot into text_ and limits_ and makes the headless window; the caller checks a text
 * against those limits, and Write then compares the wanted state with the snapshot and sends only
 * what differs. Read must therefore succeed before Write, which uses both the window and the
 * snapshot. Write does not refresh the snapshot, so another Write needs a new Read.
 */
#include "app/window/keyboard_text.h"

#include <algorithm>
#include <mutex>

#include "app/base/app_state.h"
#include "app/link/active_profile.h"
#include "device/keyboard_link.h"
#include "model/key_function_table.h"

namespace keysmith::app {

CheckedKeyboardText CheckKeyboardText(std::string_view text, const storage::KeyboardLimits& limits) {
  storage::ParsedText parsed = storage::ParseKeyboardText(text);
  CheckedKeyboardText out{std::move(parsed.file), std::move(parsed.errors)};
  const auto more = storage::CheckAgainstKeyboard(out.file, limits);
  out.errors.insert(out.errors.end(), more.begin(), more.end());
  std::stable_sort(out.errors.begin(), out.errors.end(), [](const auto& a, const auto& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  return out;
}

std::string DescribeTextWrite(const TextWriteResult& result, const storage::UserDataFiles& files) {
  const std::string p = std::to_string(result.profile);
  switch (result.stop) {
    case TextWriteStop::none: return {};
    // The profile is -1 for this stop, so the sentence leaves it out.
    case TextWriteStop::keys: return "the keyboard did not accept the keys and macros";
    case TextWriteStop::lighting:
      return "the keyboard did not accept the lighting of profile " + p +
             "; what follows it was not written";
    case TextWriteStop::colourFile:
      return "cannot write " + files.ColourFile(result.profile).string() +
             " (is it a writable file in a writable folder?)";
    case TextWriteStop::keyColours:
      return "the keyboard did not accept the key colours of profile " + p +
             "; what follows them was not written";
    case TextWriteStop::activeProfile: return "the keyboard did not switch to profile " + p;
  }
  return {};
}

KeyboardTextLink::KeyboardTextLink(AppState& state, const model::TextLookup& texts,
                                   storage::UserDataFiles& files)
    : state_(state), texts_(texts), files_(files) {}

bool KeyboardTextLink::Read() {
  // The folder is prepared before the window is made, since the window works on the same files.
  storage::PrepareDataFolder(files_.user(), files_.colourTemplate());
  window_.emplace(texts_, files_, state_);
  const device::ExchangeWatch watch;
  // A negative profile means that the active one could not be read, and ends the read below.
  text_.activeProfile = GetActiveProfile(state_);
  // The window's read of the lighting, without the user-slot upload that comes with it when the
  // window shows a profile: reading must send nothing but reads.
  if (text_.activeProfile < 0 || window_->Load(0, false) != HeadlessResult::ok || !watch.Clean())
    return false;
  // The single load of profile 0 above is enough for this loop: the blocks of the other profiles
  // are taken from the same area.
  for (int p = 0; p < storage::kTextProfiles; ++p) {
    const auto i = static_cast<std::size_t>(p);
    model::LightingState lighting;
    model::FillLightingState(window_->state().area.Block(p), lighting);
    text_.lighting[i] = storage::LightingOf(lighting);
    text_.colours[i] = files_.ReadColourFile(p);
  }
  {
    // The lock is held just for the copy, so the snapshot's keys and macros belong to one state of
    // the editing copy.
    std::lock_guard edit(state_.configuration.EditLock());
    text_.keys = state_.configuration.Editing();
  }
  limits_.macroCapacity = state_.macroCapacity;
  limits_.offeredEffects = window_->state().modes.ids();
  const auto g = device::CurrentKeyTableGeometry();
  const auto table = state_.DefaultKeyTable();
  // The check runs after Read has returned, so the table and geometry are captured by value, not
  // by reference to these locals.
  limits_.hasKey = [table, g](model::KeySlot slot) {
    return model::HasTablePosition(table, {g.keyCount, g.tableSize, g.stride}, slot);
  };
  return true;
}

TextWriteResult KeyboardTextLink::Write(const storage::KeyboardText& to,
                                        const std::function<bool()>& applyKeys) {
  const storage::KeyboardText& from = text_;
  if (to.keys != from.keys) {
    {
      // The lock covers only the replacement and is released before applyKeys runs, which does its
      // own locking.
      std::lock_guard edit(state_.configuration.EditLock());
      state_.configuration.Editing() = to.keys;
    }
    // A missing applyKeys counts as a failed key write. The editing copy already holds the new
    // keys here, so putting the old ones back is left to the caller.
    if (!applyKeys || !applyKeys()) return {TextWriteStop::keys, -1};
  }
  // Steps that landed are not rolled back. If the lighting of profile 1 fails, profile 0 keeps its
  // new values, while profile 2 and the active profile are not touched.
  for (int p = 0; p < storage::kTextProfiles; ++p) {
    const auto i = static_cast<std::size_t>(p);
    if (to.lighting[i] != from.lighting[i] && !WriteLighting(p, to.lighting[i]))
      return {TextWriteStop::lighting, p};
    if (to.colours[i] != from.colours[i]) {
      if (const TextWriteResult r = WriteColours(p, from.colours[i], to.colours[i]); !r.ok()) return r;
    }
  }
  if (to.activeProfile != from.activeProfile) {
    SetActiveProfile(state_, to.activeProfile);
    // The switch is confirmed by asking for the active profile again, as the call above gives no
    // result here.
    if (GetActiveProfile(state_) != to.activeProfile) return {TextWriteStop::activeProfile, to.activeProfile};
  }
  return {};
}

// In the order of the window's panel: the effect first, as it decides what the others mean; the
// colour before the colourful switch, as picking a colour switches it off.
bool KeyboardTextLink::WriteLighting(int p, const storage::TextLighting& want) {
  const device::ExchangeWatch watch;
  HeadlessMainWindow& w = *window_;
  HeadlessResult r = w.Load(p, false);
  // Evaluated anew for each comparison, because one step can change the value of a later one. If a
  // colourful effect is wanted with a new colour, picking the colour switches colourful off, and
  // the next comparison sees that and switches it on again.
  const auto have = [&] { return storage::LightingOf(w.state().lighting); };
  if (r == HeadlessResult::ok && have().effect != want.effect) r = w.SelectEffect(want.effect);
  if (r == HeadlessResult::ok && have().brightness != want.brightness) r = w.SetBrightness(want.brightness);
  if (r == HeadlessResult::ok && have().speed != want.speed) r = w.SetSpeed(want.speed);
  if (r == HeadlessResult::ok && have().leftUpOrSpread != want.leftUpOrSpread)
    r = w.SetDirection(want.leftUpOrSpread);
  if (r == HeadlessResult::ok && have().colour != want.colour) w.SetColour(want.colour);
  if (r == HeadlessResult::ok && have().colourful != want.colourful) w.SetColourful(want.colourful);
  if (r == HeadlessResult::ok && have().colourChoice != want.colourChoice)
    r = w.SetColourChoice(want.colourChoice);
  if (r == HeadlessResult::ok && have().reportRate != want.reportRate)
    r = w.SetReportRate(want.reportRate);
  // SetColour and SetColourful leave r alone, so the watch is what reports a failed exchange
  // during those steps.
  return r == HeadlessResult::ok && watch.Clean();
}

TextWriteResult KeyboardTextLink::WriteColours(int p, const storage::ColourFileValues& from,
                                               const storage::ColourFileValues& to) {
  // The file is written first, because the load below takes the user slot from it.
  if (!files_.WriteColourFile(p, to)) return {TextWriteStop::colourFile, p};
  const auto inForce = [](const storage::ColourFileValues& c) {
    return c.slotFiles[static_cast<std::size_t>(c.slot)];
  };
  // Only the slot in force is shown by the keyboard. If slot 2 is in force before and after and
  // only slot 5 differs, the file is updated and nothing is sent.
  if (from.slot == to.slot && inForce(from) == inForce(to)) return {};
  // A keyboard that does not offer the user-colour effect gets no upload; storing the file
  // completes the step.
  if (!window_->state().EffectOffered(model::kUserColourEffect)) return {};
  // The slot in force goes to the keyboard as the window sends it when it shows the profile.
  const device::ExchangeWatch watch;
  if (window_->Load(p, true) != HeadlessResult::ok || !watch.Clean())
    return {TextWriteStop::keyColours, p};
  return {};
}

}  // namespace keysmith::app
