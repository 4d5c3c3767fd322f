#include "engine/device_poll/printer_ups.h"

#include <cstring>
#include <span>

#include "common/sjis_text.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/snmp/snmp_request.h"
#include "engine/snmp/snmp_values.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

// Where an answer's value goes.
enum class Store {
  kU32At0,
  kU32At4,
  kU32At8,
  kByte0,
  kByte1,
  kByte2,
  kByte3,
  kByte4,
  kByte8,
  kByte9,
  kFirstByteAt10,  // the first byte of a string, 0 when it is empty
  kOsText,         // the device's OS/model text, at most 31 bytes
  kWorkgroup,      // the workgroup field, at most 31 bytes
  kNetbiosName,    // the NetBIOS name field, at most 15 bytes
  kNothing,
};

struct Query {
  uint32_t code;  // the query's number, as the poll's tables give it
  const char* oid;
  Store store;
};

constexpr Query kPrinterQueries[] = {
    {1, "1.3.6.1.2.1.43.10.2.1.4.1.1", Store::kU32At0},      // prtMarkerLifeCount.1.1
    {2, "1.3.6.1.2.1.43.10.2.1.5.1.1", Store::kU32At4},      // prtMarkerPowerOnCount.1.1
    {3, "1.3.6.1.2.1.25.3.2.1.5.1", Store::kByte8},          // hrDeviceStatus.1
    {4, "1.3.6.1.2.1.25.3.5.1.1.1", Store::kByte9},          // hrPrinterStatus.1
    {5, "1.3.6.1.2.1.25.3.5.1.2.1", Store::kFirstByteAt10},  // hrPrinterDetectedErrorState.1
};

constexpr Query kEnterprise318Queries[] = {
    {21, "1.3.6.1.4.1.318.1.1.1.1.1.1.0", Store::kWorkgroup},    // model
    {22, "1.3.6.1.4.1.318.1.1.1.1.2.3.0", Store::kNetbiosName},  // serial number
    {23, "1.3.6.1.4.1.318.1.1.1.4.1.1.0", Store::kByte2},        // output status
    {24, "1.3.6.1.4.1.318.1.1.1.2.1.1.0", Store::kByte3},        // battery status
    {25, "1.3.6.1.4.1.318.1.1.1.2.2.4.0", Store::kByte4},        // battery replace indicator
    {26, "1.3.6.1.4.1.318.1.1.1.2.2.1.0", Store::kByte0},        // battery capacity
    {27, "1.3.6.1.4.1.318.1.1.1.2.2.2.0", Store::kByte1},        // battery temperature
};

constexpr Query kUpsMibQueries[] = {
    {1, "1.3.6.1.2.1.33.1.1.1.0", Store::kOsText},       // upsIdentManufacturer
    {2, "1.3.6.1.2.1.33.1.1.2.0", Store::kWorkgroup},    // upsIdentModel
    {3, "1.3.6.1.2.1.33.1.1.3.0", Store::kNetbiosName},  // upsIdentUPSSoftwareVersion
    {4, "1.3.6.1.2.1.33.1.1.4.0", Store::kNothing},      // upsIdentAgentSoftwareVersion
    {5, "1.3.6.1.2.1.33.1.2.1.0", Store::kByte3},        // upsBatteryStatus
    {6, "1.3.6.1.2.1.33.1.2.2.0", Store::kU32At8},       // upsSecondsOnBattery
    {7, "1.3.6.1.2.1.33.1.2.4.0", Store::kByte0},        // upsEstimatedChargeRemaining
    {8, "1.3.6.1.2.1.33.1.2.7.0", Store::kByte1},        // upsBatteryTemperature
    {9, "1.3.6.1.2.1.33.1.4.1.0", Store::kByte2},        // upsOutputSource
};

// The requests one query may send: its own, the one more after a silence, one in v1.
constexpr size_t kDeviceQueryRequests = 4;

void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

// A text field is cleared, then takes the string's bytes up to a NUL and the bound, never half a
// double-byte character.
template <size_t N>
void PutText(char (&field)[N], const platform::SnmpValue& value, size_t maxBytes) {
  std::memset(field, 0, N);
  if (value.syntax != platform::SnmpSyntax::kOctetString) return;
  const std::string_view bytes(value.bytes.data(),
                               ::strnlen(value.bytes.data(), value.bytes.size()));
  const size_t length = SjisTruncate(bytes, std::min(maxBytes, N - 1));
  std::memcpy(field, bytes.data(), length);
}

