#pragma once
// The linked-device view: the devices that "device_list.all" (installation folder) places on the
// hub selected in the switch list, each with its names and settings from its "<MAC>.name.dev" in
// the Devs folder, and the icons and texts the linked-device list shows. The detail dialogs find
// a device in it by its device key. Built off the GUI thread (manager/tables/view_tables.h) when
// the switch-list selection changes and on the info pane's refreshes, and then handed to the GUI
// thread whole; the linked-device list sorts it before it fills.

#include <array>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/device_name_record.h"

namespace kestrin {

// What a text the device has none of shows.
inline constexpr char kNoText[] = "-----";

// The texts of a row, in this order, with the most bytes each keeps (Shift_JIS).
enum LinkedText : int {
  kTextReadCommunity,   // 23
  kTextWriteCommunity,  // 23
  kTextAdministrator,   // 39
  kTextDnsName,         // 47
  kTextOs,              // 31
  kTextNetbiosName,     // 15
  kTextDomain,          // 39
  kTextVendor,          // 79
  kTextUnused,          // nothing fills it
  kTextServices,        // 47
  kLinkedTextCount,
};

struct LinkedDeviceRow {
  uint16_t groupId = 0;
  uint16_t switchNumber = 0;
  uint8_t status = 0;       // the engine's device status (1..6)
  uint8_t whiteListed = 0;  // the registration byte: 0 an alert device
  uint8_t stateBytes[2] = {};
  uint8_t osType = 0;
  uint8_t osSubtype = 0;
  uint8_t osRole = 0;
  uint8_t serverFlags = 0;    // ".name.dev": bit 0 a server, bit 1 extended server search
  uint8_t hostResources = 0;  // ".name.dev": bit 0 collect host resources
  uint8_t newDevice = 0;      // 1 = first stored by the latest search
  uint16_t stateIconId = 0;   // manager/views/device_icons.h
  uint16_t osIconId = 0;
  uint16_t whiteListIconId = 0;
  uint8_t serviceChoice = 0;  // set by the device dialog: 1 Telnet, 2 FTP, 3 Web, 4 Mail
  uint32_t scanId = 0;        // search time of the record
  uint32_t deviceKey = 0;     // identifies the device across the panes and dialogs
  uint32_t firstDetected = 0;
  uint32_t lastUpdated = 0;
  uint32_t whiteListedAt = 0;
  uint32_t shownDate = 0;  // first detected or last updated, by the settings record's list date
  uint8_t mac[8] = {};     // 6 used
  uint32_t addressHost = 0;
  uint8_t octets[4] = {};       // a.b.c.d
  uint8_t nameOptions[5] = {};  // ".name.dev" bytes 8, 9, 0, 1, 2
  uint8_t serviceBits = 0;
  uint8_t deviceFlags = 0;  // kDeviceFlagExcluded: the hub itself or an excluded device
  uint8_t hostResourcesAnswered = 0;
  uint8_t values[16] = {};    // printer counters or UPS status bytes
  uint8_t clientReports = 0;  // a client disk report folder exists for the device
  uint8_t serviceBits2 = 0;
  std::array<std::string, kLinkedTextCount> texts;
  std::string firstDetectedText;  // "%04d/%02d/%02d %02d:%02d:%02d"
  std::string lastUpdatedText;
};

struct LinkedDeviceView {
  std::vector<LinkedDeviceRow> rows;
};

// The device a row stands for: its id and its MAC.
inline StoredDeviceKey LinkedDeviceKeyOf(const LinkedDeviceRow& row) {
  StoredDeviceKey key;
  key.deviceId = row.deviceKey;
  for (size_t i = 0; i < sizeof key.mac; ++i) key.mac[i] = row.mac[i];
  return key;
}

// Where the build reads from.
struct LinkedDeviceSources {
  std::u16string installFolder;  // "device_list.all"
  std::u16string devsFolder;     // the devices' ".name.dev"
};

// Fills a row from a device's record of "device_list.all" and its ".name.dev" record: the fields,
// the texts cut to their slots without splitting a double-byte character ("-----" for an empty
// one), the icons and the date texts.
void LinkedDeviceRowFill(const ControlRecord& record, const DeviceListRecord& device,
                         const DeviceNameRecord& names, LinkedDeviceRow& row);

// Rebuilds `view` with the devices of the hub whose switch number is `switchId`, in the order of
// "device_list.all" (unsorted). Leaves the view as it was and returns false when no hub is given
// (-1), or the device list cannot be read or holds no whole record. A device without a readable
// ".name.dev" (one shorter than its record included) is left out. A stop asked through `stop`
// ends the reading at the next device (the view then holds part of the hub; the caller drops
// it). The caller checks that the hub is registered and still the one the switch list shows.
// Reads nothing but its arguments and the files: it may run on any thread.
bool LinkedDeviceViewBuild(const ControlRecord& record, int switchId,
                           const LinkedDeviceSources& sources, LinkedDeviceView& view,
                           std::stop_token stop = {});

}  // namespace kestrin
