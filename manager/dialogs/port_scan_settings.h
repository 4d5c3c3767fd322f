#pragma once
// The port-scan services: which TCP services the engine's port scan probes, and on which port.
// The dialog works on the search-condition sheet's copy of the settings record; the sheet saves
// it. Five service slots are offered (FTP, TELNET, SMTP, POP3, HTTP); a slot's enable byte is 1
// (probe) or 0 and its port a number 1..65534.

#include <cstdint>

#include "common/control_record.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

inline constexpr int kPortScanSlots = 5;

// Control ids: the box of slot i is kPortScanFirstBox + i, its port edit kPortScanFirstPort + i.
inline constexpr int kPortScanFirstBox = 1102;
inline constexpr int kPortScanFirstPort = 1111;
inline constexpr int kPortEditLimit = 5;

// The slots' services and default ports.
inline constexpr uint16_t kPortScanDefaultPorts[kPortScanSlots] = {21, 23, 25, 110, 80};
inline constexpr const char16_t* kPortScanServiceNames[kPortScanSlots] = {
    u"FTP", u"TELNET", u"SMTP", u"POP3", u"HTTP"};

// Opening: a slot's port that is 0 or 65535 becomes its default in the record; the controls show
// the ports and check the enabled slots.
void PortScanFill(ControlRecord& copy, DialogValues& values);

// OK: each slot takes its typed port (its default when that is not 1..65534) and is enabled when
// its box is checked.
void PortScanApply(ControlRecord& copy, const DialogValues& values);

}  // namespace kestrin
