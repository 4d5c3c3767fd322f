#include "engine/device_poll/snmp_probe_pass.h"

#include "common/control_record.h"
#include "engine/core/device_table.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/printer_ups.h"

namespace kestrin {
namespace {

// Kinds whose sub-type 31 means a Samba host, asked over SNMP only when its adapter's maker makes
// printers.
bool SambaKind(uint8_t type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
      return true;
    default:
      return false;
  }
}

}  // namespace

int SnmpProbePass() {
  int marked = 0;
  const bool onlyAlive = EngineSettings.scanOnlyPingAnswered == kOptionOn;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    device.selectionMarks[kSelectSysDescr] = 0;
    if (device.addressNet == 0 || (device.flags & kDeviceExcluded) != 0) continue;
    if (SambaKind(device.type) && device.subtype == 31 && device.printerMaker == 0) continue;
    if (onlyAlive && device.alive == 0) continue;
    device.selectionMarks[kSelectSysDescr] = 1;
    device.snmpRetries = EngineSettings.snmpRetries;
    device.snmpTimeout = EngineSettings.snmpTimeout;
    ++marked;
  }
  if (SearchAbort.load() == 0 && marked > 0) DeviceSysDescrScan();
  if (SearchAbort.load() != 0) return 0;

  int polled = 0;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    const bool answered =
        ProbeSentMark(device, kProbeSnmp) == 1 && ProbeAnswerMark(device, kProbeSnmp) == 1;
    device.selectionMarks[kSelectSnmpPoll] = answered ? 1 : 0;
    polled += answered ? 1 : 0;
  }
  if (polled > 0) {
    PrinterUpsScan(kPollPrinters);
    PrinterUpsScan(kPollUpses);
  }
  return 0;
}

}  // namespace kestrin
