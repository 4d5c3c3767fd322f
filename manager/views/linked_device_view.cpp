#include "manager/views/linked_device_view.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/os_class.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "manager/views/device_icons.h"
#include "manager/views/file_bytes.h"
#include "manager/views/list_texts.h"

namespace kestrin {
namespace {

// The bytes each text keeps: its slot's width less the terminator.
constexpr size_t kTextMax[kLinkedTextCount] = {23, 23, 39, 47, 31, 15, 39, 79, 39, 47};

// The probe result of the SNMP pass: the device answered SNMP.
constexpr size_t kSnmpProbe = 3;

std::string Kept(std::string_view text, LinkedText which) {
  if (text.empty()) return kNoText;
  return std::string(text.substr(0, SjisTruncate(text, kTextMax[which])));
}

std::string ServicesText(const DeviceNameRecord& names, const DeviceListRecord& device) {
  const std::string_view services = FieldText(names.servicesText);
  const bool snmp = device.probeResults[kSnmpProbe] == 1;
  if (services.empty()) return snmp ? "Snmp" : kNoText;
  std::string text(services);
  if (snmp) text += ",Snmp";
  return Kept(text, kTextServices);
}

std::string DateText(uint32_t seconds) {
  StampRecordA stamp{};
  char text[kStampFormatChars] = {};
  if (SecondsToStampA(&stamp, seconds, kStampBaseYear) != 0 ||
      StampFormatA(&stamp, text, kStampFormatDisplay) != 0) {
    return {};
  }
  return text;
}

}  // namespace

void LinkedDeviceRowFill(const ControlRecord& record, const DeviceListRecord& device,
                         const DeviceNameRecord& names, LinkedDeviceRow& row) {
  row.groupId = device.groupId;
  row.switchNumber = device.switchNumber;
  row.status = device.status;
  row.whiteListed = device.registration;
  row.stateBytes[0] = device.carried[0];
  row.stateBytes[1] = device.carried[1];
  row.osType = device.type;
  row.osSubtype = device.subtype;
  row.osRole = device.role;
  row.serverFlags = names.serverFlags;
  row.hostResources = names.hostResourceFlags;
  row.newDevice = device.firstStoredNow;
  row.scanId = device.registeredAt;
  row.deviceKey = device.deviceId;
  row.firstDetected = device.firstSeen;
  row.lastUpdated = device.lastAlive;
  row.whiteListedAt = device.whiteListedAt;
  row.shownDate = record.listDate == '0' ? row.firstDetected : row.lastUpdated;
  std::memcpy(row.mac, device.mac, sizeof row.mac);
  row.addressHost = device.addressHost;
  for (int i = 0; i < 4; ++i)
    row.octets[i] = static_cast<uint8_t>(device.addressHost >> (24 - 8 * i));
  const auto* nameBytes = reinterpret_cast<const uint8_t*>(&names);
  const int optionOffsets[5] = {8, 9, 0, 1, 2};
  for (int i = 0; i < 5; ++i) row.nameOptions[i] = nameBytes[optionOffsets[i]];
  row.serviceBits = device.serviceBits;
  row.deviceFlags = device.flags;
  row.hostResourcesAnswered = device.hostResourcesAnswered;
  std::memcpy(row.values, device.currentValues, sizeof row.values);
  row.clientReports = device.clientReports;
  row.serviceBits2 = device.serviceBits2;

  row.texts[kTextReadCommunity] = Kept(FieldText(names.readCommunity), kTextReadCommunity);
  row.texts[kTextWriteCommunity] = Kept(FieldText(names.writeCommunity), kTextWriteCommunity);
  row.texts[kTextAdministrator] = Kept(FieldText(names.administratorName), kTextAdministrator);
  row.texts[kTextDnsName] = Kept(FieldText(names.dnsName), kTextDnsName);
  row.texts[kTextOs] =
      Kept(OsShownText(FieldText(names.osText), device.type, device.subtype, device.role), kTextOs);
  row.texts[kTextNetbiosName] = Kept(FieldText(names.netbiosName), kTextNetbiosName);
  row.texts[kTextDomain] = Kept(FieldText(names.workgroup), kTextDomain);
  row.texts[kTextVendor] = Kept(FieldText(names.vendor), kTextVendor);
  row.texts[kTextUnused].clear();
  row.texts[kTextServices] = ServicesText(names, device);

  row.stateIconId = static_cast<uint16_t>(StateIconId(
      row.serverFlags, row.hostResources, row.status, record.showLostDevices, row.deviceFlags));
  row.osIconId = static_cast<uint16_t>(OsIconId(row.osType, row.osSubtype, row.osRole));
  row.whiteListIconId = static_cast<uint16_t>(WhiteListIconId(row.whiteListed));
  row.firstDetectedText = DateText(row.firstDetected);
  row.lastUpdatedText = DateText(row.lastUpdated);
}

bool LinkedDeviceViewBuild(const ControlRecord& record, int switchId,
                           const LinkedDeviceSources& sources, LinkedDeviceView& view,
                           std::stop_token stop) {
  if (switchId < 0) return false;

  // Read as long as the file is, not into a buffer of the bound: a refresh stays quick.
  std::vector<uint8_t> bytes;
  const std::u16string listPath =
      SettingsFilePath(PathArg(sources.installFolder), kDeviceListFileName);
  if (ViewFileRead(listPath, kDeviceListMaxBytes, bytes) != 0 ||
      bytes.size() < kDeviceListRecordBytes) {
    return false;
  }

  view.rows.clear();
  const size_t count = bytes.size() / kDeviceListRecordBytes;
  uint32_t error = 0;
  // A hub may hold tens of thousands of devices: the folder is reached once, each name file
  // relative to it. Without the folder no device has its names, and none is listed.
  DeviceNameFolder devs;
  if (devs.Open(PathArg(sources.devsFolder), &error) != 0) return true;
  DeviceListRecord device;
  DeviceNameRecord names;
  for (size_t i = 0; i < count && !stop.stop_requested(); ++i) {
    std::memcpy(&device, bytes.data() + i * kDeviceListRecordBytes, sizeof device);
    if (device.switchNumber != switchId) continue;
    unsigned char mac[6];
    std::memcpy(mac, device.mac, sizeof mac);
    if (devs.Read(mac, names, &error, DeviceNameShort::kFail) != 0) continue;
    LinkedDeviceRowFill(record, device, names, view.rows.emplace_back());
  }
  return true;
}

}  // namespace kestrin
