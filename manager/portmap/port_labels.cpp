#include "manager/portmap/port_labels.h"

#include <cstring>

#include "common/record_file.h"
#include "common/switch_port_files.h"
#include "common/win_format.h"

namespace kestrin {

PortSelection PortSelectionOpen(uint32_t accessPorts, uint32_t ifNumber) {
  PortSelection selection;
  selection.physicalCount = accessPorts;
  selection.virtualCount = ifNumber > accessPorts ? ifNumber - accessPorts : 0;
  return selection;
}

bool PortLabelUsed(const PortSelection& selection, uint32_t kind, uint32_t index) {
  if (index >= kPortLabelsPerKind) return false;
  if (kind == kPortPhysical) return index < selection.physicalCount;
  if (kind == kPortVirtual) return index < selection.virtualCount;
  return false;
}

std::u16string PortLabelText(const PortSelection& selection, uint32_t kind, uint32_t index) {
  if (!PortLabelUsed(selection, kind, index)) return {};
  return FormatWindows(u"%2d", index + 1);
}

uint32_t PortLabelEntry(const PortSelection& selection, uint32_t kind, uint32_t index) {
  return kind == kPortVirtual ? selection.physicalCount + index : index;
}

uint32_t PortSelectedEntry(const PortSelection& selection) {
  if (selection.kind == kPortNone) return 0;
  return PortLabelEntry(selection, selection.kind, selection.index);
}

void PortSelect(PortSelection& selection, uint32_t kind, uint32_t index) {
  selection.kind = kind;
  selection.index = index;
}

bool PortLabelSelected(const PortSelection& selection, uint32_t kind, uint32_t index) {
  return selection.kind != kPortNone && selection.kind == kind && selection.index == index;
}

uint32_t PortLabelColour(const PortSelection& selection, uint32_t kind, uint32_t index) {
  return PortLabelSelected(selection, kind, index) ? kPortLabelSelectedColour : kPortLabelColour;
}

PortStateMenu PortStateMenuOf(uint8_t portAdminState) {
  const bool up = portAdminState == kPortEnable;
  PortStateMenu menu;
  menu.newState = up ? kPortDisable : kPortEnable;
  menu.item = {IDM_PORT_SET_STATE,
               FormatWindows(u"本ポートを[%s]に変更する", up ? u"Disable" : u"Enable")};
  return menu;
}

std::vector<PortStateMenu> PortStateMenusOf(uint8_t portAdminState) {
  if (portAdminState == 0) return {};
  if (portAdminState != kPortAdminUnknown) return {PortStateMenuOf(portAdminState)};
  PortStateMenu enable = PortStateMenuOf(kPortDisable);
  PortStateMenu disable = PortStateMenuOf(kPortEnable);
  disable.item.id = IDM_PORT_SET_DISABLED;
  return {enable, disable};
}

std::vector<PortMenuItem> PortInfoMenuOf(uint32_t counterMode, bool portShown, uint8_t alertCheck) {
  std::vector<PortMenuItem> items;
  items.push_back({IDM_PORT_COUNTER_MODE,
                   counterMode == 1 ? u"差分表示に切り替えます" : u"総量表示に切り替えます"});
  if (portShown) {
    items.push_back({0, {}});
    items.push_back({IDM_PORT_ALERT_CHECK,
                     alertCheck != 0 ? u"警告確認を有効にします" : u"警告確認を無効にします"});
  }
  return items;
}

uint32_t PortCounterModeSwitched(uint32_t counterMode) { return counterMode == 0 ? 1 : 0; }

int PortAlertCheckSwitch(const std::u16string& trafficPath, uint32_t record, uint8_t& alertCheck) {
  if (record >= kTrafficRecordCount) return kLibBadArgument;
  const uint8_t value = alertCheck == 0 ? 1 : 0;
  bool whole = false;
  const int rc = RecordFileUpdate(
      PathArg(trafficPath), kTrafficFileBytes,
      [&](std::string& contents) {
        if (contents.size() != kTrafficFileBytes) return RecordUpdate::kKeep;
        whole = true;
        contents[record * sizeof(TrafficPortRecord) + offsetof(TrafficPortRecord, excluded)] =
            static_cast<char>(value);
        return RecordUpdate::kReplace;
      },
      nullptr);
  if (rc != kLibSuccess) return rc;
  if (!whole) return kLibShortRead;
  alertCheck = value;
  return kLibSuccess;
}

}  // namespace kestrin
