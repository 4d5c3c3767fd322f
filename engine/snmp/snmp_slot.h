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
  std::atomic<SnmpResponseHandler> responseHandler{nullptr};  // set by the monitor after opening
  std::unique_ptr<detail::SnmpChannel> channel;
};

extern std::array<SnmpSlot, kSnmpSlotCount> SnmpSlots;

// Closes the slot, puts the device copy's request state back to idle and opens the slot's
// session with SnmpApiCallback8 and its event (set). 0; 1 when the session cannot be made or the
// slot number is out of range, 3 when the event cannot (the session is closed again; thread's last
// error set).
int SnmpSlotOpen(uint32_t slot, SnmpRequestState& deviceCopy);
void SnmpSlotClose(uint32_t slot);

// As SnmpDeviceRequest, on the slot's session with the slot's counter.
int SnmpSlotRequest(std::string_view community, uint32_t slot, const SnmpTarget& deviceCopy,
                    std::string_view oidText, uint32_t pduType);
// As SnmpDeviceNext; the slot is the one whose session gave the answer.
int SnmpSlotNext(const SnmpTarget& deviceCopy, const SnmpAnswer& answer,
                 const platform::SnmpOid& oid);
// Waits on the slot's event until the slot's session has been silent for 10 s: as SnmpWaitAnswer.
uint32_t SnmpSlotWait(uint32_t slot);
// As SnmpCancelRequest, on the slot's session.
void SnmpSlotCancel(uint32_t slot, SnmpRequestState& request);

}  // namespace kestrin
