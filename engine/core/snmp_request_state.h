#pragma once
// The request state that every record the engine polls over SNMP carries: a hub (SwitchEntry), a
// device (DeviceEntry) and a server monitor's copy of a device. The engine's tables embed one
// SnmpRequestState per record; the request layer writes it while it holds the session's lock,
// and the polling thread reads it after its wait on the completion event.

#include <cstdint>

namespace kestrin {

enum SnmpRequestCode : uint32_t {
  kSnmpIdle = 0,                // set when a session or slot opens
  kSnmpNotSent = 1,             // building or sending the request failed
  kSnmpPending = 2,             // handed to the transport
  kSnmpTransportError = 3,      // no answer within the time-out and retries
  kSnmpReceiveFailed = 4,       // the answer could not be received
  kSnmpErrorStatus = 5,         // error status, or an unusable answer
  kSnmpPrinterErrorStatus = 6,  // error status on a printer query after the first
  kSnmpAnswered = 7,            // answer accepted and handed to a parser
};

struct SnmpRequestState {
  uint32_t state = kSnmpIdle;  // SnmpRequestCode
  uint32_t requestId = 0;      // the request in flight; 0 once its answer or error is taken
};

}  // namespace kestrin
