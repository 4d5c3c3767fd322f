#pragma once
// What the device files of the store share: the per-device paths, the whole-list read of
// "device_list.all", the record fields a device writes, and bounded text copies.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/device_list_record.h"
#include "common/sjis_text.h"
#include "common/text_field.h"
#include "engine/core/device_table.h"

namespace kestrin {

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first six bytes.
std::string MacText(const uint8_t* mac);

// "<Devs folder>/<MAC text><suffix>"; empty when the Devs folder is not known.
std::u16string DeviceFilePath(const uint8_t* mac, std::string_view suffix);

// "<installation folder>/device_list.all" and "<data folder>/alert_dev.List".
std::u16string DeviceListPath();
std::u16string AlertListPath();

// Reads the whole records of device_list.all (common/device_list_file.h). True with no records
// when the file is missing or holds no whole record; false when it exists but cannot be read
// whole (or is larger than kDeviceListMaxBytes), so that a caller never rewrites a list it did not
// read.
bool DeviceListLoad(std::vector<DeviceListRecord>& records);

// Writes the records as the whole of device_list.all (replacing it), or deletes the file when there
// is none. Returns the write's code; a failure is logged and counted (engine/core/data_writes.h).
int DeviceListSave(const std::vector<DeviceListRecord>& records);

// The "%04d/%02d/%02d %02d:%02d:%02d" form of a time in seconds since 2000, with its NUL.
void TimeText(char (&out)[20], uint32_t seconds);

// Sets the record's fields that always follow the device, as the device list and the alert list
// write them: identity, hub, addresses, state, classification, probes, services and values. The
// times, counts, texts of the times and the previous values are the caller's.
void DeviceRecordFill(DeviceListRecord& record, const DeviceEntry& device);

// Whether the DNS name stored for a known device is not the name of the address it holds in this
// search, since a DNS name belongs to an address: the device holds a new address of its own
// (`addressChange` as the merge sets it: changed, and neither taken from the list nor lost to
// another device), or another device now holds the address it was stored with (found-by
// kFoundAddressTaken: a host whose MAC changed leaves its old MAC without an address).
bool StoredDnsNameStale(uint8_t addressChange, uint32_t addressNet, uint8_t foundBy);

// A device that answered in this search: it has an address, answered a ping or a probe, or told a
// name. A full list still takes such a new device (it may be an intruder), never one that did not.
bool DeviceAnswered(const DeviceEntry& device);

// A stored device that a full list may give up for a new one that answered: seen in one search
// only and never since (never alive after the search that first stored it, no search counted it
// again), and silent then too (no address, no probe answered), as the made-up MACs of a flood are.
bool StoredDeviceSilentOnce(const DeviceListRecord& record);

}  // namespace kestrin
