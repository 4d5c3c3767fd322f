#pragma once
// The session callbacks, one per kind of poll. Each takes an answer (error 0) or a request's
// failure, finds the record by the id it still holds (a record that no longer holds it was given
// up by its waiter: nothing happens), and finishes the exchange as its poll needs. They run under
// the session's lock, on the reactor thread (or, for an exchange's request that went unanswered,
// on the thread that asked), and return 1.

#include "engine/snmp/snmp_request.h"

namespace kestrin {

int SnmpApiCallback3(const SnmpCallbackArgs& args);  // the hubs' sysDescr sweep
int SnmpApiCallback4(const SnmpCallbackArgs& args);  // the hub poll
int SnmpApiCallback5(const SnmpCallbackArgs& args);  // the devices' sysDescr sweep
int SnmpApiCallback6(const SnmpCallbackArgs& args);  // printer, UPS and host polls of a search
int SnmpApiCallback8(const SnmpCallbackArgs& args);  // the slot sessions

}  // namespace kestrin
