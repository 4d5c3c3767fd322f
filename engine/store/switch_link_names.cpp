#include "engine/store/switch_link_names.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/engine_files.h"
#include "common/link_record.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/store/device_fields.h"

namespace kestrin {
namespace {

// The largest LINK file read: the hub poll writes at most 99,999 records.
constexpr uint32_t kLinkMaxRecords = 99999;

const DeviceEntry* DeviceByMac(const uint8_t (&mac)[8]) {
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.deleted == 0 && std::memcmp(device.mac, mac, sizeof mac) == 0) return &device;
  }
  return nullptr;
}

void FillNames(LinkRecord& link, const DeviceEntry& device) {
  std::memset(reinterpret_cast<uint8_t*>(&link) + sizeof link.mac, 0,
              sizeof link - sizeof link.mac);
  FieldCopy(link.dnsName, device.dnsName);
  FieldCopy(link.netbiosName, device.netbiosName);
  FieldCopy(link.workgroup, device.workgroup);
  FieldCopy(link.osText, device.osText);
  FieldCopy(link.vendorName, device.texts.vendorName);
  link.notStored = device.storedState == kStoredNew ? 1 : 0;
}

void FillHub(const SwitchEntry& hub) {
  const std::u16string path =
      SettingsFilePath(PathArg(Folders.devs), SwitchFileName(hub.key, kSwitchLinkSuffix));
  uint32_t size = 0, attributes = 0, error = 0;
  if (FileQueryInfo(PathArg(path), &size, &attributes, &error) != 0) return;
  if (size < sizeof(LinkRecord) || size / sizeof(LinkRecord) > kLinkMaxRecords) return;
  std::vector<LinkRecord> links(size / sizeof(LinkRecord));
  uint32_t count = 0;
  if (RecordFileReadRun(PathArg(path), sizeof(LinkRecord), kRunReadAll, &count, links.data(),
                        static_cast<uint32_t>(links.size() * sizeof(LinkRecord)), &error) < 0 ||
      count == 0) {
    return;
  }
  links.resize(count);
  for (LinkRecord& link : links) {
    if (const DeviceEntry* device = DeviceByMac(link.mac); device != nullptr) {
      FillNames(link, *device);
    }
  }
  // Written in place over the records read, so the file keeps its length.
  DataWriteChecked(
      RecordFileWrite(PathArg(path), static_cast<uint32_t>(links.size() * sizeof(LinkRecord)), 1,
                      links.data(), &error),
      error, path);
}

}  // namespace

void SwitchLinkNamesFill() {
  if (Folders.devs.empty()) return;
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    // The file of a hub whose poll did not finish stays as its last complete poll's names left it.
    if (SwitchPolls[static_cast<size_t>(i)].unfinished) continue;
    FillHub(SwitchTable[static_cast<size_t>(i)]);
  }
}

}  // namespace kestrin
