#include "common/control_record.h"

#include <cstring>

#include "common/text_field.h"

namespace kestrin {
namespace {

void DefaultGroup(GroupRecord& group, uint16_t id, const char* name, uint32_t now) {
  // Written whole: hub slots left from an earlier record would otherwise come back as hubs, since
  // the switch table reads all ten slot positions of a group in use.
  std::memset(&group, 0, sizeof group);
  group.groupId = id;
  group.switchCount = 0;
  group.registeredAt = now;
  SetFieldText(group.name, name);
}

}  // namespace

void ControlRecordApplyDefaults(ControlRecord& r, uint32_t now) {
  r.sealedAt = now;
  r.groupCount = 2;
  r.snmpRetries = 0;
  r.snmpTimeout = 500;
  r.timerSearch = kOptionOff;
  r.timerInterval = 20;
  r.timerBasis = 3;
  r.nextTimerSearch = now;
  r.crc = 0;

  // Shown from the first start: with the down state off, every linked device gets the same grey
  // dot, alive or gone, and a new administrator cannot tell them apart.
  r.showLostDevices = kOptionOn;
  r.lookUpHostNames = kOptionOn;
  r.pingSearch = kOptionOn;
  r.windowsExtendedScan = kOptionOn;
  r.windowsNameScan = kOptionOn;
  r.snmpScan = kOptionOff;
  r.portScan = kOptionOff;
  r.fingerPrintScan = kOptionOff;
  r.snmpResourceScan = kOptionOff;
  r.engineOption41 = kOptionOff;
  r.engineOption42 = kOptionOff;
  r.arpConsistencyCheck = kOptionOn;
  r.scanOnlyPingAnswered = kOptionOn;
  r.option45 = kOptionOff;
  r.warningNotice = kOptionOff;
  r.engineOption47 = kOptionOff;
  r.newDeviceHighlight = 3;
  r.collectSystemInfo = kOptionOff;
  r.collectSoftware = kOptionOff;
  r.mailOnInstallChange = kOptionOff;
  r.notifyUnreachableSwitches = kOptionOff;
  r.probeBurstSize = 1;
  r.probeBurstPauseMs = 1;
  r.notifyNewAlerts = kOptionOff;
  r.notifyNewAlertsCopy = kOptionOff;
  r.notifyMethod = 0;
  r.cpuThreshold = 75;
  r.memoryThreshold = 75;
  r.storageThreshold = 90;
  r.processThreshold = 100;

  for (int i = 0; i < 2; ++i) {
    DefaultGroup(r.groups[i], kDefaultGroupIds[i], kDefaultGroupNames[i], now);
  }

  SetFieldText(r.siteName, kDefaultSiteName);
  r.nameCompare = '0';
  r.listDate = '0';
  r.nextGroupId = 3;
  r.nextSwitchId = 1;
  r.activeDirectory = kOptionOff;
  r.diskSizeUnit = 255;
  SetFieldText(r.readCommunity, kDefaultReadCommunity);
  SetFieldText(r.writeCommunity, kDefaultWriteCommunity);
  r.searchSheetMark = 55;
  r.engineByte17818 = 0;
  r.logSnmpSweepErrors = 0;
}

ControlRecord ControlRecordDefaults(uint32_t now) {
  ControlRecord record;
  std::memset(&record, 0, sizeof record);
  ControlRecordApplyDefaults(record, now);
  return record;
}

SwitchSlot SwitchSlotDefaults() {
  SwitchSlot slot;
  std::memset(&slot, 0, sizeof slot);
  slot.sentDiscardThreshold = 10;
  slot.sentErrorThreshold = 10;
  slot.receivedDiscardThreshold = 10;
  slot.receivedErrorThreshold = 10;
  slot.receivedBytesThreshold = 5;
  slot.sentBytesThreshold = 5;
  slot.temperatureThreshold = 50;
  slot.cpuThreshold = 70;
  slot.memoryThreshold = 70;
  return slot;
}

bool ControlRecordClampCounts(ControlRecord& record) {
  bool cut = false;
  if (record.groupCount > kMaxGroups) {
    record.groupCount = kMaxGroups;
    cut = true;
  }
  for (GroupRecord& group : record.groups) {
    if (group.switchCount > kMaxSwitchesPerGroup) {
      group.switchCount = kMaxSwitchesPerGroup;
      cut = true;
    }
  }
  return cut;
}

}  // namespace kestrin
