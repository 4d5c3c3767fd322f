#pragma once
// The ten answers of a host-resource poll and how each is stored: the HOST-RESOURCES objects that
// a search's query and a monitor's sample ask, one at a time, and the parser of each. The parsers
// run on the polling thread (the search's, or the monitor's), as the exchange hands each row over,
// and write only the device (a search's entry or a monitor's copy) and the tables its hostTables
// names.

#include <cstdint>

#include "engine/core/device_table.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// The request in flight (SnmpQueryCode of the host poll).
enum HostQueryCode : uint32_t {
  kHostQueryUsers = 1,          // GET hrSystemNumUsers.0
  kHostQueryProcesses = 2,      // GET hrSystemProcesses.0
  kHostQueryMemory = 3,         // GET hrMemorySize.0 (KB)
  kHostQueryProcessorLoad = 4,  // walk hrProcessorLoad
  kHostQueryStorageIndex = 5,   // walk hrStorageIndex
  kHostQueryStorageType = 6,    // GET hrStorageType.<index>
  kHostQueryStorageDescr = 7,   // GET hrStorageDescr.<index>
  kHostQueryStorageUnits = 8,   // GET hrStorageAllocationUnits.<index>
  kHostQueryStorageSize = 9,    // GET hrStorageSize.<index>
  kHostQueryStorageUsed = 10,   // GET hrStorageUsed.<index>
};

inline constexpr const char* kOidHrSystemNumUsers = "1.3.6.1.2.1.25.1.5.0";
inline constexpr const char* kOidHrSystemProcesses = "1.3.6.1.2.1.25.1.6.0";
inline constexpr const char* kOidHrMemorySize = "1.3.6.1.2.1.25.2.2.0";
inline constexpr const char* kOidHrProcessorLoad = "1.3.6.1.2.1.25.3.3.1.2";
// The storage columns, by query code 5..10.
inline constexpr const char* kOidHrStorageColumns[] = {
    "1.3.6.1.2.1.25.2.3.1.1",  // hrStorageIndex
    "1.3.6.1.2.1.25.2.3.1.2",  // hrStorageType
    "1.3.6.1.2.1.25.2.3.1.3",  // hrStorageDescr
    "1.3.6.1.2.1.25.2.3.1.4",  // hrStorageAllocationUnits
    "1.3.6.1.2.1.25.2.3.1.5",  // hrStorageSize
    "1.3.6.1.2.1.25.2.3.1.6",  // hrStorageUsed
};

// Parses one row (a GET's value or a walked row) as the answer to `code` and stores it in `device`
// and its tables (nothing is stored when the device has none). As a hub's parsers say
// (SwitchParse): true when the row lay in the walked column, so that the walk goes on past it;
// false when the exchange is over (a GET's value, a walk that left its column, a code without a
// parser).
bool HostResourceParse(uint32_t code, DeviceEntry& device, const platform::SnmpVarBind& varbind);

// The type code of an hrStorageType value: the row of the type table whose OID it is, else 0.
uint32_t StorageTypeCodeOf(const platform::SnmpOid& type);

// The scaled size of `value` allocation units of `unit` bytes: MB of sizeUnit x sizeUnit bytes,
// the low 32 bits of the 64-bit quotient; 0 when the unit or the value is not above 0.
uint32_t StorageScaled(int64_t value, uint32_t unit, uint16_t sizeUnit);

}  // namespace kestrin
