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

// How the last walk of a record ended, when not at the end of its column or of the agent's MIB.
enum SnmpWalkEnd : uint8_t {
  kWalkEndedNormally = 0,
  kWalkCutByLimit = 1,   // the walk read as many rows as any table of the engine can hold
  kWalkNotMovingOn = 2,  // an answer named an OID not greater than the one before
};

struct SnmpRequestState {
  uint32_t state = kSnmpIdle;  // SnmpRequestCode
  uint32_t requestId = 0;      // the request in flight; 0 once its answer or error is taken
  // The agent answered only SNMPv1 when it was first asked in this search: every later request
  // goes out as v1. Set by the request layer, cleared by the sweeps that ask first; a session's
  // opening leaves it.
  bool v1Agent = false;
  uint8_t walkEnd = kWalkEndedNormally;  // SnmpWalkEnd of the record's last walk
};

// A session's opening puts the record back to idle; what the record learnt of its agent stays.
inline void SnmpRequestIdle(SnmpRequestState& request) {
  request.state = kSnmpIdle;
  request.requestId = 0;
  request.walkEnd = kWalkEndedNormally;
}

// How a poll judges a request whose wait ended: 0 it went through, else the cause of its
// failure: 2 it was not sent, 3 the agent answered with an error status, 4 no answer came.
// (Cause 1, a wait that failed or ran out, is the poll's own.)
inline int SnmpRequestFailureCause(uint32_t state) {
  switch (state) {
    case kSnmpIdle:
    case kSnmpNotSent:
      return 2;
    case kSnmpErrorStatus:
      return 3;
    case kSnmpTransportError:
      return 4;
    default:
      return 0;
  }
}

}  // namespace kestrin
