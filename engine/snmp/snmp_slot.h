#pragma once
// The 75 slot sessions of the server monitors: each monitor thread opens its slot's session for
// one host-resource sample and closes it afterwards. Slots run beside the shared session without
// DataLock. Their request ids are unique across slots: slot n counts from n x 2,000 + 1,000.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/snmp/snmp_request.h"

namespace kestrin {

inline constexpr uint32_t kSnmpSlotCount = 75;

namespace detail {
class SnmpChannel;
}

struct SnmpSlot {
  SnmpSlot();
  ~SnmpSlot();

  std::atomic<uint32_t> requestCounter{0};
  platform::StopEvent completionEvent;  // manual reset; made when the slot opens
  std::unique_ptr<detail::SnmpChannel> channel;
};

extern std::array<SnmpSlot, kSnmpSlotCount> SnmpSlots;

// Closes the slot, puts the device copy's request state back to idle and opens the slot's
// session with `callback` (its poll's) and its event (set). 0; 1 when the session cannot be made
// or the slot number is out of range, 3 when the event cannot (the session is closed again;
// thread's last error set).
int SnmpSlotOpen(uint32_t slot, SnmpRequestState& deviceCopy, SnmpSessionCallback callback);
void SnmpSlotClose(uint32_t slot);

// As SnmpSharedExchange, on the slot's session; the exchange's wait is the slot's (10 s). A slot
// out of range or not open sends nothing (kNotSent).
SnmpExchangeResult SnmpSlotExchange(uint32_t slot, const SnmpExchange& exchange,
                                    const SnmpRowHandler& row);

}  // namespace kestrin
