#include "manager/dialogs/port_scan_settings.h"

#include <string>

#include "common/number_text.h"
#include "common/win_format.h"

namespace kestrin {
namespace {

constexpr int kPortFirst = 1;
constexpr int kPortLast = 65534;

}  // namespace

void PortScanFill(ControlRecord& copy, DialogValues& values) {
  for (int slot = 0; slot < kPortScanSlots; ++slot) {
    uint16_t& port = copy.servicePorts[slot];
    if (port < kPortFirst || port > kPortLast) port = kPortScanDefaultPorts[slot];
    values.texts[kPortScanFirstPort + slot] = FormatWindows(u"%d", static_cast<int>(port));
    values.checks[kPortScanFirstBox + slot] = copy.serviceEnables[slot] != 0;
  }
}

void PortScanApply(ControlRecord& copy, const DialogValues& values) {
  for (int slot = 0; slot < kPortScanSlots; ++slot) {
    const std::u16string& text = values.Text(kPortScanFirstPort + slot);
    const int port = ParseDecimalW(text.c_str(), kPortEditLimit);
    copy.servicePorts[slot] = static_cast<uint16_t>(
        port >= kPortFirst && port <= kPortLast ? port : kPortScanDefaultPorts[slot]);
    copy.serviceEnables[slot] = values.Checked(kPortScanFirstBox + slot) ? 1 : 0;
  }
}

}  // namespace kestrin
