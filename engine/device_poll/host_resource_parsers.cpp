#include "engine/device_poll/host_resource_parsers.h"

#include <cstring>
#include <string>

#include "common/host_resource_files.h"
#include "engine/device_poll/host_resource_tables.h"
#include "engine/snmp/snmp_values.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

using platform::SnmpOid;
using platform::SnmpSyntax;
using platform::SnmpValue;
using platform::SnmpVarBind;

// Every OID a parser compares with, converted once.
struct HostOids {
  SnmpOid gets[3];  // users, processes, memory size
  SnmpOid processorLoad;
  SnmpOid storage[6];  // by query code 5..10
};

const HostOids& Oids() {
  static const HostOids oids = [] {
    HostOids o;
    platform::SnmpOidFromText(kOidHrSystemNumUsers, o.gets[0]);
    platform::SnmpOidFromText(kOidHrSystemProcesses, o.gets[1]);
    platform::SnmpOidFromText(kOidHrMemorySize, o.gets[2]);
    platform::SnmpOidFromText(kOidHrProcessorLoad, o.processorLoad);
    for (size_t i = 0; i < 6; ++i) platform::SnmpOidFromText(kOidHrStorageColumns[i], o.storage[i]);
    return o;
  }();
  return oids;
}

// The row index of an answer in `column`: the arc right after the column. False when the answer
// lies outside the column.
bool RowOf(const SnmpVarBind& varbind, const SnmpOid& prefix, uint32_t& row) {
  if (prefix.empty() || varbind.name.size() <= prefix.size() ||
      !platform::SnmpOidStartsWith(varbind.name, prefix)) {
    return false;
  }
  row = varbind.name[prefix.size()];
  return true;
}

// The storage entry of an answer to a column GET: the first entry whose index is the row.
bool StorageEntryOf(const HostResourceTables& tables, uint16_t stored, uint32_t row,
                    uint32_t& entry) {
  for (uint32_t i = 0; i < stored && i < kHostStorageRows; ++i) {
    if (tables.storageIndexes[i] == row) {
      entry = i;
      return true;
    }
  }
  return false;
}

void PutU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// The text of an hrStorageDescr value: up to its first NUL; a drive ("C:\ Label:...") is cut at
// its first blank or control byte, so only "C:\" stays.
std::string_view DescriptionOf(const SnmpValue& value) {
  std::string_view text(value.bytes.data(), ::strnlen(value.bytes.data(), value.bytes.size()));
  if (text.size() >= 2 && text[1] == ':') {
    for (size_t i = 0; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) <= 0x20) return text.substr(0, i);
    }
  }
  return text;
}

bool ParseGet(uint32_t code, DeviceEntry& device, const SnmpVarBind& varbind) {
  if (!platform::SnmpOidStartsWith(varbind.name, Oids().gets[code - kHostQueryUsers])) {
    return false;
  }
  const uint32_t number = SnmpValueNumber32(varbind.value);
  switch (code) {
    case kHostQueryUsers:
      PutU16(device.valueBlock + kHostValueUsers, static_cast<uint16_t>(number));
      break;
    case kHostQueryProcesses:
      PutU16(device.valueBlock + kHostValueProcesses, static_cast<uint16_t>(number));
      break;
    default: {
      const uint32_t kb = number;
      device.memoryMb = kb / 1024 + (kb % 1024 != 0 ? 1 : 0);
      break;
    }
  }
  return false;
}

// A row of a walk: stored while there is room, and the walk goes on to the column's end.
bool ParseWalk(uint32_t code, DeviceEntry& device, const SnmpVarBind& varbind) {
  const SnmpOid& column =
      code == kHostQueryProcessorLoad ? Oids().processorLoad : Oids().storage[0];
  uint32_t row = 0;
  if (!RowOf(varbind, column, row)) return false;
  HostResourceTables* tables = device.hostTables;
  const uint32_t value = SnmpValueNumber32(varbind.value);
  if (tables != nullptr && code == kHostQueryProcessorLoad) {
    if (device.processorRows < kHostProcessorRows) {
      tables->processorIndexes[device.processorRows] = row;
      tables->processorLoads[device.processorRows] = value;
      ++device.processorRows;
    }
  } else if (tables != nullptr && device.storageRows < kHostStorageRows) {
    tables->storageIndexes[device.storageRows] = value;
    ++device.storageRows;
  }
  return true;
}

bool ParseStorage(uint32_t code, DeviceEntry& device, const SnmpVarBind& varbind) {
  uint32_t row = 0;
  uint32_t entry = 0;
  HostResourceTables* tables = device.hostTables;
  if (tables == nullptr || !RowOf(varbind, Oids().storage[code - kHostQueryStorageIndex], row) ||
      !StorageEntryOf(*tables, device.storageRows, row, entry)) {
    return false;
  }
  const SnmpValue& value = varbind.value;
  switch (code) {
    case kHostQueryStorageType:
      if (value.syntax == SnmpSyntax::kOid) tables->typeCodes[entry] = StorageTypeCodeOf(value.oid);
      break;
    case kHostQueryStorageDescr:
      if (value.syntax == SnmpSyntax::kOctetString && !value.bytes.empty()) {
        HostStorageDescriptionStore(*tables, entry, DescriptionOf(value));
      }
      break;
    case kHostQueryStorageUnits:
      if (value.syntax == SnmpSyntax::kInteger) {
        tables->allocationUnits[entry] = static_cast<uint32_t>(value.integer);
      }
      break;
    default:
      if (value.syntax == SnmpSyntax::kInteger) {
        uint32_t& target =
            code == kHostQueryStorageSize ? tables->scaledSizes[entry] : tables->scaledUsed[entry];
        target = StorageScaled(value.integer, tables->allocationUnits[entry], device.sizeUnit);
      }
      break;
  }
  return false;
}

}  // namespace

uint32_t StorageTypeCodeOf(const SnmpOid& type) {
  const std::string text = platform::SnmpOidToText(type);
  for (const StorageTypeRow& row : kStorageTypeTable) {
    if (text == row.oid) return row.code;
  }
  return 0;
}

uint32_t StorageScaled(int64_t value, uint32_t unit, uint16_t sizeUnit) {
  if (value <= 0 || unit == 0 || sizeUnit == 0) return 0;
  // The product of a 64-bit value and a 32-bit unit may pass 64 bits; it never passes 128.
  const __int128 bytes = static_cast<__int128>(value) * unit;
  return static_cast<uint32_t>(bytes / sizeUnit / sizeUnit);
}

bool HostResourceParse(uint32_t code, DeviceEntry& device, const SnmpVarBind& varbind) {
  switch (code) {
    case kHostQueryUsers:
    case kHostQueryProcesses:
    case kHostQueryMemory:
      return ParseGet(code, device, varbind);
    case kHostQueryProcessorLoad:
    case kHostQueryStorageIndex:
      return ParseWalk(code, device, varbind);
    case kHostQueryStorageType:
    case kHostQueryStorageDescr:
    case kHostQueryStorageUnits:
    case kHostQueryStorageSize:
    case kHostQueryStorageUsed:
      return ParseStorage(code, device, varbind);
    default:
      return false;
  }
}

}  // namespace kestrin
