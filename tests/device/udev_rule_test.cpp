// The shipped udev rule grants the user the keyboard's vendor interface only, never its keystrokes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/keyboard_ids.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::device::KeyboardIds;

const fs::path kRuleFile = fs::path(KEYSMITH_TEST_DATA) / ".." / ".." / "packaging" / "70-keysmith.rules";

struct Key {
  std::string name;  // SUBSYSTEM, ATTRS{modalias}, TAG ...
  std::string op;    // == != = += -= :=
  std::string value;
};
using Rule = std::vector<Key>;

// The rules of a file: comments and blank lines dropped, backslash continuations joined.
std::vector<Rule> ParseRules(const std::string& text) {
  static const std::regex kKey(R"re(\s*([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*,?)re");
  std::vector<Rule> rules;
  std::istringstream in(text);
  std::string line, pending;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    line = pending + line;
    pending.clear();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Rule rule;
    for (std::sregex_iterator it(line.begin(), line.end(), kKey), end; it != end; ++it)
      rule.push_back({(*it)[1], (*it)[2], (*it)[3]});
    rules.push_back(rule);
  }
  return rules;
}

const Key* Find(const Rule& rule, const std::string& name, const std::string& op) {
  for (const Key& k : rule)
    if (k.name == name && k.op == op) return &k;
  return nullptr;
}

bool Grants(const Rule& rule) {
  for (const Key& k : rule)
    if (k.op != "==" && k.op != "!=" && (k.name == "TAG" || k.name == "MODE" || k.name == "GROUP" ||
                                         k.name == "OWNER" || k.name == "RUN" || k.name == "SYMLINK"))
      return true;
  return false;
}

// The faults of a rule set, empty when every granting rule is limited to a hidraw node of one of
// the keyboard's pairs on the vendor interface, and both pairs are granted.
std::vector<std::string> Faults(const std::vector<Rule>& rules) {
  char interface[3];
  std::snprintf(interface, sizeof interface, "%02x", unsigned{keysmith::device::kVendorUsbInterface});
  std::vector<std::string> faults;
  std::set<std::pair<unsigned, unsigned>> granted;
  const std::regex kModalias("usb:v([0-9A-F]{4})p([0-9A-F]{4})d\\*");
  for (size_t i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    const std::string where = "rule " + std::to_string(i + 1) + ": ";
    if (!Grants(r)) continue;
    const Key* subsystem = Find(r, "SUBSYSTEM", "==");
    const Key* number = Find(r, "ATTRS{bInterfaceNumber}", "==");
    const Key* modalias = Find(r, "ATTRS{modalias}", "==");
    std::smatch ids;
    if (!subsystem || subsystem->value != "hidraw") faults.push_back(where + "not limited to hidraw");
    if (!number || number->value != interface) faults.push_back(where + "not limited to the vendor interface");
    if (!modalias || !std::regex_match(modalias->value, ids, kModalias))
      faults.push_back(where + "ids not read from the USB interface's modalias");
    else
      granted.insert({std::stoul(ids[1], nullptr, 16), std::stoul(ids[2], nullptr, 16)});
    // idVendor/idProduct live on the USB device, bInterfaceNumber on the USB interface: one rule
    // naming both can never match.
    if (Find(r, "ATTRS{idVendor}", "==") || Find(r, "ATTRS{idProduct}", "=="))
      faults.push_back(where + "mixes attributes of two parent devices");
    const Key* tag = Find(r, "TAG", "+=");
    if (!tag || tag->value != "uaccess") faults.push_back(where + "grants by other means than uaccess");
    for (const char* key : {"MODE", "GROUP", "OWNER", "RUN"})
      if (Find(r, key, "=") || Find(r, key, "+=") || Find(r, key, ":="))
        faults.push_back(where + "sets " + key);
  }
  for (KeyboardIds k : {keysmith::device::kFirstVariantIds, keysmith::device::kSecondVariantIds}) {
    if (!granted.count({k.vendorId, k.productId}))
      faults.push_back("no rule for " + std::to_string(k.vendorId) + ":" + std::to_string(k.productId));
  }
  return faults;
}

