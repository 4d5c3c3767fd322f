#pragma once
// The hub poll's files: the traffic file read before a hub's poll and rewritten after it, the
// linked-device file, the forwarding files, the interface lists with their monthly history and
// the default port layout. Every whole-file write replaces the file atomically; a failed write is
// logged and counted (engine/core/data_writes.h) and left for the next poll to redo.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/switch_port_files.h"
#include "engine/switch_poll/switch_poll_tables.h"

namespace kestrin {

// The Devs folder's file of a hub.
std::u16string SwitchDevsPath(uint32_t key, const char* suffix);

// Loads the hub's traffic file into the poll's traffic table (free records when the file is
// missing or short) and clears the records' seen marks and alert words.
void TrafficFileLoad(uint32_t key);
void TrafficFileWrite(uint32_t key);

void LinkFileWrite(uint32_t key, std::span<const LinkRecord> records);

// One forwarding file per hub whose poll finished and found MACs, its rows ascending by their
// device's address (rows without one first). A hub whose port walk failed partway gives its MACs
// not reached the ports its last file held (HubPortWalkCut). With `keepAddresses` (the poll of one
// hub after the manager switched one of its ports, which reads no other hub's ARP table, so it may
// find no address for devices whose address a router's table gave), a row without an address
// keeps the one the hub's file held for its MAC, else the one the device list holds.
void ForwardingFilesWrite(bool keepAddresses = false);

// One interface line: "%05d,%05d,%d,%d,%04d,%05d,%012u,%s,..." up to the MAC and CR LF, the port
// name with CR, LF and commas made blanks. With a scan time, the history form: "%08X," first.
std::string InterfaceLineFormat(const InterfaceRecord& record);
std::string InterfaceHistoryLineFormat(uint32_t scanTime, const InterfaceRecord& record);

// For every hub that answered ifNumber: its interface list, and the same lines appended to the
// month's history in `logFolder` (none when the folder is unknown).
void InterfaceFilesWrite(uint32_t scanTime, const std::u16string& logFolder);

// True when the hub has a forwarding file or an interface list in the Devs folder.
bool SwitchHasPortFiles(uint32_t key);

// The default port layout: one row up to 24 access ports, else two.
void LayoutFileWrite(uint32_t key, int accessPorts);

}  // namespace kestrin
