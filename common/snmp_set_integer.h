#pragma once
// The manager's one SNMP write: set an INTEGER object on an agent (a hub port's ifAdminStatus),
// after reading it to make sure it is an INTEGER. Speaks SNMPv1; one try of 1 s and 3 retries
// for each of the two requests.

#include <cstdint>
#include <span>
#include <string>

#include "platform/snmp/snmp_session.h"

namespace kestrin {

// The agent, community and value of one SET, filled by the caller.
struct SnmpSetRequest {
  std::string agentAddress;  // "%d.%d.%d.%d"
  std::string community;
  int32_t value = 0;
  uint16_t port = platform::kSnmpAgentPort;  // tests point it at a loopback agent
};

// Results: 0, or the step that failed. The thread's last error holds, for 3 and 5, the reason;
// for 6 and 11 kErrorTimeout (no answer after the retries) or the socket's error; for 7 and 12
// the agent's error status; for 999 0.
enum SnmpSetResult : uint32_t {
  kSnmpSetDone = 0,
  kSnmpSetOidNotConverted = 3,
  kSnmpSetAgentNotOpened = 5,  // no IPv4 address text, a community too long, no socket
  kSnmpSetGetFailed = 6,
  kSnmpSetGetErrorStatus = 7,
  kSnmpSetSendFailed = 11,
  kSnmpSetErrorStatus = 12,
  kSnmpSetNotInteger = 999,  // the object is not an INTEGER, or the new value is 0
};

// A SET that went out but whose answer never came, after the retries: the agent may have taken it.
bool SnmpSetUnanswered(uint32_t step, uint32_t lastError);

// oidText is dotted ("%d" arcs, a leading dot allowed) of at most 259 characters. The value is
// sent with its top bit cleared.
uint32_t SnmpSetInteger(const char* oidText, const SnmpSetRequest& request);

// The GET alone, as the SET makes it first (the request's value is not used): 0 with the
// object's value in *value, or 3, 5, 6, 7 as above, or 999 when the object is not an INTEGER.
uint32_t SnmpGetInteger(const char* oidText, const SnmpSetRequest& request, int32_t* value);

// The same GET of several objects in one request (the status columns of one port): 0 with each
// object's value at its place in `values`, or the results above; 999 when any object is not an
// INTEGER or the answer does not hold the objects in the order asked. No OID at all gives 3.
uint32_t SnmpGetIntegers(std::span<const char* const> oidTexts, const SnmpSetRequest& request,
                         std::span<int32_t> values);

}  // namespace kestrin