std::string ReadRuleFile() { return keysmith::testing::ScratchDir::Read(kRuleFile); }

TEST(UdevRule, GrantsOnlyTheVendorInterfaceOfBothKeyboards) {
  const std::string text = ReadRuleFile();
  ASSERT_FALSE(text.empty()) << kRuleFile;
  const auto rules = ParseRules(text);
  ASSERT_FALSE(rules.empty());
  const auto faults = Faults(rules);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(UdevRule, TheCheckCatchesRulesThatGrantTooMuchOrNothing) {
  const char* bad[] = {
      // every hidraw node of the keyboard, keystrokes included
      R"(KERNEL=="hidraw*", ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="7672", TAG+="uaccess")",
      // the right interface, but the ids on another parent: never matches
      R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="7672", ATTRS{bInterfaceNumber}=="01", TAG+="uaccess")",
      // the keystroke interface
      R"(SUBSYSTEM=="hidraw", ATTRS{modalias}=="usb:v0C45p7672d*", ATTRS{bInterfaceNumber}=="00", TAG+="uaccess")",
      // open to everyone
      R"(SUBSYSTEM=="hidraw", ATTRS{modalias}=="usb:v0C45p7672d*", ATTRS{bInterfaceNumber}=="01", MODE="0666")",
  };
  const std::string good =
      "SUBSYSTEM==\"hidraw\", ATTRS{modalias}==\"usb:v0C45p7672d*\", ATTRS{bInterfaceNumber}==\"01\", TAG+=\"uaccess\"\n"
      "SUBSYSTEM==\"hidraw\", ATTRS{modalias}==\"usb:v320Fp505Bd*\", \\\n"
      "  ATTRS{bInterfaceNumber}==\"01\", TAG+=\"uaccess\"\n";
  EXPECT_TRUE(Faults(ParseRules(good)).empty()) << ::testing::PrintToString(Faults(ParseRules(good)));
  for (const char* line : bad)
    EXPECT_FALSE(Faults(ParseRules(good + line + "\n")).empty()) << line;
  // One keyboard left out.
  EXPECT_FALSE(Faults(ParseRules(good.substr(0, good.find('\n') + 1))).empty());
}

// udev's own parser reads the rule. `udevadm verify` came only with systemd 253 (Debian 12 has
// 252), so `udevadm test` parses it; that reads the rules from udev's folders alone, so it runs in
// a private mount namespace (as root of a user namespace) where empty folders hide the machine's
// rules, this rule is the one file in /run/udev/rules.d, and /dev and /run are scratch too: what
// udevadm writes for the device it is shown never reaches the machine.
TEST(UdevRule, UdevadmAcceptsTheSyntax) {
  const std::string script =
      "exec 2>&1; set -e; "
      "for d in /run /dev /etc/udev/rules.d /usr/lib/udev/rules.d /usr/local/lib/udev/rules.d "
      "/lib/udev/rules.d; do if [ -d $d ]; then mount -t tmpfs tmpfs $d; fi; done; "
      "mkdir -p /run/udev/rules.d; cp \"$1\" /run/udev/rules.d/; "
      "udevadm test --action=add /sys/class/mem/null";
  const auto run = keysmith::test::RunCommand(
      "unshare --map-root-user --mount --propagation private sh -c '" + script + "' sh '" +
      kRuleFile.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string name = kRuleFile.filename().string();
  EXPECT_NE(run.out.find("Reading rules file: /run/udev/rules.d/" + name), std::string::npos)
      << run.out;
  // Each complaint names the file and line: ".../70-keysmith.rules:3 Invalid key 'FOO'".
  EXPECT_EQ(run.out.find(name + ":"), std::string::npos) << run.out;
}

}  // namespace
