#include "engine/snmp/shared_session.h"

#include <algorithm>

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {

SnmpSharedSessionRecord SnmpSharedSession;

namespace {

detail::SnmpChannel& Channel() {
  static detail::SnmpChannel channel(SnmpSharedSession.lastRequestId,
                                     SnmpSharedSession.completionEvent,
                                     &SnmpSharedSession.responseHandler);
  return channel;
}

int SharedRequest(const SnmpTarget& target, std::string_view community, std::string_view oidText,
                  uint32_t pduType, uint16_t timeoutCs, uint16_t retries,
                  int32_t otherRetries = -1) {
  platform::SnmpOid oid;
  const bool converted = platform::SnmpOidFromText(oidText, oid);
  return Channel().Send(target, community, converted ? &oid : nullptr, pduType, timeoutCs, retries,
                        otherRetries);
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
}

int SnmpDeviceRequest(const SnmpTarget& device, std::string_view community,
                      std::string_view oidText, uint32_t pduType, uint16_t timeoutCs,
                      uint16_t retries) {
  return SharedRequest(device, community, oidText, pduType, timeoutCs, retries);
}

SnmpSweepTries SnmpSweepTriesFor(uint16_t timeoutCs, uint16_t retries, uint32_t sweepWaitMs) {
  const uint32_t tries = uint32_t{retries} + 1;
  const uint32_t tryMs = std::max<uint32_t>(uint32_t{timeoutCs} * 10, 1);
  // Both questions end a whole try before the sweep's wait does.
  const uint32_t fit = std::max<uint32_t>(sweepWaitMs / tryMs, 3) - 1;
  const uint32_t otherTries = std::max<uint32_t>(std::min(tries, fit / 2), 1);
  const uint32_t firstTries = std::max<uint32_t>(std::min(tries, fit - otherTries), 1);
  return {static_cast<uint16_t>(firstTries - 1), static_cast<uint16_t>(otherTries - 1)};
}

int SnmpSweepRequest(const SnmpTarget& record, std::string_view community, std::string_view oidText,
                     uint16_t timeoutCs, uint16_t retries, uint32_t sweepWaitMs) {
  const SnmpSweepTries tries = SnmpSweepTriesFor(timeoutCs, retries, sweepWaitMs);
  return SharedRequest(record, community, oidText, kSnmpPduGet, timeoutCs, tries.firstRetries,
                       tries.otherRetries);
}

SnmpExchangeResult SnmpSharedExchange(const SnmpExchange& exchange, const SnmpRowHandler& row) {
  return Channel().Exchange(exchange, row);
}

uint32_t SnmpWaitAnswer() {
  return detail::SnmpWaitSilence(Channel(), SnmpSharedSession.completionEvent, kSnmpAnswerWaitMs);
}

uint32_t SnmpWaitShared(uint32_t ms) { return WaitShared(ms); }

void SnmpDetachBudget(SnmpRequestState& request) {
  std::lock_guard lock(Channel().mutex);
  request.budget = nullptr;
}

}  // namespace kestrin
