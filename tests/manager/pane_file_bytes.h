#pragma once
// Hand-made bytes of the files the list and info panes read, written at the offsets of their
// documented layouts (never through the records' structs): search log records, search report
// records, and alert list and device list records with the fields the panes change or show
// (tests/manager/engine_file_bytes.h holds the writers of single fields).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/stamp.h"
#include "tests/manager/engine_file_bytes.h"

namespace kestrin::testing {

// Seconds since 2000 of a 14-digit stamp, and a day of the date bar.
inline uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }
inline StampRecordW Day(int year, int month, int day) {
  StampRecordW stamp{};
  stamp.year = static_cast<uint16_t>(year);
  stamp.month = static_cast<uint16_t>(month);
  stamp.day = static_cast<uint16_t>(day);
  return stamp;
}

inline uint16_t Get16(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}
inline uint32_t Get32(const std::string& bytes, size_t offset) {
  return Get16(bytes, offset) | static_cast<uint32_t>(Get16(bytes, offset + 2)) << 16;
}
inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// One 88-byte record of the search log: spaces where no field is.
struct LogBytes {
  uint32_t startedAt = 0;
  uint32_t durationMs = 0;
  std::string start;  // 14 digits
  std::string end;    // 14 digits or blanks
  char mode = 'M';
  char ending = 'N';
  char newDevices = '0';
  std::string counts = "00010001000000000000";
};
inline std::string LogRecord(const LogBytes& r) {
  std::string bytes(88, ' ');
  Put32(bytes, 0, r.startedAt);
  Put32(bytes, 4, r.durationMs);
  PutText(bytes, 8, r.start);
  PutText(bytes, 22, r.end);
  Put8(bytes, 36, static_cast<uint8_t>(r.mode));
  Put8(bytes, 37, static_cast<uint8_t>(r.ending));
  Put8(bytes, 38, '-');
  Put8(bytes, 39, static_cast<uint8_t>(r.newDevices));
  PutText(bytes, 66, r.counts);
  PutText(bytes, 86, "\r\n");
  return bytes;
}

// One hub entry of a search report (24 bytes).
struct ReportHub {
  uint16_t groupId = 1;
  uint16_t switchNumber = 0;
  uint8_t address[4] = {198, 18, 0, 1};
  uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  uint8_t state = 1;
  uint8_t newDevices = 0;
  uint16_t linked = 0;
  uint16_t confirmed = 0;
  uint8_t ports = 0;
};
// One record of a search report: the 24-byte head, the entries unless cancelled, CR LF.
struct ReportBytes {
  uint32_t start = 0;
  uint32_t end = 0;
  bool cancelled = false;
  bool manual = true;
  uint16_t registeredHubs = 0;  // 0: the number of entries
  std::vector<ReportHub> hubs;
};
inline std::string ReportRecord(const ReportBytes& r) {
  std::string bytes(24, '\0');
  Put32(bytes, 0, r.start);
  Put16(bytes, 4, r.registeredHubs != 0 ? r.registeredHubs : static_cast<uint16_t>(r.hubs.size()));
  Put32(bytes, 8, r.start);
  Put32(bytes, 12, r.end);
  Put8(bytes, 16, r.cancelled ? 1 : 0);
  Put8(bytes, 17, r.manual ? 1 : 0);
  if (!r.cancelled) {
    for (const ReportHub& hub : r.hubs) {
      std::string entry(24, '\0');
      Put16(entry, 0, hub.groupId);
      Put16(entry, 2, hub.switchNumber);
      for (int i = 0; i < 4; ++i) Put8(entry, 4 + i, hub.address[i]);
      for (int i = 0; i < 6; ++i) Put8(entry, 8 + i, hub.mac[i]);
      Put8(entry, 14, hub.state);
      Put8(entry, 15, hub.newDevices);
      Put16(entry, 18, hub.linked);
      Put16(entry, 20, hub.confirmed);
      Put8(entry, 23, hub.ports);
      bytes += entry;
    }
  }
  return bytes + "\r\n";
}

// One record of "device_list.all" (340 bytes).
struct DeviceFields {
  uint32_t key = 0;
  uint8_t registration = 0;
  uint32_t whiteListedAt = 0;
  uint16_t switchNumber = 0;
  uint8_t mac[6] = {};
  std::string address;  // "%d.%d.%d.%d"
};
inline std::string DeviceFieldsRecord(const DeviceFields& d) {
  std::string bytes(340, '\0');
  Put8(bytes, 10, d.registration);
  Put32(bytes, 20, d.key);
  Put32(bytes, 32, d.whiteListedAt);
  Put16(bytes, 42, d.switchNumber);
  for (int i = 0; i < 6; ++i) Put8(bytes, 176 + i, d.mac[i]);
  PutText(bytes, 184, d.address);
  return bytes;
}

// One record of "alert_dev.List": the 296-byte head with its length at 0, then the text line.
struct AlertFields {
  uint32_t key = 0;
  uint32_t scanId = 0;
  uint8_t newToList = 0;   // byte 3
  uint8_t createdNow = 0;  // byte 11
  uint16_t groupId = 0;
  uint16_t switchNumber = 0;
  uint32_t seenCount = 0;
  uint8_t type = 0, subtype = 0;
  uint16_t ports[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t hubCount = 0;
  std::vector<uint16_t> hubs;  // written from byte 92, as many as given
  uint8_t mac[6] = {};
  std::string address;
  std::string firstSeen, lastSeen;
  std::string text =
      "$1,$--------$2,$--------$3,$--------$4,$--------$5,$--------$6,$--------"
      "$7,$--------#----#\r\n";
};
inline std::string AlertFieldsRecord(const AlertFields& a) {
  std::string bytes(296, '\0');
  Put16(bytes, 0, static_cast<uint16_t>(296 + a.text.size()));
  Put8(bytes, 3, a.newToList);
  Put8(bytes, 11, a.createdNow);
  Put32(bytes, 16, a.scanId);
  Put32(bytes, 20, a.key);
  Put32(bytes, 36, a.seenCount);
  Put16(bytes, 40, a.groupId);
  Put16(bytes, 42, a.switchNumber);
  Put8(bytes, 64, a.type);
  Put8(bytes, 65, a.subtype);
  for (int i = 0; i < 5; ++i) Put16(bytes, 70 + 2 * i, a.ports[i]);
  Put8(bytes, 91, a.hubCount);
  for (size_t i = 0; i < a.hubs.size(); ++i) Put16(bytes, 92 + 2 * i, a.hubs[i]);
  for (int i = 0; i < 6; ++i) Put8(bytes, 176 + i, a.mac[i]);
  PutText(bytes, 184, a.address);
  PutText(bytes, 256, a.firstSeen);
  PutText(bytes, 276, a.lastSeen);
  return bytes + a.text;
}

}  // namespace kestrin::testing
