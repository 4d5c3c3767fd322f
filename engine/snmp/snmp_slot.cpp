#include "engine/snmp/snmp_slot.h"

#include "engine/snmp/snmp_callbacks.h"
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

int SnmpSlotOpen(uint32_t slot, SnmpRequestState& deviceCopy) {
  if (slot >= kSnmpSlotCount) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 1;
  }
  SnmpSlot& s = SnmpSlots[slot];
  SnmpSlotClose(slot);
  if (!s.channel) {
    s.channel = std::make_unique<detail::SnmpChannel>(slot, s.requestCounter, s.completionEvent,
                                                      s.responseHandler);
  }
  deviceCopy = SnmpRequestState{};
  s.requestCounter = slot * kSlotIdSpacing + kSlotIdBase;
  if (s.channel->Open(SnmpApiCallback8) != 0) return 1;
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
  s.responseHandler = nullptr;
}

int SnmpSlotRequest(std::string_view community, uint32_t slot, const SnmpTarget& deviceCopy,
                    std::string_view oidText, uint32_t pduType) {
  detail::SnmpChannel* channel = ChannelOf(slot);
  if (!channel) {
    deviceCopy.request->state = kSnmpNotSent;
    return kSnmpStepSend;
  }
  platform::SnmpOid oid;
  const bool converted = platform::SnmpOidFromText(oidText, oid);
  return channel->Send(deviceCopy, community, converted ? &oid : nullptr, pduType,
                       kSnmpRequestTimeoutCs, kSnmpRequestRetries, false, nullptr);
}

int SnmpSlotNext(const SnmpTarget& deviceCopy, const SnmpAnswer& answer,
                 const platform::SnmpOid& oid) {
  deviceCopy.request->state = kSnmpNotSent;
  detail::SnmpChannel* channel = ChannelOf(answer.slot);
  if (!channel) return 0;
  return channel->Send(deviceCopy, answer.community, &oid, kSnmpPduGetNext, kSnmpRequestTimeoutCs,
                       kSnmpRequestRetries, true, &answer.agent) == kSnmpSent
             ? 1
             : 0;
}

uint32_t SnmpSlotWait(uint32_t slot) {
  if (slot >= kSnmpSlotCount) return kSnmpWaitFailed;
  if (!SnmpSlots[slot].channel) return kSnmpWaitFailed;
  return detail::SnmpWaitSilence(*SnmpSlots[slot].channel, SnmpSlots[slot].completionEvent,
                                 kSnmpSlotWaitMs);
}

void SnmpSlotCancel(uint32_t slot, SnmpRequestState& request) {
  if (detail::SnmpChannel* channel = ChannelOf(slot)) {
    channel->Cancel(request);
  } else {
    request.requestId = 0;
  }
}

}  // namespace kestrin
