// The parsers of a hub's health values: CPU load, memory use and case temperature, by the OIDs of
// its maker that the poll sequence asked for.

#include <cstdlib>
#include <string>

#include "engine/snmp/snmp_values.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_vendor.h"

namespace kestrin::detail {
namespace {

using platform::SnmpSyntax;

constexpr uint64_t kBytesPerMb = 1048576;

uint8_t LowByte(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// A temperature as text: a short text is a number of degrees; a text of four bytes or more
// ("45 C") is not used.
uint8_t TemperatureFromText(const std::string& text) {
  if (text.size() >= 4) return kTemperatureLongText;
  const long degrees = std::strtol(text.c_str(), nullptr, 10);
  if (degrees < 0 || degrees >= kTemperatureLongText) return kTemperatureLongText;
  return static_cast<uint8_t>(degrees);
}

uint8_t TemperatureOf(const platform::SnmpValue& value) {
  switch (value.syntax) {
    case SnmpSyntax::kOctetString:
      return TemperatureFromText(value.bytes);
    case SnmpSyntax::kInteger:
    case SnmpSyntax::kCounter32:
    case SnmpSyntax::kUInteger32:
      return LowByte(SnmpValueNumber32(value));
    default:
      return kTemperatureBadSyntax;
  }
}

}  // namespace

bool ParseHealth(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb, bool& walk) {
  static const platform::SnmpOid ciscoCpu = OidOf(oid::kCiscoCpu);
  static const platform::SnmpOid ciscoUsed = OidOf(oid::kCiscoMemoryUsed);
  static const platform::SnmpOid ciscoFree = OidOf(oid::kCiscoMemoryFree);
  std::span<const uint32_t> index;
  walk = false;
  const platform::SnmpValue& value = vb.value;
  switch (code) {
    case kQueryCpu:
    case kQueryCpuColumn:
      hub.cpuPercent = kNoValue;
      if (InColumn(vb.name, column, index)) hub.cpuPercent = LowByte(SnmpValueNumber32(value));
      return true;

    case kQueryCiscoCpu: {
      // One row per processor: the load is a running mean of the rows, halving at each step.
      if (!InColumn(vb.name, ciscoCpu, index) || index.empty()) return true;
      const uint8_t load = LowByte(SnmpValueNumber32(value));
      if (load > hub.processorRowMax) hub.processorRowMax = load;
      const bool first = hub.processorRows == 0;
      if (hub.processorRows < 0xFF) ++hub.processorRows;
      hub.cpuPercent = first ? load : static_cast<uint8_t>((hub.cpuPercent + load) / 2);
      walk = true;
      return true;
    }

    case kQueryMemory:
    case kQueryMemoryColumn: {
      hub.memoryPercent = kNoValue;
      if (!InColumn(vb.name, column, index)) return true;
      const uint32_t v = SnmpValueNumber32(value);
      if (hub.vendorCode != kVendorAllied) {
        hub.memoryPercent = LowByte(v);
      } else if (v <= 100) {
        hub.memoryPercent = static_cast<uint8_t>(100 - v);  // Allied Telesis tells what is free
      }
      return true;
    }

    case kQueryCiscoMemoryUsed:
      hub.memoryPercent = kNoValue;
      if (InColumn(vb.name, ciscoUsed, index)) hub.memoryUsedBytes = SnmpValueNumber32(value);
      return true;

    case kQueryCiscoMemoryFree: {
      hub.memoryPercent = kNoValue;
      if (!InColumn(vb.name, ciscoFree, index)) return true;
      hub.memoryFreeBytes = SnmpValueNumber32(value);
      const uint64_t used = hub.memoryUsedBytes;
      const uint64_t total = used + hub.memoryFreeBytes;
      if (total == 0) return true;
      hub.memoryPercent = static_cast<uint8_t>(used * 100 / total);
      const uint64_t megabytes = total / kBytesPerMb;
      hub.processorPoolMb = static_cast<uint16_t>(megabytes > 0xFFFF ? 0xFFFF : megabytes);
      return true;
    }

    case kQueryTemperature:
    case kQueryCiscoTemperature:
      hub.temperature = kNoValue;
      if (InColumn(vb.name, column, index)) hub.temperature = TemperatureOf(value);
      return true;

    default:
      return false;
  }
}

}  // namespace kestrin::detail
