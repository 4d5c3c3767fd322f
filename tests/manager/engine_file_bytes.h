#pragma once
// Hand-made bytes of the engine's files that the manager's tables read, written at the offsets of
// their documented layouts (not through the records' structs), and a settings record with hubs.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/control_record.h"

namespace kestrin::testing {

inline void Put8(std::string& bytes, size_t offset, uint8_t value) {
  bytes[offset] = static_cast<char>(value);
}
inline void Put16(std::string& bytes, size_t offset, uint16_t value) {
  Put8(bytes, offset, value & 0xFF);
  Put8(bytes, offset + 1, value >> 8);
}
inline void Put32(std::string& bytes, size_t offset, uint32_t value) {
  Put16(bytes, offset, value & 0xFFFF);
  Put16(bytes, offset + 2, value >> 16);
}
inline void PutText(std::string& bytes, size_t offset, const std::string& text) {
  std::memcpy(&bytes[offset], text.data(), text.size());
}
inline uint32_t Address(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(d);
}

// One line of a hub's interface list as the engine writes it: bridge port, ifIndex, the two
// states, ifType, MTU, speed, name, eleven counters and the MAC.
inline std::string InterfaceListLine(int bridgePort, int ifIndex, char admin, char oper, int ifType,
                                     const std::string& name) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%05d,%05d,%c,%c,%04d,01500,000100000000,%s,1,2,3,4,5,6,7,8,9,10,11,"
                "00-11-22-33-44-%02X\r\n",
                bridgePort, ifIndex, admin, oper, ifType, name.c_str(), ifIndex & 0xFF);
  return line;
}

// A ".swh" file: the 224-byte state record (switch number at 82) and the texts.
inline std::string SwhFile(uint16_t switchNumber, const std::string& text) {
  std::string bytes(224, '\0');
  Put16(bytes, 82, switchNumber);
  return bytes + text;
}

// One record of "device_list.all" (340 bytes).
struct DeviceBytes {
  uint16_t switchNumber = 0;
  uint32_t addressHost = 0;
  uint8_t mac[6] = {};
  uint32_t scanId = 0;
  uint32_t key = 0;
  uint8_t status = 1;
  uint8_t flags = 0;
  uint8_t registration = 0;
  uint8_t type = 0, subtype = 0, role = 0;
  uint8_t snmpAnswered = 0;
  uint32_t firstSeen = 0, lastAlive = 0;
};
inline std::string DeviceRecord(const DeviceBytes& d) {
  std::string bytes(340, '\0');
  Put8(bytes, 3, 1);  // new device
  Put8(bytes, 8, d.status);
  Put8(bytes, 9, d.flags);
  Put8(bytes, 10, d.registration);
  Put8(bytes, 12, 0x12);
  Put8(bytes, 13, 0x13);
  Put32(bytes, 16, d.scanId);
  Put32(bytes, 20, d.key);
  Put32(bytes, 24, d.firstSeen);
  Put32(bytes, 28, d.lastAlive);
  Put32(bytes, 32, 0x3200);
  Put16(bytes, 40, 1);
  Put16(bytes, 42, d.switchNumber);
  Put32(bytes, 52, d.addressHost);
  Put8(bytes, 64, d.type);
  Put8(bytes, 65, d.subtype);
  Put8(bytes, 66, d.role);
  Put8(bytes, 83, 1);  // client disk reports
  Put8(bytes, 87, d.snmpAnswered);
  Put8(bytes, 88, 0x88);
  Put8(bytes, 89, 0x89);
  for (int i = 0; i < 16; ++i) Put8(bytes, 144 + i, static_cast<uint8_t>(0xA0 + i));
  for (int i = 0; i < 6; ++i) Put8(bytes, 176 + i, d.mac[i]);
  Put8(bytes, 224, 1);
  return bytes;
}

// A ".name.dev" record (600 bytes).
struct NameBytes {
  uint8_t serverFlags = 0;
  uint8_t hostResources = 0;
  std::string readCommunity = {};
  std::string writeCommunity = {};
  std::string services = {};
  std::string administrator = {};
  std::string dns = {};
  std::string netbios = {};
  std::string workgroup = {};
  std::string os = {};
  std::string vendor = {};
};
inline std::string NameRecord(const NameBytes& n) {
  std::string bytes(600, '\0');
  Put8(bytes, 0, 0xC0);
  Put8(bytes, 1, 0xC1);
  Put8(bytes, 2, 0xC2);
  Put8(bytes, 8, 0xC8);
  Put8(bytes, 9, 0xC9);
  Put8(bytes, 10, n.serverFlags);
  Put8(bytes, 11, n.hostResources);
  PutText(bytes, 128, n.readCommunity);
  PutText(bytes, 152, n.writeCommunity);
  PutText(bytes, 176, n.services);
  PutText(bytes, 224, n.administrator);
  PutText(bytes, 264, n.dns);
  PutText(bytes, 312, n.netbios);
  PutText(bytes, 328, n.workgroup);
  PutText(bytes, 368, n.os);
  PutText(bytes, 400, n.vendor);
  return bytes;
}

// One record of "alert_dev.List": the 296-byte head (length at 0) and the text.
struct AlertBytes {
  uint32_t addressHost = 0;
  uint32_t scanId = 0;
  uint8_t mac[6] = {};
  uint32_t seenCount = 0;
  uint32_t firstSeen = 0, lastAlive = 0;
};
inline std::string AlertRecordBytes(const AlertBytes& a, const std::string& text) {
  std::string bytes(296, '\0');
  Put16(bytes, 0, static_cast<uint16_t>(296 + text.size()));
  Put32(bytes, 16, a.scanId);
  Put32(bytes, 24, a.firstSeen);
  Put32(bytes, 28, a.lastAlive);
  Put32(bytes, 36, a.seenCount);
  Put32(bytes, 52, a.addressHost);
  for (int i = 0; i < 6; ++i) Put8(bytes, 176 + i, a.mac[i]);
  return bytes + text;
}
// The text of an alert record with these seven slots, as the engine writes it.
inline std::string AlertText(const std::string (&slots)[7]) {
  std::string text;
  for (int i = 0; i < 7; ++i) text += "$" + std::to_string(i + 1) + ",$" + slots[i];
  return text + "#----#\r\n";
}

// A hub of a settings record.
struct HubSpec {
  uint8_t address[4];
  uint16_t switchId;
  const char* name;
  uint8_t virtualHub = 0;
};

// Adds a group with its hubs to the record.
inline GroupRecord& AddGroup(ControlRecord& record, uint16_t groupId, const char* name,
                             std::initializer_list<HubSpec> hubs) {
  GroupRecord& group = record.groups[record.groupCount++];
  group = GroupRecord{};
  group.groupId = groupId;
  group.registeredAt = 1000u + groupId;
  std::strcpy(group.name, name);
  for (const HubSpec& hub : hubs) {
    SwitchSlot& slot = group.switches[group.switchCount++];
    std::memcpy(slot.address, hub.address, 4);
    slot.mask[0] = 255;
    slot.snmpRetries = 2;
    slot.snmpTimeout = 500;
    slot.switchId = hub.switchId;
    slot.registeredAt = 2000u + hub.switchId;
    slot.addressClass = 1;
    slot.unused69 = 0x69;
    slot.virtualHub = hub.virtualHub;
    std::strcpy(slot.readCommunity, "quorly");
    std::strcpy(slot.writeCommunity, "mendora");
    std::strcpy(slot.name, hub.name);
  }
  return group;
}

}  // namespace kestrin::testing
