#include "manager/dialogs/switch_form.h"

#include <cstring>
#include <string_view>

#include "common/text_field.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::u16string Number(unsigned value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

std::u16string Text(std::string_view cp932) { return platform::Cp932ToUtf16(cp932); }

bool AnyVirtualHub(const ControlRecord& record) {
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const GroupRecord& group = record.groups[g];
    const int count = SwitchesInUse(group);
    for (int s = 0; s < count; ++s) {
      if (group.switches[s].virtualHub != 0) return true;
    }
  }
  return false;
}

// Boxes 1110, 1111 and 1113 off, and with them every alert setting they carry.
void AlertsOff(SwitchForm& form) {
  form.collectTraffic = false;
  form.healthAlerts = false;
  form.trafficAlerts = false;
  SwitchEditBuffer& buffer = form.buffer;
  buffer.collectTraffic = 0;
  buffer.alertEnables = 0;
  buffer.mailFlags = 0;
  buffer.healthItems = 0;
  buffer.trafficItems = 0;
}

void TrafficAlertsOff(SwitchForm& form) {
  form.trafficAlerts = false;
  form.buffer.trafficItems = 0;
  form.buffer.alertEnables &= static_cast<uint8_t>(~kMonitorTraffic);
  form.buffer.mailFlags &= static_cast<uint8_t>(~kMonitorTraffic);
}

}  // namespace

SwitchForm NewSwitchFormOpen(const ControlRecord& record, int32_t first, int32_t second) {
  SwitchForm form;
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    form.groups.push_back(g);
    if (first == -1 && record.groups[g].groupId == second) {
      form.groupChoice = g;
      form.groupLocked = true;
    }
  }
  form.virtualAllowed = !AnyVirtualHub(record);
  form.retries = Number(record.snmpRetries);
  form.timeout = Number(record.snmpTimeout == 0 ? 3u : record.snmpTimeout / 100u);
  const std::string_view read = FieldText(record.readCommunity);
  const std::string_view write = FieldText(record.writeCommunity);
  form.readCommunity = Text(read.empty() ? std::string_view(kDefaultReadCommunity) : read);
  form.writeCommunity = Text(write.empty() ? std::string_view(kDefaultWriteCommunity) : write);
  return form;
}

bool UpdateSwitchFormOpen(const ControlRecord& record, uint16_t switchId, SwitchForm& form,
                          uint16_t& groupId) {
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const GroupRecord& group = record.groups[g];
    const int count = SwitchesInUse(group);
    for (int s = 0; s < count; ++s) {
      const SwitchSlot& slot = group.switches[s];
      if (slot.switchId != switchId) continue;
      form = SwitchForm{};
      form.update = true;
      form.switchId = switchId;
      form.groups = {g};
      form.groupLocked = true;
      form.virtualAllowed = false;
      form.virtualHub = slot.virtualHub != 0;
      form.name = Text(FieldText(slot.name));
      std::memcpy(form.address, slot.address, sizeof form.address);
      if (form.virtualHub) std::memcpy(form.mask, slot.mask, sizeof form.mask);
      form.retries = Number(slot.snmpRetries);
      form.timeout = Number(slot.snmpTimeout / 100u);
      form.readCommunity = Text(FieldText(slot.readCommunity));
      form.writeCommunity = Text(FieldText(slot.writeCommunity));

      SwitchEditBuffer& buffer = form.buffer;
      buffer.trafficItems = slot.trafficAlertItems;
      buffer.healthItems = slot.statusAlertItems;
      buffer.rxErrorLimit = slot.receivedErrorThreshold;
      buffer.rxDiscardLimit = slot.receivedDiscardThreshold;
      buffer.txErrorLimit = slot.sentErrorThreshold;
      buffer.txDiscardLimit = slot.sentDiscardThreshold;
      buffer.rxByteLimit = slot.receivedBytesThreshold;
      buffer.txByteLimit = slot.sentBytesThreshold;
      buffer.memoryLimit = slot.memoryThreshold;
      buffer.cpuLimit = slot.cpuThreshold;
      buffer.temperatureLimit = slot.temperatureThreshold;
      buffer.mailFlags = slot.mailEnables;
      buffer.alertEnables = slot.alertEnables;
      buffer.collectTraffic = slot.collectTraffic;

      if (!form.virtualHub) {
        form.collectTraffic = buffer.collectTraffic != 0;
        form.trafficAlerts = form.collectTraffic && (buffer.alertEnables & kMonitorTraffic) != 0;
        form.healthAlerts = (buffer.alertEnables & kMonitorHealth) != 0;
      }
      groupId = group.groupId;
      return true;
    }
  }
  return false;
}

void SwitchFormCheck(SwitchForm& form, int control, bool checked) {
  SwitchEditBuffer& buffer = form.buffer;
  switch (control) {
    case kSwitchVirtualBox:
      if (form.update) return;
      form.virtualHub = checked;
      AlertsOff(form);
      return;
    case kSwitchTrafficBox:
      form.collectTraffic = checked;
      buffer.collectTraffic = checked ? 1 : 0;
      if (!checked) TrafficAlertsOff(form);
      return;
    case kSwitchHealthAlertBox:
      form.healthAlerts = checked;
      if (checked) {
        buffer.alertEnables |= kMonitorHealth;
      } else {
        buffer.alertEnables &= static_cast<uint8_t>(~kMonitorHealth);
        buffer.mailFlags &= static_cast<uint8_t>(~kMonitorHealth);
        buffer.healthItems = 0;
      }
      return;
    case kSwitchTrafficAlertBox:
      if (checked && !form.collectTraffic) return;
      form.trafficAlerts = checked;
      if (checked) {
        buffer.alertEnables |= kMonitorTraffic;
      } else {
        TrafficAlertsOff(form);
      }
      return;
    default:
      return;
  }
}

SwitchFormEnables SwitchFormEnabled(const SwitchForm& form) {
  SwitchFormEnables on;
  on.virtualBox = !form.update && form.virtualAllowed;
  on.groupCombo = !form.update && !form.groupLocked;
  on.address = !form.update;
  on.mask = !form.update && form.virtualHub;
  const bool agent = !form.virtualHub;
  on.snmp = agent;
  on.collectTraffic = agent;
  on.healthAlerts = agent;
  on.healthAlertButton = agent && form.healthAlerts;
  on.trafficAlerts = agent && form.collectTraffic;
  on.trafficAlertButton = on.trafficAlerts && form.trafficAlerts;
  return on;
}

int SwitchFormGroup(const SwitchForm& form) {
  if (form.groupChoice < 0 || form.groupChoice >= static_cast<int>(form.groups.size())) return -1;
  return form.groups[static_cast<size_t>(form.groupChoice)];
}

}  // namespace kestrin
