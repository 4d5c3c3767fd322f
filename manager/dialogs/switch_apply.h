#pragma once
// How the hub registration dialog checks its form and registers or updates the hub. Every check
// runs before anything changes; the first that fails names its message and the control that gets
// the focus, and puts the offending field back (emptied or reset to 0.0.0.0 for a new hub, the
// stored value for an update). The callers write the settings record and tell the engine.

#include <cstdint>
#include <string>

#include "manager/dialogs/dialog_form.h"
#include "manager/dialogs/switch_form.h"

namespace kestrin {

struct Manager;

// The most host addresses the range of a virtual hub may hold: the engine pings only smaller
// ranges.
inline constexpr uint32_t kMaxVirtualHosts = 2000;

// The address class by the first octet: 1 (A) below 128, 2 (B) below 192, 3 (C) below 224,
// otherwise 4 (D or E).
uint8_t AddressClass(const uint8_t (&address)[4]);

// The address as a number, first octet most significant.
uint32_t AddressNumber(const uint8_t (&address)[4]);

// The message that refuses the address of a hub with an agent, or 0: 0.0.0.0 and class D/E
// addresses are not hosts; an address whose host part (by its class) is all zero or all one bits
// names a network or its broadcast.
uint32_t SwitchAddressRefusal(const uint8_t (&address)[4]);

// The message that refuses the address and mask of a virtual hub, or 0, with the control it
// concerns: a broadcast or empty address; an address of class D or E; an empty, full or
// non-contiguous mask; a mask that leaves the class's network part; a range of more than
// kMaxVirtualHosts host addresses.
uint32_t VirtualRangeRefusal(const uint8_t (&address)[4], const uint8_t (&mask)[4], int& control);

// Retries and time-out as typed, corrected silently: retries 0..3 (else 0), time-out 3..10
// seconds (else 3), returned in hundredths of a second.
uint16_t SwitchRetries(const std::u16string& typed);
uint16_t SwitchTimeout(const std::u16string& typed);

// Registers the new hub in the chosen group: the next slot, the record's next hub id, `now` as
// its registration time; appends it to switch_list.reg and creates its folder; the two outs
// receive the group's and the hub's ids. Returns kDialogOk, or 0 with `refusal` filled.
int NewSwitchApply(Manager& manager, SwitchForm& form, uint32_t now, int32_t& groupIdOut,
                   int32_t& switchIdOut, DialogRefusal& refusal);

// Rewrites the registered hub's settings from the form; its id, mask, registration time and
// virtual flag stay. Returns kDialogOk, or 0 with `refusal` filled.
int UpdateSwitchApply(Manager& manager, SwitchForm& form, DialogRefusal& refusal);

}  // namespace kestrin
