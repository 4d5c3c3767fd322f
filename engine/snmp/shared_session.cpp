#include "engine/snmp/shared_session.h"

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {

SnmpSharedSessionRecord SnmpSharedSession;

namespace {

detail::SnmpChannel& Channel() {
  static detail::SnmpChannel channel(kSnmpSharedSlot, SnmpSharedSession.lastRequestId,
                                     SnmpSharedSession.completionEvent,
                                     SnmpSharedSession.responseHandler);
  return channel;
}

int SharedRequest(const SnmpTarget& target, std::string_view community, std::string_view oidText,
                  uint32_t pduType, uint16_t timeoutCs, uint16_t retries,
                  bool fallbackToV1 = false) {
  platform::SnmpOid oid;
  const bool converted = platform::SnmpOidFromText(oidText, oid);
  return Channel().Send(target, community, converted ? &oid : nullptr, pduType, timeoutCs, retries,
                        false, nullptr, fallbackToV1);
}

uint32_t WaitShared(uint32_t ms) { return SnmpWaitEvent(SnmpSharedSession.completionEvent, ms); }

}  // namespace

int SnmpSessionOpen(SnmpSessionCallback callback) {
  SnmpSessionClose();
  SnmpResetRecords();
  if (Channel().Open(callback) != 0) return 1;
  if (SnmpSharedSession.completionEvent.Create() != platform::kErrorSuccess) return 3;
  SnmpSharedSession.completionEvent.Set();
  return 0;
}

void SnmpSessionClose() {
  Channel().Close();
  SnmpSharedSession.completionEvent.Close();
  SnmpSharedSession.responseHandler = nullptr;
  SnmpSharedSession.lastRequestId = 0;
  SnmpSharedSession.outstandingCount = 0;
  SnmpSharedSession.switchQueryCode = 0;
  SnmpSharedSession.hostQueryCode = 0;
}

int SnmpSwitchRequest(const SnmpTarget& hub, std::string_view community, std::string_view oidText,
                      uint32_t pduType, uint16_t timeoutCs, uint16_t retries) {
  return SharedRequest(hub, community, oidText, pduType, timeoutCs, retries);
}

int SnmpDeviceRequest(const SnmpTarget& device, std::string_view community,
                      std::string_view oidText, uint32_t pduType, uint16_t timeoutCs,
                      uint16_t retries) {
  return SharedRequest(device, community, oidText, pduType, timeoutCs, retries);
}

int SnmpSweepRequest(const SnmpTarget& record, std::string_view community, std::string_view oidText,
                     uint16_t timeoutCs, uint16_t retries) {
  return SharedRequest(record, community, oidText, kSnmpPduGet, timeoutCs, retries, true);
}

int SnmpSwitchNext(const SnmpTarget& hub, const SnmpAnswer& answer, const platform::SnmpOid& oid) {
  return SnmpDeviceNext(hub, answer, oid);
}

int SnmpDeviceNext(const SnmpTarget& device, const SnmpAnswer& answer,
                   const platform::SnmpOid& oid) {
  device.request->state = kSnmpNotSent;
  return Channel().Send(device, answer.community, &oid, kSnmpPduGetNext, kSnmpRequestTimeoutCs,
                        kSnmpRequestRetries, true, &answer.agent) == kSnmpSent
             ? 1
             : 0;
}

uint32_t SnmpWaitAnswer() { return SnmpWaitQuiet(kSnmpAnswerWaitMs); }

uint32_t SnmpWaitWalk() { return SnmpWaitQuiet(kSnmpWalkWaitMs); }

uint32_t SnmpWaitQuiet(uint32_t ms) {
  return detail::SnmpWaitSilence(Channel(), SnmpSharedSession.completionEvent, ms);
}

uint32_t SnmpWaitShared(uint32_t ms) { return WaitShared(ms); }

void SnmpCancelRequest(SnmpRequestState& request) { Channel().Cancel(request); }

}  // namespace kestrin
