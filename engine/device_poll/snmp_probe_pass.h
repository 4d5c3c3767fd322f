#pragma once
// The search's SNMP phase: chooses the devices to ask for their system description, runs the
// description sweep, then polls the devices that answered as printers and as UPSes.

namespace kestrin {

// Marks for the description sweep every device with an address that is not excluded (when the
// settings ask, only alive ones), except a Windows or UNIX host of sub-type 31 (Samba) whose
// adapter maker makes no printers; gives each the settings' SNMP retries and time-out. Returns 0.
int SnmpProbePass();

}  // namespace kestrin
