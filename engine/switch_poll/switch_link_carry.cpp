#include "engine/switch_poll/switch_link_carry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/device_name_record.h"
#include "common/record_file.h"
#include "common/text_field.h"
#include "engine/core/folders.h"
#include "engine/switch_poll/switch_mac_index.h"
#include "engine/switch_poll/switch_port_writers.h"

namespace kestrin {
namespace {

// The most records a linked-device file holds: the hub poll writes at most 99,999.
constexpr uint32_t kLinkFileMaxRecords = 99999;

// The hub's linked-device file as the last poll that wrote it left it (none when it is missing
// or cannot be read).
std::vector<LinkRecord> LinkFileRead(uint32_t key) {
  const std::u16string path = SwitchDevsPath(key, kSwitchLinkSuffix);
  uint32_t size = 0;
  uint32_t attributes = 0;
  if (FileQueryInfo(path, &size, &attributes, nullptr) != 0) return {};
  std::vector<LinkRecord> records(
      std::min<uint32_t>(size / sizeof(LinkRecord), kLinkFileMaxRecords));
  uint32_t count = 0;
  if (records.empty() ||
      RecordFileReadRun(path, sizeof(LinkRecord), kRunReadAll, &count, records.data(),
                        static_cast<uint32_t>(records.size() * sizeof(LinkRecord)), nullptr) < 0) {
    return {};
  }
  records.resize(count);
  return records;
}

void NamesFromNameFile(LinkRecord& link, const DeviceNameRecord& names) {
  FieldCopy(link.dnsName, names.dnsName);
  FieldCopy(link.netbiosName, names.netbiosName);
  FieldCopy(link.workgroup, names.workgroup);
  FieldCopy(link.osText, names.osText);
  FieldCopy(link.vendorName, names.vendor);
}

}  // namespace

void LinkNamesCarry(uint32_t key, std::span<LinkRecord> records) {
  const std::vector<LinkRecord> stored = LinkFileRead(key);
  MacIndex storedMacs(static_cast<uint32_t>(stored.size()) + 1);
  for (size_t i = 0; i < stored.size(); ++i)
    storedMacs.Insert(stored[i].mac, static_cast<int32_t>(i));
  DeviceNameFolder devs;
  bool devsOpened = false;
  for (LinkRecord& link : records) {
    if (const int32_t at = storedMacs.Find(link.mac); at >= 0) {
      std::memcpy(&link, &stored[static_cast<size_t>(at)], sizeof link);
      continue;
    }
    // The Devs folder is opened only for a MAC that needs it, and once.
    if (!devsOpened) {
      devsOpened = true;
      if (!Folders.devs.empty()) devs.Open(PathArg(Folders.devs), nullptr);
    }
    unsigned char mac[6];
    std::memcpy(mac, link.mac, sizeof mac);
    DeviceNameRecord names{};
    if (devs.IsOpen() && devs.Read(mac, names, nullptr) == 0) {
      NamesFromNameFile(link, names);
      link.notStored = 0;
    } else {
      link.notStored = 1;
    }
  }
}

}  // namespace kestrin
