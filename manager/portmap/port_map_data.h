#pragma once
// The port map's picture of one switching hub, and how it is read from the hub's files.
//
// Sources: the hub's registration in the live settings record and its ".swh" state file (the
// descriptor, manager/views/switch_status_table.h), and the per-hub files of the engine's last poll
// in the Devs folder (common/switch_port_files.h, common/link_record.h): the interface list
// "%08X.SW.IFINDEX", the traffic file "%08X.SW.TRAFFIC", the forwarding file "%08X.SW.DEVS" and
// the linked-device file "%08X.SW.LINK", %08X being the hub's key.
//
// The Devs folder is writable by the whole group and the engine rewrites these files at every
// poll without a lock shared with the manager: every byte is outside input. The readers take at
// most a fixed bound of each file, never wait for a writer, read only regular files (a link or a
// FIFO at the name reads as a missing file), and a missing, short or damaged file reads as empty
// values, never as an error the user sees.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/control_record.h"
#include "common/link_record.h"
#include "common/switch_port_files.h"
#include "manager/portmap/port_labels.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

// ---- the hub ----

// The open hub: its registration and the state of its last search. `row.entry` holds the
// registration (address, switch number, communities, name, ...) and the ".swh" state
// (searchState, cpuPercent, memoryPercent, temperature, nextHopNet, accessPorts = N, interfaces
// = ifNumber, healthAlertCopy, bridgeMac, hubGatewayNet, ...); its `key` is the address as a
// host-order number (the "%08X" of the per-hub files). N and ifNumber are as the file gives them
// (up to 65,535): bound them by what you index (PortTables::count, 50 labels).
struct PortMapDescriptor {
  SwitchStatusRow row;           // entry, model and vendor texts (Shift_JIS), group name
  bool overTemperature = false;  // the over-threshold flags of the summary's three values
  bool overCpu = false;
  bool overMemory = false;

  const SwitchEntry& Entry() const { return row.entry; }
  uint32_t Key() const { return row.entry.key; }
  // Physical ports N: the hub's access ports.
  int PhysicalPorts() const { return row.entry.accessPorts; }
};

// Builds the descriptor afresh for the hub registered with `switchId` in `record`, reading its
// ".swh" file from the "ABCD" folder of `projectFolder`. No slot with that id: every field empty
// (address 0.0.0.0, key 0, N 0). No ".swh", or one that names no hub: the registration only
// (state 0, N 0, no texts).
void LoadSwitchDescriptor(const ControlRecord& record, const std::u16string& projectFolder,
                          int switchId, PortMapDescriptor& descriptor);

// The address bytes as a host-order number: "%08X" of it names the hub's files.
uint32_t SwitchKeyFromAddress(const uint8_t (&address)[4]);

// "<devs>/%08X<suffix>": a per-hub file of the hub with this key.
std::u16string HubFilePath(const std::u16string& devsFolder, uint32_t key, const char* suffix);

// ---- the ports ----

inline constexpr int kPortTablesCapacity = 256;

// portAdminState and portOperState.
inline constexpr uint8_t kPortStateUp = 1;
inline constexpr uint8_t kPortStateDown = 2;
inline constexpr uint8_t kPortStateTrafficAlert = 3;  // portOperState only

// The ports of the interface list. The entries hold first the access ports (the interface types
// the engine counts as access ports, common/switch_port_files.h), in the list's order, then every
// other interface in the list's order: entries 0..N-1 are the physical ports 1..N, the entries
// after them the virtual ports. Entries at and beyond `count` are 0.
struct PortTables {
  int count = 0;  // entries read, 0..kPortTablesCapacity
  // The entry's line of the interface list, which is also its record of the traffic file (both
  // files ascend by ifIndex).
  std::array<uint16_t, kPortTablesCapacity> line{};
  std::array<uint16_t, kPortTablesCapacity> ifIndex{};
  // kPortStateUp / kPortStateDown; 0 when the line had no such field or the hub did not give it.
  std::array<uint8_t, kPortTablesCapacity> portAdminState{};
  // kPortStateUp / kPortStateDown / kPortStateTrafficAlert; 0 as for portAdminState.
  std::array<uint8_t, kPortTablesCapacity> portOperState{};
  // Byte 7 of the port's traffic record: not 0 = the port is kept out of traffic alerts.
  std::array<uint8_t, kPortTablesCapacity> alertCheck{};
  // 1: a forwarding record names the port's ifIndex.
  std::array<uint16_t, kPortTablesCapacity> hasDevices{};
};

// The traffic file: record i is the traffic record of line i of the interface list (both files
// ascend by ifIndex). Records the file does not hold whole are zero.
struct TrafficImage {
  std::array<TrafficPortRecord, kTrafficRecordCount> records{};
};
static_assert(sizeof(TrafficImage) == kTrafficFileBytes);

// Reads the hub's traffic file into `image` (zeroed first): the whole records among its first
// kTrafficFileBytes, so that a file cut short gives the port tables the same records as the port
// text. Returns how many records it took (0 without a readable file).
int TrafficImageRead(const std::u16string& devsFolder, uint32_t key, TrafficImage& image);

// Refills `tables` from the hub's interface list, traffic file and forwarding file. Returns the
// number of forwarding records (the summary's "Number of MACs"), or -1 when the forwarding file
// cannot be read (the caller's count then stays as it was). A missing interface list leaves the
// tables empty; the forwarding records are still counted.
int LoadPortTables(const std::u16string& devsFolder, uint32_t key, PortTables& tables);

// The tables of the bytes of an interface list (at most its first kPortTablesCapacity lines),
// with the alert checks and alert states of the traffic image and the ports the forwarding
// records name.
void PortTablesParse(std::span<const uint8_t> list, const TrafficImage& traffic,
                     std::span<const ForwardingEntry> forwarding, PortTables& tables);

// The line of the interface list (and record of the traffic file) of an entry; an entry beyond
// the tables stands for the line of its own number.
uint32_t PortLineOf(const PortTables& tables, uint32_t entry);

// The most of the forwarding file a reader takes: far more records than any hub's table holds.
inline constexpr uint32_t kForwardingFileReadMax = 65536 * sizeof(ForwardingEntry);

// The forwarding file's whole records (at most kForwardingFileReadMax bytes of it). False when
// the file cannot be read; `entries` is then empty.
bool ForwardingEntriesRead(const std::u16string& devsFolder, uint32_t key,
                           std::vector<ForwardingEntry>& entries);

// The most of the interface list a reader takes: the longest lines of the most ports (the lines
// themselves are split by common/switch_port_files.h).
inline constexpr uint32_t kInterfaceFileReadMax = kPortTablesCapacity * kInterfaceLineMaxBytes;

// ---- the linked devices ----

inline constexpr uint32_t kLinkImageBytesMax = 4u << 20;  // 16,384 records
inline constexpr uint32_t kLinkRecordBytes = sizeof(LinkRecord);

struct LinkImage {
  std::vector<LinkRecord> records;  // the whole records read
  bool inUse = false;               // decided when the port map opens: at least one record

  // The records the port text looks devices up in: none while the image is not in use.
  std::span<const LinkRecord> InUse() const {
    return inUse ? std::span<const LinkRecord>(records) : std::span<const LinkRecord>();
  }
};

// Reads the hub's linked-device file (its first kLinkImageBytesMax bytes) into `image`. With
// `atOpening` the image is in use when at least one whole record was read; later reads keep that
// decision. A missing file reads as no records.
void LinkImageRead(const std::u16string& devsFolder, uint32_t key, bool atOpening,
                   LinkImage& image);

}  // namespace kestrin
