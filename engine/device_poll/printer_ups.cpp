#include "engine/device_poll/printer_ups.h"

#include <cstring>
#include <span>

#include "common/sjis_text.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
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
  uint32_t code;  // the query code the dispatcher reads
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

const Query* FindQuery(std::span<const Query> queries, uint32_t code) {
  for (const Query& q : queries) {
    if (q.code == code) return &q;
  }
  return nullptr;
}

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

// Shared by both dispatchers: the device, its request state, then the parser of the query in
// flight. Returns the query that matched, or null.
const Query* Dispatch(const SnmpAnswer& answer, std::span<const Query> queries, uint32_t code,
                      bool printer, DeviceEntry*& device) {
  device = DeviceOfRequest(answer.request);
  if (device == nullptr || device->snmpRequest.requestId != answer.requestId) return nullptr;
  device->snmpRequest.requestId = 0;
  const platform::SnmpPdu& pdu = *answer.pdu;
  if (pdu.errorStatus != 0 || pdu.varbinds.empty()) {
    // A printer missing an object after the first still is a printer: its other queries go on.
    device->snmpRequest.state =
        printer && pdu.errorStatus != 0 && code >= 2 ? kSnmpPrinterErrorStatus : kSnmpErrorStatus;
    answer.event->Set();
    return nullptr;
  }
  device->snmpRequest.state = kSnmpAnswered;
  const Query* query = FindQuery(queries, code);
  const bool matched = query != nullptr && AnswerMatches(*query, pdu.varbinds[0]);
  if (matched) StoreValue(*device, query->store, pdu.varbinds[0].value);
  answer.event->Set();
  return matched ? query : nullptr;
}

// One GET and its wait. 0 when the device's queries go on, else the cause (1..4).
int AskOne(DeviceEntry& device, std::string_view community, const Query& query,
           std::atomic<uint32_t>& queryCode) {
  queryCode = query.code;
  const SnmpTarget target{&device.snmpRequest, device.addressText, nullptr};
  if (SnmpDeviceRequest(target, community, query.oid, kSnmpPduGet) != kSnmpSent) return 0;
  if (SnmpWaitAnswer() != kSnmpWaitSignalled) {
    SnmpCancelRequest(device.snmpRequest);
    return 1;
  }
  return SnmpRequestFailureCause(device.snmpRequest.state);
}

// Runs queries in order; the first failure ends them with 4 x step + cause.
int AskAll(DeviceEntry& device, std::string_view community, std::span<const Query> queries,
           std::atomic<uint32_t>& queryCode) {
  for (size_t step = 0; step < queries.size(); ++step) {
    const int cause = AskOne(device, community, queries[step], queryCode);
    if (cause != 0) return static_cast<int>(4 * step) + cause;
  }
  return 0;
}

}  // namespace

void PrinterResponseDispatch(const SnmpAnswer& answer) {
  DeviceEntry* device = nullptr;
  if (Dispatch(answer, kPrinterQueries, SnmpSharedSession.printerQueryCode, true, device)) {
    device->type = kTypePrinter;
    device->subtype |= 1;
    device->classCode = kClassPrinter;
    device->flags = kDeviceSnmpPrinterOrUps;
  }
}

void UpsResponseDispatch(const SnmpAnswer& answer) {
  const uint32_t code = SnmpSharedSession.upsQueryCode;
  const bool enterprise318 = code >= kEnterprise318Queries[0].code;
  DeviceEntry* device = nullptr;
  if (Dispatch(answer,
               enterprise318 ? std::span<const Query>(kEnterprise318Queries)
                             : std::span<const Query>(kUpsMibQueries),
               code, false, device)) {
    device->type = kTypeUps;
    device->subtype = enterprise318 ? kUpsSubtypeEnterprise318 : kUpsSubtypeUpsMib;
    device->classCode = kClassUps;
    device->flags = kDeviceSnmpPrinterOrUps;
  }
}

int PrinterQueries(DeviceEntry& device, std::string_view community) {
  return AskAll(device, community, kPrinterQueries, SnmpSharedSession.printerQueryCode);
}

int UpsQueries(DeviceEntry& device, std::string_view community) {
  if (AskAll(device, community, kEnterprise318Queries, SnmpSharedSession.upsQueryCode) == 0) {
    return 0;
  }
  return AskAll(device, community, kUpsMibQueries, SnmpSharedSession.upsQueryCode);
}

int PrinterUpsScan(SnmpResponseHandler handler, int selector) {
  if (SnmpSessionOpen(SnmpApiCallback6) != 0) {
    SnmpSessionClose();
    return 1;
  }
  SnmpSharedSession.responseHandler = handler;
  SnmpSharedSession.lastRequestId = 1000;
  for (int i = 0; i < DeviceCount && SearchAbort.load() == 0; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.selectionMarks[kSelectSnmpPoll] == 0) continue;
    if (selector == kPollPrinters) {
      PrinterQueries(device, DeviceCommunity(device));
    } else {
      UpsQueries(device, DeviceCommunity(device));
    }
  }
  SnmpSessionClose();
  return 0;
}

}  // namespace kestrin
