#include "engine/snmp/snmp_slot.h"

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {

std::array<SnmpSlot, kSnmpSlotCount> SnmpSlots;

namespace {

// Slot n's ids start after n x 2,000 + 1,000; a sample makes far fewer than 2,000 requests.
constexpr uint32_t kSlotIdSpacing = 2000;
constexpr uint32_t kSlotIdBase = 1000;

detail::SnmpChannel* ChannelOf(uint32_t slot) {
  return slot < kSnmpSlotCount ? SnmpSlots[slot].channel.get() : nullptr;
}

}  // namespace

SnmpSlot::SnmpSlot() = default;
SnmpSlot::~SnmpSlot() = default;

int SnmpSlotOpen(uint32_t slot, SnmpRequestState& deviceCopy, SnmpSessionCallback callback) {
  if (slot >= kSnmpSlotCount) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 1;
  }
  SnmpSlot& s = SnmpSlots[slot];
  SnmpSlotClose(slot);
  if (!s.channel) {
    s.channel = std::make_unique<detail::SnmpChannel>(s.requestCounter, s.completionEvent, nullptr);
  }
  deviceCopy = SnmpRequestState{};
  s.requestCounter = slot * kSlotIdSpacing + kSlotIdBase;
  if (s.channel->Open(callback) != 0) return 1;
  if (s.completionEvent.Create() != platform::kErrorSuccess) {
    // A slot without its event cannot wait for an answer: its session goes again.
    const uint32_t error = platform::GetLastError();
    s.channel->Close();
    platform::SetLastError(error);
    return 3;
  }
  s.completionEvent.Set();
  return 0;
}

void SnmpSlotClose(uint32_t slot) {
  if (slot >= kSnmpSlotCount) return;
  SnmpSlot& s = SnmpSlots[slot];
  if (s.channel) s.channel->Close();
  s.requestCounter = 0;
  s.completionEvent.Close();
}

SnmpExchangeResult SnmpSlotExchange(uint32_t slot, const SnmpExchange& exchange,
                                    const SnmpRowHandler& row) {
  detail::SnmpChannel* channel = ChannelOf(slot);
  if (!channel) {
    exchange.target.request->state = kSnmpNotSent;
    SnmpExchangeResult result;
    result.end = SnmpExchangeEnd::kNotSent;
    result.sendStep = kSnmpStepSend;
    return result;
  }
  SnmpExchange onSlot = exchange;
  onSlot.waitMs = kSnmpSlotWaitMs;
  return channel->Exchange(onSlot, row);
}

}  // namespace kestrin