void StoreValue(DeviceEntry& device, Store store, const platform::SnmpValue& value) {
  uint8_t* block = device.valueBlock;
  const auto low = static_cast<uint8_t>(SnmpValueNumber32(value));
  switch (store) {
    case Store::kU32At0:
      PutU32(block, SnmpValueNumber32(value));
      break;
    case Store::kU32At4:
      PutU32(block + 4, SnmpValueNumber32(value));
      break;
    case Store::kU32At8:
      PutU32(block + 8, SnmpValueNumber32(value));
      break;
    case Store::kByte0:
      block[0] = low;
      break;
    case Store::kByte1:
      block[1] = low;
      break;
    case Store::kByte2:
      block[2] = low;
      break;
    case Store::kByte3:
      block[3] = low;
      break;
    case Store::kByte4:
      block[4] = low;
      break;
    case Store::kByte8:
      block[8] = low;
      break;
    case Store::kByte9:
      block[9] = low;
      break;
    case Store::kFirstByteAt10:
      block[10] = value.syntax == platform::SnmpSyntax::kOctetString && !value.bytes.empty()
                      ? static_cast<uint8_t>(value.bytes[0])
                      : 0;
      break;
    case Store::kOsText:
      PutText(device.osText, value, 31);
      break;
    case Store::kWorkgroup:
      PutText(device.workgroup, value, 31);
      break;
    case Store::kNetbiosName:
      PutText(device.netbiosName, value, 15);
      break;
    case Store::kNothing:
      break;
  }
}

// The answer's OID must begin with the query's own.
bool AnswerMatches(const Query& query, const platform::SnmpVarBind& varbind) {
  platform::SnmpOid own;
  return platform::SnmpOidFromText(query.oid, own) &&
         platform::SnmpOidStartsWith(varbind.name, own);
}

void MarkPrinter(DeviceEntry& device) {
  device.type = kTypePrinter;
  device.subtype |= 1;
  device.classCode = kClassPrinter;
  device.flags = kDeviceSnmpPrinterOrUps;
}

void MarkUps(DeviceEntry& device, bool enterprise318) {
  device.type = kTypeUps;
  device.subtype = enterprise318 ? kUpsSubtypeEnterprise318 : kUpsSubtypeUpsMib;
  device.classCode = kClassUps;
  device.flags = kDeviceSnmpPrinterOrUps;
}

// The queries of one poll in order, each one GET on the shared session with the device's time-out,
// its answer stored when it names the query's object. `mark` makes the device a
// printer or a UPS once one matched. The first failure ends them with 4 x step + cause, except
// that a printer missing an object after the first still is a printer (its other queries go on),
// and that a request that cannot be sent is skipped.
int AskEach(DeviceEntry& device, std::string_view community, std::span<const Query> queries,
            bool printer, void (*mark)(DeviceEntry&, bool), bool enterprise318) {
  SnmpExchange exchange;
  exchange.target = {&device.snmpRequest, device.addressText, nullptr};
  exchange.community = community;
  exchange.pduType = kSnmpPduGet;
  exchange.waitMs = kSnmpAnswerWaitMs;
  if (device.snmpTimeout != 0) exchange.timeoutCs = device.snmpTimeout;
  for (size_t step = 0; step < queries.size(); ++step) {
    const Query& query = queries[step];
    exchange.oidText = query.oid;
    bool matched = false;
    const SnmpExchangeResult ended =
        SnmpSharedExchange(exchange, [&](const platform::SnmpVarBind& vb) {
          matched = AnswerMatches(query, vb);
          if (matched) StoreValue(device, query.store, vb.value);
          return false;
        });
    if (matched) mark(device, enterprise318);
    if (ended.end == SnmpExchangeEnd::kNotSent) continue;
    const uint32_t cause = SnmpStepCause(ended);
    if (cause == kStepErrorStatus && printer && step > 0) continue;
    if (cause != 0) return static_cast<int>(4 * step + cause);
  }
  return 0;
}

int AskAll(DeviceEntry& device, std::string_view community, std::span<const Query> queries,
           bool printer, void (*mark)(DeviceEntry&, bool), bool enterprise318,
           DevicePollStage::Clock::time_point deadline) {
  // A stop of the search or of the engine, or the end of the search's device-poll time, ends the
  // queries at their next request.
  SnmpPollBudget budget;
  budget.requestsLeft = static_cast<uint32_t>(kDeviceQueryRequests * queries.size());
  budget.deadline = deadline;
  budget.stopRequested = SearchStopRequested;
  device.snmpRequest.budget = &budget;
  const int result = AskEach(device, community, queries, printer, mark, enterprise318);
  device.snmpRequest.budget = nullptr;
  return result;
}

}  // namespace

int PrinterQueries(DeviceEntry& device, std::string_view community,
                   DevicePollStage::Clock::time_point deadline) {
  return AskAll(
      device, community, kPrinterQueries, true, [](DeviceEntry& d, bool) { MarkPrinter(d); }, false,
      deadline);
}

int UpsQueries(DeviceEntry& device, std::string_view community,
               DevicePollStage::Clock::time_point deadline) {
  if (AskAll(device, community, kEnterprise318Queries, false, MarkUps, true, deadline) == 0) {
    return 0;
  }
  return AskAll(device, community, kUpsMibQueries, false, MarkUps, false, deadline);
}

int PrinterUpsScan(int selector) {
  const bool printers = selector == kPollPrinters;
  return SnmpPolledDevicesEach("PrinterUpsScan", printers ? "printer" : "UPS",
                               [printers](DeviceEntry& device, std::string_view community,
                                          DevicePollStage::Clock::time_point deadline) {
                                 if (printers) {
                                   PrinterQueries(device, community, deadline);
                                 } else {
                                   UpsQueries(device, community, deadline);
                                 }
                               });
}

}  // namespace kestrin
