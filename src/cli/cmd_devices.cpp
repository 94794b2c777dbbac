// keysmithctl devices: every HID interface Keysmith sees, and which ones it would use.
#include <cstdio>
#include <string>
#include <vector>

#include "app/link/connection_monitor.h"
#include "cli/command.h"
#include "device/hid_device.h"
#include "device/keyboard_ids.h"
#include "platform/json_text.h"

namespace keysmith::cli {
namespace {

struct InterfaceRow {
  std::string path;
  bool opened = false;
  device::HidAttributes attributes;
  device::HidCaps caps;
  bool command = false;
  bool notification = false;
  bool usable = true;  // the keyboard's interfaces: can be opened as the program opens them
};

std::vector<InterfaceRow> Survey(bool& listed) {
  std::vector<InterfaceRow> rows;
  device::HidDevice hid;
  listed = hid.RefreshPathList();
  while (const char* path = hid.NextPath()) {
    InterfaceRow row;
    row.path = path;
    // Neither read nor write access: enough for identity and capabilities, and allowed for
    // nodes the user may not read.
    row.opened = hid.Open(path, false, false, false, false);
    if (row.opened) {
      row.attributes = hid.attributes();
      row.caps = hid.caps();
      const auto& a = row.attributes;
      row.command = device::IsCommandInterface(a.VendorID, a.ProductID, row.caps.UsagePage, row.caps.Usage);
      row.notification =
          device::IsNotificationInterface(a.VendorID, a.ProductID, row.caps.UsagePage, row.caps.Usage);
      // The program opens these for reading (and the command interface for writing); without a
      // udev rule the nodes are root-only, which is the usual reason the keyboard is not found.
      if (row.command || row.notification) row.usable = hid.Open(path, true, row.command, true, false);
    } else {
      const auto ids = device::IdsInPath(row.path);
      row.attributes.VendorID = ids.vendorId;
      row.attributes.ProductID = ids.productId;
    }
    hid.Close();
    rows.push_back(std::move(row));
  }
  return rows;
}

void PrintJson(const std::vector<InterfaceRow>& rows) {
  std::printf("[");
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    std::printf(
        "%s\n  {\"path\": %s, \"vendorId\": %u, \"productId\": %u, \"usagePage\": %u, "
        "\"usage\": %u, \"inputReportByteLength\": %u, \"outputReportByteLength\": %u, "
        "\"command\": %s, \"notification\": %s}",
        i ? "," : "", platform::JsonString(r.path).c_str(), r.attributes.VendorID,
        r.attributes.ProductID, r.caps.UsagePage, r.caps.Usage, r.caps.InputReportByteLength,
        r.caps.OutputReportByteLength, r.command ? "true" : "false",
        r.notification ? "true" : "false");
  }
  std::printf("%s]\n", rows.empty() ? "" : "\n");
}

// How the desktop program learns that the keyboard came or went.
void PrintWatch() {
  std::string kinds;
  for (const std::string& kind : app::ConnectionMonitor::EventSourcesInUse())
    kinds += (kinds.empty() ? "" : ", ") + kind;
  std::printf("Plug and unplug heard through: %s\n", kinds.empty() ? "nothing (no HID backend)" : kinds.c_str());
}

void PrintTable(const std::vector<InterfaceRow>& rows) {
  PrintWatch();
  if (rows.empty()) {
    std::printf("No HID interfaces found.\n");
    return;
  }
  std::printf("%-44s %-9s %-9s %5s %5s  %s\n", "PATH", "VID:PID", "PAGE:USE", "IN", "OUT", "ROLE");
  for (const auto& r : rows) {
    std::string role = r.command ? "command" : r.notification ? "notification" : r.opened ? "" : "(cannot open)";
    if (!r.usable) role += " (no access: install packaging/70-keysmith.rules)";
    std::printf("%-44s %04x:%04x %04x:%04x %5u %5u  %s\n", r.path.c_str(), r.attributes.VendorID,
                r.attributes.ProductID, r.caps.UsagePage, r.caps.Usage, r.caps.InputReportByteLength,
                r.caps.OutputReportByteLength, role.c_str());
  }
}

int Run(Context& ctx) {
  if (!ctx.args.empty()) return Fail(kExitUsage, "devices takes no arguments");
  bool listed = false;
  const auto rows = Survey(listed);
  if (!listed) return Fail(kExitFailure, "the HID interfaces could not be listed");
  if (ctx.options.json) PrintJson(rows);
  else PrintTable(rows);
  return kExitOk;
}

const Registration reg{Command{
    "devices", "[--json]", "list the HID interfaces and mark the keyboard's",
    "Lists every HID interface with its vendor and product id, top-level usage page and usage and\n"
    "input/output report lengths (with the report-id byte). The keyboard's command interface\n"
    "(usage page 0xFF1C, usage 0x92) and notification interface (consumer control) are marked.\n"
    "Interfaces that cannot be opened are listed with the ids written in their path. The first\n"
    "line says how keysmith learns that the keyboard is plugged in or out: udev's events, inotify\n"
    "on /dev where udev does not run, the emulated keyboard's own, or polling where nothing tells.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
