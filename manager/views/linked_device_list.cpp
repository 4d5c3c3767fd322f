#include "manager/views/linked_device_list.h"

#include "common/os_class.h"
#include "manager/views/list_texts.h"

namespace kestrin {

bool IsPrinterOrUps(uint8_t osType) { return osType == kOsPrinter || osType == kOsUps; }

LinkedListRow LinkedListRowOf(const LinkedDeviceRow& device, const ControlRecord& record) {
  LinkedListRow row;
  row.deviceKey = device.deviceKey;
  row.storedKey = LinkedDeviceKeyOf(device);
  row.stateIconId = device.stateIconId;
  row.osIconId = device.osIconId;
  row.whiteListIconId = device.whiteListIconId;
  row.newDevice = device.newDevice != 0;
  row.diskReports = device.clientReports != 0;
  row.printerOrUps = IsPrinterOrUps(device.osType);
  auto& texts = row.texts;
  // A device whose address is not known has none, as in the alert list and the exports.
  if (device.addressHost != 0) texts[kLinkedColumnAddress] = AddressText(device.octets);
  texts[kLinkedColumnOs] = ListText(device.texts[kTextOs]);
  texts[kLinkedColumnHostName] = ListText(device.texts[kTextDnsName]);
  texts[kLinkedColumnAdministrator] = ListText(device.texts[kTextAdministrator]);
  texts[kLinkedColumnMac] = MacText(device.mac);
  texts[kLinkedColumnVendor] = ListText(device.texts[kTextVendor]);
  texts[kLinkedColumnComputerName] = ListText(device.texts[kTextNetbiosName]);
  texts[kLinkedColumnDomain] = ListText(device.texts[kTextDomain]);
  texts[kLinkedColumnDate] =
      ListText(record.listDate != '0' ? device.lastUpdatedText : device.firstDetectedText);
  texts[kLinkedColumnServices] = ListText(device.texts[kTextServices]);
  return row;
}

std::vector<LinkedListRow> LinkedListRows(const LinkedDeviceView& view,
                                          const ControlRecord& record) {
  std::vector<LinkedListRow> rows;
  rows.reserve(view.rows.size());
  for (const LinkedDeviceRow& device : view.rows) rows.push_back(LinkedListRowOf(device, record));
  return rows;
}

}  // namespace kestrin
