#include "engine/store/device_fields.h"

#include <cstdio>

#include "common/device_list_file.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"

namespace kestrin {

std::string MacText(const uint8_t* mac) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::u16string DeviceFilePath(const uint8_t* mac, std::string_view suffix) {
  if (Folders.devs.empty()) return {};
  return SettingsFilePath(PathArg(Folders.devs), MacText(mac).append(suffix));
}

std::u16string DeviceListPath() {
  if (Folders.install.empty()) return {};
  return SettingsFilePath(PathArg(Folders.install), kDeviceListFileName);
}

std::u16string AlertListPath() {
  if (Folders.project.empty()) return {};
  return SettingsFilePath(PathArg(Folders.project), kAlertDeviceFileName);
}

bool DeviceListLoad(std::vector<DeviceListRecord>& records) {
  records.clear();
  const std::u16string path = DeviceListPath();
  if (path.empty()) return false;
  uint32_t error = 0;
  const int rc = DeviceListFileRead(PathArg(path), records, &error);
  return rc == kLibSuccess || rc == kLibOpenFileNotFound;
}

int DeviceListSave(const std::vector<DeviceListRecord>& records) {
  const std::u16string path = DeviceListPath();
  uint32_t error = 0;
  const int written =
      records.empty()
          ? SettingsFileDeleteResult(PathArg(path), &error)
          : RecordFileWrite(PathArg(path),
                            static_cast<uint32_t>(records.size()) * kDeviceListRecordBytes,
                            kRecordReplace, records.data(), &error);
  DataWriteChecked(written, error, path, StoredFile::kDeviceList);
  return written;
}

void TimeText(char (&out)[20], uint32_t seconds) {
  StampRecordA stamp{};
  std::memset(out, 0, sizeof out);
  if (SecondsToStampA(&stamp, seconds, kStampBaseYear) == 0) {
    StampFormatA(&stamp, out, kStampFormatDisplay);
  }
}

bool StoredDnsNameStale(uint8_t addressChange, uint32_t addressNet, uint8_t foundBy) {
  if ((foundBy & kFoundAddressTaken) != 0) return true;
  return addressNet != 0 && (addressChange & kAddressChanged) != 0 &&
         (addressChange & (kAddressFromList | kAddressHeldByOther)) == 0;
}

bool DeviceAnswered(const DeviceEntry& device) {
  return device.addressNet != 0 || device.alive != 0 || (device.foundBy & kFoundAnswered) != 0 ||
         device.dnsName[0] != 0 || device.netbiosName[0] != 0;
}

bool StoredDeviceSilentOnce(const DeviceListRecord& record) {
  if (record.lastAlive > record.firstSeen || record.seenCount > 1 || record.addressNet != 0) {
    return false;
  }
  for (const uint8_t result : record.probeResults) {
    if (result == kProbeAnswered) return false;
  }
  return true;
}

void DeviceRecordFill(DeviceListRecord& record, const DeviceEntry& device) {
  record.status = device.status;
  record.flags = device.flags;
  record.registration = device.registration;
  record.createdNow = device.statusCopies[0];
  std::memcpy(record.carried, device.statusCopies + 1, sizeof record.carried);
  record.virtualNic = device.virtualNic;
  record.registeredAt = device.searchTime;
  record.deviceId = device.deviceId;
  record.whiteListedAt = device.whiteListedAt;
  record.groupId = device.groupId;
  record.switchNumber = device.switchNumber;
  record.switchKey = device.switchKey;
  record.addressNet = device.addressNet;
  record.addressHost = device.addressHost;
  record.addressHostLast = device.addressHostCopy;
  record.addressChange = device.addressFlags;
  record.portInfoSource = device.portInfoSource;
  record.descriptionSource = device.descriptionSource;
  record.portCount = device.portCount;
  std::memcpy(record.portList, device.portList, sizeof record.portList);
  record.type = device.type;
  record.subtype = device.subtype;
  record.role = device.role;
  record.classCode = device.classCode;
  std::memcpy(record.hostResourceBytes, device.hostResourceBytes, sizeof record.hostResourceBytes);
  record.clientReports = device.selectionMarks[kSelectClientReport];
  std::memcpy(record.probeResults, device.probeResults, sizeof record.probeResults);
  record.serviceBits = device.serviceBits;
  record.serviceBits2 = device.serviceBits2;
  record.mergeMark = 0;
  record.hubCount = device.hubCount;
  std::memcpy(record.switchNumbers, device.switchNumbers, sizeof record.switchNumbers);
  std::memcpy(record.currentValues, device.valueBlock, sizeof record.currentValues);
  std::memcpy(record.mac, device.mac, sizeof record.mac);
  std::memcpy(record.addressText, device.addressText, sizeof record.addressText);
  std::memcpy(record.secondText, device.secondText, sizeof record.secondText);
  record.hostResourceValue1 = device.diskTotal;
  record.hostResourceValue2 = device.diskUsed;
}

}  // namespace kestrin
