#pragma once
// Connects the SNMP request layer to the rest of the engine: its log lines are posted to the
// engine's ring log (never waiting for it), its device-error switch is the settings record's, and
// opening the shared session puts every hub's and device's request state back to idle.

namespace kestrin {

// Call once at start-up, before the first SNMP session opens.
void SnmpHooksConnect();

}  // namespace kestrin
