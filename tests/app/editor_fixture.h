/*
 * Gives each editor test its own keyboard, host state, texts, dialog view and preferences as plain
 * members it can set and inspect. SetUp opens the process-wide link to the keyboard and TearDown
 * closes it before the keyboard goes away. The helpers work on the keyboard's firmware directly,
 * while the host keeps its own copy of the active profile, so the two have to be kept in step.
 */
#pragma once
// Fixture for the editors' logic: an emulated keyboard connected to the process's keyboard link,
// the recording host of the main-window tests (its AppState is the program's), a recording dialog
// view, preferences in a scratch folder and a fake program launcher.

#include <gtest/gtest.h>

#include "app/window_fixture.h"
#include "model/configuration.h"
#include "platform/preferences.h"
#include "support/recording_dialog_view.h"

namespace keysmith::test {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered first, so that the link has a keyboard to find when it connects.
    keyboard.Register();
    ASSERT_TRUE(device::ConnectKeyboardLink().has_value());
    for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"MACRO_NEW_PREFIX", "Macro "},
             {"MACRO_ERR_MAX", "At most %d macros"},
             {"MACRO_ACTION_ERR_DELAY_MAX", "At most %d ms"},
             {"MACRO_ACTION_RECORD_DELAY", "Record delays"},
             {"IDS_KEYBOARD_A", "A"},
             {"IDS_KEYBOARD_B", "B"},
             {"IDS_KEYBOARD_H", "H"},
             {"IDS_KEYBOARD_I", "I"},
             {"DEFAULT_PROFILE_NAME", "<Default>"},
             {"PROFILE_TIP", "Active: "},
             {"PROFILE_NEW", "/New profile"},
             {"UNKNOWN_KEY", "Key %d"},
             {"MACRO_MEMORY_USED", "%u of %u"},
             {"MACRO_MEMORY_TOO_LONG", "%u of %u: too long"},
         }) {
      texts.Set(model::kTextSection, key, text);
    }
  }

  void TearDown() override {
    device::DisconnectKeyboardLink();
    keyboard.Unregister();
  }

  // Changes the firmware and the host's copy together; changing one alone would leave them
  // disagreeing about the active profile.
  void SetKeyboardProfile(std::uint8_t p) {
    keyboard.WithFirmware([&](emu::Firmware& f) { f.SetActiveProfile(p); });
    host.appState.activeProfile = p;
  }
  std::uint8_t ActiveProfileOnKeyboard() {
    std::uint8_t v = 0;
    keyboard.WithFirmware([&](emu::Firmware& f) { v = f.activeProfile(); });
    return v;
  }
  model::Configuration& config() { return host.appState.configuration; }
  model::KeyAssignment Record(int profile, std::size_t slot) {
    // The record is copied into the return value while the lock is still held.
    std::lock_guard edit(config().EditLock());
    return model::BlockOf(config().Editing().assignments, static_cast<std::size_t>(profile))[slot];
  }

  emu::EmulatedKeyboard keyboard;
  FakeHost host;
  model::MapTextLookup texts;
  testing::ScratchDir dir;
  // Must stay declared after dir, whose path it is built from.
  platform::Preferences preferences{dir / "config" / "preferences.ini"};
  RecordingDialogView ui;
  FakeLauncher launcher;
};

}  // namespace keysmith::test
