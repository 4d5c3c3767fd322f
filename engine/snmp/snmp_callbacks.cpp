#include "engine/snmp/snmp_callbacks.h"

#include <cstdio>
#include <string>

#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"

namespace kestrin {
namespace {

// The record still holds the request's id: its waiter has not given up on it.
bool Holds(const SnmpCallbackArgs& a) {
  return a.request != nullptr && a.requestId != 0 && a.request->requestId == a.requestId;
}

// An answer goes to the poll's handler.
void Answered(const SnmpCallbackArgs& a) {
  if (Holds(a) && a.handler) a.handler(*a.answer);
}

void Failed(const SnmpCallbackArgs& a) {
  a.request->state = kSnmpTransportError;
  a.request->requestId = 0;
}

// The community is never written: only as many asterisks as it has characters.
void LogFailure(const char* function, const SnmpCallbackArgs& a, bool withCommunity) {
  const std::string ip = platform::SnmpEndpointText(a.agent);
  char text[320];
  if (withCommunity) {
    const std::string masked(a.communityLength, '*');
    std::snprintf(text, sizeof text, " SNMP Callback Error : (%03u)[%-15s][%s]", a.error,
                  ip.c_str(), masked.c_str());
  } else {
    std::snprintf(text, sizeof text, " SNMP Callback Error : (%03u)[%-15s]", a.error, ip.c_str());
  }
  SnmpLogWrite('N', "0001", "0001", function, text);
}

}  // namespace

int SnmpPollCallback(const char* function, const SnmpCallbackArgs& a) {
  if (a.error == 0) {
    Answered(a);
  } else if (Holds(a)) {
    Failed(a);
    LogFailure(function, a, false);
    a.event->Set();
  }
  return 1;
}

int SnmpSweepCallback(const char* function, bool logged, const SnmpCallbackArgs& a) {
  if (a.error == 0) {
    Answered(a);
  } else if (Holds(a)) {
    Failed(a);
    if (a.failureMark) *a.failureMark = 0;
    if (logged) LogFailure(function, a, true);
  }
  if (SnmpSharedSession.outstandingCount.fetch_sub(1) == 1) a.event->Set();
  return 1;
}

}  // namespace kestrin
